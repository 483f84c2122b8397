// tillgate-sim as a real process on a private name space, driven through the real hlvEMVX
// plug-in (and, for broken frames, a bare control channel); replies are read as the console reads them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <future>
#include <thread>

#include "SimProcess.h"
#include "cardnumber/CardNumber.h"
#include "platform/ControlChannel.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The name space is set once for the suite, while each test constructs its own simulators. Tests
// can therefore count on a fresh state, such as batch number 1.
class SimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UsePrivateNamespace(); }
};

// The window handle travels as a decimal number. Tests that read pushed reports pass the handle
// they bound a ReportEndpoint to; the others leave it 0.
std::string Begin(const std::string& ticketType = "Sale", unsigned long window = 0) {
    return DirectiveRequest("\t\t<Directive>BeginTicket</Directive>\r\n\t\t<TranCode>" +
                            ticketType + "</TranCode>\r\n\t\t<Greeting>Hello</Greeting>\r\n" +
                            "\t\t<WindowHWND>" + std::to_string(window) + "</WindowHWND>\r\n");
}

std::string Directive(const std::string& name, const std::string& extra = "") {
    return DirectiveRequest("\t\t<Directive>" + name + "</Directive>\r\n" + extra);
}

// A whole ticket's Authorization; the reply of the Authorization.
std::string Sell(const std::string& amount, const std::string& ticketType = "Sale") {
    // The ticket type is given only here: AuthorizationRequest carries none, so "Return" turns the
    // later authorization into a return. The replies to the opening and closing requests are not
    // checked, so a failure there shows up only through the authorization's reply.
    SendThroughControl(Begin(ticketType));
    const std::string reply = SendThroughControl(AuthorizationRequest(amount));
    SendThroughControl(Directive("EndTicket"));
    return reply;
}

// Walks one ticket through in the order a console would: begin, line item, card, authorization,
// end. All requests go to the same simulator, because the authorization builds on the state the
// earlier ones left.
TEST_F(SimTest, FullSaleCarriesReferencesAndAMaskedReceipt) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();

    for (const std::string& request :
         {Begin(), Directive("LineItemDisplay", "\t\t<LineItem>2% Milk - Gal  $3.96</LineItem>"),
          Directive("CardDataCollection",
                    "\t\t\t<PlaceHolderAmount>1.00</PlaceHolderAmount>\r\n")}) {
        const std::string reply = SendThroughControl(request);
        EXPECT_EQ(ReplyValue(reply, "CmdStatus"), "Success") << reply;
        EXPECT_EQ(ReplyValue(reply, "HLVXReturnCode"), "000000");
    }
    const std::string auth = SendThroughControl(AuthorizationRequest("1.00"));
    EXPECT_EQ(ReplyValue(auth, "CmdStatus"), "Approved") << auth;
    EXPECT_EQ(ReplyValue(auth, "ResponseOrigin"), "Processor");
    EXPECT_EQ(ReplyValue(auth, "TextResponse"), "APPROVED");
    // Purchase and RefNo must come back as AuthorizationRequest sent them, here 1.00 and 1.
    EXPECT_EQ(ReplyValue(auth, "Purchase"), "1.00");
    EXPECT_EQ(ReplyValue(auth, "RefNo"), "1");
    for (const char* name : {"AuthCode", "AcqRefData", "ProcessData", "RecordNo", "Line1"}) {
        EXPECT_FALSE(ReplyValue(auth, name).empty()) << name;
    }
    // The account number keeps its last four digits behind twelve X. The search over the whole
    // reply then shows that no full number slipped into another element, such as a receipt line.
    EXPECT_EQ(ReplyValue(auth, "AcctNo"), "XXXXXXXXXXXX1111");
    EXPECT_NE(auth.find("XXXXXXXXXXXX1111"), std::string::npos);
    EXPECT_EQ(cardnumber::Find(auth), std::nullopt);
    // Every receipt line fits the receipt's 40 columns.
    for (int n = 1; ReplyHas(auth, "Line" + std::to_string(n)); ++n) {
        // The loop ends at the first missing number. It asks ReplyHas because a blank receipt line
        // has an empty value and would otherwise end the check early; Line1 was found non-empty
        // above, so at least one line is measured.
        EXPECT_LE(ReplyValue(auth, "Line" + std::to_string(n)).size(), 40u) << n;
    }
    EXPECT_EQ(ReplyValue(SendThroughControl(Directive("EndTicket")), "CmdStatus"), "Success");

    const std::string log = sim.Output();
    EXPECT_NE(log.find("> Authorization"), std::string::npos) << log;
    EXPECT_NE(log.find("< Approved: APPROVED"), std::string::npos) << log;
}

