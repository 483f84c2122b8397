/*
 * Keeps a window's controls as plain records in memory and lets a caller act on them both as the
 * program and as the operator. The constructor builds one record per entry of the control table;
 * calls on a control reach it by ID through At, which throws for an unknown one. Later text
 * changes go through SetDlgItemText, which notifies a bound amount logic; that logic reads and
 * edits the field through its AmountHost, so the two can call each other. Modal steps record what
 * they were given, then run a callback or take a scripted answer.
 */
#include "window/MemoryWindow.h"

#include <memory>
#include <stdexcept>

#include "window/ControlIds.h"
#include "window/ControlTable.h"
#include "platform/Process.h"

class MemoryWindow::AmountHost : public IAmountEditHost {
public:
    AmountHost(MemoryWindow& window, int id, CAmountEdit& logic)
        : m_window(window), m_id(id), m_logic(&logic) {
        logic.Attach(this);
    }
    ~AmountHost() override {
        // The logic may have been bound to another host meanwhile; only a binding that is still
        // this one is undone. The logic must be alive here unless ForgetLogic has cleared the
        // pointer.
        if (m_logic != nullptr && m_logic->Host() == this) m_logic->Attach(nullptr);
    }
    AmountHost(const AmountHost&) = delete;
    AmountHost& operator=(const AmountHost&) = delete;

    CAmountEdit* Logic() const { return m_logic; }
    std::string GetWindowText() const override { return m_window.GetDlgItemText(m_id); }
    void SetWindowText(const std::string& text) override { SetText(text); }
    void MessageBeep() override { m_window.MessageBeep(); }
    void MoveCaretToEnd() override { m_start = m_end = GetWindowText().size(); }
    bool HasSelection() const override { return m_start < m_end; }
    void ReplaceSelection(const std::string& text) override {
        std::string now = GetWindowText();
        Clamp(now);
        now.replace(m_start, m_end - m_start, text);
        // The caret moves before the text is set, because setting it runs the logic's update,
        // which may ask for the selection. Replacing bytes 1 to 3 of "1250" with "9" gives "190"
        // and a caret at 2.
        m_start = m_end = m_start + text.size();
        SetText(now);
    }
    void DeleteBackward() override {
        std::string now = GetWindowText();
        Clamp(now);
        // A bare caret takes the one byte before it: at 3 in "125" it leaves "12". At 0 nothing is
        // erased, and the unchanged text causes no update.
        if (m_start == m_end && m_start > 0) --m_start;
        now.erase(m_start, m_end - m_start);
        m_end = m_start;
        SetText(now);
    }
    void CopySelection() override {
        std::string now = GetWindowText();
        Clamp(now);
        m_window.clipboard = now.substr(m_start, m_end - m_start);
    }
    void ForgetLogic() override { m_logic = nullptr; }

    void Select(std::size_t start, std::size_t end) { m_start = start, m_end = end; }

private:
    // Text set from code leaves the caret at its end, as the views' controls do.
    void SetText(const std::string& text) {
        m_window.SetDlgItemText(m_id, text);
        // The update may have set yet another text, so the caret goes to the end of what the
        // control holds now, not of the argument.
        if (m_start > text.size() || m_end > text.size()) MoveCaretToEnd();
    }
    // The end is limited first and the start then follows it, so start <= end <= size holds for
    // the edits. In a text of 4 bytes, 2 to 9 becomes 2 to 4, and 6 to 9 a caret at 4.
    void Clamp(const std::string& text) {
        m_end = std::min(m_end, text.size());
        m_start = std::min(m_start, m_end);
    }

    MemoryWindow& m_window;
    int m_id;
    CAmountEdit* m_logic;
    std::size_t m_start = 0;  // the selection, in bytes; a caret where both are equal
    std::size_t m_end = 0;
};

struct MemoryWindow::Control {
    ControlKind kind;
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    bool fixedPitch = false;
    std::vector<std::string> items;
    int selection = -1;
    std::vector<ListColumn> columns;
    std::vector<std::vector<std::string>> rows;
    std::unique_ptr<AmountHost> host;  // an amount field's, once its logic is bound
};

MemoryWindow::MemoryWindow() : m_handle(platform::NewWindowHandle()) {
    for (const ControlSpec& spec : ConsoleControls()) {
        auto control = std::make_unique<Control>();
        control->kind = spec.kind;
        // Only these kinds take their text from the table; the others start empty.
        if (spec.kind == ControlKind::PushButton || spec.kind == ControlKind::CheckBox ||
            spec.kind == ControlKind::Static) {
            control->text = std::string(spec.text);
        }
        control->enabled = (spec.flags & kDisabled) == 0;
        control->visible = (spec.flags & kHidden) == 0;
        for (std::string_view item : ComboItems(spec.id)) control->items.emplace_back(item);
        // The index points into records owned by m_storage. Each is allocated on its own, so the
        // pointers stay valid as that vector grows.
        m_index[spec.id] = control.get();
        m_storage.push_back(std::move(control));
    }
}

