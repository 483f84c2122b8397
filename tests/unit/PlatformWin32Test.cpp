// The Windows OS layer on the real objects: kernel events and file mappings by name,
// WM_COPYDATA to a subclassed window while its thread waits, the control channel's named pipe,
// child processes, and COM creation of a payment control that is not there.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs:
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "MemoryWindow.h"
#include "PrivateNamespace.h"
#include "TempDir.h"
#include "bridge/ControlBridge.h"
#include "platform/ChildProcess.h"
#include "platform/ControlChannel.h"
#include "platform/Event.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "sim/control/com/ComServer.h"

namespace {

using platform::ReportEndpoint;
using platform::OwnedSharedBlock;
using platform::SharedBlock;
namespace layout = platform::status_block;

TEST(NamedEventWin32Test, TheServersEventIsOpenedByNameInItsOwnNameSpaceOnly) {
    PrivateNamespace space;
    std::string why;
    EXPECT_EQ(platform::NamedEvent::Open("Global\\TillgateCancel", &why), nullptr);
    // The name space goes behind the "Global\" prefix here, so the object stays in the system's
    // global directory.
    EXPECT_NE(why.find("open Global\\" + space.Name() + ".TillgateCancel"), std::string::npos)
        << why;

    auto server = platform::NamedEvent::Create("Global\\TillgateCancel");
    ASSERT_NE(server, nullptr);
    auto console = platform::NamedEvent::Open("Global\\TillgateCancel");
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(server->IsSet());
    EXPECT_TRUE(console->Set());
    // The event is already set, so this returns at once; the second is only an upper bound.
    EXPECT_TRUE(server->Wait(1000));
    EXPECT_TRUE(server->IsSet());  // manual reset: it stays set
    EXPECT_TRUE(console->Reset());
    EXPECT_FALSE(server->Wait(0));
    {
        // While `other` is in force the same name leads elsewhere, although the server still holds
        // its event open.
        PrivateNamespace other;
        EXPECT_EQ(platform::NamedEvent::Open("Global\\TillgateCancel"), nullptr);
    }
}

TEST(SharedBlockWin32Test, AnOpenedBlockSharesBytesAndFlagsWithItsCreator) {
    PrivateNamespace space;
    std::string why;
    EXPECT_EQ(SharedBlock::Open(layout::kGlobalName, &why), nullptr);
    EXPECT_NE(why.find("open"), std::string::npos) << why;

    auto server = OwnedSharedBlock::Create(layout::kGlobalName, 20000);
    ASSERT_NE(server, nullptr);
    auto console = SharedBlock::Open(layout::kGlobalName, &why);
    ASSERT_NE(console, nullptr) << why;
    EXPECT_EQ(console->UsableSize(), 20480u);  // the whole view, in pages
    EXPECT_EQ(console->LoadFlag(layout::kReportFlag), 0);

    std::memcpy(server->data() + layout::kReportText, "hello", 6);
    server->Flag(layout::kReportFlag).store(1);
    EXPECT_EQ(console->LoadFlag(layout::kReportFlag), 1);
    EXPECT_EQ(console->ReadText(layout::kReportText), "hello");
    EXPECT_EQ(console->ExchangeFlag(layout::kReportFlag, 0), 1);
    EXPECT_EQ(server->Flag(layout::kReportFlag).load(), 0);
    EXPECT_TRUE(console->WriteText(layout::kLineItemText, "item"));
    EXPECT_STREQ(reinterpret_cast<const char*>(server->data() + layout::kLineItemText), "item");

    // The bare name is the session's own object, not the global one.
    EXPECT_EQ(SharedBlock::Open(layout::kLocalName), nullptr);
}

struct SmallBlockCase {
    const char* name;
    std::size_t created;              // the size the server asked for
    std::size_t usable;               // what the console's view reaches: whole pages
    std::optional<std::string> text;  // the report as the console reads it
    bool lineItemFits;                // a line item of the whole 10,000-byte area fits
    // googletest prints a failing case through this function, by name instead of as raw bytes.
    friend void PrintTo(const SmallBlockCase& c, std::ostream* os) { *os << c.name; }
};

class SmallBlockTest : public testing::TestWithParam<SmallBlockCase> {
protected:
    PrivateNamespace space;
};

// A mapping smaller than the layout needs is read and written only inside its view: what lies
// past it is refused, never touched.
TEST_P(SmallBlockTest, AccessStaysInsideTheView) {
    const SmallBlockCase& c = GetParam();
    auto server = OwnedSharedBlock::Create(layout::kGlobalName, c.created);
    ASSERT_NE(server, nullptr);
    // The server fills what it has of the report area, with no NUL.
    if (c.created > layout::kReportText) {
        std::memset(server->data() + layout::kReportText, 'x', c.created - layout::kReportText);
    }
    server->Flag(layout::kReportFlag).store(1);
    auto console = SharedBlock::Open(layout::kGlobalName);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->UsableSize(), c.usable);
    EXPECT_EQ(console->LoadFlag(layout::kReportFlag), 1);
    EXPECT_EQ(console->ReadText(layout::kReportText), c.text);
    EXPECT_EQ(
        console->WriteText(layout::kLineItemText, std::string(layout::kLineItemBytes - 1, 'a')),
        c.lineItemFits);
    EXPECT_FALSE(console->WriteText(c.usable - 2, "ab"));  // its NUL would pass the end
    EXPECT_EQ(console->ReadText(c.usable), std::nullopt);
}