// Builds a batch whose totals can be worked out by hand, voids one sale, and then closes the
// batch. The order matters: the void must come before the summary, and the summary before the
// close that carries it back.
TEST_F(SimTest, BatchTotalsVoidsAndClose) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    // This reply is kept for its record number, which serves three later refusals: with a letter
    // added, as a return, and after the batch has closed.
    const std::string sale = Sell("10.00");
    Sell("2.51");  // partial: 1.25 goes into the batch
    Sell("1.05");  // declined: not in the batch
    Sell("3.00", "Return");
    const std::string voided = Sell("4.00");
    const std::string recordNo = ReplyValue(voided, "RecordNo");

    const std::string first = SendThroughControl(VoidRequest("VoidSaleByRecordNo", recordNo));
    EXPECT_EQ(ReplyValue(first, "CmdStatus"), "Approved") << first;
    // The void request said 0.00, so the 4.00 here has to come from the recorded sale.
    EXPECT_EQ(ReplyValue(first, "Authorize"), "4.00");
    EXPECT_EQ(ReplyValue(first, "Line1"), "VOID SALE");
    // Three numbers that must be refused: the record just voided, a made-up one, and a real one
    // with an X appended. The last shows that the number is matched whole and not by its
    // beginning.
    for (const std::string& again :
         {recordNo, std::string("TG9999999999"), ReplyValue(sale, "RecordNo") + "X"}) {
        const std::string reply = SendThroughControl(VoidRequest("VoidSaleByRecordNo", again));
        EXPECT_EQ(ReplyValue(reply, "CmdStatus"), "Declined") << again;
        EXPECT_EQ(ReplyValue(reply, "HLVXReturnCode"), "001005");
    }
    // A sale is not voided as a return.
    EXPECT_EQ(ReplyValue(SendThroughControl(
                             VoidRequest("VoidReturnByRecordNo", ReplyValue(sale, "RecordNo"))),
                         "CmdStatus"),
              "Declined");

    const std::string summary = SendThroughControl(AdminRequest("BatchSummary"));
    // Purchases are 10.00 + 1.25 = 11.25 from two sales, because the declined 1.05 and the voided
    // 4.00 do not count. One return of 3.00 leaves 11.25 - 3.00 = 8.25 net, and 2 + 1 gives three
    // items.
    const std::pair<const char*, const char*> expected[] = {
        {"BatchItemCount", "3"},           {"BatchNo", "1"},
        {"CreditPurchaseAmount", "11.25"}, {"CreditPurchaseCount", "2"},
        {"CreditReturnAmount", "3.00"},    {"CreditReturnCount", "1"},
        {"DebitPurchaseAmount", "0.00"},   {"DebitPurchaseCount", "0"},
        {"DebitReturnAmount", "0.00"},     {"DebitReturnCount", "0"},
        {"NetBatchTotal", "8.25"}};
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(ReplyValue(summary, name), value) << name << "\n" << summary;
    }

    // The summary block carried back as the console does; wrong totals are refused.
    const std::size_t from = summary.find("<BatchSummary>");
    // The length of the end tag is added so that the cut-out block includes it and stays
    // well-formed inside the next request.
    const std::size_t to = summary.find("</BatchSummary>") + std::strlen("</BatchSummary>");
    const std::string block = summary.substr(from, to - from);
    std::string wrong = block;
    // Only the net total contains "8.25", so this changes that one figure by a cent and leaves the
    // rest of the block correct.
    wrong.replace(wrong.find("8.25"), 4, "8.26");
    const std::string refused = SendThroughControl(AdminRequest("BatchClose", wrong));
    EXPECT_EQ(ReplyValue(refused, "CmdStatus"), "Declined") << refused;
    // The untouched block still closes batch 1, which shows that the refused attempt left the
    // batch open and unchanged.
    const std::string closed = SendThroughControl(AdminRequest("BatchClose", block));
    EXPECT_EQ(ReplyValue(closed, "CmdStatus"), "Success") << closed;
    EXPECT_EQ(ReplyValue(closed, "TextResponse"), "Batch 1 closed");

    // Closing starts the next batch: the number moves from 1 to 2 and the totals start again from
    // zero.
    const std::string after = SendThroughControl(AdminRequest("BatchSummary"));
    EXPECT_EQ(ReplyValue(after, "BatchItemCount"), "0");
    EXPECT_EQ(ReplyValue(after, "BatchNo"), "2");
    EXPECT_EQ(ReplyValue(after, "NetBatchTotal"), "0.00");
    // A record of a closed batch is gone.
    EXPECT_EQ(ReplyValue(SendThroughControl(
                             VoidRequest("VoidSaleByRecordNo", ReplyValue(sale, "RecordNo"))),
                         "CmdStatus"),
              "Declined");
}

