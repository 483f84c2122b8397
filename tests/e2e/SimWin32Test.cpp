// tillgate-sim.exe as a real process on a private name space, driven the way the Windows console
// drives it: each request on a worker thread through COM (CoCreateInstance of the stand-in
// hlvEMVX.dll, registered in the prefix's machine classes, where Wine looks), reports pushed by
// WM_COPYDATA to a message-only window whose thread handles its messages meanwhile, and read
// from the file mapping; the cancel through the kernel event.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "bridge/ControlBridge.h"
#include "platform/Event.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "sim/control/com/ComServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const CLSID kStandInClass = com::ClassIdFromText(TILLBRIDGE_CONTROL_CLSID);

std::string StandInPath() { return platform::ExecutableDirectory() + "\\hlvEMVX.dll"; }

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

std::string Begin(unsigned long window) {
    return DirectiveRequest(
        "\t\t<Directive>BeginTicket</Directive>\r\n\t\t<TranCode>Sale</TranCode>\r\n"
        "\t\t<Greeting>Hello</Greeting>\r\n\t\t<WindowHWND>" +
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