// Defined here because Control is complete only in this file, and destroying m_storage needs the
// whole type.
MemoryWindow::~MemoryWindow() = default;

MemoryWindow::Control& MemoryWindow::At(int id) {
    auto it = m_index.find(id);
    if (it == m_index.end()) throw std::out_of_range("no control " + std::to_string(id));
    return *it->second;
}

const MemoryWindow::Control& MemoryWindow::At(int id) const {
    return const_cast<MemoryWindow*>(this)->At(id);
}

// Null for a field that was never bound and for one whose host has forgotten its logic; typing
// then treats it as a plain field.
CAmountEdit* MemoryWindow::AmountLogic(int id) {
    Control& c = At(id);
    return c.host != nullptr ? c.host->Logic() : nullptr;
}

void MemoryWindow::Type(int id, const std::string& text) {
    if (CAmountEdit* logic = AmountLogic(id)) return logic->Type(text);
    // A plain field has no caret, so characters are appended one at a time: typing "ab" after "x"
    // sets "xa", then "xab".
    for (char c : text) SetDlgItemText(id, At(id).text + c);
}

void MemoryWindow::Backspace(int id) {
    if (CAmountEdit* logic = AmountLogic(id)) return logic->Backspace();
    std::string text = At(id).text;
    if (!text.empty()) text.pop_back();
    SetDlgItemText(id, text);
}

void MemoryWindow::Cut(int id) {
    if (CAmountEdit* logic = AmountLogic(id)) logic->Cut();
}

void MemoryWindow::Select(int id, std::size_t start, std::size_t end) {
    // The range is stored unchecked; the host's edits clamp it to the text they find.
    if (At(id).host != nullptr) At(id).host->Select(start, end);
}

bool MemoryWindow::ToggleForClick(int id) {
    Control& c = At(id);
    if (!c.enabled) return false;
    // The mark changes before Click calls the handler, so the handler reads the new state.
    if (c.kind == ControlKind::CheckBox) c.checked = !c.checked;
    return true;
}

std::string MemoryWindow::GetDlgItemText(int id) const {
    const Control& c = At(id);
    if (c.kind == ControlKind::DropDownList) {
        return c.selection >= 0 ? c.items[static_cast<std::size_t>(c.selection)] : std::string();
    }
    return c.text;
}

void MemoryWindow::SetDlgItemText(int id, const std::string& text) {
    Control& c = At(id);
    // This also ends the recursion when the logic's update sets the text that is already there.
    if (c.text == text) return;  // like the real control: no change, no update notification
    c.text = text;
    // Runs after the text is stored, so the logic reads the new text through its host.
    if (c.host != nullptr && c.host->Logic() != nullptr) c.host->Logic()->OnUpdate();
}

bool MemoryWindow::IsDlgButtonChecked(int id) const { return At(id).checked; }
void MemoryWindow::CheckDlgButton(int id, bool checked) { At(id).checked = checked; }
bool MemoryWindow::IsDlgItemEnabled(int id) const { return At(id).enabled; }
void MemoryWindow::EnableDlgItem(int id, bool enable) { At(id).enabled = enable; }
bool MemoryWindow::IsDlgItemVisible(int id) const { return At(id).visible; }
int MemoryWindow::GetCurSel(int id) const { return At(id).selection; }

