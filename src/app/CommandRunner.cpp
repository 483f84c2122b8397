// The command sequence every request button runs, and the table of those buttons.

#include "app/CommandRunner.h"

#include <cstdio>

#include "bridge/ControlBridge.h"
#include "compose/SampleLineItems.h"
#include "dialogs/AcceptTermsDlg.h"
#include "dialogs/AnswerSetupDlg.h"
#include "history/ExchangeHistory.h"
#include "log/TraceLog.h"
#include "runner/format/WindowValues.h"
#include "window/ControlIds.h"

// Raised before use by NextTraceNumber, so the first request is number 1 and 0 means none has been
// numbered yet. RunControl also hands it to the observer and the history.
std::int32_t g_traceCounter = 0;

namespace {

// This and the next two are the table's beforeComposing hooks. Compose calls them ahead of the
// composer, so the request is built from the state they leave.
void EmptyProgressList(IWindowPort& window) {
    window.DeleteAllRows(IDC_PROGRESS_LIST);  // a new ticket starts with an empty list
}
void AdvanceSampleRotation(IWindowPort&) {
    AdvanceSampleLineItem();  // on every request, whichever text is sent
}
void ClearSampleLineItems(IWindowPort&) {
    g_sampleLineItems.clear();  // the index stays
}

constexpr std::string_view kTransaction = "Transaction";
constexpr std::string_view kAdmin = "Admin";

// clang-format off
constexpr CommandSpec kCommands[] = {
    // id, Please Wait label, Cancel allowed, composer, code, section,
    //     missing Record Number text, prompt, window change before composing
    {IDC_BEGIN_TICKET, "Begin Ticket Button", true, ComposeBeginTicket, "BeginTicket", kTransaction,
     {}, nullptr, EmptyProgressList},
    {IDC_END_TICKET, "End Ticket Button", true, ComposePlainDirective, "EndTicket", kTransaction},
    {IDC_CARD_DATA_COLLECTION, "Card Data Collection Button", true, ComposeCardDataCollection,
     "CardDataCollection", kTransaction},
    {IDC_AUTHORIZATION, "Authorization Button", true, ComposeAuthorization, "Authorization",
     kTransaction},
    {IDC_LINE_ITEM_DISPLAY, "Line Item Button", true, ComposeLineItemDisplay, "LineItemDisplay",
     kTransaction, {}, nullptr, AdvanceSampleRotation},
    {IDC_CLEAR_LINE_ITEM, "Clear Line Item Button", true, ComposePlainDirective,
     "ClearLineItemDisplay", kTransaction, {}, nullptr, ClearSampleLineItems},
    {IDC_INIT_EMV_DEVICE, "Initialize EMV Button", true, ComposePlainDirective,
     "InitializeEMVDevice", kTransaction},
    {IDC_GET_SIGNATURE, "Get Signature Button", false, ComposePlainDirective, "GetSignature",
     kTransaction},
    {IDC_ACCEPT_TERMS, "Accept Terms Button", true, ComposePromptedDirective, "AcceptTerms",
     kTransaction, {}, AcceptTermsPrompt},
    {IDC_GET_ANSWER, "GetAnswer Button", true, ComposePromptedDirective, "GetAnswer", kTransaction,
     {}, GetAnswerPrompt},
    {IDC_GET_PHONE_NUMBER, "GetPhoneNumber Button", true, ComposePlainDirective, "GetPhoneNumber",
     kTransaction},
    {IDC_GET_ID, "GetID Button", true, ComposePlainDirective, "GetID", kTransaction},
    {IDC_REBOOT_PINPAD, "Reboot PinPad Button", true, ComposePlainDirective, "RebootPinPad",
     kTransaction},
    {IDC_VERIFY_CARD_REMOVED, "Verify Card Removed Button", true, ComposePlainDirective,
     "VerifyCardRemoved", kTransaction},
    {IDC_SERVER_VERSION, "OnServerVersionButton", true, ComposeTransactionRequest, "ServerVersion",
     kAdmin},
    {IDC_BATCH_SUMMARY, "OnBatchsummaryButton", true, ComposeTransactionRequest, "BatchSummary",
     kAdmin},
    {IDC_VOID_SALE_BY_REC, "OnVoidSaleByRecordNoButton", true, ComposeTransactionRequest,
     "VoidSaleByRecordNo", kTransaction, "Token not supplied for Void Sale."},
    {IDC_VOID_RETURN_BY_REC, "OnVoidReturnByRecordNoButton", true, ComposeTransactionRequest,
     "VoidReturnByRecordNo", kTransaction, "Token not supplied for Void Return."},
    {IDC_SAF_FORWARD_ALL, "SAF_ForwardAll", true, ComposeTransactionRequest, "SAF_ForwardAll",
     kAdmin},
    {IDC_SAF_STATISTICS, "SAF_Statistics", true, ComposeTransactionRequest, "SAF_Statistics",
     kAdmin},
};
// clang-format on

}  // namespace