// Views are rounded up to whole pages: 10 bytes give one page of 4096, while 10020 and 10023 give
// three, 12288. Both larger blocks therefore take a full line item although they were asked for
// with less.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallBlockTest,
                         testing::Values(SmallBlockCase{"TenBytes", 10, 4096, std::nullopt, false},
                                         SmallBlockCase{"OnePage", 4096, 4096, std::nullopt, false},
                                         SmallBlockCase{"BeforeTheText", 10020, 12288, "", true},
                                         SmallBlockCase{"InsideTheText", 10023, 12288, "xxx",
                                                        true}),
                         [](const auto& info) { return info.param.name; });

// Sends a WM_COPYDATA record as any program may, past ReportEndpoint::Send's own checks.
bool SendRecord(unsigned long window, ULONG_PTR dwData, const void* data, DWORD size) {
    COPYDATASTRUCT record{dwData, size, const_cast<void*>(data)};
    DWORD_PTR result = FALSE;
    // The call returns 0 when it fails or times out, and `result` holds the window procedure's
    // answer, so both must be nonzero for a record that was taken. WM_COPYDATA has to be sent, not
    // posted, since its data is valid only during the call.
    return ::SendMessageTimeoutW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)),
                                 WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_BLOCK,
                                 1000, &result) != 0 &&
           result != FALSE;
}

class ReportEndpointWin32Test : public testing::Test {
protected:
    // Created on the thread that runs the test. Windows delivers sent messages on the thread that
    // owns the window, so this one has to do the waiting.
    const unsigned long m_window = platform::NewWindowHandle();

    // Runs `send` on another thread while this one waits with WaitForAny, which delivers the
    // sent messages: the send returns only once the window took the record.
    bool SendWhileWaiting(const std::function<bool()>& send) {
        platform::Event sent;
        bool result = false;
        std::thread sender([&] {
            result = send();
            sent.Set();
        });
        const platform::WaitHandle handle = sent.Handle();
        const int woke = platform::WaitForAny({&handle, 1}, 5000);
        // The sender's own time-out lets it end even if the wait above gave up. `result` is read
        // only after this join, so the two threads never touch it at once.
        sender.join();
        return woke == 0 && result;
    }
};

