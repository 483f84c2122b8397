#pragma once

// A window without a display, for tests and headless runs. It behaves like the Qt view: built
// from the same control table, an amount field runs its update handling when its text changes,
// a combo box knows its items, a disabled field keeps its text, checking from code runs no
// handler. Modal steps are recorded instead of shown; prompts take scripted answers.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "window/AmountEdit.h"
#include "window/HeadlessUiThread.h"
#include "window/WindowPort.h"


class MemoryWindow : public IWindowPort {
public:
    MemoryWindow();
    ~MemoryWindow() override;

    // What the window recorded of its modal steps.
    std::vector<std::string> messageBoxes;
    int aboutBoxes = 0;
    int beeps = 0;
    bool ended = false;
    int endResult = 0;
    // Every modal or modeless step in the order it happened: "MessageBox <text>",
    // "PleaseWait open", "PleaseWait close", "Prompt <template>", "Receipt".
    std::vector<std::string> journal;
    // Runs while a message box is up, before it is closed: a test looks at the world then.
    std::function<void(const std::string&)> onMessageBox;

    // The Please Wait window as the operator would see it.
    struct PleaseWait {
        bool open = false;
        int opened = 0;
        std::string label;
        bool cancelVisible = false;
        bool cancelEnabled = false;
        std::function<void()> onCancel;
    };
    PleaseWait pleaseWait;
    bool failPleaseWait = false;  // the next Please Wait window cannot be created
    // Presses the Please Wait window's Cancel button if it is there and enabled.
    bool ClickPleaseWaitCancel();

    CHeadlessUiThread ui;

    // What happened to report lists, in order: "redraw off <id>", "redraw on <id>",
    // "append <id> <row>", "visible <id> <row>".
    std::vector<std::string> listEvents;

    // Scripted answers to prompt dialogs, taken in order: the button that ends the prompt
    // and, for IDOK, what the operator typed into its edits (by control ID) before.
    struct PromptAnswer {
        int result;
        std::map<int, std::string> typed;
    };
    std::deque<PromptAnswer> promptAnswers;
    // Every prompt as it opened. A prompt without a scripted answer throws.
    std::vector<PromptDialogData> prompts;

    bool HasControl(int id) const { return m_index.count(id) != 0; }
    // Types text into a field as an operator would: an amount field's logic takes it as typed
    // (CAmountEdit::Type, Backspace, Cut). An amount field has a selection, set by Select (in
    // bytes), and a clipboard of the window's own.
    void Type(int id, const std::string& text);
    void Backspace(int id);
    void Cut(int id);
    void Select(int id, std::size_t start, std::size_t end);
    std::string clipboard;
    // Clicks a control as the operator would: a check box toggles, then the window's click
    // handler runs. A disabled control takes no click.
    // `target` is the window's logic: anything with OnCommand(int).
    template <typename Target>
    void Click(Target& target, int id) {
        if (ToggleForClick(id)) target.OnCommand(id);
    }

    // IWindowPort
    std::string GetDlgItemText(int id) const override;
    void SetDlgItemText(int id, const std::string& text) override;
    bool IsDlgButtonChecked(int id) const override;
    void CheckDlgButton(int id, bool checked) override;
    bool IsDlgItemEnabled(int id) const override;
    void EnableDlgItem(int id, bool enable) override;
    bool IsDlgItemVisible(int id) const override;
    int GetCurSel(int id) const override;
    void SetCurSel(int id, int index) override;
    int GetItemCount(int id) const override;
    std::string GetItemText(int id, int index) const override;
    void SetupReportList(int id, const std::vector<ListColumn>& columns) override;
    std::vector<ListColumn> GetListColumns(int id) const override;
    void DeleteAllRows(int id) override;
    void AppendRow(int id, const std::vector<std::string>& cells) override;
    int GetRowCount(int id) const override;
    std::string GetRowText(int id, int row, int column) const override;
    void SetFixedPitchFont(int id) override;
    void SubclassAmountEdit(int id, CAmountEdit& edit) override;
    // Ended is closed: a memory window shows nothing once a closing path has ended it.
    bool Closed() const override { return ended; }
    void MessageBeep() override { ++beeps; }
    void EndDialog(int result) override;
    unsigned long WindowHandle() const override { return m_handle; }
    void EnableWindow(bool enable) override { m_enabled = enable; }
    bool IsWindowEnabled() const override { return m_enabled; }
    void ShowDlgItem(int id, bool show) override;
    std::unique_ptr<IPleaseWaitView> CreatePleaseWait(std::function<void()> onCancel) override;
    IUiThreadPort& UiThread() override { return ui; }

    // Every Receipt window's text, in order; onReceipt runs while it is open.
    std::vector<std::string> receipts;
    std::function<void(const std::string&)> onReceipt;
    void SetListRedraw(int id, bool redraw) override;
    void EnsureRowVisible(int id, int row) override;

    bool HasFixedPitchFont(int id) const;

protected:
    void OpenMessageBox(const std::string& text) override;
    void OpenAboutBox() override { ++aboutBoxes; }
    int OpenPrompt(PromptDialogData& data) override;
    void OpenReceipt(const std::string& text) override;

private:
    // False for a disabled control; a check box changes its check mark.
    bool ToggleForClick(int id);

    struct Control;
    class AmountHost;
    CAmountEdit* AmountLogic(int id);
    Control& At(int id);
    const Control& At(int id) const;

    std::map<int, Control*> m_index;
    std::vector<std::unique_ptr<Control>> m_storage;
    unsigned long m_handle;
    bool m_enabled = true;
};
