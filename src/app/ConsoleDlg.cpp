#include "app/ConsoleDlg.h"

#include <cstdio>

#include "window/ControlIds.h"
#include "window/ControlTable.h"
#include "app/CommandRunner.h"
#include "app/OptionRules.h"
#include "bridge/CancelEvent.h"
#include "app/Settings.h"
#include "status/ReportReceiver.h"
#include "log/TraceLog.h"
#include "platform/Files.h"
#include "runner/format/WindowValues.h"

namespace {
// The fields settings.dat fills in (LoadSettings).
constexpr int kSettingsFields[] = {IDC_GREETING, IDC_TICKET_TYPE, IDC_DONATION_QUESTION};
}  // namespace

CConsoleDlg::CConsoleDlg(IWindowPort& window)
    : m_window(window),
      m_historyDlg(m_history, [this](const std::string& request, const std::string& label) {
          return ResendRequest(request, label);
      }) {
    m_window.SetModalStepListener([this] { CommandStateChanged(); });
    for (const ControlSpec& control : ConsoleControls()) {
        if (control.kind == ControlKind::AmountEdit) m_amountFields[control.id];
    }
}

CConsoleDlg::~CConsoleDlg() {
    m_window.SetModalStepListener(nullptr);
    m_statusMonitor.Stop();
    m_reportReceiver.reset();
}

void CConsoleDlg::DoDataExchange() {
    for (auto& [id, field] : m_amountFields) m_window.SubclassAmountEdit(id, field);
}

CAmountEdit* CConsoleDlg::AmountField(int id) {
    const auto field = m_amountFields.find(id);
    return field != m_amountFields.end() ? &field->second : nullptr;
}

bool CConsoleDlg::OnInitDialog() {
    DoDataExchange();

    // The amount fields in their fixed-pitch font with the table's starting amounts, then the
    // two lists at their first item. Each step touches its own control alone.
    for (const ControlSpec& control : ConsoleControls()) {
        if (control.kind != ControlKind::AmountEdit) continue;
        m_window.SetFixedPitchFont(control.id);
        m_amountFields.at(control.id).SetAmount(control.startingAmount);
    }
    m_window.SetCurSel(IDC_TICKET_TYPE, 0);
    m_window.SetCurSel(IDC_PAYMENT_TYPE, 0);

    // The first three grow to show what they are given, within bounds, so one long report
    // cannot push the others out of the list; the last takes the list's remaining width.
    m_window.SetupReportList(IDC_PROGRESS_LIST, {{"Time", 50, 80},
                                                 {"Pad State", 30, 120},
                                                 {"Mnemonic", 200, 300},
                                                 {"Display Msg", 200}});

    // settings.dat is this console's own, so a scenario saved from the history sets what it
    // filled in: a run elsewhere opens with what its fields held before it. Only those fields
    // are read here, and the whole window once, after the per-run defaults.
    std::vector<FieldValue> beforeSettings;
    if (m_keepHistory) {
        for (const int id : kSettingsFields) {
            beforeSettings.push_back(ReadWindowValue(m_window, *FindControl(id)));
        }
    }
    LoadSettings();

    m_window.SetDlgItemText(IDC_REFERENCE_NO, "1");
    m_window.SetDlgItemText(IDC_INVOICE_NO, "2");
    m_window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "Use Random Item");
    if (m_keepHistory) {
        std::vector<FieldValue> opening = ReadWindowValues(m_window);
        for (FieldValue& value : opening) {
            for (const FieldValue& before : beforeSettings) {
                if (value.id == before.id) value = before;
            }
        }
        m_history.SetOpeningValues(std::move(opening));
    }
    CancelEvent('R');

    char handle[32];
    std::snprintf(handle, sizeof handle, "[%lu]", m_window.WindowHandle());
    m_window.SetDlgItemText(IDC_MY_HWND, handle);
    if (!StartStatusChannels()) return false;

    if (platform::MakeDirectory(kTraceLogDirectory) == platform::MakeDirectoryResult::Failed) {
        m_window.MessageBox(kLogDirectoryFailed);
    }
    GetTraceLog()->Log("Startup %s", "EMVTillbridgeClient 1.00");
    return true;
}

void CConsoleDlg::LoadSettings() {
    SettingsLines lines;
    // A file that opens but is short still overwrites all three controls. One holding just "Hello"
    // sets that greeting, ticket type 0 and an empty donation question.
    if (!ReadSettingsLines(kSettingsFile, lines)) return;
    m_window.SetDlgItemText(IDC_GREETING, lines.line1.value_or(""));
    m_window.SetCurSel(IDC_TICKET_TYPE, ParseIndex(lines.line2.value_or("0")));
    m_window.SetDlgItemText(IDC_DONATION_QUESTION, lines.line3.value_or(""));
}

void CConsoleDlg::SaveSettings() {
    ConsoleSettings settings;
    settings.greeting = m_window.GetDlgItemText(IDC_GREETING);
    settings.ticketTypeIndex = m_window.GetCurSel(IDC_TICKET_TYPE);
    settings.donationQuestion = m_window.GetDlgItemText(IDC_DONATION_QUESTION);
    WriteSettings(kSettingsFile, settings);  // a failed save is not reported
}

void CConsoleDlg::OnOK() { SaveSettings(); }

void CConsoleDlg::OnCancel() {
    // Saving reads the controls, so it comes before the dialog is ended.
    SaveSettings();
    m_window.EndDialog(IDCANCEL);
}

void CConsoleDlg::OnClose() {
    SaveSettings();
    OnCancel();  // what the default handling of the close message does
}

void CConsoleDlg::OnSysCommand(unsigned commandId, long /*param*/) {
    // Windows uses the low four bits of a system command ID internally, so they are masked off
    // before comparing: 0x0013 becomes 0x0010. IDM_ABOUTBOX must therefore have those bits clear.
    if ((commandId & 0xFFF0u) == IDM_ABOUTBOX) m_window.ShowAboutBox();
}

void CConsoleDlg::OnCommand(int id) {
    switch (id) {
        case IDOK: OnOK(); break;
        case IDCANCEL: OnCancel(); break;
        case IDC_SET_CANCEL_EVENT: CancelEvent('S'); break;
        case IDC_BATCH_CLOSE: OnBatchcloseButton(); break;
        case IDC_LINE_ITEM_DISPLAY_SHM:
            // No request, but it moves the sample rotation on and hands a text over: a press
            // of the history's own.
            BeginPress(id);
            OnLineItemDisplayShm();
            EndPress();
            break;
        default:
            if (const CommandSpec* command = FindRequestCommand(id)) {
                OnRequestButton(*command);
            } else {
                OnOptionCommand(m_window, id);
            }
            break;
    }
}

void CConsoleDlg::CancelEvent(char action) { ::CancelEvent(m_window, action); }