// The span views a constexpr table that lasts as long as the program, so it and the pointers the
// lookups return may be kept.
std::span<const CommandSpec> RequestCommands() { return kCommands; }

const CommandSpec* FindRequestCommand(int id) {
    for (const CommandSpec& command : kCommands) {
        if (command.id == id) return &command;
    }
    return nullptr;
}

// The box is read at each call, so it governs request, reply and missing-token texts alike.
void CConsoleDlg::ShowIntegrationText(const std::string& text) {
    if (m_window.IsDlgButtonChecked(IDC_SUPPRESS_DIALOGS)) return;
    m_window.MessageBox(text);
}

// Compares the code exactly, case included. Codes in the table are distinct, so the first hit is
// the only one.
const CommandSpec* FindRequestCommandByCode(std::string_view code) {
    for (const CommandSpec& command : kCommands) {
        if (command.code == code) return &command;
    }
    return nullptr;
}

// Marks one command as running for as long as the object lives. The press is recorded first, so
// the history gets the window's values from before any hook or reply changes them.
CConsoleDlg::CommandScope::CommandScope(CConsoleDlg& dlg, const std::string& label,
                                        bool cancelAllowed, int button,
                                        std::map<int, std::string> answer)
    : label(label), m_dlg(dlg) {
    dlg.BeginPress(button, std::move(answer));
    // Without its window the command still runs, with the main window kept disabled by hand:
    // one command at a time holds either way.
    const bool hadWindow = pleaseWait.Create(dlg.m_window);
    // Set only if the window was enabled until now, so the destructor does not enable a window
    // that something else had disabled.
    m_disabledByHand = !hadWindow && dlg.m_window.IsWindowEnabled();
    if (m_disabledByHand) dlg.m_window.EnableWindow(false);
    pleaseWait.SetCommandText(label, cancelAllowed);
    // Must come before CommandStateChanged, which works out from m_command whether the history
    // dialog may start a command.
    dlg.m_command = this;
    dlg.CommandStateChanged();
}

// Clears m_command first and reports the change last, when Please Wait is gone, the main window is
// enabled again and the press is closed with the final window values.
CConsoleDlg::CommandScope::~CommandScope() {
    m_dlg.m_command = nullptr;
    pleaseWait.DestroyWindow();
    if (m_disabledByHand) m_dlg.m_window.EnableWindow(true);
    m_dlg.EndPress();
    m_dlg.CommandStateChanged();
}

// A running command, an open modal step or a closed window each forbid a start.
bool CConsoleDlg::CanStartCommand() const {
    return m_command == nullptr && !m_window.InModalStep() && !m_window.Closed();
}

void CConsoleDlg::CommandStateChanged() { m_historyDlg.SetCommandsAllowed(CanStartCommand()); }

void CConsoleDlg::BeginPress(int button, std::map<int, std::string> answer) {
    if (m_keepHistory) m_history.BeginPress(button, std::move(answer), ReadWindowValues(m_window));
}

void CConsoleDlg::EndPress() {
    if (m_keepHistory) m_history.EndPress(ReadWindowValues(m_window));
}

// Pads to eight digits, so 7 becomes "00000007". Sixteen bytes hold any 32-bit value with its sign
// and NUL.
std::string CConsoleDlg::NextTraceNumber() {
    ++g_traceCounter;
    char counter[16];
    std::snprintf(counter, sizeof counter, "%08d", static_cast<int>(g_traceCounter));
    return counter;
}

// The request is logged before it is sent, and the reply is logged and interpreted before its
// message box opens, so neither waits for the user. Both texts go to the log as %s arguments, so a
// percent sign in them is harmless.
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

