// The command sequence every request button runs, and the table of those buttons.

#include "app/CommandRunner.h"

#include <cstdio>

#include "bridge/ControlBridge.h"
#include "dialogs/AcceptTermsDlg.h"
#include "dialogs/AnswerSetupDlg.h"
#include "history/ExchangeHistory.h"
#include "log/TraceLog.h"
#include "window/ControlIds.h"

std::int32_t g_traceCounter = 0;

namespace {

using C = CConsoleDlg::Composer;

constexpr CommandSpec kCommands[] = {
    {IDC_BEGIN_TICKET, "Begin Ticket Button", true, C::Directive, "BeginTicket", "Transaction"},
    {IDC_END_TICKET, "End Ticket Button", true, C::Directive, "EndTicket", "Transaction"},
    {IDC_CARD_DATA_COLLECTION, "Card Data Collection Button", true, C::Directive,
     "CardDataCollection", "Transaction"},
    {IDC_AUTHORIZATION, "Authorization Button", true, C::Directive, "Authorization", "Transaction"},
    {IDC_LINE_ITEM_DISPLAY, "Line Item Button", true, C::Directive, "LineItemDisplay",
     "Transaction"},
    {IDC_CLEAR_LINE_ITEM, "Clear Line Item Button", true, C::Directive, "ClearLineItemDisplay",
     "Transaction"},
    {IDC_INIT_EMV_DEVICE, "Initialize EMV Button", true, C::Directive, "InitializeEMVDevice",
     "Transaction"},
    {IDC_GET_SIGNATURE, "Get Signature Button", false, C::Directive, "GetSignature", "Transaction"},
    {IDC_ACCEPT_TERMS, "Accept Terms Button", true, C::Directive, "AcceptTerms", "Transaction"},
    {IDC_GET_ANSWER, "GetAnswer Button", true, C::Directive, "GetAnswer", "Transaction"},
    {IDC_GET_PHONE_NUMBER, "GetPhoneNumber Button", true, C::Directive, "GetPhoneNumber",
     "Transaction"},
    {IDC_GET_ID, "GetID Button", true, C::Directive, "GetID", "Transaction"},
    {IDC_REBOOT_PINPAD, "Reboot PinPad Button", true, C::Directive, "RebootPinPad", "Transaction"},
    {IDC_VERIFY_CARD_REMOVED, "Verify Card Removed Button", true, C::Directive, "VerifyCardRemoved",
     "Transaction"},
    {IDC_SERVER_VERSION, "OnServerVersionButton", true, C::Transaction, "ServerVersion", "Admin"},
    {IDC_BATCH_SUMMARY, "OnBatchsummaryButton", true, C::Transaction, "BatchSummary", "Admin"},
    {IDC_VOID_SALE_BY_REC, "OnVoidSaleByRecordNoButton", true, C::Transaction, "VoidSaleByRecordNo",
     "Transaction"},
    {IDC_VOID_RETURN_BY_REC, "OnVoidReturnByRecordNoButton", true, C::Transaction,
     "VoidReturnByRecordNo", "Transaction"},
    {IDC_SAF_FORWARD_ALL, "SAF_ForwardAll", true, C::Transaction, "SAF_ForwardAll", "Admin"},
    {IDC_SAF_STATISTICS, "SAF_Statistics", true, C::Transaction, "SAF_Statistics", "Admin"},
};

}  // namespace

std::span<const CommandSpec> RequestCommands() { return kCommands; }

const CommandSpec* FindRequestCommand(int id) {
    for (const CommandSpec& command : kCommands) {
        if (command.id == id) return &command;
    }
    return nullptr;
}

void CConsoleDlg::ShowIntegrationText(const std::string& text) {
    if (m_window.IsDlgButtonChecked(IDC_SUPPRESS_DIALOGS)) return;
    m_window.MessageBox(text);
}

const CommandSpec* FindRequestCommandByCode(std::string_view code) {
    for (const CommandSpec& command : kCommands) {
        if (command.code == code) return &command;
    }
    return nullptr;
}

