#include "history/HistoryDlg.h"

#include <utility>

#include "cardnumber/CardNumber.h"

namespace {

// `bytes` pretty-printed, marked line by line against `previous` when there is one.
std::vector<MarkedLine> MarkedLines(const std::string& bytes, const std::string* previous) {
    PrettyText now = PrettyPrintXml(bytes);
    std::vector<MarkedLine> lines;
    if (previous == nullptr) {
        lines.reserve(now.lines.size());
        for (PrettyLine& line : now.lines) lines.push_back({std::move(line), DiffMark::Same});
        return lines;
    }
    PrettyText before = PrettyPrintXml(*previous);
    const std::vector<DiffLine> diff = DiffLines(LineTexts(before), LineTexts(now));
    lines.reserve(diff.size());
    // Each line of either text appears once in the diff, so each can be moved out.
    for (const DiffLine& line : diff) {
        PrettyLine& taken =
            line.mark == DiffMark::Removed ? before.lines[line.before] : now.lines[line.after];
        lines.push_back({std::move(taken), line.mark});
    }
    return lines;
}

}  // namespace

std::string_view DiffGutter(DiffMark mark) {
    switch (mark) {
        case DiffMark::Added:
            return "+ ";
        case DiffMark::Removed:
            return "- ";
        case DiffMark::Same:
            break;
    }
    return "  ";
}

Rgb PartColour(XmlPart part) {
    switch (part) {
        case XmlPart::Markup:
            return {0x5a, 0x6f, 0x8a};
        case XmlPart::ElementName:
            return {0x1a, 0x4f, 0x9c};
        case XmlPart::AttributeName:
            return {0x8a, 0x4b, 0xaf};
        case XmlPart::AttributeValue:
            return {0xa3, 0x15, 0x15};
        case XmlPart::Text:
            break;
        case XmlPart::Comment:
            return {0x4f, 0x7f, 0x4f};
        case XmlPart::Declaration:
            return {0x80, 0x80, 0x80};
        case XmlPart::Note:
            return {0xb3, 0x5c, 0x00};
    }
    return {0x1f, 0x23, 0x28};
}

Rgb MarkBackground(DiffMark mark) {
    return mark == DiffMark::Added ? Rgb{0xe6, 0xff, 0xec} : Rgb{0xff, 0xeb, 0xe9};
}

Rgb MarkGutter(DiffMark mark) {
    return mark == DiffMark::Added ? Rgb{0x1a, 0x7f, 0x37} : Rgb{0xcf, 0x22, 0x2e};
}

CHistoryDlg::CHistoryDlg(CExchangeHistory& history, Resend resend)
    : m_history(history), m_rows(history), m_resend(std::move(resend)) {
    m_rows.SetFilter({}, false);
    m_history.SetListener([this](std::size_t index) { OnRecorded(index); });
}

CHistoryDlg::~CHistoryDlg() { m_history.SetListener(nullptr); }

void CHistoryDlg::Attach(IHistoryView* view) {
    m_view = view;
    m_panesDrawn = false;
    if (m_view == nullptr) return;
    m_view->ResetRows();
    ShowRowsSelection();
}

void CHistoryDlg::SetCommandsAllowed(bool allowed) {
    if (allowed == m_commandsAllowed) return;
    m_commandsAllowed = allowed;
    ShowSelection();
}

void CHistoryDlg::OnFilter(std::string text, bool inBytes) {
    m_rows.SetFilter(std::move(text), inBytes);
    if (m_view != nullptr) m_view->ResetRows();
    ShowRowsSelection();
}

void CHistoryDlg::OnSelect(std::size_t row) {
    m_chosen = row < m_rows.RowCount() ? m_rows.IndexOfRow(row) : kNoEntry;
    ShowSelection();
}

