// The shared status block and the report endpoint on real shared memory and real sockets.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "PrivateNamespace.h"
#include "platform/ObjectNames.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"

namespace {

using platform::ReportEndpoint;
using platform::OwnedSharedBlock;
using platform::SharedBlock;
namespace layout = platform::status_block;

TEST(SharedBlockTest, AnOpenedBlockSharesBytesAndFlagsWithItsCreator) {
    PrivateNamespace space;
    std::string why;
    EXPECT_EQ(SharedBlock::Open(layout::kGlobalName, &why), nullptr);
    EXPECT_NE(why.find("open"), std::string::npos) << why;

    auto server = OwnedSharedBlock::Create(layout::kGlobalName, 20000);
    ASSERT_NE(server, nullptr);
    auto console = SharedBlock::Open(layout::kGlobalName);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->size(), 20000u);
    EXPECT_EQ(console->LoadFlag(layout::kReportFlag), 0);  // created zero-filled

    std::memcpy(server->data() + layout::kReportText, "hello", 6);
    server->Flag(layout::kReportFlag).store(1);
    EXPECT_EQ(console->ReadText(layout::kReportText), "hello");
    EXPECT_EQ(console->ExchangeFlag(layout::kReportFlag, 0), 1);
    EXPECT_EQ(server->Flag(layout::kReportFlag).load(), 0);

    // The bare name is the user's own object, not the global one.
    EXPECT_EQ(SharedBlock::Open(layout::kLocalName), nullptr);
    EXPECT_TRUE(server->Unlink());
    EXPECT_EQ(SharedBlock::Open(layout::kGlobalName), nullptr);
}

TEST(SharedBlockTest, ABlockOfAnotherUserIsNotOpened) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to create an object as another user";
    PrivateNamespace space;
    const std::string name = platform::ObjectName(layout::kGlobalName);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user's block, open to everybody.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        // O_EXCL makes the call fail if the name exists already, so the child cannot end up with
        // an object made by someone else.
        const int fd = dropped ? ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) : -1;
        // The umask may have narrowed the mode given to shm_open, so fchmod sets it again; the
        // refusal must come from the owner, not from missing permissions. _exit leaves without
        // running the parent's destructors or test code in the child.
        _exit(fd >= 0 && ::fchmod(fd, 0666) == 0 && ::ftruncate(fd, 20000) == 0 ? 0 : 1);
    }
    int status = 0;
    // Waiting for the child ensures that the object exists at its full size before Open is tried.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not create";
    std::string why;
    EXPECT_EQ(SharedBlock::Open(layout::kGlobalName, &why), nullptr);
    EXPECT_NE(why.find("owner"), std::string::npos) << why;
    ::shm_unlink(name.c_str());
}

