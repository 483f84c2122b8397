// Simulator answer probe, in-process at instant speed: what replaying a day log costs and what
// the rules cost. Replay: matching one request against a day log of 10,000 exchanges the
// simulator itself answered, beside the simulator's own answer of the same requests and the
// whole replayed answer (parse, pad, match), all in one run; and a request nothing recorded
// answers, whose closest recorded request is searched for. Rules: an Authorization answered
// through the default rules file against the same Authorization answered by coded rules (the
// amount rules as a switch on Purchase's cents), in alternating blocks of the same run. Numbers
// only.
//
//   build/bench/bench/SimAnswerBench [exchanges, default 10000]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Percentile.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "platform/Process.h"
#include "platform/SharedBlock.h"
#include "sim/Replay.h"
#include "sim/Reporter.h"
#include "sim/Simulator.h"
#include "sim/faults/FaultPlan.h"
#include "sim/rules/Rules.h"

namespace {

using Clock = std::chrono::steady_clock;
using tillgate::RuleAnswer;
using tillgate::RuleQuery;

// Keeps fractions of a microsecond: a span of 850 ns becomes 0.85, so calls shorter than one
// microsecond still give usable medians.
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The amount rules as they were written before they became data: a switch on the cents.
class CodedAnswers final : public tillgate::Answers {
public:
    // Decides on the command and the last two digits of Purchase alone. A command other than
    // Authorization gets a default-constructed answer, and cents that match no case are approved,
    // as are amounts without two decimals.
    RuleAnswer Answer(const RuleQuery& query) const override {
        RuleAnswer answer;
        if (query.command != "Authorization") return answer;
        const std::string purchase = query.element("Purchase").value_or("");
        // The length test comes first because the index would wrap around on a shorter string.
        // "12.34" has its point at index 2 and gives "34"; "1.5" has a digit at index 0 and gives
        // no cents; a missing Purchase is empty and gives none either.
        const std::string cents = purchase.size() >= 3 && purchase[purchase.size() - 3] == '.'
                                      ? purchase.substr(purchase.size() - 2)
                                      : "";
        if (cents == "05") {
            answer.reply = {"Processor", "001001", "Declined", "DECLINED"};
        } else if (cents == "51") {
            // An amount such as 10.51 is still approved, but with authorizePercent at 50, unlike
            // the plain approval below, which leaves that field at its default.
            answer.reply = {"Processor", "000000", "Approved", "PARTIAL AP"};
            answer.authorizePercent = 50;
        } else if (cents == "99") {
            answer.reply = {"Server", "001003", "Error",
                            "Host time-out - no answer from the processor"};
            // The flag goes with the error reply; of the four outcomes, only cents of 99 set it.
            answer.hostTimeout = true;
        } else {
            answer.reply = {"Processor", "000000", "Approved", "APPROVED"};
        }
        return answer;
    }
};

// The simulator's objects on a name space of this process's own, removed from view at once.
struct World {
    World() {
        // The name space has to be set before the two Create calls, so that their names fall
        // inside it. The process id keeps two probes running at once apart.
        platform::SetObjectNamespace("bench-answers-" + std::to_string(platform::ProcessId()));
        cancel = platform::NamedEvent::Create("Global\\TillgateCancel");
        block = platform::OwnedSharedBlock::Create("Global\\TillgateFileMappingObject",
                                                   tillgate::block::kSize);
        if (!cancel || !block) std::exit(1);
        cancel->Unlink();
        block->Unlink();
        // Built last because it is handed the block, which exists only after the check above has
        // passed.
        reporter = std::make_unique<tillgate::Reporter>(tillgate::ReportRoad::Shm, *block, faults);
    }
    // Every simulator made here works on the same cancel event, reporter and fault plan, so the
    // World must outlive them all. The replay book stays the caller's and must outlive the
    // simulator too; without one the simulator answers by the given rules.
    std::unique_ptr<tillgate::Simulator> Make(const tillgate::Answers& answers,
                                              tillgate::ReplayBook* replay = nullptr) {
        return std::make_unique<tillgate::Simulator>(tillgate::Speed::Instant, *cancel, *reporter,
                                                     faults, answers, replay);
    }
    // Member order matters: destruction runs backwards, so the reporter goes before the block and
    // the fault plan it was constructed with.
    tillgate::FaultPlan faults;
    std::unique_ptr<platform::NamedEvent> cancel;
    std::unique_ptr<platform::OwnedSharedBlock> block;
    std::unique_ptr<tillgate::Reporter> reporter;
};

// The body must bring its own indentation and line ends, as Line produces them; it is inserted
// unchanged.
std::string Request(const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n" + body +
           "\t</Transaction>\r\n</TStream>\r\n";
}
// The value is not escaped, so callers must pass text free of XML markup characters.
std::string Line(const std::string& name, const std::string& value) {
    return "\t\t<" + name + ">" + value + "</" + name + ">\r\n";
}

// The command is kept beside the request because ReplayBook::Take wants both, while
// Simulator::Handle is given the request alone.
struct Sent {
    std::string command, request;
};

// A lane's day: tickets of five requests each, every Authorization of its own amount.
std::vector<Sent> Day(std::size_t exchanges) {
    std::vector<Sent> day;
    // Whole tickets are added until there are enough, so the list can overshoot by up to four. For
    // 12 exchanges it makes three tickets, 15 requests, and the resize below cuts the last ticket
    // after its LineItemDisplay.
    for (std::size_t n = 1; day.size() < exchanges; ++n) {
        const std::string id = std::to_string(n);
        day.push_back(
            {"BeginTicket", Request(Line("Directive", "BeginTicket") + Line("TranCode", "Sale") +
                                    Line("Greeting", "") + Line("WindowHWND", "4242001"))});
        day.push_back({"LineItemDisplay", Request(Line("Directive", "LineItemDisplay") +
                                                  Line("LineItem", "Item " + id + "  $1.00"))});
        day.push_back({"CardDataCollection",
                       Request(Line("Directive", "CardDataCollection") +
                               "\t\t\t<PlaceHolderAmount>1.00</PlaceHolderAmount>\r\n")});
        // Ticket n asks for n.00 with n as invoice and reference number, so no two Authorizations
        // are alike, whereas the BeginTicket, CardDataCollection and EndTicket requests repeat
        // word for word. The cents are "00" throughout.
        day.push_back(
            {"Authorization", Request(Line("Directive", "Authorization") + Line("InvoiceNo", id) +
                                      Line("RefNo", id) + "\t\t<Amount>\r\n\t\t\t<Purchase>" + id +
                                      ".00</Purchase>\r\n\t\t</Amount>\r\n")});
        day.push_back({"EndTicket", Request(Line("Directive", "EndTicket"))});
    }
    day.resize(exchanges);
    return day;
}

// The day file the console writes for these exchanges (text mode, its separator lines).
std::string DayFile(const std::vector<Sent>& day, const std::vector<std::string>& replies) {
    // Each line feed gains a carriage return, even one that already has it: the "\r\n" inside a
    // request becomes "\r\r\n" in the file, as text-mode output would make it.
    const auto record = [](const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out + "\r\n----------\r\n";
    };
    std::string bytes = record("[08:00:00]Startup EMVTillbridgeClient 1.00");
    // An exchange becomes two records, the numbered request and then its reply, so replies must
    // hold an entry for every request, in the same order.
    for (std::size_t i = 0; i < day.size(); ++i) {
        // Numbers start at 1 and are padded to eight digits, the first being 00000001. Even a
        // 64-bit value of 20 digits fits the buffer with its terminator.
        char trace[24];
        std::snprintf(trace, sizeof trace, "%08zu", i + 1);
        bytes += record("[08:00:01]TRACE DATA:" + std::string(trace) + "\n" + day[i].request);
        bytes += record("[08:00:01]\n" + replies[i]);
    }
    return bytes;
}

// Ends the program when the log can't be parsed, so callers use the result unchecked. Each
// measurement below builds a book of its own and so starts from a freshly parsed log, and the
// parsing stays outside the timed spans.
std::unique_ptr<tillgate::ReplayBook> Book(const std::string& bytes) {
    std::string error;
    auto book = tillgate::ReplayBook::FromText({"day.log"}, {bytes}, error);
    if (!book) {
        std::fprintf(stderr, "SimAnswerBench: %s\n", error.c_str());
        std::exit(1);
    }
    return book;
}

void Figure(const char* name, double value) { std::printf("figure %s %.4f\n", name, value); }

}  // namespace