// Uses the caller's section, not the table's. A known directive goes through Compose and so runs
// its hook: composing ClearLineItemDisplay empties the sample items even if the text is not sent.
std::string CConsoleDlg::ComposeDirectiveRequest(const std::string& code,
                                                 const std::string& section,
                                                 const std::string& extraElements) {
    const CommandSpec* command = FindRequestCommandByCode(code);
    // The :: picks the free function that the table stores; inside the class the plain name finds
    // the member of the same name.
    if (command == nullptr || command->composer == ::ComposeTransactionRequest) {
        return ComposeUnknownDirective(m_window, code, section, extraElements);
    }
    return Compose(*command, section, extraElements);
}

std::string CConsoleDlg::ComposeTransactionRequest(const std::string& code,
                                                   const std::string& section,
                                                   const std::string& extraElements) {
    return ::ComposeTransactionRequest(m_window, code, section, extraElements);
}

std::string CConsoleDlg::Compose(const CommandSpec& command, const std::string& section,
                                 const std::string& extraElements) {
    if (command.beforeComposing != nullptr) command.beforeComposing(m_window);
    return command.composer(m_window, std::string(command.code), section, extraElements);
}

// The scope comes first, so composing already happens under Please Wait, and it must outlive
// SendRequest, which uses its window.
void CConsoleDlg::RunCommand(const CommandSpec& command, const std::string& extraElements,
                             std::map<int, std::string> answer) {
    CommandScope scope(*this, std::string(command.label), command.cancelAllowed, command.id,
                       std::move(answer));
    const std::string request = Compose(command, std::string(command.section), extraElements);
    SendRequest(request, NextTraceNumber(), scope.pleaseWait);
}

// Sends the text as it stands, with no composing and no hook, but under a new trace number.
// Returns false, with nothing sent, while a command cannot start.
bool CConsoleDlg::ResendRequest(const std::string& request, const std::string& label) {
    if (!CanStartCommand()) return false;
    // Cancel as the request's own button allows it; a request of no button allows it.
    const CommandSpec* button = FindRequestCommandByCode(CommandOfRequest(request));
    // GetSignature is the one table entry that forbids Cancel, so resending it forbids Cancel too.
    // Button 0 marks a press that came from no request button.
    CommandScope command(*this, label, button == nullptr || button->cancelAllowed, 0);
    SendRequest(request, NextTraceNumber(), command.pleaseWait);
    return true;
}

std::string CConsoleDlg::RunControl(const std::string& request, CPleaseWaitDlg* pleaseWait) {
    // Outside a command there is no press time, so the present moment stands in.
    const auto pressed =
        m_command != nullptr ? m_command->pressed : std::chrono::system_clock::now();
    // The duration uses the steady clock, which a change of the system time does not move, and
    // covers the control's call alone.
    const auto started = std::chrono::steady_clock::now();
    std::string reply = ::RunControl(m_window, request, pleaseWait);
    const auto duration = std::chrono::steady_clock::now() - started;
    // The counter is read, not raised, here: a call that did not come through SendRequest carries
    // the number of the last request.
    if (m_exchangeObserver) m_exchangeObserver(g_traceCounter, request, reply);
    if (m_keepHistory) {
        m_history.Record({g_traceCounter, pressed, duration,
                          m_command != nullptr ? m_command->label : std::string(), request, reply});
    }
    return reply;
}

// Both early returns come before RunCommand, so a press stopped here opens no Please Wait, runs no
// hook, uses no trace number and leaves no history entry.
void CConsoleDlg::OnRequestButton(const CommandSpec& command) {
    if (!command.missingRecordText.empty() && m_window.GetDlgItemText(IDC_RECORD_NUMBER).empty()) {
        ShowIntegrationText(std::string(command.missingRecordText));
        return;
    }
    std::string extra;
    std::map<int, std::string> answer;
    if (command.prompt != nullptr) {
        // The prompt returns the extra elements for the request and fills answer, which goes to
        // the history with the press.
        auto prompted = command.prompt(m_window, &answer);
        if (!prompted) return;  // not confirmed: the command leaves no trace
        extra = std::move(*prompted);
    }
    RunCommand(command, extra, std::move(answer));
}
