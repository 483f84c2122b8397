// tillgate-sim.exe as a real process on a private name space, driven the way the Windows console
// drives it: each request on a worker thread through COM (CoCreateInstance of the stand-in
// hlvEMVX.dll, registered in the prefix's machine classes, where Wine looks), reports pushed by
// WM_COPYDATA to a message-only window whose thread handles its messages meanwhile, and read
// from the file mapping; the cancel through the kernel event; answers chosen by a rules file and
// replayed from a day log.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "TempDir.h"
#include "bridge/ControlBridge.h"
#include "daylog/DayLog.h"
#include "platform/Event.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "sim/Texts.h"
#include "sim/control/com/ComServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const CLSID kStandInClass = com::ClassIdFromText(TILLBRIDGE_CONTROL_CLSID);

std::string StandInPath() { return platform::ExecutableDirectory() + "\\hlvEMVX.dll"; }

// The sample day log the console recorded on Linux, its bytes as they are in the tree; made
// absolute on the drive the source is on before a test changes the directory.
const std::filesystem::path kLinuxDayLog =
    std::filesystem::absolute(TILLBRIDGE_SOURCE_DIR "/scenarios/replay/lane-day.log")
        .make_preferred();

// Runs the request on a worker thread, as the console does, while this thread (the window's)
// handles its messages, so WM_COPYDATA sent meanwhile is taken.
std::string Send(const std::string& request) {
    auto reply = std::async(std::launch::async, [&request] { return SendThroughControl(request); });
    while (reply.wait_for(0ms) != std::future_status::ready) platform::WaitForAny({}, 5);
    return reply.get();
}

// Pushed reports, taken while this thread handles its messages.
std::vector<std::string> Pushed(platform::ReportEndpoint& endpoint, std::size_t want) {
    std::vector<std::string> texts;
    platform::ReportEndpoint::Report report;
    const platform::WaitHandle handle = endpoint.Handle();
    for (auto end = Clock::now() + 5s; texts.size() < want && Clock::now() < end;) {
        if (endpoint.Receive(report)) {
            EXPECT_EQ(report.dwData, 1u);
            texts.push_back(report.bytes);
        } else {
            platform::WaitForAny({&handle, 1}, 20);
        }
    }
    return texts;
}

std::string Begin(unsigned long window, const std::string& greeting = "Hello") {
    return DirectiveRequest(
        "\t\t<Directive>BeginTicket</Directive>\r\n\t\t<TranCode>Sale</TranCode>\r\n"
        "\t\t<Greeting>" + greeting + "</Greeting>\r\n\t\t<WindowHWND>" +
        std::to_string(window) + "</WindowHWND>\r\n");
}

class SimWin32Test : public testing::Test {
protected:
    static void SetUpTestSuite() {
        UsePrivateNamespace();  // and the build's own class: the stand-in
    }
    void SetUp() override {
        ASSERT_EQ(com::RegisterInprocServer(kStandInClass, StandInPath(), HKEY_LOCAL_MACHINE),
                  S_OK);
    }
    void TearDown() override { com::UnregisterInprocServer(kStandInClass, HKEY_LOCAL_MACHINE); }
};