// In text, no value means that the read was refused, which differs from an empty report.
struct CutCase {
    const char* name;
    std::size_t size;                 // the object's size after the cut
    bool flags;                       // the flags are still there
    std::optional<std::string> text;  // what the report reads as
    bool lineItem;                    // a line item of four letters still fits
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class BlockCutShortTest : public testing::TestWithParam<CutCase> {
protected:
    PrivateNamespace space;
};

// The console never touches a byte past the object's end, which would be a SIGBUS: what the
// block no longer holds is refused, and all of it works again once the size is back.
TEST_P(BlockCutShortTest, AccessStopsAtTheObjectsEndAndResumesWhenItIsBack) {
    const CutCase& c = GetParam();
    constexpr std::size_t kWhole = 20000;
    auto server = OwnedSharedBlock::Create(layout::kGlobalName, kWhole);
    ASSERT_NE(server, nullptr);
    auto console = SharedBlock::Open(layout::kGlobalName);
    ASSERT_NE(console, nullptr);
    std::memcpy(server->data() + layout::kReportText, "hello", 6);
    server->Flag(layout::kReportFlag).store(1);

    ASSERT_TRUE(ResizeSharedObject(layout::kGlobalName, c.size));
    EXPECT_EQ(console->UsableSize(), c.size);
    EXPECT_EQ(console->LoadFlag(layout::kReportFlag), c.flags ? std::optional(1) : std::nullopt);
    EXPECT_EQ(console->ReadText(layout::kReportText), c.text);
    EXPECT_EQ(console->WriteText(layout::kLineItemText, "item"), c.lineItem);
    EXPECT_EQ(console->UsableSize(), c.size);  // a refused write does not grow the object
    EXPECT_EQ(console->ExchangeFlag(layout::kReportFlag, 0),
              c.flags ? std::optional(1) : std::nullopt);

    ASSERT_TRUE(ResizeSharedObject(layout::kGlobalName, kWhole));
    std::memcpy(server->data() + layout::kReportText, "again", 6);
    server->Flag(layout::kReportFlag).store(1);
    EXPECT_EQ(console->LoadFlag(layout::kReportFlag), 1);
    EXPECT_EQ(console->ReadText(layout::kReportText), "again");
    EXPECT_TRUE(console->WriteText(layout::kLineItemText, "item"));
    EXPECT_STREQ(reinterpret_cast<const char*>(server->data() + layout::kLineItemText), "item");
    EXPECT_EQ(console->ExchangeFlag(layout::kReportFlag, 0), 1);
    EXPECT_TRUE(server->Unlink());
}

// The sizes step through the layout from front to back. At kReportText + 3 the text ends with the
// object, so "hel" is read without a terminating zero; at + 6 all five letters and the zero are
// there. At kReportText itself not one byte of text is left, which counts as refused, not as
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cuts, BlockCutShortTest,
    testing::Values(CutCase{"ToNothing", 0, false, std::nullopt, false},
                    CutCase{"InsideTheFlags", 6, false, std::nullopt, false},
                    CutCase{"BeforeTheLineItemsEnd", 24, true, std::nullopt, false},
                    CutCase{"BeforeTheText", 4096, true, std::nullopt, true},
                    CutCase{"AtTheText", layout::kReportText, true, std::nullopt, true},
                    CutCase{"InsideTheText", layout::kReportText + 3, true, "hel", true},
                    CutCase{"AfterTheText", layout::kReportText + 6, true, "hello", true}),
    [](const auto& info) { return info.param.name; });

// The handle needs no real window: it only forms the endpoint's name, and the private name space
// keeps it apart from other tests.
class ReportEndpointTest : public testing::Test {
protected:
    PrivateNamespace m_space;
    const unsigned long m_handle = 4242001;
};

TEST_F(ReportEndpointTest, DeliversDwDataAndBytesAndRefusesASecondBinding) {
    auto endpoint = ReportEndpoint::Bind(m_handle);
    ASSERT_NE(endpoint, nullptr);
    std::string why;
    // The first endpoint is still alive here, and that is what makes the second Bind fail.
    EXPECT_EQ(ReportEndpoint::Bind(m_handle, &why), nullptr);
    EXPECT_FALSE(why.empty());

    ReportEndpoint::Report report;
    // With nothing queued, Receive returns false at once instead of waiting.
    EXPECT_FALSE(endpoint->Receive(report));
    // The explicit length is needed because the text holds a zero after 16 characters; without it
    // the string would stop there and lose the tail.
    const std::string text("{\"PadState\":\"1\"}\0tail", 21);
    ASSERT_TRUE(ReportEndpoint::Send(m_handle, 1, text));
    // Four different bytes in the number would reveal a swapped byte order, and the empty text
    // shows that a report may consist of the number alone.
    ASSERT_TRUE(ReportEndpoint::Send(m_handle, 0x01020304u, ""));
    ASSERT_TRUE(endpoint->Receive(report));
    EXPECT_EQ(report.dwData, 1u);
    EXPECT_EQ(report.bytes, text);
    ASSERT_TRUE(endpoint->Receive(report));
    EXPECT_EQ(report.dwData, 0x01020304u);
    EXPECT_EQ(report.bytes, "");
    EXPECT_FALSE(endpoint->Receive(report));
}

