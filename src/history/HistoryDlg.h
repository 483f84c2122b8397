#pragma once

// The "Exchange History" window's logic, the same under every view: which exchanges its list
// shows (newest first, through the filter), which one is selected and what its two panes show
// (pretty-printed, marked line by line against the previous exchange of its command), what
// Copy and Save take, and when Send Again may run and under which label. A view draws what it
// is told through IHistoryView and hands the operator's acts to CHistoryDlg; everything runs
// on the user-interface thread.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/ExchangeHistory.h"
#include "history/LineDiff.h"
#include "history/PrettyXml.h"

// A line of a pane: one of the exchange's own lines (Same, Added) or, Removed, a line of the
// exchange it is marked against, in the place the diff gives it.
struct MarkedLine {
    PrettyLine line;
    DiffMark mark = DiffMark::Same;
};

// What a view writes before a marked line: "+ ", "- " or two blanks.
std::string_view DiffGutter(DiffMark mark);

// The colours every view draws a pane in: each part of a line in its own, a marked line on its
// background with its gutter in a stronger shade; a line the same as before keeps the pane's.
struct Rgb {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};
Rgb PartColour(XmlPart part);
Rgb MarkBackground(DiffMark mark);  // Added or Removed
Rgb MarkGutter(DiffMark mark);      // Added or Removed

// The request or the reply of the selected exchange as a pane shows it, under its heading
// ("Request of 00000007, marked against 00000004"); no lines and a bare "Request" or "Reply"
// when nothing is selected.
struct HistoryPane {
    std::string heading;
    std::vector<MarkedLine> lines;
};

enum class ExchangeSide { Request, Reply };

// What the logic asks of a view of the history window.
class IHistoryView {
public:
    virtual ~IHistoryView() = default;
    // The list's rows changed: all of them (the filter did), or a new exchange came in as the
    // top row and the others moved down one. ShowSelectedRow follows each.
    virtual void ResetRows() = 0;
    virtual void InsertTopRow() = 0;
    // Selects `row` (kNoEntry: none) and brings it into view, unless it is selected already;
    // the view does not tell OnSelect of it.
    virtual void ShowSelectedRow(std::size_t row) = 0;
    virtual void ShowPanes(const HistoryPane& request, const HistoryPane& reply) = 0;
    // Copy and Save need a selection; Send Again also needs a console that may start a command.
    virtual void EnableButtons(bool selection, bool sendAgain) = 0;
    // "2 of 5 exchanges".
    virtual void ShowCount(const std::string& text) = 0;
    // Save as Scenario needs an exchange in the history.
    virtual void EnableSaveScenario(bool /*enabled*/) {}
    // An act that could not be carried out.
    virtual void Beep() = 0;
};

class CHistoryDlg {
public:
    // Sends a request again as a new command under `label`; false when none can start now.
    using Resend = std::function<bool(const std::string& request, const std::string& label)>;

    // Lists `history`, which must outlive it, and listens to it from now on (the history's one
    // listener). Send Again runs `resend`; without one it is never enabled.
    CHistoryDlg(CExchangeHistory& history, Resend resend);
    ~CHistoryDlg();
    CHistoryDlg(const CHistoryDlg&) = delete;
    CHistoryDlg& operator=(const CHistoryDlg&) = delete;

    // The view drawing the window, or nullptr for none; a view attached is drawn whole at once.
    void Attach(IHistoryView* view);

    // Whether the console may start a command now: no command runs and no modal step is open.
    void SetCommandsAllowed(bool allowed);

    // The operator's acts. Filtering keeps the chosen exchange: selected while the filter lets
    // it through, and again once a later filter does.
    void OnFilter(std::string text, bool inBytes);
    // The operator selected `row`, or no row (kNoEntry).
    void OnSelect(std::size_t row);
    // Sends the selected exchange's request again, exactly as it stands, then selects the new
    // exchange; a beep when that cannot be done now.
    void OnSendAgain();

    // What a view reads.
    const CHistoryView& Rows() const { return m_rows; }
    // The selected exchange's row and entry; none while the filter hides it.
    std::size_t SelectedRow() const;
    const HistoryEntry* Selected() const;
    bool SendAgainEnabled() const;
    // The bytes Copy puts on the clipboard: the selected exchange's request or reply as stored
    // (a card number masked); nullptr without a selection.
    const std::string* CopyText(ExchangeSide side) const;
    // Writes the selected exchange's request and reply into `folder` under ExchangeFileNames.
    // False with `error` set when nothing is selected or a file cannot be written whole.
    bool Save(const std::filesystem::path& folder, std::string& error) const;
    // Writes the run so far (SessionOfHistory) as a scenario file named after `file`'s stem,
    // replacing a file of that name. False with `error` set when no press has ended, or the
    // file cannot be written whole; nothing is written that would hold a card number.
    bool SaveScenario(const std::filesystem::path& file, std::string& error) const;
    bool SaveScenarioEnabled() const { return m_history.Size() > 0; }

private:
    void OnRecorded(std::size_t index);
    // Tells the view the rows' selection, the panes when their exchange changed, the buttons
    // and the count.
    void ShowRowsSelection();
    void ShowSelection();

    CExchangeHistory& m_history;
    CHistoryView m_rows;
    Resend m_resend;
    IHistoryView* m_view = nullptr;
    bool m_commandsAllowed = true;
    std::size_t m_chosen = kNoEntry;  // the history index of the exchange the operator chose
    std::size_t m_drawn = kNoEntry;   // the one the view's panes show
    bool m_panesDrawn = false;        // the view has been shown panes since it was attached
};
