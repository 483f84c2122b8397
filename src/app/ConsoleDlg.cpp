#include "app/ConsoleDlg.h"

#include <cstdio>

#include "window/ControlIds.h"
#include "app/OptionRules.h"
#include "bridge/CancelEvent.h"
#include "compose/Composers.h"
#include "compose/SampleLineItems.h"
#include "app/Settings.h"
#include "status/ReportReceiver.h"
#include "log/TraceLog.h"
#include "platform/Files.h"

CConsoleDlg::CConsoleDlg(IWindowPort& window)
    : m_window(window),
      m_historyDlg(m_history, [this](const std::string& request, const std::string& label) {
          return ResendRequest(request, label);
      }) {
    m_window.SetModalStepListener([this] { CommandStateChanged(); });
}

CConsoleDlg::~CConsoleDlg() {
    m_window.SetModalStepListener(nullptr);
    m_statusMonitor.Stop();
    m_reportReceiver.reset();
}

void CConsoleDlg::DoDataExchange() {
    m_window.SubclassAmountEdit(IDC_PAYMENT_FEE, m_paymentFeeAmount);
    m_window.SubclassAmountEdit(IDC_TIP_AMOUNT, m_tipAmount);
    m_window.SubclassAmountEdit(IDC_DISCOUNT_AMOUNT, m_discountAmount);
    m_window.SubclassAmountEdit(IDC_CASH_BACK_AMOUNT, m_cashBackAmount);
    m_window.SubclassAmountEdit(IDC_SURCHARGE_AMOUNT, m_surchargeAmount);
    m_window.SubclassAmountEdit(IDC_FOODSTAMP_AMOUNT, m_foodstampAmount);
    m_window.SubclassAmountEdit(IDC_FSA_AMOUNT, m_fsaAmount);
    m_window.SubclassAmountEdit(IDC_TAX_AMOUNT, m_taxAmount);
    m_window.SubclassAmountEdit(IDC_PLACEHOLDER_AMOUNT, m_placeholderAmount);
    m_window.SubclassAmountEdit(IDC_PURCHASE_LIMIT_MAX, m_purchaseLimitMax);
    m_window.SubclassAmountEdit(IDC_AMOUNT, m_amount);
}

CAmountEdit* CConsoleDlg::AmountField(int id) {
    switch (id) {
        case IDC_PAYMENT_FEE: return &m_paymentFeeAmount;
        case IDC_TIP_AMOUNT: return &m_tipAmount;
        case IDC_DISCOUNT_AMOUNT: return &m_discountAmount;
        case IDC_CASH_BACK_AMOUNT: return &m_cashBackAmount;
        case IDC_SURCHARGE_AMOUNT: return &m_surchargeAmount;
        case IDC_FOODSTAMP_AMOUNT: return &m_foodstampAmount;
        case IDC_FSA_AMOUNT: return &m_fsaAmount;
        case IDC_TAX_AMOUNT: return &m_taxAmount;
        case IDC_PLACEHOLDER_AMOUNT: return &m_placeholderAmount;
        case IDC_PURCHASE_LIMIT_MAX: return &m_purchaseLimitMax;
        case IDC_AMOUNT: return &m_amount;
        default: return nullptr;
    }
}

bool CConsoleDlg::OnInitDialog() {
    DoDataExchange();

    // Amount fields in their fixed-pitch font with their starting amounts, the two lists at
    // their first item in between, as the window has always opened.
    auto startAmount = [this](int id, long cents) {
        m_window.SetFixedPitchFont(id);
        AmountField(id)->SetAmount(cents);
    };
    startAmount(IDC_AMOUNT, 100);
    startAmount(IDC_PLACEHOLDER_AMOUNT, 100);
    startAmount(IDC_TAX_AMOUNT, 0);
    startAmount(IDC_PURCHASE_LIMIT_MAX, 0);
    m_window.SetCurSel(IDC_TICKET_TYPE, 0);
    m_window.SetCurSel(IDC_PAYMENT_TYPE, 0);
    for (int id : {IDC_FSA_AMOUNT, IDC_FOODSTAMP_AMOUNT, IDC_SURCHARGE_AMOUNT,
                   IDC_CASH_BACK_AMOUNT, IDC_PAYMENT_FEE, IDC_DISCOUNT_AMOUNT, IDC_TIP_AMOUNT}) {
        startAmount(id, 0);
    }

    m_window.SetupReportList(IDC_PROGRESS_LIST, {{"Time", 50},
                                                 {"Pad State", 30},
                                                 {"Mnemonic", 200},
                                                 {"Display Msg", 200}});

    LoadSettings();

    m_window.SetDlgItemText(IDC_REFERENCE_NO, "1");
    m_window.SetDlgItemText(IDC_INVOICE_NO, "2");
    m_window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "Use Random Item");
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
    SaveSettings();
    m_window.EndDialog(IDCANCEL);
}

void CConsoleDlg::OnClose() {
    SaveSettings();
    OnCancel();  // what the default handling of the close message does
}

void CConsoleDlg::OnSysCommand(unsigned commandId, long /*param*/) {
    if ((commandId & 0xFFF0u) == IDM_ABOUTBOX) m_window.ShowAboutBox();
}

void CConsoleDlg::OnCommand(int id) {
    switch (id) {
        case IDOK: OnOK(); break;
        case IDCANCEL: OnCancel(); break;
        case IDC_SET_CANCEL_EVENT: CancelEvent('S'); break;
        case IDC_BATCH_CLOSE: OnBatchcloseButton(); break;
        case IDC_LINE_ITEM_DISPLAY_SHM: OnLineItemDisplayShm(); break;
        default:
            if (!OnRequestButton(id)) OnOptionCommand(m_window, id);
            break;
    }
}

std::string CConsoleDlg::ComposeDirectiveRequest(const std::string& code,
                                                 const std::string& section,
                                                 const std::string& extraElements) {
    if (code == "BeginTicket") {
        m_window.DeleteAllRows(IDC_PROGRESS_LIST);  // a new ticket starts with an empty list
    } else if (code == "LineItemDisplay") {
        AdvanceSampleLineItem();  // on every request, whichever text is sent
    } else if (code == "ClearLineItemDisplay") {
        g_sampleLineItems.clear();  // the index stays
    }
    return ::ComposeDirectiveRequest(m_window, code, section, extraElements);
}

std::string CConsoleDlg::ComposeTransactionRequest(const std::string& code,
                                                   const std::string& section,
                                                   const std::string& extraElements) {
    return ::ComposeTransactionRequest(m_window, code, section, extraElements);
}

void CConsoleDlg::CancelEvent(char action) { ::CancelEvent(m_window, action); }