TEST_F(ReportEndpointWin32Test, DeliversDwDataAndBytesWhileTheWindowsThreadWaits) {
    ASSERT_NE(m_window, 0u);
    auto endpoint = ReportEndpoint::Bind(m_window);
    ASSERT_NE(endpoint, nullptr);
    std::string why;
    // A window takes one endpoint at a time; the second is refused while the first lives.
    EXPECT_EQ(ReportEndpoint::Bind(m_window, &why), nullptr);
    EXPECT_FALSE(why.empty());

    ReportEndpoint::Report report;
    EXPECT_FALSE(endpoint->Receive(report));
    EXPECT_FALSE(endpoint->Receive(report));
    // The explicit length keeps the bytes behind the embedded NUL: 16 for the JSON, one for the
    // NUL and four for "tail". Without it the string would stop at 16.
    const std::string text("{\"PadState\":\"1\"}\0tail", 21);
    std::string large(ReportEndpoint::kMaxReportBytes, '\0');
    // The pattern repeats every 251 bytes, which fits no power of two, so a block lost or shifted
    // at a round boundary would show. It also contains zero bytes.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
    EXPECT_TRUE(SendWhileWaiting([&] { return ReportEndpoint::Send(m_window, 1, text); }));
    EXPECT_TRUE(SendWhileWaiting([&] { return ReportEndpoint::Send(m_window, 2, "other"); }));
    EXPECT_TRUE(SendWhileWaiting([&] { return ReportEndpoint::Send(m_window, 1, large); }));
    // One byte above the limit is refused; only three records come out below.
    EXPECT_FALSE(ReportEndpoint::Send(m_window, 1, large + "x"));

    const platform::WaitHandle handle = endpoint->Handle();
    // The handle is signalled as long as records are queued, and is no longer so once the last has
    // been received.
    EXPECT_EQ(platform::WaitForAny({&handle, 1}, 0), 0);
    ASSERT_TRUE(endpoint->Receive(report));
    EXPECT_EQ(report.dwData, 1u);
    EXPECT_EQ(report.bytes, text);
    ASSERT_TRUE(endpoint->Receive(report));
    EXPECT_EQ(report.dwData, 2u);  // every dwData is handed on; the reader picks
    EXPECT_EQ(report.bytes, "other");
    ASSERT_TRUE(endpoint->Receive(report));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both large strings.
    EXPECT_TRUE(report.bytes == large);
    EXPECT_FALSE(endpoint->Receive(report));
    EXPECT_EQ(platform::WaitForAny({&handle, 1}, 0), platform::kWaitTimeout);
}

TEST_F(ReportEndpointWin32Test, RecordsWithoutDataAreRefusedAndNothingIsQueued) {
    auto endpoint = ReportEndpoint::Bind(m_window);
    ASSERT_NE(endpoint, nullptr);
    const char bytes[] = "{}";
    EXPECT_FALSE(SendWhileWaiting([&] { return SendRecord(m_window, 1, nullptr, 2); }));
    EXPECT_FALSE(SendWhileWaiting([&] { return SendRecord(m_window, 1, bytes, 0); }));
    EXPECT_FALSE(SendWhileWaiting([&] { return ReportEndpoint::Send(m_window, 1, ""); }));
    // This dwData needs 33 bits. Cut to 32 it would become 1 and pass for an ordinary record, so
    // it has to be refused whole.
    EXPECT_FALSE(SendWhileWaiting([&] { return SendRecord(m_window, 0x100000001ull, bytes, 2); }));
    EXPECT_TRUE(SendWhileWaiting([&] { return SendRecord(m_window, 3, bytes, 2); }));
    ReportEndpoint::Report report;
    // The first record out is the one with dwData 3, so none of the four refused before it was
    // queued.
    ASSERT_TRUE(endpoint->Receive(report));
    EXPECT_EQ(report.dwData, 3u);
    EXPECT_EQ(report.bytes, "{}");
    EXPECT_FALSE(endpoint->Receive(report));
}

TEST_F(ReportEndpointWin32Test, OnlyTheWindowsOwnThreadBindsAndAGoneWindowTakesNothing) {
    std::unique_ptr<ReportEndpoint> elsewhere;
    // Joined at once, so `elsewhere` is settled before it is checked. The window belongs to the
    // main thread, which makes the bind from here fail.
    std::thread([&] { elsewhere = ReportEndpoint::Bind(m_window); }).join();
    EXPECT_EQ(elsewhere, nullptr);
    EXPECT_EQ(ReportEndpoint::Bind(12345), nullptr);  // no window

    auto endpoint = ReportEndpoint::Bind(m_window);
    ASSERT_NE(endpoint, nullptr);
    // Only the thread that created a window can destroy it. The endpoint outlives its window here
    // and must still answer Receive.
    ASSERT_TRUE(::DestroyWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(m_window))));
    EXPECT_FALSE(ReportEndpoint::Send(m_window, 1, "{}"));
    ReportEndpoint::Report report;
    EXPECT_FALSE(endpoint->Receive(report));
}