void CHistoryDlg::OnSendAgain() {
    const HistoryEntry* entry = Selected();
    if (entry == nullptr) return;
    // Copies: the history grows while the command runs.
    const std::string request = entry->request;
    const std::string label = "Send Again " + entry->command;
    const std::size_t before = m_history.Size();
    if (!SendAgainEnabled() || !m_resend(request, label)) {
        if (m_view != nullptr) m_view->Beep();
        return;
    }
    // The new exchange on show, marked against the previous one of its command.
    if (m_history.Size() > before && m_rows.RowOfIndex(m_history.Size() - 1) != kNoEntry) {
        m_chosen = m_history.Size() - 1;
    }
    ShowRowsSelection();
}

std::size_t CHistoryDlg::SelectedRow() const {
    return m_chosen == kNoEntry ? kNoEntry : m_rows.RowOfIndex(m_chosen);
}

const HistoryEntry* CHistoryDlg::Selected() const {
    return SelectedRow() == kNoEntry ? nullptr : &m_history.At(m_chosen);
}

bool CHistoryDlg::SendAgainEnabled() const {
    return Selected() != nullptr && m_commandsAllowed && m_resend != nullptr;
}

const std::string* CHistoryDlg::CopyText(ExchangeSide side) const {
    const HistoryEntry* entry = Selected();
    if (entry == nullptr) return nullptr;
    return side == ExchangeSide::Reply ? &entry->reply : &entry->request;
}

bool CHistoryDlg::Save(const std::filesystem::path& folder, std::string& error) const {
    const HistoryEntry* entry = Selected();
    if (entry == nullptr) {
        error = "No exchange is selected";
        return false;
    }
    return SaveExchange(*entry, folder, error);
}

bool CHistoryDlg::SaveScenario(const std::filesystem::path& file, std::string& error) const {
    Session session = SessionOfHistory(m_history);
    if (session.presses.empty()) {
        error = "No command has ended yet";
        return false;
    }
    session.name = file.stem().string();
    session.comment =
        "Saved from the Exchange History: each press in turn, with the fields and boxes changed\n"
        "before it, the prompt's answers, and the reply's CmdStatus and TextResponse.";
    const std::string text = WriteScenario(session);
    // Masked as it is written; the evidence pack's own check, should anything slip through.
    if (cardnumber::Find(text)) {
        error = "The scenario would hold a card number; nothing was written";
        return false;
    }
    return WriteFileWhole(file, text, error);
}

void CHistoryDlg::OnRecorded(std::size_t index) {
    if (!m_rows.Matches(index)) {
        ShowSelection();  // the count still changes
        return;
    }
    m_rows.Append(index);
    if (m_view != nullptr) m_view->InsertTopRow();
    ShowRowsSelection();
}

void CHistoryDlg::ShowRowsSelection() {
    if (m_view != nullptr) m_view->ShowSelectedRow(SelectedRow());
    ShowSelection();
}

void CHistoryDlg::ShowSelection() {
    if (m_view == nullptr) return;
    const HistoryEntry* entry = Selected();
    const std::size_t shown = entry != nullptr ? m_chosen : kNoEntry;
    if (!m_panesDrawn || shown != m_drawn) {
        m_panesDrawn = true;
        m_drawn = shown;
        HistoryPane request{"Request", {}};
        HistoryPane reply{"Reply", {}};
        if (entry != nullptr) {
            const HistoryEntry* previous = m_history.PreviousOfCommand(*entry);
            const std::string against =
                previous != nullptr
                    ? " of " + entry->traceText + ", marked against " + previous->traceText
                    : " of " + entry->traceText + ", the run's first " + entry->command;
            request.heading += against;
            reply.heading += against;
            if (entry->masked) reply.heading += "; a card number in it was masked";
            request.lines =
                MarkedLines(entry->request, previous != nullptr ? &previous->request : nullptr);
            reply.lines =
                MarkedLines(entry->reply, previous != nullptr ? &previous->reply : nullptr);
        }
        m_view->ShowPanes(request, reply);
    }
    m_view->EnableButtons(entry != nullptr, SendAgainEnabled());
    m_view->EnableSaveScenario(SaveScenarioEnabled());
    m_view->ShowCount(std::to_string(m_rows.RowCount()) + " of " +
                      std::to_string(m_history.Size()) + " exchanges");
}
