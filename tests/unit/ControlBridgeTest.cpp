// The control bridge through the real loader: a real worker thread per request loads the test
// control plug-in with dlopen (the first request, and again after the path changes) while the
// test's thread is the headless UI thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MemoryWindow.h"
#include "PrivateNamespace.h"
#include "TempDir.h"
#include "TestControl.h"
#include "bridge/CancelEvent.h"
#include "bridge/ControlBridge.h"
#include "bridge/PleaseWaitDlg.h"
#include "platform/ControlLibrary.h"
#include "platform/NamedEvent.h"
#include "platform/Thread.h"
#include "window/ControlIds.h"

namespace {

const std::string kCoInitFailed =
    "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
    "\t\t<ResponseOrigin>EMVTillbridgeClientApp</ResponseOrigin>\r\n"
    "\t\t<HLVXReturnCode>008001</HLVXReturnCode>\r\n\t\t<CmdStatus>Error</CmdStatus>\r\n"
    "\t\t<TextResponse>CoInitialize Failed - Fatal Error!</TextResponse>\r\n"
    "\t</CmdResponse>\r\n</RStream>\r\n";
const std::string kCreateFailed =
    "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
    "\t\t<ResponseOrigin>EMVTillbridgeClientApp</ResponseOrigin>\r\n"
    "\t\t<HLVXReturnCode>008002</HLVXReturnCode>\r\n\t\t<CmdStatus>Error</CmdStatus>\r\n"
    "\t\t<TextResponse>Failed to Create hlvEMVX.ocx you may need to reinstall the product - "
    "Fatal Error!</TextResponse>\r\n"
    "\t</CmdResponse>\r\n</RStream>\r\n";
const std::string kInvokeFailed =
    "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
    "\t\t<ResponseOrigin>EMVTillbridgeClientApp</ResponseOrigin>\r\n"
    "\t\t<HLVXReturnCode>008003</HLVXReturnCode>\r\n\t\t<CmdStatus>Error</CmdStatus>\r\n"
    "\t\t<TextResponse>Request to hlvEMVX.ocx failed - no reply from the control - "
    "Error!</TextResponse>\r\n"
    "\t</CmdResponse>\r\n</RStream>\r\n";

const std::string kCancelledReply = "<RStream>cancelled</RStream>";

// The checkout server's side of the cancel event: created in the test's name space, removed
// after.
class ServerCancelEvent {
public:
    ServerCancelEvent() : m_event(platform::NamedEvent::Create(kCancelEventName)) {}
    ~ServerCancelEvent() {
        if (m_event) m_event->Unlink();
    }
    platform::NamedEvent& operator*() const { return *m_event; }
    platform::NamedEvent* operator->() const { return m_event.get(); }
    explicit operator bool() const { return m_event != nullptr; }

private:
    std::unique_ptr<platform::NamedEvent> m_event;
};

class ControlBridgeTest : public testing::Test {
protected:
    ControlBridgeTest() { g_hCancelEvent.reset(); }
    ~ControlBridgeTest() override {
        g_hCancelEvent.reset();  // it belongs to this test's name space
        platform::FailThreadStartsForTesting(0);
    }

    std::string Run(const std::string& request, CPleaseWaitDlg* pleaseWait = nullptr) {
        return RunControl(window, request, pleaseWait);
    }
    std::string CancelResult() const { return window.GetDlgItemText(IDC_CANCEL_RESULT); }