void MemoryWindow::SetCurSel(int id, int index) {
    Control& c = At(id);
    // With three items, 0 to 2 are kept while 3 or -5 gives -1. GetDlgItemText relies on this when
    // it indexes the items without an upper check.
    c.selection = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

int MemoryWindow::GetItemCount(int id) const { return static_cast<int>(At(id).items.size()); }

std::string MemoryWindow::GetItemText(int id, int index) const {
    const Control& c = At(id);
    return index >= 0 && index < static_cast<int>(c.items.size())
               ? c.items[static_cast<std::size_t>(index)]
               : std::string();
}

void MemoryWindow::SetupReportList(int id, const std::vector<ListColumn>& columns) {
    Control& c = At(id);
    // Columns are added after those already there, so a second call extends the list.
    c.columns.insert(c.columns.end(), columns.begin(), columns.end());
}

std::vector<ListColumn> MemoryWindow::GetListColumns(int id) const { return At(id).columns; }
void MemoryWindow::DeleteAllRows(int id) { At(id).rows.clear(); }

void MemoryWindow::AppendRow(int id, const std::vector<std::string>& cells) {
    // Recorded before the row is stored, so the size is the new row's zero-based index: the first
    // row is logged as 0.
    listEvents.push_back("append " + std::to_string(id) + " " +
                         std::to_string(At(id).rows.size()));
    At(id).rows.push_back(cells);
}

void MemoryWindow::SetListRedraw(int id, bool redraw) {
    At(id);  // the control must exist
    listEvents.push_back((redraw ? "redraw on " : "redraw off ") + std::to_string(id));
}

void MemoryWindow::EnsureRowVisible(int id, int row) {
    At(id);
    listEvents.push_back("visible " + std::to_string(id) + " " + std::to_string(row));
}

int MemoryWindow::GetRowCount(int id) const { return static_cast<int>(At(id).rows.size()); }

std::string MemoryWindow::GetRowText(int id, int row, int column) const {
    const auto& rows = At(id).rows;
    // A row or column outside the list reads as an empty text, so rows may have fewer cells than
    // the list has columns.
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    const auto& cells = rows[static_cast<std::size_t>(row)];
    return column >= 0 && column < static_cast<int>(cells.size())
               ? cells[static_cast<std::size_t>(column)]
               : std::string();
}

void MemoryWindow::SetFixedPitchFont(int id) { At(id).fixedPitch = true; }
bool MemoryWindow::HasFixedPitchFont(int id) const { return At(id).fixedPitch; }

void MemoryWindow::SubclassAmountEdit(int id, CAmountEdit& edit) {
    Control& c = At(id);
    // The old host detaches before the new one attaches.
    c.host.reset();
    c.host = std::make_unique<AmountHost>(*this, id, edit);
}

void MemoryWindow::OpenMessageBox(const std::string& text) {
    messageBoxes.push_back(text);
    journal.push_back("MessageBox " + text);
    // The callback stands for the time the box is up: it already finds the text recorded, and the
    // box counts as closed when it returns.
    if (onMessageBox) onMessageBox(text);
}

void MemoryWindow::ShowDlgItem(int id, bool show) { At(id).visible = show; }

namespace {

// Works on the window's own state and journal by reference, so the window must outlive it.
class MemoryPleaseWait : public IPleaseWaitView {
public:
    MemoryPleaseWait(MemoryWindow::PleaseWait& state, std::vector<std::string>& journal)
        : m_state(state), m_journal(journal) {}
    ~MemoryPleaseWait() override {
        // Closing clears the label, the button state and the cancel callback, but the count of
        // opened windows carries on.
        const int opened = m_state.opened;
        m_state = MemoryWindow::PleaseWait{};
        m_state.opened = opened;
        m_journal.push_back("PleaseWait close");
    }
    void SetLabel(const std::string& text) override { m_state.label = text; }
    void SetCancelButton(bool visible, bool enabled) override {
        m_state.cancelVisible = visible;
        m_state.cancelEnabled = enabled;
    }

private:
    MemoryWindow::PleaseWait& m_state;
    std::vector<std::string>& m_journal;
};

}  // namespace

std::unique_ptr<IPleaseWaitView> MemoryWindow::CreatePleaseWait(std::function<void()> onCancel) {
    if (failPleaseWait) {
        // The failure is used up by one call, which neither counts as an opening nor enters the
        // journal.
        failPleaseWait = false;
        return nullptr;
    }
    const int opened = pleaseWait.opened + 1;
    pleaseWait = PleaseWait{};
    pleaseWait.open = true;
    pleaseWait.opened = opened;
    pleaseWait.onCancel = std::move(onCancel);
    journal.push_back("PleaseWait open");
    return std::make_unique<MemoryPleaseWait>(pleaseWait, journal);
}

bool MemoryWindow::ClickPleaseWaitCancel() {
    // Both button flags start false, so a click is refused until SetCancelButton has shown and
    // enabled the button.
    if (!pleaseWait.open || !pleaseWait.cancelVisible || !pleaseWait.cancelEnabled) return false;
    pleaseWait.onCancel();
    return true;
}

int MemoryWindow::OpenPrompt(PromptDialogData& data) {
    // The copy is taken before an answer is applied, so it keeps the texts the prompt opened with.
    prompts.push_back(data);
    journal.push_back("Prompt " + std::to_string(data.templateId));
    if (promptAnswers.empty()) {
        throw std::logic_error("prompt " + std::to_string(data.templateId) + " not expected");
    }
    PromptAnswer answer = std::move(promptAnswers.front());
    promptAnswers.pop_front();
    // Any result but IDOK leaves the texts as they were.
    if (answer.result != IDOK) return answer.result;
    for (const auto& [id, text] : answer.typed) {
        auto field = data.texts.find(id);
        if (field == data.texts.end()) throw std::out_of_range("no edit " + std::to_string(id));
        field->second = text;
    }
    return IDOK;
}

void MemoryWindow::EndDialog(int result) {
    // Closed() is true from here on, so the public modal calls return without opening anything.
    ended = true;
    endResult = result;
}

void MemoryWindow::OpenReceipt(const std::string& text) {
    // The text is kept here alone; the journal notes only that a receipt was opened.
    receipts.push_back(text);
    journal.push_back("Receipt");
    if (onReceipt) onReceipt(text);
}