CConsoleDlg::CommandScope::CommandScope(CConsoleDlg& dlg, const std::string& label,
                                        bool cancelAllowed)
    : label(label), m_dlg(dlg) {
    // Without its window the command still runs, with the main window kept disabled by hand:
    // one command at a time holds either way.
    const bool hadWindow = pleaseWait.Create(dlg.m_window);
    m_disabledByHand = !hadWindow && dlg.m_window.IsWindowEnabled();
    if (m_disabledByHand) dlg.m_window.EnableWindow(false);
    pleaseWait.SetCommandText(label, cancelAllowed);
    dlg.m_command = this;
    dlg.CommandStateChanged();
}

CConsoleDlg::CommandScope::~CommandScope() {
    m_dlg.m_command = nullptr;
    pleaseWait.DestroyWindow();
    if (m_disabledByHand) m_dlg.m_window.EnableWindow(true);
    m_dlg.CommandStateChanged();
}

bool CConsoleDlg::CanStartCommand() const {
    return m_command == nullptr && !m_window.InModalStep() && !m_window.Closed();
}

void CConsoleDlg::CommandStateChanged() { m_historyDlg.SetCommandsAllowed(CanStartCommand()); }

std::string CConsoleDlg::NextTraceNumber() {
    ++g_traceCounter;
    char counter[16];
    std::snprintf(counter, sizeof counter, "%08d", static_cast<int>(g_traceCounter));
    return counter;
}

std::string CConsoleDlg::SendRequest(const std::string& request, const std::string& number,
                                     CPleaseWaitDlg& pleaseWait) {
    GetTraceLog()->Log("%s%s\n%s", "TRACE DATA:", number.c_str(), request.c_str());
    ShowIntegrationText(request);
    std::string reply = RunControl(request, &pleaseWait);
    GetTraceLog()->Log("\n%s", reply.c_str());
    InterpretReply(reply);
    ShowIntegrationText(reply);
    return reply;
}

void CConsoleDlg::RunCommand(const std::string& label, bool cancelAllowed, Composer composer,
                             const std::string& code, const std::string& section,
                             const std::string& extraElements) {
    CommandScope command(*this, label, cancelAllowed);
    const std::string request = composer == Composer::Directive
                                    ? ComposeDirectiveRequest(code, section, extraElements)
                                    : ComposeTransactionRequest(code, section, extraElements);
    SendRequest(request, NextTraceNumber(), command.pleaseWait);
}

bool CConsoleDlg::ResendRequest(const std::string& request, const std::string& label) {
    if (!CanStartCommand()) return false;
    // Cancel as the request's own button allows it; a request of no button allows it.
    const CommandSpec* button = FindRequestCommandByCode(CommandOfRequest(request));
    CommandScope command(*this, label, button == nullptr || button->cancelAllowed);
    SendRequest(request, NextTraceNumber(), command.pleaseWait);
    return true;
}

std::string CConsoleDlg::RunControl(const std::string& request, CPleaseWaitDlg* pleaseWait) {
    const auto pressed =
        m_command != nullptr ? m_command->pressed : std::chrono::system_clock::now();
    const auto started = std::chrono::steady_clock::now();
    std::string reply = ::RunControl(m_window, request, pleaseWait);
    const auto duration = std::chrono::steady_clock::now() - started;
    if (m_exchangeObserver) m_exchangeObserver(request, reply);
    if (m_keepHistory) {
        m_history.Record({g_traceCounter, pressed, duration,
                          m_command != nullptr ? m_command->label : std::string(), request, reply});
    }
    return reply;
}

bool CConsoleDlg::OnRequestButton(int id) {
    const CommandSpec* command = FindRequestCommand(id);
    if (command == nullptr) return false;

    std::string extra;
    if (id == IDC_VOID_SALE_BY_REC || id == IDC_VOID_RETURN_BY_REC) {
        if (m_window.GetDlgItemText(IDC_RECORD_NUMBER).empty()) {
            ShowIntegrationText(id == IDC_VOID_SALE_BY_REC ? "Token not supplied for Void Sale."
                                                           : "Token not supplied for Void Return.");
            return true;
        }
    } else if (id == IDC_ACCEPT_TERMS || id == IDC_GET_ANSWER) {
        auto prompted =
            id == IDC_ACCEPT_TERMS ? AcceptTermsPrompt(m_window) : GetAnswerPrompt(m_window);
        if (!prompted) return true;  // not confirmed: the command leaves no trace
        extra = std::move(*prompted);
    }
    RunCommand(std::string(command->label), command->cancelAllowed, command->composer,
               std::string(command->code), std::string(command->section), extra);
    return true;
}
