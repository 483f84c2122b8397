/*
 * Runs a real simulator as a child process for the end-to-end tests and supplies what they
 * exchange with it. A test first joins a fresh name space, then constructs a SimProcess, which
 * hands that name space to the child so that both sides find the same objects. Request builders
 * produce the XML to send, the drain functions poll for status texts until a deadline, and the
 * reply readers pick values out of the answer.
 */
#include "SimProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "KeptLogs.h"
#include "TempDir.h"
#include "bridge/ControlBridge.h"
#include "platform/ObjectNames.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "reply/XmlReader.h"

namespace {

// Counts the simulators this test program has started; the number goes into the kept log's name,
// so two in one test don't overwrite each other's log.
int g_serial = 0;

// Every simulator of the tests logs each request and reply, for the tests and the card-number
// scan.
std::vector<std::string> Verbose(std::vector<std::string> options) {
    // Put in front, so the caller's own options follow in their given order.
    options.insert(options.begin(), "--verbose");
    return options;
}

}  // namespace

// Has to run before a SimProcess is constructed, because the constructor reads the current name
// space once and passes it on.
void UsePrivateNamespace() {
    tillgate::JoinNamespace(tillgate::NewNamespace("e2e"));
    SetControlLibraryPath(TILLGATE_CONTROL_PLUGIN);
}

// A failed start doesn't throw: the reason stays in m_notReady, and Output() appends it to
// whatever the child printed.
SimProcess::SimProcess(std::vector<std::string> options)
    : m_launcher({.program = TILLGATE_SIM,
                  .arguments = Verbose(std::move(options)),
                  .nameSpace = platform::ObjectNamespace()}),
      m_serial(++g_serial) {
    m_launcher.Start(&m_notReady);
}

std::string SimProcess::Output() const {
    std::string output = m_launcher.Output();
    if (!m_notReady.empty()) output += "\n(not ready: " + m_notReady + ")";
    return output;
}

SimProcess::~SimProcess() {
    // Stopped as an operator would, so that it removes its objects; killed if it hangs.
    m_launcher.Stop(5000);
    // The simulator's own log is kept beside the test's logs, for the card-number scan.
    if (!KeptLogsDirectory().empty()) {
        // Copied only after the stop, so the log includes the shutdown. Errors are dropped, so a
        // failed copy doesn't fail the test.
        std::error_code ignored;
        const std::filesystem::path kept =
            std::filesystem::path(KeptLogsDirectory()) /
            (KeptLogsName("sim") + "-" + std::to_string(m_serial) + ".out");
        std::filesystem::create_directories(kept.parent_path(), ignored);
        std::filesystem::copy_file(m_launcher.OutputFile(), kept,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

int SimProcess::Stop(int signal, std::chrono::milliseconds limit) {
    m_launcher.Signal(signal);
    return m_launcher.Wait(static_cast<int>(limit.count()));
}

int SimProcess::Wait(std::chrono::milliseconds limit) {
    return m_launcher.Wait(static_cast<int>(limit.count()));
}

// Returns early once `want` texts are in, otherwise with fewer at the deadline, so the caller must
// check the size.
std::vector<std::string> DrainBlock(platform::SharedBlock& block, std::size_t want,
                                    std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> texts;
    for (auto end = Clock::now() + limit; texts.size() < want && Clock::now() < end;) {
        if (block.LoadFlag(4) == 1) {
            // Read before the flag goes back to 0, while it still marks this text as pending. An
            // unreadable text counts as an empty one.
            texts.push_back(block.ReadText(10020).value_or(""));
            block.ExchangeFlag(4, 0);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return texts;
}

std::vector<std::string> DrainEndpoint(platform::ReportEndpoint& endpoint, std::size_t want,
                                       std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> texts;
    platform::ReportEndpoint::Report report;
    for (auto end = Clock::now() + limit; texts.size() < want && Clock::now() < end;) {
        if (endpoint.Receive(report)) {
            // Does not end the loop on a mismatch: the test is marked failed, but the report is
            // still collected.
            EXPECT_EQ(report.dwData, 1u);
            texts.push_back(report.bytes);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return texts;
}

// Read as the console reads a reply.
std::string ReplyValue(const std::string& reply, const std::string& name) {
    CXmlReader reader;
    std::string value;
    if (reader.Load(reply)) reader.GetValue(name, value);
    return value;
}

// Tells an element that is present but empty from a missing one, which ReplyValue can return alike
// as an empty string.
bool ReplyHas(const std::string& reply, const std::string& name) {
    CXmlReader reader;
    std::string value;
    return reader.Load(reply) && reader.GetValue(name, value);
}

// The body goes in unescaped and directly before the closing tag, so it must be valid XML and end
// its last line with \r\n itself.
std::string DirectiveRequest(const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n" + body +
           "\t</Transaction>\r\n</TStream>\r\n";
}

std::string AdminRequest(const std::string& tranCode, const std::string& extra) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<MerchantID></MerchantID>\r\n"
           "\t\t<UserTrace>tester</UserTrace>\r\n"
           "\t<POSPackageID>EMVTillbridgeClient:1.27</POSPackageID>\r\n"
           "\t\t<TranType>Administrative</TranType>\r\n\t\t<TranCode>" +
           tranCode + "</TranCode>\r\n\t\t<SequenceNo>0010010010</SequenceNo>\r\n" + extra +
           "\t</Admin>\r\n</TStream>\r\n";
}

// `extra` follows the Amount element, inside the Transaction; a purchase of "12.34" is sent
// exactly as that text.
std::string AuthorizationRequest(const std::string& purchase, const std::string& extra) {
    return DirectiveRequest(
        "\t\t<Directive>Authorization</Directive>\r\n"
        "\t\t<InvoiceNo>2</InvoiceNo>\r\n\t\t<RefNo>1</RefNo>\r\n"
        "\t\t<Amount>\r\n\t\t\t<Purchase>" +
        purchase + "</Purchase>\r\n\t\t</Amount>\r\n" + extra);
}

// The purchase is fixed at 0.00; the sale to void is identified by its record number.
std::string VoidRequest(const std::string& code, const std::string& recordNo) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n"
           "\t\t<MerchantID></MerchantID>\r\n\t\t<TranType>Credit</TranType>\r\n\t\t<TranCode>" +
           code +
           "</TranCode>\r\n\t\t<Amount>\r\n\t\t\t<Purchase>0.00</Purchase>\r\n"
           "\t\t</Amount>\r\n\t\t<SequenceNo>0010010010</SequenceNo>\r\n\t\t<RecordNo>" +
           recordNo +
           "</RecordNo>\r\n\t\t<Frequency>OneTime</Frequency>\r\n"
           "\t</Transaction>\r\n</TStream>\r\n";
}