// Bytes sent on a bare channel, and the reply code the simulator answers them with.
struct BrokenCase {
    const char* name;
    // The raw bytes to send, length header included, so that a case can also get the header wrong.
    std::string bytes;
    // Closes the sending side after the bytes. Without it the simulator could not tell a cut-off
    // frame from one whose rest is still on its way.
    bool closeAfter;
    const char* code;
};

// Puts the payload's length in front as four bytes, lowest first: "hello" gets 05 00 00 00, and a
// payload of 300 bytes gets 2C 01 00 00. An empty payload gives four zero bytes.
std::string Frame(const std::string& payload) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                       static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)} +
           payload;
}

TEST_F(SimTest, BrokenAndUnknownRequestsGetErrorRepliesAndServingGoesOn) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    // A request nested as deep as its megabyte allows is still answered.
    std::string deep = "<TStream><Transaction><Directive>Dance</Directive>";
    // 140000 opening tags of three bytes and as many closing tags of four make 980000 bytes. The
    // text is well-formed, so the expected answer is the unknown directive's code and not the one
    // for unreadable XML.
    for (int i = 0; i < 140000; ++i) deep += "<a>";
    for (int i = 0; i < 140000; ++i) deep += "</a>";
    deep += "</Transaction></TStream>";
    // Above the frame limit the request would be refused for its size, and the case would say
    // nothing about nesting.
    ASSERT_LT(deep.size(), platform::kMaxControlFrameBytes);
    // Code 002001 stands for input without a readable command, 002002 for a command that is not
    // known and 002003 for a frame that is too long. The truncated case announces 100 bytes but
    // sends 30 in total, 4 of header and 26 of payload. The oversize header reads 0x200000, or
    // 2097152 bytes, with no payload behind it; its explicit length of 4 keeps the string from
    // ending at the first zero byte.
    const BrokenCase cases[] = {
        {"not xml", Frame("hello"), false, "002001"},
        {"cut-short xml", Frame("<TStream><Transaction><Directive>Begin"), false, "002001"},
        {"another root", Frame("<RStream/>"), false, "002001"},
        {"no command", Frame(DirectiveRequest("\t\t<Greeting>x</Greeting>\r\n")), false, "002001"},
        {"unknown directive", Frame(Directive("Dance")), false, "002002"},
        {"unknown tran code", Frame(AdminRequest("Refund")), false, "002002"},
        {"truncated frame", Frame(std::string(100, 'x')).substr(0, 30), true, "002001"},
        {"oversize frame", std::string("\x00\x00\x20\x00", 4), false, "002003"},
        {"empty frame", Frame(""), false, "002001"},
        {"deep nesting", Frame(deep), false, "002002"},
    };
    for (const BrokenCase& c : cases) {
        // Each case gets a connection of its own, so bytes left over from one broken frame cannot
        // be read as the start of the next.
        auto channel = platform::ConnectControlChannel();
        ASSERT_TRUE(channel) << c.name;
        ASSERT_TRUE(channel->WriteRaw(c.bytes)) << c.name;
        if (c.closeAfter) channel->ShutdownWrite();
        std::string reply;
        ASSERT_EQ(channel->ReadFrame(reply, 10000), platform::ControlConnection::ReadResult::Frame)
            << c.name;
        EXPECT_EQ(ReplyValue(reply, "CmdStatus"), "Error") << c.name << "\n" << reply;
        EXPECT_EQ(ReplyValue(reply, "HLVXReturnCode"), c.code) << c.name;
    }
    // Unknown elements are ignored (and named in the log); known ones never are.
    const std::string tolerant = SendThroughControl(
        Directive("GetAnswer",
                  "\t\t<Question>Paper receipt?</Question>\r\n"
                  "\t\t<AnswerYes>SURE</AnswerYes>\r\n\t\t<Mood>fine</Mood>\r\n"));
    EXPECT_EQ(ReplyValue(tolerant, "CmdStatus"), "Success") << tolerant;
    // The answer repeats the AnswerYes text of the request, which shows that the unknown element
    // beside it did not disturb the known ones.
    EXPECT_EQ(ReplyValue(tolerant, "Answer"), "SURE");
    const std::string log = sim.Output();
    EXPECT_NE(log.find("ignored unknown element <Mood>"), std::string::npos) << log;
    EXPECT_EQ(log.find("ignored unknown element <Question>"), std::string::npos) << log;
    // The same simulator has now been through all the broken cases, so a normal reply here shows
    // that none of them stopped it.
    EXPECT_EQ(ReplyValue(SendThroughControl(AdminRequest("ServerVersion")), "CmdStatus"),
              "Success");
}