TEST_F(ReportEndpointWin32Test, ASenderWaitsNoLongerThanItsTimeOutForAThreadThatDoesNotPump) {
    auto endpoint = ReportEndpoint::Bind(m_window);
    ASSERT_NE(endpoint, nullptr);
    const auto start = std::chrono::steady_clock::now();
    bool sent = true;
    // This thread sleeps instead of waiting with WaitForAny: the record is never taken.
    std::thread sender([&] { sent = ReportEndpoint::Send(m_window, 1, "{}"); });
    // Sleeping half a second longer than the sender's limit leaves it time to give up before this
    // thread goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(ReportEndpoint::kSendTimeoutMs + 500));
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(ReportEndpoint::kSendTimeoutMs));
}

TEST(WaitWin32Test, AQuitMessageEndsTheWaitAndStaysQueued) {
    platform::Event never;
    const platform::WaitHandle handle = never.Handle();
    ::PostQuitMessage(4);
    // The event is never set, so it is the quit message that ends the wait, reported as a failure
    // and not as index 0.
    EXPECT_EQ(platform::WaitForAny({&handle, 1}, 5000), platform::kWaitFailed);
    MSG message;
    // Finding the message with its exit code 4 shows that the wait did not swallow it. It must be
    // removed here, or the next wait would end the same way instead of timing out.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 4u);
    EXPECT_EQ(platform::WaitForAny({&handle, 1}, 20), platform::kWaitTimeout);
}

TEST(ControlChannelWin32Test, FramesGoBothWaysAndAReadEndsOnTimeOutOrShutdown) {
    PrivateNamespace space;
    std::string why;
    auto listener = platform::ControlListener::Claim(&why);
    ASSERT_TRUE(listener) << why;
    ASSERT_TRUE(listener->Open(&why)) << why;
    auto client = platform::ConnectControlChannel(&why);
    ASSERT_TRUE(client) << why;
    const platform::WaitHandle waiting = listener->Handle();
    // The client has connected by now, which signals the listener's handle before Accept is
    // called.
    ASSERT_EQ(platform::WaitForAny({&waiting, 1}, 5000), 0);
    auto server = listener->Accept();
    ASSERT_TRUE(server);
    // Both ends live in this process, so each sees the process's own id as its peer.
    EXPECT_EQ(server->PeerProcess(), platform::ProcessId());
    EXPECT_EQ(client->PeerProcess(), platform::ProcessId());

    const std::string request(200000, 'r');
    std::string frame;
    // Written on another thread because a frame this large may not fit the pipe's buffer: the
    // write could then block until the server reads, which this thread does next.
    std::thread writer([&] { EXPECT_TRUE(client->WriteFrame(request)); });
    EXPECT_EQ(server->ReadFrame(frame, 5000), platform::ControlConnection::ReadResult::Frame);
    writer.join();
    EXPECT_TRUE(frame == request);
    EXPECT_TRUE(server->WriteFrame("reply"));
    EXPECT_EQ(client->ReadFrame(frame, 5000), platform::ControlConnection::ReadResult::Frame);
    EXPECT_EQ(frame, "reply");

    EXPECT_EQ(client->ReadFrame(frame, 50), platform::ControlConnection::ReadResult::TimedOut);
    // The four bytes are a little-endian length, 0x00200000 or 2,097,152. No body follows, so the
    // reader has to refuse on the length alone. The explicit 4 keeps the NUL bytes in the string.
    EXPECT_TRUE(client->WriteRaw(std::string("\x00\x00\x20\x00", 4)));  // 2 MiB announced
    EXPECT_EQ(server->ReadFrame(frame, 5000), platform::ControlConnection::ReadResult::Oversize);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        client->ShutdownRead();
    });
    // A read without limit, with nothing being sent: the shutdown from the other thread is what
    // ends it.
    EXPECT_EQ(client->ReadFrame(frame, -1), platform::ControlConnection::ReadResult::Closed);
    stopper.join();
    server.reset();  // the server goes: the client's next read sees the end
    EXPECT_EQ(client->ReadFrame(frame, 5000), platform::ControlConnection::ReadResult::Closed);
}