TEST_F(SimWin32Test, RequestsThroughComReportsByCopyDataAndTheMappingAndACancel) {
    SimProcess sim({"--speed", "human", "--reports", "both"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();

    const std::string version = Send(AdminRequest("ServerVersion"));
    EXPECT_EQ(ReplyValue(version, "CmdStatus"), "Success") << version;

    const unsigned long window = platform::NewWindowHandle();
    ASSERT_NE(window, 0u);
    auto endpoint = platform::ReportEndpoint::Bind(window);
    ASSERT_TRUE(endpoint);
    auto block = platform::SharedBlock::Open(kBlock);
    ASSERT_TRUE(block);

    EXPECT_EQ(ReplyValue(Send(Begin(window)), "CmdStatus"), "Success");
    const auto pushed = Pushed(*endpoint, 1);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0],
              "{\"PadState\":\"TicketOpen\",\"Mnemonic\":\"WELCOME\",\"DisplayMsg\":\"Hello\"}");
    EXPECT_EQ(DrainBlock(*block, 1, 5s), pushed);  // the same report by the other road

    const std::string approved = Send(AuthorizationRequest("10.00"));
    EXPECT_EQ(ReplyValue(approved, "CmdStatus"), "Approved") << approved;
    EXPECT_EQ(ReplyValue(approved, "Purchase"), "10.00") << approved;

    // A card read takes 1.5 s at human speed: the cancel event ends it first.
    auto cancel = platform::NamedEvent::Open(kEvent);
    ASSERT_TRUE(cancel);
    cancel->Reset();
    const auto start = Clock::now();
    auto pending = std::async(std::launch::async, [] {
        return SendThroughControl(
            DirectiveRequest("\t\t<Directive>CardDataCollection</Directive>\r\n"));
    });
    std::this_thread::sleep_for(300ms);
    cancel->Set();
    const std::string cancelled = pending.get();
    EXPECT_EQ(ReplyValue(cancelled, "CmdStatus"), "Cancelled") << cancelled;
    EXPECT_EQ(ReplyValue(cancelled, "HLVXReturnCode"), "001002");
    EXPECT_LT(Clock::now() - start, 1200ms);
    cancel->Reset();
    cancel.reset();

    // The launcher's stop is a termination request: the simulator ends by itself.
    EXPECT_EQ(sim.Stop(15), 0) << sim.Output();
    EXPECT_NE(sim.Output().find("tillgate-sim: stopped"), std::string::npos) << sim.Output();
    EXPECT_EQ(platform::NamedEvent::Open(kEvent), nullptr);  // its objects went with it
}