int main(int argc, char** argv) {
    const std::size_t exchanges = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    std::string text, error;
    {
        // Binary mode hands the rules to the parser byte for byte. A file that can't be opened
        // leaves the text empty, and ReadRules then judges that.
        std::ifstream in(TILLGATE_DEFAULT_RULES, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto defaults = tillgate::ReadRules(text, "default.yaml", error);
    if (!defaults) {
        std::fprintf(stderr, "SimAnswerBench: %s\n", error.c_str());
        return 1;
    }
    const tillgate::RuleBook rules(defaults);
    const CodedAnswers coded;
    World world;

    // The simulator's own answers: the day log, and the baseline of the replay.
    const std::vector<Sent> day = Day(exchanges);
    std::vector<std::string> replies;
    std::vector<double> own;
    {
        // One simulator serves the whole day in order, so each ticket's requests reach the one
        // that saw the ticket begin. The replies collected here are what the log is made of, which
        // is why this pass must come first.
        auto simulator = world.Make(rules);
        for (const Sent& sent : day) {
            const auto start = Clock::now();
            replies.push_back(simulator->Handle(1, sent.request).reply);
            own.push_back(Us(Clock::now() - start));
        }
    }
    const std::string bytes = DayFile(day, replies);

    std::vector<double> match;
    {
        const auto book = Book(bytes);
        std::string miss;
        for (const Sent& sent : day) {
            const auto start = Clock::now();
            // Only the lookup is timed. The miss report below comes after the clock is read, so
            // printing can't distort a sample, and a miss doesn't stop the run.
            const bool found = book->Take(sent.command, sent.request, miss) != nullptr;
            match.push_back(Us(Clock::now() - start));
            if (!found) std::fprintf(stderr, "SimAnswerBench: a recorded request missed\n");
        }
    }
    std::vector<double> replayed;
    {
        const auto book = Book(bytes);
        // The book is declared before the simulator so that it is destroyed after it; the
        // simulator gets only a plain pointer.
        auto simulator = world.Make(rules, book.get());
        for (const Sent& sent : day) {
            const auto start = Clock::now();
            simulator->Handle(2, sent.request);
            replayed.push_back(Us(Clock::now() - start));
        }
    }
    std::vector<double> missed;
    {
        const auto book = Book(bytes);
        std::string miss;
        // Shares invoice and reference number 1 with the first ticket's Authorization, but asks
        // for 0.01 where that one has 1.00, so it equals no recorded request and the lookup has to
        // go on to the closest one.
        const std::string unrecorded = Request(Line("Directive", "Authorization") +
                                               Line("InvoiceNo", "1") + Line("RefNo", "1") +
                                               "\t\t<Amount>\r\n\t\t\t<Purchase>0.01</Purchase>\r\n"
                                               "\t\t</Amount>\r\n");
        for (int i = 0; i < 100; ++i) {
            const auto start = Clock::now();
            book->Take("Authorization", unrecorded, miss);
            missed.push_back(Us(Clock::now() - start));
        }
    }
    std::printf(
        "replay of %zu exchanges: match median %.2f us (p99 %.2f us), whole replayed "
        "answer %.2f us, own answer %.2f us, unrecorded request %.1f us\n",
        exchanges, Percentile(match, 0.5), Percentile(match, 0.99), Percentile(replayed, 0.5),
        Percentile(own, 0.5), Percentile(missed, 0.5));
    Figure("replay_exchanges", static_cast<double>(exchanges));
    Figure("replay_match_median_us", Percentile(match, 0.5));
    Figure("replay_match_p99_us", Percentile(match, 0.99));
    Figure("replay_answer_median_us", Percentile(replayed, 0.5));
    Figure("own_answer_median_us", Percentile(own, 0.5));
    Figure("replay_miss_median_us", Percentile(missed, 0.5));

    // Rules against coded rules: an Authorization after the ticket's card read, as a sale has
    // it; each batch is closed between blocks, so the records never pile up.
    const std::string begin = Request(Line("Directive", "BeginTicket") + Line("TranCode", "Sale"));
    const std::string card = Request(Line("Directive", "CardDataCollection"));
    const std::string close =
        "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<TranCode>BatchClose"
        "</TranCode>\r\n\t</Admin>\r\n</TStream>\r\n";
    // Cents of 34 match none of the coded cases, so the coded side makes all its comparisons
    // before approving. Both simulators get this same text.
    const std::string authorization =
        Request(Line("Directive", "Authorization") + Line("InvoiceNo", "2") + Line("RefNo", "1") +
                "\t\t<Amount>\r\n\t\t\t<Purchase>12.34</Purchase>\r\n\t\t</Amount>\r\n");
    auto byRules = world.Make(rules);
    auto byCode = world.Make(coded);
    std::vector<double> ruled, codedTimes;
    // Forty rounds of 500 give 20,000 samples a side. Switching sides within each round spreads a
    // change in machine load over both instead of charging it to one.
    for (int round = 0; round < 40; ++round) {
        for (const auto& [simulator, times] :
             {std::pair{byRules.get(), &ruled}, std::pair{byCode.get(), &codedTimes}}) {
            // The ticket start, the card read and the batch close after the block are left
            // untimed, so the samples hold Authorizations only.
            simulator->Handle(3, begin);
            simulator->Handle(3, card);
            for (int i = 0; i < 500; ++i) {
                const auto start = Clock::now();
                simulator->Handle(3, authorization);
                times->push_back(Us(Clock::now() - start));
            }
            simulator->Handle(3, close);
        }
    }
    // Above 1 the rules file is the slower side: medians of 6 us and 5 us would give 1.2.
    const double ratio = Percentile(ruled, 0.5) / Percentile(codedTimes, 0.5);
    std::printf("Authorization: default rules file median %.2f us, coded rules %.2f us, %.3f x\n",
                Percentile(ruled, 0.5), Percentile(codedTimes, 0.5), ratio);
    Figure("rules_auth_median_us", Percentile(ruled, 0.5));
    Figure("coded_auth_median_us", Percentile(codedTimes, 0.5));
    Figure("rules_to_coded", ratio);
    return 0;
}