// Clients that come while the server is making its next instance (the one that finds the
// client already connected) are served like the others, and each gets its own reply.
TEST(ControlChannelWin32Test, ManyClientsAtOnceEachGetTheirOwnReply) {
    PrivateNamespace space;
    std::string why;
    auto listener = platform::ControlListener::Claim(&why);
    ASSERT_TRUE(listener) << why;
    ASSERT_TRUE(listener->Open(&why)) << why;
    constexpr int kClients = 8, kRequests = 40;
    std::atomic<bool> stop{false};
    std::thread server([&] {
        std::vector<std::thread> served;
        const platform::WaitHandle waiting = listener->Handle();
        while (!stop) {
            if (platform::WaitForAny({&waiting, 1}, 20) != 0) continue;
            while (auto connection = listener->Accept()) {
                served.emplace_back([c = std::shared_ptr(std::move(connection))] {
                    std::string frame;
                    if (c->ReadFrame(frame, 10000) ==
                        platform::ControlConnection::ReadResult::Frame)
                        c->WriteFrame("reply to " + frame);
                    c->ShutdownWrite();
                });
            }
        }
        for (std::thread& t : served) t.join();
    });
    std::atomic<int> wrong{0};
    std::mutex firstLock;
    std::string first;  // what went wrong first
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            for (int n = 0; n < kRequests; ++n) {
                const std::string request = std::to_string(i) + "." + std::to_string(n);
                std::string why, reply, problem;
                auto client = platform::ConnectControlChannel(&why);
                if (!client) {
                    problem = "connect: " + why;
                } else if (!client->WriteFrame(request)) {
                    problem = "write";
                } else if (const auto read = client->ReadFrame(reply, 10000);
                           read != platform::ControlConnection::ReadResult::Frame) {
                    problem = "read " + std::to_string(static_cast<int>(read));
                } else if (reply != "reply to " + request) {
                    problem = "reply \"" + reply + "\" to " + request;
                }
                if (problem.empty()) continue;
                ++wrong;
                std::lock_guard<std::mutex> hold(firstLock);
                if (first.empty()) first = problem;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    stop = true;
    server.join();
    EXPECT_EQ(wrong, 0) << "of " << kClients * kRequests << " requests; first: " << first;
}

std::string SystemProgram(const char* name) {
    // The full path from the system directory makes the tests independent of the search path and
    // the current directory.
    char directory[MAX_PATH] = {};
    ::GetSystemDirectoryA(directory, MAX_PATH);
    return std::string(directory) + "\\" + name;
}

TEST(ChildProcessWin32Test, ExitCodesOutputAndArgumentsAsGiven) {
    TempDir dir;
    const std::string output = (dir.Path() / "out.txt").string();
    std::string why;
    // cmd.exe expands the variable from the environment passed here, which shows that it arrived,
    // blank included. `exit 7` then sets the exit code.
    auto child = platform::ChildProcess::Start(SystemProgram("cmd.exe"),
                                               {"/c", "echo %TBTEST_VALUE%& exit 7"},
                                               {{"TBTEST_VALUE", "two words"}}, output, &why);
    ASSERT_NE(child, nullptr) << why;
    EXPECT_EQ(child->Wait(30000), 7);
    EXPECT_FALSE(child->Running());
    // echo adds a line end, so only the nine characters of "two words" are compared.
    EXPECT_EQ(dir.Read("out.txt").substr(0, 9), "two words");

    EXPECT_EQ(platform::ChildProcess::Start(SystemProgram("no-such-program.exe"), {}, {}, {}, &why),
              nullptr);
    EXPECT_NE(why.find("cannot start"), std::string::npos) << why;
}

TEST(ChildProcessWin32Test, StopEndsAChildThatDoesNotEndByItself) {
    auto child = platform::ChildProcess::Start(SystemProgram("cmd.exe"),
                                               {"/c", "ping -n 60 127.0.0.1 >nul"}, {});
    ASSERT_NE(child, nullptr);
    // Wait gives -1 when the time runs out with the child still running; the ping would take about
    // a minute.
    EXPECT_EQ(child->Wait(100), -1);
    // The child does not end within the 200 ms it is given, so it is ended by force. The result is
    // 137, the code a POSIX shell reports for a process ended by signal 9.
    EXPECT_EQ(child->Stop(200), 128 + 9);
    EXPECT_FALSE(child->Running());
}

// The first process `parent` started, 0 while it has started none.
DWORD ChildOf(int parent) {
    DWORD found = 0;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    // Process32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    // The snapshot is a fixed copy of the process list, so a caller waiting for a child to appear
    // has to call again for a new one.
    for (BOOL more = ::Process32First(snapshot, &entry); more && found == 0;
         more = ::Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID == static_cast<DWORD>(parent)) found = entry.th32ProcessID;
    }
    ::CloseHandle(snapshot);
    return found;
}