// A Greeting with an accent, in this process's ANSI code page (1252, the console's): the stand-in
// hands it to the simulator in UTF-8, which reads the request, and the pad's report comes back
// by both roads in the machine's code page, the letter the console sent and shows.
TEST_F(SimWin32Test, AGreetingWithAnAccentReachesTheSimulatorAndComesBackAsTheLetterSent) {
    SimProcess sim({"--speed", "instant", "--reports", "both"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    const unsigned long window = platform::NewWindowHandle();
    auto endpoint = platform::ReportEndpoint::Bind(window);
    ASSERT_TRUE(endpoint);
    auto block = platform::SharedBlock::Open(kBlock);
    ASSERT_TRUE(block);
    const std::string reply = Send(Begin(window, "Caf\xE9"));
    EXPECT_EQ(ReplyValue(reply, "CmdStatus"), "Success") << reply;
    const auto pushed = Pushed(*endpoint, 1);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_NE(pushed[0].find("\"DisplayMsg\":\"Caf\xE9\""), std::string::npos) << pushed[0];
    EXPECT_EQ(DrainBlock(*block, 1, 5s), pushed);
}

// A rule of the file given with --rules changes an answer; what it leaves open the shipped default
// rules (rules\default.yaml beside the simulator) answer as before.
TEST_F(SimWin32Test, ARulesFileChangesWhatTheHostAnswers) {
    const std::filesystem::path tests = std::filesystem::current_path();
    TempDir dir;
    dir.Write("night.yaml", R"(rules:
  - name: no sales at night
    match: { command: Authorization, OperatorID: { regex: "^night" } }
    reply: { status: Declined, code: "001001", text: NOT AT NIGHT }
)");
    std::filesystem::current_path(tests);  // where the simulator is started by its name
    SimProcess sim({"--speed", "instant", "--rules", (dir.Path() / "night.yaml").string()});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    EXPECT_NE(sim.Output().find("night.yaml (1 rule(s) over the default rules)"), std::string::npos)
        << sim.Output();

    Send(Begin(0));
    const std::string night =
        Send(AuthorizationRequest("10.00", "\t\t<OperatorID>nightshift</OperatorID>\r\n"));
    EXPECT_EQ(ReplyValue(night, "CmdStatus"), "Declined") << night;
    EXPECT_EQ(ReplyValue(night, "TextResponse"), "NOT AT NIGHT");
    const std::string day =
        Send(AuthorizationRequest("10.51", "\t\t<OperatorID>dayshift</OperatorID>\r\n"));
    EXPECT_EQ(ReplyValue(day, "TextResponse"), "PARTIAL AP") << day;
    EXPECT_EQ(ReplyValue(day, "Authorize"), "5.25");
}

// A day log recorded on Linux replays on Windows: each recorded request, its window's number
// aside, is answered with the recorded reply byte for byte, the card number the log holds in the
// clear masked; a request the log never held is answered, strictly, with the error that names
// the closest recorded one and its line.
TEST_F(SimWin32Test, ADayLogRecordedOnLinuxReplaysAndAStrictMissNamesItsClosestRecord) {
    std::ifstream in(kLinuxDayLog, std::ios::binary);
    daylog::ReadError error;
    const auto recorded = daylog::ReadExchanges(
        {{kLinuxDayLog.string(), {std::istreambuf_iterator<char>(in), {}}}}, error);
    ASSERT_TRUE(recorded) << error.Describe();
    ASSERT_EQ(recorded->size(), 5u);

    SimProcess sim({"--speed", "instant", "--replay", kLinuxDayLog.string()});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    for (const daylog::Exchange& exchange : *recorded) {
        const std::string request = std::regex_replace(
            exchange.request, std::regex("<WindowHWND>[0-9]+<"), "<WindowHWND>0<");
        const std::string reply = Send(request);
        EXPECT_EQ(reply, tillgate::Masked(exchange.reply)) << exchange.requestLine;
        EXPECT_EQ(reply.find("4111111111111111"), std::string::npos) << reply;
    }

    // The recorded Authorization (the third exchange) for another amount.
    const std::string authorization = (*recorded)[2].request;
    const std::string missed =
        Send(std::regex_replace(authorization, std::regex("<Purchase>23.45<"), "<Purchase>23.46<"));
    EXPECT_EQ(ReplyValue(missed, "HLVXReturnCode"), "002007") << missed;
    EXPECT_EQ(ReplyValue(missed, "TextResponse"),
              "No recorded reply for Authorization: the closest recorded Authorization is at " +
                  kLinuxDayLog.string() + ":59 (TRACE DATA:00000003), which differs in Purchase")
        << missed;
}

// COM may unload the stand-in after each request, since each leaves the last apartment: a
// DLL that took more than it gave back at each load ended a long run after about a thousand.
TEST_F(SimWin32Test, ALongRunOfRequestsInOneProcessKeepsItAlive) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    std::string reply;
    for (int i = 0; i < 1300 && ReplyValue(reply, "CmdStatus") != "Error"; ++i)
        reply = SendThroughControl(AdminRequest("ServerVersion"));
    EXPECT_NE(ReplyValue(reply, "ServerVersion").find("tillgate-sim"), std::string::npos) << reply;
}

TEST_F(SimWin32Test, WithoutTheClassEveryRequestGetsTheCreateFailedReply) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    com::UnregisterInprocServer(kStandInClass, HKEY_LOCAL_MACHINE);
    for (const std::string& request : {AdminRequest("ServerVersion"), Begin(0)}) {
        const std::string reply = Send(request);
        EXPECT_EQ(ReplyValue(reply, "HLVXReturnCode"), "008002") << reply;
    }
}

// The stand-in registers itself for this user only, which needs no administrator rights.
TEST_F(SimWin32Test, TheStandInRegistersItsClassForThisUserAndRemovesIt) {
    const HMODULE module = ::LoadLibraryA(StandInPath().c_str());
    ASSERT_NE(module, nullptr);
    using Registration = HRESULT(STDAPICALLTYPE*)();
    const auto doRegister = reinterpret_cast<Registration>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllRegisterServer")));
    const auto doUnregister = reinterpret_cast<Registration>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllUnregisterServer")));
    ASSERT_NE(doRegister, nullptr);
    ASSERT_NE(doUnregister, nullptr);
    const std::string key =
        "Software\\Classes\\CLSID\\" + com::ClassIdText(kStandInClass) + "\\InprocServer32";
    const auto value = [&key](const char* name) {
        char text[MAX_PATH * 2] = {};
        DWORD size = sizeof text;
        return ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text,
                              &size) == ERROR_SUCCESS
                   ? std::string(text)
                   : std::string("(none)");
    };
    ASSERT_EQ(doRegister(), S_OK);
    EXPECT_EQ(value(nullptr), StandInPath());
    EXPECT_EQ(value("ThreadingModel"), "Apartment");
    EXPECT_EQ(doUnregister(), S_OK);
    EXPECT_EQ(value(nullptr), "(none)");
    ::FreeLibrary(module);
}

}  // namespace
