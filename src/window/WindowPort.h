#pragma once

// The logic's view of a window: controls addressed by their template ID, the way a dialog
// framework addresses them. The Qt view implements it on widgets; tests use an in-memory
// window that behaves the same. Every call runs on the user-interface thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CAmountEdit;
class IUiThreadPort;

// The Please Wait window (template 107): modeless, no caption, at its owner's top-left, with
// the command label (static 1005), "Please Wait . . ." and a Cancel button (1133). Enter and
// Escape do nothing in it. Destroying the view closes the window.
class IPleaseWaitView {
public:
    virtual ~IPleaseWaitView() = default;
    virtual void SetLabel(const std::string& text) = 0;
    virtual void SetCancelButton(bool visible, bool enabled) = 0;
};

// A report list's column. Widths are pixels of the template's 8-point font, whose average
// character is 6 pixels wide; a view scales them to its own font.
struct ListColumn {
    std::string heading;
    int widthPx;         // at the start, and again whenever the list is emptied
    int maxWidthPx = 0;  // the widest it grows to show a text it is given; 0: it keeps its width
};

// What a modal prompt dialog (IDD_ACCEPT_TERMS, IDD_ANSWER_SETUP) shows and gives back, by
// control ID: the edits' texts go in on opening and come back after OK.
struct PromptDialogData {
    int templateId = 0;
    std::map<int, std::string> texts;
    std::map<int, std::pair<int, int>> spinRanges;  // up-down control ID -> minimum, maximum
};

class IWindowPort {
public:
    virtual ~IWindowPort() = default;

    // Text of an edit, static or button; for a drop-down list the selected item's text
    // ("" without a selection). Setting the text of an amount field runs its update handling.
    virtual std::string GetDlgItemText(int id) const = 0;
    virtual void SetDlgItemText(int id, const std::string& text) = 0;

    // Check boxes. Checking from code runs no click handler.
    virtual bool IsDlgButtonChecked(int id) const = 0;
    virtual void CheckDlgButton(int id, bool checked) = 0;

    // Enabling never changes a control's contents.
    virtual bool IsDlgItemEnabled(int id) const = 0;
    virtual void EnableDlgItem(int id, bool enable) = 0;
    virtual bool IsDlgItemVisible(int id) const = 0;

    // Drop-down lists: -1 means no selection; an index outside the list clears it.
    virtual int GetCurSel(int id) const = 0;
    virtual void SetCurSel(int id, int index) = 0;
    virtual int GetItemCount(int id) const = 0;
    virtual std::string GetItemText(int id, int index) const = 0;

    // Report lists: grid lines and full-row selection, then the given columns, each at its
    // width and never narrower than its heading. A row's texts are kept whole: a column grows
    // to show a text up to its maxWidthPx, and a text wider than that is cut with an ellipsis
    // and shown whole as the cell's tooltip. Emptying the list gives every column its first
    // width again.
    virtual void SetupReportList(int id, const std::vector<ListColumn>& columns) = 0;
    virtual std::vector<ListColumn> GetListColumns(int id) const = 0;
    virtual void DeleteAllRows(int id) = 0;
    virtual void AppendRow(int id, const std::vector<std::string>& cells) = 0;
    virtual int GetRowCount(int id) const = 0;
    virtual std::string GetRowText(int id, int row, int column) const = 0;

    // Gives a field the fixed-pitch system font.
    virtual void SetFixedPitchFont(int id) = 0;

    // Binds an amount field's logic to its control; from then on every change of the
    // control's text, typed or set, runs the logic's update handling.
    virtual void SubclassAmountEdit(int id, CAmountEdit& edit) = 0;

    // Modal steps: a message box with a single OK button, the About box, a prompt dialog and
    // the Receipt window. Each returns when the operator has closed it; a window once closed
    // opens none of them, and each then returns at once (a prompt as cancelled).
    void MessageBox(const std::string& text);
    void ShowAboutBox();
    // Runs a prompt dialog modally. OK copies the edits' texts into data.texts and returns
    // IDOK; Cancel, Escape or the close box returns IDCANCEL and leaves data.texts as it was.
    int DoModalPrompt(PromptDialogData& data);
    // The Receipt window (template 131): shows `text` read-only.
    void DoModalReceipt(const std::string& text);
    // True while one of those steps is open.
    bool InModalStep() const { return m_modalSteps > 0; }
    // Told when a first modal step opens and when the last one closes; one listener, replaced
    // by the next.
    void SetModalStepListener(std::function<void()> listener) {
        m_modalStepListener = std::move(listener);
    }
    // Ended by a closing path and no longer shown: a command still finishing (its control call
    // outlived the window) opens no more modal steps, so the program ends when the command does.
    virtual bool Closed() const = 0;

    virtual void MessageBeep() = 0;

    // Ends the modal window with a result; the window closes when the handler returns.
    virtual void EndDialog(int result) = 0;

    // The number naming this window to other processes.
    virtual unsigned long WindowHandle() const = 0;

    // The whole window taking input or not; disabling keeps every control's own state.
    virtual void EnableWindow(bool enable) = 0;
    virtual bool IsWindowEnabled() const = 0;
    virtual void ShowDlgItem(int id, bool show) = 0;

    // Opens the Please Wait window owned by this window; a click on its Cancel button calls
    // onCancel. nullptr when the window cannot be created.
    virtual std::unique_ptr<IPleaseWaitView> CreatePleaseWait(std::function<void()> onCancel) = 0;

    // The thread this window belongs to.
    virtual IUiThreadPort& UiThread() = 0;

    // Adding rows to the progress list: with redrawing off a row is added in one repaint,
    // which happens when redrawing is switched on again; EnsureRowVisible scrolls the list
    // until the row is entirely visible.
    virtual void SetListRedraw(int id, bool redraw) = 0;
    virtual void EnsureRowVisible(int id, int row) = 0;

protected:
    // The view's own modal steps, as the public calls above describe them; called only while
    // the window is not closed.
    virtual void OpenMessageBox(const std::string& text) = 0;
    virtual void OpenAboutBox() = 0;
    virtual int OpenPrompt(PromptDialogData& data) = 0;
    virtual void OpenReceipt(const std::string& text) = 0;

private:
    class ModalStep;
    int m_modalSteps = 0;
    std::function<void()> m_modalStepListener;
};