TEST_F(SimTest, AnotherUsersProcessIsNeverServed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process under another user";
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    std::string name = platform::ControlChannelName();  // taken before the user changes
    // A leading zero byte marks a name in Linux's abstract socket space, so the first character is
    // replaced by it. From here on the name must be handled by its size and not as a C string.
    name[0] = '\0';
    const std::string request = Frame(AdminRequest("ServerVersion"));
    const pid_t child = fork();
    // The child reports through its exit status: 0 when it got no reply, 1 when it was answered, 2
    // when the user change failed and 3 when it could not connect. It leaves with _exit so that
    // its copy of sim is not destroyed, which would stop the parent's simulator.
    if (child == 0) {
        // The group is changed first, because a process that has given up root can no longer
        // change it. Setting the real, effective and saved ids together leaves no way back.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.data(), name.size());
        // In an abstract address every byte counts as part of the name, so the length must end
        // exactly at the name. Passing the size of the whole structure would address a different,
        // zero-padded name.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(3);
        // The server may have closed already: that is no SIGPIPE, only a failed send.
        [[maybe_unused]] ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char reply[64];
        const ssize_t got = read(fd, reply, sizeof reply);  // closed unanswered
        // End of stream (0) and a reset connection (-1) both mean that no reply came.
        _exit(got <= 0 ? 0 : 1);
    }
    // Starts at -1 so that a failed waitpid does not pass for a clean exit.
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Its own user is still served.
    EXPECT_EQ(ReplyValue(SendThroughControl(AdminRequest("ServerVersion")), "CmdStatus"),
              "Success");
}

TEST_F(SimTest, EveryPromptGetsItsAnswer) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    // Pairs each directive with the element that must be filled in its reply. Directives listed
    // with CmdStatus have no answer of their own checked, only that they succeed. No ticket is
    // begun before them.
    const std::pair<const char*, const char*> prompts[] = {{"GetSignature", "Signature"},
                                                           {"AcceptTerms", "TermsAccepted"},
                                                           {"GetAnswer", "Answer"},
                                                           {"GetPhoneNumber", "PhoneNumber"},
                                                           {"GetID", "IDNumber"},
                                                           {"VerifyCardRemoved", "CardRemoved"},
                                                           {"InitializeEMVDevice", "CmdStatus"},
                                                           {"RebootPinPad", "CmdStatus"},
                                                           {"ClearLineItemDisplay", "CmdStatus"},
                                                           {"CardDataCollectionManual", "CardID"}};
    for (const auto& [directive, element] : prompts) {
        const std::string reply = SendThroughControl(Directive(directive));
        EXPECT_EQ(ReplyValue(reply, "CmdStatus"), "Success") << directive << "\n" << reply;
        EXPECT_FALSE(ReplyValue(reply, element).empty()) << directive;
    }
}

