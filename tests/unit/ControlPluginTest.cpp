// The control bridge's plug-in loader (Linux): the library is loaded with dlopen by the first
// request and again after the path changes, refused when it is no control of this interface,
// and kept loaded while a worker is inside it.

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

#include "ControlBridgeFixture.h"
#include "TempDir.h"
#include "bridge/PleaseWaitDlg.h"
#include "platform/ControlLibrary.h"

namespace {

TEST_F(ControlBridgeTest, ReplyTooLargeToCopyEndsTheWorkerNormally) {
    control.PushOversizedReply();
    EXPECT_EQ(Run("<TStream>x</TStream>"), kInvokeFailed);
    EXPECT_EQ(control.LiveReferences(), 0);
    EXPECT_EQ(Run("next"), "next");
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