// A program the child started goes with it: left running, it would hold the handles it
// inherited (a test runner's output pipe, the output file) long after the child was stopped.
TEST(ChildProcessWin32Test, StopEndsWhatTheChildStarted) {
    auto child = platform::ChildProcess::Start(SystemProgram("cmd.exe"),
                                               {"/c", "ping -n 60 127.0.0.1 >nul"}, {});
    ASSERT_NE(child, nullptr);
    DWORD grandchild = 0;
    // cmd.exe needs a moment to start ping; 400 tries 50 ms apart allow about 20 seconds.
    for (int attempt = 0; attempt < 400 && grandchild == 0; ++attempt) {
        grandchild = ChildOf(child->Pid());
        if (grandchild == 0) ::Sleep(50);
    }
    ASSERT_NE(grandchild, 0u);
    // Opened before the stop, because a process id can be reused once its process has ended while
    // an open handle stays with this one. SYNCHRONIZE is the right that waiting on it needs.
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, grandchild);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(child->Stop(200), 128 + 9);
    EXPECT_EQ(::WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "its child still runs";
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
}

TEST(ProcessWin32Test, UserNameFitsItsBufferOrIsEmpty) {
    const std::string name = platform::UserName();
    EXPECT_FALSE(name.empty());
    // The argument is the buffer size with room for the NUL: a name of four characters needs 5.
    // With 4 the result is empty, not a shortened name.
    EXPECT_EQ(platform::UserName(name.size() + 1), name);
    EXPECT_EQ(platform::UserName(name.size()), "");  // no room for the NUL
    EXPECT_FALSE(platform::ExecutableDirectory().empty());
}

// {6AF6BB2B-4C52-4D8B-9C1E-5D55A1B0A0F1}: registered below to a DLL that is not there.
constexpr CLSID kMissingDllClass = {
    0x6af6bb2b, 0x4c52, 0x4d8b, {0x9c, 0x1e, 0x5d, 0x55, 0xa1, 0xb0, 0xa0, 0xf1}};

class PaymentControlComTest : public testing::Test {
protected:
    // Runs even when an assertion ended the test early. The library path is shared by the process
    // and the registration is machine-wide, so either would otherwise reach beyond this test.
    ~PaymentControlComTest() override {
        SetControlLibraryPath("");
        com::UnregisterInprocServer(kMissingDllClass, HKEY_LOCAL_MACHINE);
    }
    std::string Run(const std::string& request) { return RunControl(window, request, nullptr); }
    PrivateNamespace space;
    MemoryWindow window;
};

TEST_F(PaymentControlComTest, AClassNotRegisteredOrWithoutItsDllGivesTheCreateFailedReply) {
    const std::string createFailed = g_createFailedReply;
    // The build's own class, the stand-in's, which these tests never register.
    EXPECT_EQ(Run("<TStream>x</TStream>"), createFailed);
    // A well-formed identifier under which no class is registered.
    SetControlLibraryPath("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(Run("<TStream>x</TStream>"), createFailed);
    ASSERT_EQ(
        com::RegisterInprocServer(kMissingDllClass, "C:\\nowhere\\hlvEMVX.dll", HKEY_LOCAL_MACHINE),
        S_OK);
    // Here the library path carries a class identifier as text. The class is now found in the
    // registry, and creation fails only when its DLL is loaded.
    SetControlLibraryPath(com::ClassIdText(kMissingDllClass));
    EXPECT_EQ(Run("<TStream>x</TStream>"), createFailed);
    SetControlLibraryPath("not a class identifier");
    EXPECT_EQ(Run("<TStream>x</TStream>"), createFailed);
    // A failed creation is told through the reply alone, without a message box.
    EXPECT_TRUE(window.messageBoxes.empty());
}

}  // namespace