TEST_F(ReportEndpointTest, SendFailsWithoutAnEndpointOrWithAnOversizedReport) {
    EXPECT_FALSE(ReportEndpoint::Send(m_handle, 1, "{}"));
    auto endpoint = ReportEndpoint::Bind(m_handle);
    ASSERT_NE(endpoint, nullptr);
    // The limit itself is still allowed: one byte more is refused, exactly kMaxReportBytes is
    // accepted.
    EXPECT_FALSE(
        ReportEndpoint::Send(m_handle, 1, std::string(ReportEndpoint::kMaxReportBytes + 1, 'x')));
    EXPECT_TRUE(
        ReportEndpoint::Send(m_handle, 1, std::string(ReportEndpoint::kMaxReportBytes, 'x')));
}

// A raw datagram to the endpoint of `handle`, bypassing Send's own checks.
bool SendRaw(unsigned long handle, const std::string& bytes) {
    const std::string name =
        platform::ObjectName("Global\\TillbridgeReport." + std::to_string(handle));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which on Linux marks an abstract address with no file
    // behind it. Such a name is not zero-terminated, so the length passed to sendto must count
    // that byte and the name exactly.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    // A datagram larger than the send buffer is rejected by the kernel, so the buffer is enlarged
    // for the oversized case to go out in one piece.
    int big = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    const auto sent =
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                 static_cast<socklen_t>(sizeof(sa_family_t) + 1 + name.size()));
    ::close(fd);
    return sent == static_cast<ssize_t>(bytes.size());
}

TEST_F(ReportEndpointTest, ShortOnesAndOthersDwDataAreDroppedAndAnOversizedOneIsToldOf) {
    auto endpoint = ReportEndpoint::Bind(m_handle, nullptr, {1, 3});
    ASSERT_NE(endpoint, nullptr);
    const std::size_t oversized = ReportEndpoint::kMaxReportBytes + 1;
    ASSERT_TRUE(SendRaw(m_handle, std::string("\x01\x00\x00", 3)));
    ASSERT_TRUE(SendRaw(m_handle, std::string("\x02\x00\x00\x00no", 6)));
    ASSERT_TRUE(SendRaw(m_handle, std::string("\x01\x00\x00\x00", 4) + std::string(oversized, 'x')));
    ASSERT_TRUE(SendRaw(m_handle, std::string("\x03\x00\x00\x00ok", 6)));
    ReportEndpoint::Report report;
    ASSERT_TRUE(endpoint->Receive(report));
    EXPECT_EQ(report.dwData, 1u);
    EXPECT_EQ(report.bytes, "");
    EXPECT_EQ(report.droppedBytes, oversized);
    ASSERT_TRUE(endpoint->Receive(report));
    EXPECT_EQ(report.dwData, 3u);
    EXPECT_EQ(report.bytes, "ok");
    EXPECT_EQ(report.droppedBytes, 0u);
    EXPECT_FALSE(endpoint->Receive(report));
}

TEST_F(ReportEndpointTest, RefusesADatagramFromAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    auto endpoint = ReportEndpoint::Bind(m_handle);
    ASSERT_NE(endpoint, nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because a process that has given up root may no longer
        // change it.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        // Send succeeds for the other user as well: the refusal happens on the receiving side and
        // the sender is not told.
        _exit(dropped && ReportEndpoint::Send(m_handle, 1, "{\"from\":\"nobody\"}") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not send";
    // The child has ended by now, so its datagram is queued ahead of this one. Getting this text
    // from the first Receive proves that the other was skipped.
    ASSERT_TRUE(ReportEndpoint::Send(m_handle, 1, "{\"from\":\"self\"}"));
    ReportEndpoint::Report report;
    ASSERT_TRUE(endpoint->Receive(report));
    EXPECT_EQ(report.bytes, "{\"from\":\"self\"}");
    EXPECT_FALSE(endpoint->Receive(report));
}

}  // namespace