TEST_F(SimTest, CancelEventEndsAWaitingRequestWithACancelledReply) {
    SimProcess sim({"--speed", "human"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    auto event = platform::NamedEvent::Open(kEvent);
    ASSERT_TRUE(event);
    // An event still set from before would cancel the request as soon as it started waiting.
    event->Reset();
    const auto start = Clock::now();
    // SendThroughControl blocks until the reply is there, so it runs on another thread while this
    // one sets the event.
    auto pending = std::async(std::launch::async,
                              [] { return SendThroughControl(Directive("CardDataCollection")); });
    // Gives the request time to reach the simulator and start waiting for the card. The measured
    // time includes this pause, which leaves about 900 ms of the limit below for the cancel to
    // take effect.
    std::this_thread::sleep_for(300ms);
    event->Set();
    const std::string reply = pending.get();
    const auto took = Clock::now() - start;
    EXPECT_EQ(ReplyValue(reply, "CmdStatus"), "Cancelled") << reply;
    EXPECT_EQ(ReplyValue(reply, "HLVXReturnCode"), "001002");
    // The card read takes 1.5 s at human speed: the reply came from the cancel, not its end.
    EXPECT_LT(took, 1200ms);
    event->Reset();
}

TEST_F(SimTest, ASecondRequestOfTheSamePadIsBusyAnotherConsoleIsServed) {
    SimProcess sim({"--speed", "human"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    auto event = platform::NamedEvent::Open(kEvent);
    ASSERT_TRUE(event);
    event->Reset();
    auto pending = std::async(std::launch::async,
                              [] { return SendThroughControl(Directive("CardDataCollection")); });
    std::this_thread::sleep_for(300ms);
    // Sent from the same process while the first request is still waiting, so it meets the same
    // pad and is turned away at once.
    const std::string busy = SendThroughControl(AdminRequest("ServerVersion"));
    EXPECT_EQ(ReplyValue(busy, "HLVXReturnCode"), "002004") << busy;

    // Another console is another process, with a pad of its own.
    const pid_t child = fork();
    // The child talks over a bare channel and looks for the status with a plain text search. Its
    // result goes back as an exit status, because a test failure recorded in the child would not
    // reach the parent.
    if (child == 0) {
        auto channel = platform::ConnectControlChannel();
        std::string reply;
        const bool ok =
            channel && channel->WriteFrame(AdminRequest("ServerVersion")) &&
            channel->ReadFrame(reply, 5000) == platform::ControlConnection::ReadResult::Frame &&
            reply.find("<CmdStatus>Success</CmdStatus>") != std::string::npos;
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The first request must still succeed, so neither the refused one nor the other console
    // disturbed it.
    EXPECT_EQ(ReplyValue(pending.get(), "CmdStatus"), "Success");
}

TEST_F(SimTest, ReportsTakeBothRoadsAndAWaitingReportIsNeverOverwritten) {
    SimProcess sim({"--speed", "instant", "--reports", "both"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    const unsigned long window = platform::NewWindowHandle();
    auto endpoint = platform::ReportEndpoint::Bind(window);
    ASSERT_TRUE(endpoint);
    auto block = platform::SharedBlock::Open(kBlock);
    ASSERT_TRUE(block);

    SendThroughControl(Begin("Sale", window));
    SendThroughControl(Directive("LineItemDisplay", "\t\t<LineItem>Eggs</LineItem>"));
    SendThroughControl(Directive("LineItemDisplay", "\t\t<LineItem>Milk</LineItem>"));

    const auto pushed = DrainEndpoint(*endpoint, 3, 2s);
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[0],
              "{\"PadState\":\"TicketOpen\",\"Mnemonic\":\"WELCOME\","
              "\"DisplayMsg\":\"Hello\"}");
    EXPECT_NE(pushed[1].find("\"DisplayMsg\":\"Eggs\""), std::string::npos);

    // The first report stays in the block, unchanged, while nobody takes it.
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(block->LoadFlag(4), 1);
    const std::string waiting = block->ReadText(10020).value_or("");
    EXPECT_EQ(waiting, pushed[0]);
    const auto polled = DrainBlock(*block, 3, 2s);
    EXPECT_EQ(polled, pushed);  // same reports, same order
}

TEST_F(SimTest, PushOnlyLeavesTheBlockAloneAndHandOverBecomesAMaskedReport) {
    SimProcess sim({"--speed", "instant", "--reports", "push"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    const unsigned long window = platform::NewWindowHandle();
    auto endpoint = platform::ReportEndpoint::Bind(window);
    ASSERT_TRUE(endpoint);
    auto block = platform::SharedBlock::Open(kBlock);
    ASSERT_TRUE(block);
    SendThroughControl(Begin("Sale", window));
    ASSERT_EQ(DrainEndpoint(*endpoint, 1, 2s).size(), 1u);

    // The console's side of the hand-over: the text, then the flag.
    const char text[] = "Gift card 4111 1111 1111 1111\nthank you";
    ASSERT_TRUE(block->WriteText(20, text));
    block->ExchangeFlag(0, 1);
    const auto reports = DrainEndpoint(*endpoint, 1, 2s);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "{\"PadState\":\"LineItem\",\"Mnemonic\":\"ITEM\","
              "\"DisplayMsg\":\"Gift card **** **** **** 1111\\nthank you\"}");
    EXPECT_EQ(block->LoadFlag(0), 0);
    EXPECT_EQ(block->LoadFlag(4), 0);
}

TEST_F(SimTest, ControlAnswersAtOnceWithoutASimulatorAndWhenItDiesMidRequest) {
    // No simulator has been started in this test yet, so the reply is made by the plug-in itself,
    // as its ResponseOrigin says.
    const std::string none = SendThroughControl(AdminRequest("ServerVersion"));
    EXPECT_EQ(ReplyValue(none, "ResponseOrigin"), "hlvEMVX") << none;
    EXPECT_EQ(ReplyValue(none, "HLVXReturnCode"), "009001");
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the text and leaves the rest open.
    EXPECT_EQ(ReplyValue(none, "TextResponse").rfind("Tillgate is not running", 0), 0u);

    SimProcess sim({"--speed", "human"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    auto pending = std::async(std::launch::async,
                              [] { return SendThroughControl(Directive("CardDataCollection")); });
    std::this_thread::sleep_for(300ms);
    // SIGKILL gives the simulator no chance to answer or clean up. The expected status is 128 + 9
    // = 137.
    ASSERT_EQ(sim.Stop(SIGKILL), 128 + SIGKILL);
    // The request must end within 5 s of the kill, with a code that differs from the 009001 given
    // when nothing was running.
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
    const std::string dead = pending.get();
    EXPECT_EQ(ReplyValue(dead, "HLVXReturnCode"), "009002") << dead;
    EXPECT_EQ(ReplyValue(dead, "CmdStatus"), "Error");

    // A simulator started again on the same name space serves at once (the launcher removed
    // what the killed one left behind).
    SimProcess again;
    ASSERT_TRUE(again.Ready()) << again.Output();
    EXPECT_EQ(ReplyValue(SendThroughControl(AdminRequest("ServerVersion")), "CmdStatus"),
              "Success");
}

TEST_F(SimTest, StaleObjectsAreReplacedAndEverythingIsRemovedOnTermination) {
    for (int signal : {SIGTERM, SIGINT}) {
        // A stale block of the wrong size, as a crashed simulator might leave.
        auto stale = platform::OwnedSharedBlock::Create(kBlock, 64);
        ASSERT_TRUE(stale);
        stale.reset();
        {
            SimProcess sim;
            ASSERT_TRUE(sim.Ready()) << sim.Output();
            auto block = platform::SharedBlock::Open(kBlock);
            ASSERT_TRUE(block);
            EXPECT_GE(block->size(), 20020u);
            // A second simulator of the same name space refuses to start and touches nothing.
            SimProcess second;
            EXPECT_FALSE(second.Ready());
            EXPECT_NE(second.Output().find("already running"), std::string::npos);
            EXPECT_TRUE(platform::NamedEvent::Open(kEvent));
            EXPECT_EQ(sim.Stop(signal), 0) << sim.Output();
        }
        EXPECT_FALSE(platform::NamedEvent::Open(kEvent));
        EXPECT_FALSE(platform::SharedBlock::Open(kBlock));
        EXPECT_FALSE(platform::ConnectControlChannel());
    }
}

}  // namespace