    PrivateNamespace space;
    TestControl control;
    MemoryWindow window;
};

TEST_F(ControlBridgeTest, EachRequestGetsItsOwnThreadAndInstanceAndReleasesThem) {
    EXPECT_EQ(Run("<TStream>one</TStream>"), "<TStream>one</TStream>");
    EXPECT_EQ(control.LastRequest(), "<TStream>one</TStream>");
    // No server in this name space: the reset before the request says so.
    EXPECT_EQ(CancelResult(), "OPEN Cancel Event Fails - Tillgate running?");

    control.PushReply("<RStream>scripted</RStream>");
    control.PushNoReply();
    control.PushReply("");
    EXPECT_EQ(Run("two"), "<RStream>scripted</RStream>");
    EXPECT_EQ(Run("three"), "");  // no reply buffer at all
    EXPECT_EQ(Run("four"), "");   // an empty one
    EXPECT_EQ(Run("five"), "five");

    EXPECT_EQ(control.InstancesCreated(), 5);
    EXPECT_EQ(control.ThreadsSeen(), 5);
    EXPECT_EQ(control.LiveReferences(), 0);
    EXPECT_TRUE(window.messageBoxes.empty());
}

TEST_F(ControlBridgeTest, ReplyTooLargeToCopyEndsTheWorkerNormally) {
    control.PushOversizedReply();
    EXPECT_EQ(Run("<TStream>x</TStream>"), kInvokeFailed);
    EXPECT_EQ(control.LiveReferences(), 0);
    EXPECT_EQ(Run("next"), "next");
}

TEST_F(ControlBridgeTest, TenMegabyteRequestGoesThroughUnchanged) {
    std::string request(10u << 20, '\0');
    for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<char>(i * 7 % 251);
    const std::string reply = Run(request);
    EXPECT_EQ(control.LastRequest().size(), request.size());
    EXPECT_TRUE(control.LastRequest() == request);
    EXPECT_EQ(reply.size(), request.size());
    EXPECT_TRUE(reply == request);  // not EXPECT_EQ: a mismatch would print 20 MB
}

// A 32-bit ELF header of a shared library for i386: a real ELF file of another class.
std::string Elf32SharedObjectHeader() {
    std::string header(52, '\0');
    const unsigned char ident[] = {0x7f, 'E', 'L', 'F', 1, 1, 1};
    header.replace(0, sizeof ident, reinterpret_cast<const char*>(ident), sizeof ident);
    auto put16 = [&header](std::size_t at, unsigned value) {
        header[at] = static_cast<char>(value & 0xff);
        header[at + 1] = static_cast<char>(value >> 8);
    };
    put16(16, 3);    // ET_DYN
    put16(18, 3);    // EM_386
    header[20] = 1;  // EV_CURRENT
    put16(40, 52);   // header size
    put16(42, 32);   // program header entry size
    put16(46, 40);   // section header entry size
    return header;
}

std::string RandomBytes() {
    std::mt19937 generator(20261215);
    std::string bytes(4096, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
    return bytes;
}

std::string EmptyFile() { return {}; }
std::string TextFile() { return "<TStream>not a library</TStream>\n"; }

struct FailureCase {
    const char* name;
    const char* failingStep;  // the test control fails here, or nullptr
    const char* libraryPath;  // another test control to load instead, or nullptr
    std::string (*bytes)();   // the library is a file of these bytes instead, or nullptr
    const std::string* expected;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class ControlFailureTest : public ControlBridgeTest,
                           public testing::WithParamInterface<FailureCase> {};

TEST_P(ControlFailureTest, GivesItsReplyAndLeavesTheConsoleUsable) {
    const FailureCase& c = GetParam();
    TempDir dir;
    std::unique_ptr<TestControl> variant;
    if (c.failingStep != nullptr) control.FailAt(c.failingStep);
    if (c.libraryPath != nullptr) {
        // The variants are test controls too: loading them here shows they were found and
        // refused before any instance was made.
        variant = std::make_unique<TestControl>(c.libraryPath);
    }
    if (c.bytes != nullptr) {
        dir.Write(kControlLibraryFile, c.bytes());
        SetControlLibraryPath((dir.Path() / kControlLibraryFile).string());
    }

    EXPECT_EQ(Run("<TStream>x</TStream>"), *c.expected);
    EXPECT_TRUE(window.messageBoxes.empty());
    EXPECT_EQ(control.LiveReferences(), 0);
    if (variant) {
        EXPECT_EQ(variant->InstancesCreated(), 0);
        variant.reset();
    }

    control.FailAt(nullptr);
    SetControlLibraryPath(control.Path());
    EXPECT_EQ(Run("<TStream>after</TStream>"), "<TStream>after</TStream>");
}

INSTANTIATE_TEST_SUITE_P(
    Loader, ControlFailureTest,
    testing::Values(FailureCase{"ThreadStart", "thread_start", nullptr, nullptr, &kCoInitFailed},
                    FailureCase{"Create", "create", nullptr, nullptr, &kCreateFailed},
                    FailureCase{"Run", "run", nullptr, nullptr, &kCreateFailed},
                    FailureCase{"Query", "query", nullptr, nullptr, &kCreateFailed},
                    FailureCase{"Invoke", "invoke", nullptr, nullptr, &kInvokeFailed},
                    FailureCase{"OtherAbiVersion", nullptr, TestControl::kOtherAbiPath, nullptr,
                                &kCreateFailed},
                    FailureCase{"MissingSymbol", nullptr, TestControl::kNoCallReleasePath, nullptr,
                                &kCreateFailed},
                    FailureCase{"EmptyFile", nullptr, nullptr, EmptyFile, &kCreateFailed},
                    FailureCase{"TextFile", nullptr, nullptr, TextFile, &kCreateFailed},
                    FailureCase{"RandomBytes", nullptr, nullptr, RandomBytes, &kCreateFailed},
                    FailureCase{"ElfOfAnotherClass", nullptr, nullptr, Elf32SharedObjectHeader,
                                &kCreateFailed}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(ControlBridgeTest, MissingLibraryGivesTheCreateFailedReply) {
    SetControlLibraryPath("/nonexistent-directory/" + std::string(kControlLibraryFile));
    EXPECT_EQ(Run("<TStream>x</TStream>"), kCreateFailed);
    EXPECT_EQ(control.InstancesCreated(), 0);
    SetControlLibraryPath(control.Path());
    EXPECT_EQ(Run("again"), "again");
}

// A copy of a test control under a path of its own: only the bridge holds it, unless the test
// loads it too.
std::string CopyOfControl(const TempDir& dir, const char* from, const char* name) {
    const std::filesystem::path to = dir.Path() / name;
    std::filesystem::remove(to);  // a new file, never one that a loaded library still maps
    std::filesystem::copy_file(from, to);
    return to.string();
}

// What a loaded copy of the test control has counted. Loading it again gives the library the
// bridge still holds, or a fresh one with every counter at 0 when nothing holds it.
struct Counted {
    int instances;
    int threads;
    int liveReferences;
    bool operator==(const Counted&) const = default;
    friend void PrintTo(const Counted& c, std::ostream* os) {
        *os << "{instances " << c.instances << ", threads " << c.threads << ", live "
            << c.liveReferences << "}";
    }
};

Counted CountedBy(const std::string& path) {
    const auto library = platform::ControlLibrary::Load(path);
    if (!library) return {-1, -1, -1};
    auto count = [&library](const char* name) {
        const auto function = reinterpret_cast<int (*)()>(library->Symbol(name));
        return function != nullptr ? function() : -1;
    };
    return {count("tbtest_instances_created"), count("tbtest_threads_seen"),
            count("tbtest_live_references")};
}

TEST_F(ControlBridgeTest, LibraryStaysLoadedWhileItsInstancesComeAndGo) {
    TempDir dir;
    const std::string kept = CopyOfControl(dir, TestControl::kPath, "kept.so");
    SetControlLibraryPath(kept);
    EXPECT_EQ(Run("one"), "one");
    EXPECT_EQ(Run("two"), "two");
    // Nothing but the bridge held the copy between the requests: its static state saw both.
    EXPECT_EQ(CountedBy(kept), (Counted{2, 2, 0}));

    // Another path lets the copy go once the next request has loaded its library.
    SetControlLibraryPath(control.Path());
    EXPECT_EQ(Run("three"), "three");
    EXPECT_EQ(CountedBy(kept), (Counted{0, 0, 0}));
    SetControlLibraryPath(kept);
    EXPECT_EQ(Run("four"), "four");
    EXPECT_EQ(CountedBy(kept), (Counted{1, 1, 0}));
    EXPECT_EQ(control.InstancesCreated(), 1);
}

struct RetryCase {
    const char* name;
    const char* firstLibrary;  // copied to the path before the first request, or nullptr
    const char* firstBytes;    // written there instead, or nullptr
    friend void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
};

class ControlRetryTest : public ControlBridgeTest, public testing::WithParamInterface<RetryCase> {};

// A library that could not be loaded, or was refused, is not kept: the next request looks again
// and finds the one installed meanwhile.
TEST_P(ControlRetryTest, NextRequestFindsTheLibraryInstalledAfterAFailure) {
    const RetryCase& c = GetParam();
    TempDir dir;
    const std::string path = (dir.Path() / kControlLibraryFile).string();
    if (c.firstLibrary != nullptr) CopyOfControl(dir, c.firstLibrary, kControlLibraryFile);
    if (c.firstBytes != nullptr) dir.Write(kControlLibraryFile, c.firstBytes);
    SetControlLibraryPath(path);
    EXPECT_EQ(Run("<TStream>x</TStream>"), kCreateFailed);

    CopyOfControl(dir, TestControl::kPath, kControlLibraryFile);
    EXPECT_EQ(Run("<TStream>installed</TStream>"), "<TStream>installed</TStream>");
    EXPECT_EQ(CountedBy(path), (Counted{1, 1, 0}));
    EXPECT_EQ(control.InstancesCreated(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, ControlRetryTest,
    testing::Values(RetryCase{"Missing", nullptr, nullptr},
                    RetryCase{"NotALibrary", nullptr, "<TStream>not a library</TStream>\n"},
                    RetryCase{"OtherAbiVersion", TestControl::kOtherAbiPath, nullptr},
                    RetryCase{"MissingSymbol", TestControl::kNoCallReleasePath, nullptr}),
    [](const testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

TEST_F(ControlBridgeTest, ThreadThatCannotStartIsReportedAndTheNextRequestRuns) {
    CPleaseWaitDlg pleaseWait;
    ASSERT_TRUE(pleaseWait.Create(window));
    pleaseWait.SetCommandText("Authorization", true);
    platform::FailThreadStartsForTesting(1);

    EXPECT_EQ(Run("<TStream>x</TStream>", &pleaseWait), "");
    EXPECT_EQ(window.messageBoxes, std::vector<std::string>{"Unable to Start  OCX Thread"});
    EXPECT_EQ(control.InstancesCreated(), 0);
    // The call never ended, so Cancel stays offered until the window closes.
    EXPECT_TRUE(window.pleaseWait.cancelEnabled);

    EXPECT_EQ(Run("again", &pleaseWait), "again");
    EXPECT_EQ(window.messageBoxes.size(), 1u);
}

TEST_F(ControlBridgeTest, UiThreadHandlesSentTasksDuringALongCall) {
    control.SetDelayMs(2000);
    struct Seen {
        std::atomic<bool> returned{false};
        std::atomic<int> ranDuringCall{0};
        std::atomic<int> ranElsewhere{0};
        std::atomic<int> sendsTimedOut{0};
    };
    auto seen = std::make_shared<Seen>();
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread sender([this, seen, uiThread] {
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const bool ran = window.ui.SendToUiThread(
                [seen, uiThread] {
                    if (std::this_thread::get_id() != uiThread) {
                        ++seen->ranElsewhere;
                    } else if (!seen->returned) {
                        ++seen->ranDuringCall;
                    }
                },
                1000);
            if (!ran) ++seen->sendsTimedOut;
        }
    });
    const std::string reply = Run("<TStream>slow</TStream>");
    seen->returned = true;
    sender.join();

    EXPECT_EQ(reply, "<TStream>slow</TStream>");
    EXPECT_EQ(seen->ranDuringCall, 8);
    EXPECT_EQ(seen->ranElsewhere, 0);
    EXPECT_EQ(seen->sendsTimedOut, 0);
}

TEST_F(ControlBridgeTest, QuitDuringTheWaitReturnsAtOnceAndTheWorkerIsJoinedLater) {
    ServerCancelEvent server;
    ASSERT_TRUE(server);
    control.SetWaitForCancel(true);
    control.SetDelayMs(60000);
    std::thread quitter([this] {
        // Once the control has the request, the worker is inside its call.
        for (int i = 0; i < 10000 && control.LastRequest().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        window.ui.Quit();
    });
    const std::string reply = Run("<TStream>x</TStream>");
    quitter.join();

    EXPECT_EQ(reply, "");
    EXPECT_EQ(control.LiveReferences(), 1) << "the worker should still hold its call";
    EXPECT_FALSE(JoinControlWorkers(std::chrono::milliseconds(50))) << "the control still waits";
    CancelEvent(window, 'S');  // lets the control answer
    EXPECT_TRUE(JoinControlWorkers(std::chrono::seconds(30)));
    EXPECT_EQ(control.LiveReferences(), 0);

    control.SetWaitForCancel(false);
    control.SetDelayMs(0);
    EXPECT_EQ(Run("next"), "next");  // the quit was taken, not left for the next wait
}

// A worker that a quit left inside its control keeps that library loaded, even when the path
// changes and nothing else holds the library any longer; it is let go once the worker ends.
TEST_F(ControlBridgeTest, PathChangeNeverUnloadsALibraryAWorkerIsStillIn) {
    ServerCancelEvent server;
    ASSERT_TRUE(server);
    TempDir dir;
    const std::string old = CopyOfControl(dir, TestControl::kPath, "old.so");
    auto oldControl = std::make_unique<TestControl>(old);
    oldControl->SetWaitForCancel(true);
    oldControl->SetDelayMs(60000);
    std::thread quitter([this, &oldControl] {
        for (int i = 0; i < 10000 && oldControl->LastRequest().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        window.ui.Quit();
    });
    EXPECT_EQ(Run("<TStream>x</TStream>"), "");
    quitter.join();

    oldControl.reset();  // the test's handle goes, and the path with it
    SetControlLibraryPath(control.Path());
    EXPECT_EQ(Run("next"), "next");
    CancelEvent(window, 'S');  // the old worker now returns into the old library and ends
    EXPECT_TRUE(JoinControlWorkers(std::chrono::seconds(30)));
    EXPECT_EQ(CountedBy(old), (Counted{0, 0, 0})) << "the old library should be unloaded";
    EXPECT_EQ(Run("last"), "last");
}

// Requests on several threads at once (an orphaned worker beside the next request, tests and
// tools in one process) share the one loaded library while the path changes under them.
TEST_F(ControlBridgeTest, ConcurrentRequestsAndPathChangesShareTheLibrarySafely) {
    const std::string minimalReply =
        "<RStream>\r\n\t<CmdResponse>\r\n\t\t<ResponseOrigin>Minimal</ResponseOrigin>\r\n"
        "\t\t<CmdStatus>Success</CmdStatus>\r\n"
        "\t\t<TextResponse>Received 4 bytes</TextResponse>\r\n\t</CmdResponse>\r\n"
        "</RStream>\r\n";
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            while (!stop) {
                ControlCall call;
                call.request = "ping";
                ControlThreadProc(call);
                if (call.reply != "ping" && call.reply != minimalReply) ++unexpected;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        SetControlLibraryPath(i % 2 == 0 ? TestControl::kMinimalControlPath : control.Path());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    stop = true;
    for (std::thread& worker : workers) worker.join();

    EXPECT_EQ(unexpected, 0);
    EXPECT_GT(control.InstancesCreated(), 0);
    EXPECT_EQ(control.LiveReferences(), 0);
}

TEST_F(ControlBridgeTest, CancelSetBeforeTheRequestIsResetFirst) {
    ServerCancelEvent server;
    ASSERT_TRUE(server);
    server->Set();
    control.SetWaitForCancel(true);
    control.SetDelayMs(300);

    EXPECT_EQ(Run("<TStream>x</TStream>"), "<TStream>x</TStream>");
    EXPECT_EQ(CancelResult(), "RESET Cancel Event returns TRUE");
    EXPECT_FALSE(server->IsSet());
}

TEST_F(ControlBridgeTest, PleaseWaitCancelSetsTheEventDuringTheCall) {
    ServerCancelEvent server;
    ASSERT_TRUE(server);
    control.SetWaitForCancel(true);
    control.SetDelayMs(60000);  // the limit of the control's wait, should Cancel fail
    CPleaseWaitDlg pleaseWait;
    ASSERT_TRUE(pleaseWait.Create(window));
    pleaseWait.SetCommandText("Authorization", true);

    bool offered = false;
    bool clicked = false;
    window.ui.PostToUiThread([&] {
        offered = window.pleaseWait.cancelVisible && window.pleaseWait.cancelEnabled;
        clicked = window.ClickPleaseWaitCancel();
    });
    EXPECT_EQ(Run("<TStream>x</TStream>", &pleaseWait), kCancelledReply);

    EXPECT_TRUE(offered);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(CancelResult(), "SET Cancel Event returns TRUE");
    EXPECT_TRUE(window.pleaseWait.cancelVisible);
    EXPECT_FALSE(window.pleaseWait.cancelEnabled);
}

TEST_F(ControlBridgeTest, CancelIsNotOfferedWhenTheCommandDoesNotAllowIt) {
    CPleaseWaitDlg pleaseWait;
    ASSERT_TRUE(pleaseWait.Create(window));
    pleaseWait.SetCommandText("Get Signature", false);
    bool clicked = true;
    window.ui.PostToUiThread([&] { clicked = window.ClickPleaseWaitCancel(); });
    EXPECT_EQ(Run("sig", &pleaseWait), "sig");
    EXPECT_FALSE(clicked);
    EXPECT_FALSE(window.pleaseWait.cancelVisible);
}

TEST_F(ControlBridgeTest, CancelEventShowsEachOutcomeInTheWindow) {
    CancelEvent(window, 'S');
    EXPECT_EQ(CancelResult(), "OPEN Cancel Event Fails - Tillgate running?");

    ServerCancelEvent server;  // the server starts: the next call opens the event
    ASSERT_TRUE(server);
    CancelEvent(window, 'S');
    EXPECT_EQ(CancelResult(), "SET Cancel Event returns TRUE");
    EXPECT_TRUE(server->IsSet());
    CancelEvent(window, 'R');
    EXPECT_EQ(CancelResult(), "RESET Cancel Event returns TRUE");
    EXPECT_FALSE(server->IsSet());
    CancelEvent(window, 'X');
    EXPECT_EQ(CancelResult(), "");
    EXPECT_FALSE(server->IsSet());
}

TEST_F(ControlBridgeTest, DocumentedMinimalControlAnswers) {
    SetControlLibraryPath(TestControl::kMinimalControlPath);
    EXPECT_EQ(Run("<TStream>hello</TStream>"),
              "<RStream>\r\n\t<CmdResponse>\r\n\t\t<ResponseOrigin>Minimal</ResponseOrigin>\r\n"
              "\t\t<CmdStatus>Success</CmdStatus>\r\n"
              "\t\t<TextResponse>Received 24 bytes</TextResponse>\r\n\t</CmdResponse>\r\n"
              "</RStream>\r\n");
}

TEST(PluginsDocumentTest, QuotesTheMinimalControlThatTheTestsBuild) {
    auto read = [](const std::string& path) {
        std::ifstream in(std::string(TILLBRIDGE_SOURCE_DIR) + "/" + path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string example = read("docs/examples/minimal_control.c");
    ASSERT_FALSE(example.empty());
    EXPECT_NE(read("docs/plugins.md").find("```c\n" + example + "```\n"), std::string::npos)
        << "docs/plugins.md no longer quotes docs/examples/minimal_control.c as it is";
}

}  // namespace
