// tillgate-sim: the checkout server simulator. Creates the cancel event and the shared status
// block, serves the stand-in control's requests and plays a PIN pad until a termination request
// (SIGINT or SIGTERM; on Windows Ctrl+C or the launcher's stop); everything it created is
// removed again when it ends.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Options.h"
#include "Replay.h"
#include "Reporter.h"
#include "Server.h"
#include "Simulator.h"
#include "platform/ControlChannel.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "platform/Process.h"
#include "platform/SharedBlock.h"
#include "sim/faults/FaultPlan.h"
#include "sim/launch/FaultCommand.h"
#include "sim/rules/Rules.h"

namespace tillgate {

// Printed by --help below the option list. The exit statuses repeat what main and SendFaults
// return, so a changed return has to be changed here too.
const char* const kAmountRulesHelp =
    "Amount rules of the default rules file (cents of Purchase in an Authorization):\n"
    "  .05  declined (DECLINED)\n"
    "  .51  partial approval of half the total (PARTIAL AP)\n"
    "  .99  host time-out: an error reply after the host wait (4 s at human speed, or\n"
    "       ResponseTimeout seconds when sent; at once at instant speed)\n"
    "  any other amount is approved. Sales and Returns go into the batch (Debit and EBT cards\n"
    "  as debit, the others as credit); other ticket types are approved outside it.\n"
    "  ForceOffline Y stores the sale instead (within MaxTransactions and\n"
    "  OfflineTransactionPurchaseLimit); SAF_ForwardAll sends it, where .05 is declined.\n"
    "  A void by record number of an unknown or already voided record is declined.\n"
    "  BatchClose with totals that differ from the host's is declined; it empties the batch.\n"
    "Rules (--rules FILE, YAML; docs/simulator.md has the grammar): an ordered list, each a\n"
    "  match (command, card, element texts by equality, range or RE2 pattern) and parts of an\n"
    "  answer (reply with its authorize and host, delay, reports, card, elements); for each part\n"
    "  the first matching rule wins, the file's before the default rules (rules/default.yaml\n"
    "  beside the program, or in the installed data folder).\n"
    "Replay (--replay DAYLOG...): each request gets the reply the day log recorded for it\n"
    "  (matched by command and bytes, volatile values aside); --replay-mode strict answers one\n"
    "  without a recorded reply with error 002007 naming the closest, fallback as without it.\n"
    "Faults (TARGET[COUNT]: FAULT; docs/simulator.md has the whole grammar):\n"
    "  TARGET  a directive or tran code, * (every request), next (the next request),\n"
    "          report (a status report) or lineitem (a line-item hand-over)\n"
    "  COUNT   #N the Nth one only, %N every Nth one; none: every one\n"
    "  FAULT   requests: hang, late MS, cut, notxml, empty, twice, hangup, exit\n"
    "          reports: drop, late MS, twice, burst N; line items: stuck\n"
    "  e.g. --fault 'Authorization#3: cut' --fault '*%5: late 2000' --fault 'report: drop'\n"
    "Exit status: 0 after SIGINT or SIGTERM, 1 when the shared objects cannot be made,\n"
    "2 for a bad name space, fault plan, rules file (the default one too) or day log,\n"
    "3 when a simulator of this user and name space\n"
    "is already running, 4 when the exit fault ended it. With --send-fault or --clear-faults:\n"
    "0 when the running simulator took the faults, 1 when none answers, 2 when it refused them.\n";

namespace {

// Opened in binary so that the parsers get the file's bytes with no line-end conversion on
// Windows. False means the file could not be opened; an empty file succeeds with empty text.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The plan of --fault and --fault-file, checked whole before anything is made.
bool ReadPlan(const std::vector<std::string>& specs, const std::vector<std::string>& files,
              std::vector<FaultSpec>& plan) {
    // The plan lets the rule added first win when several fire at once, so this order sets
    // precedence: --fault specs in command-line order, then the files. With --fault 'next: cut'
    // and a file holding '*: empty', the next request is cut and those after it get empty replies.
    for (const std::string& text : specs) {
        std::string why;
        auto spec = ParseFaultSpec(text, why);
        if (!spec) {
            std::fprintf(stderr, "tillgate-sim: --fault \"%s\": %s\n", text.c_str(), why.c_str());
            return false;
        }
        plan.push_back(std::move(*spec));
    }
    for (const std::string& file : files) {
        std::string text;
        if (!ReadFile(file, text)) {
            std::fprintf(stderr, "tillgate-sim: cannot read the fault plan %s\n", file.c_str());
            return false;
        }
        std::string why;
        auto specs = ParseFaultPlan(text, file, why);
        // `why` already starts with the file's name and line number, so only the program's name is
        // put in front.
        if (!specs) {
            std::fprintf(stderr, "tillgate-sim: %s\n", why.c_str());
            return false;
        }
        plan.insert(plan.end(), specs->begin(), specs->end());
    }
    return true;
}

// The default rules are data shipped with the program: beside it (the build tree, the Windows
// folder), else in the installed data folder; never code.
std::shared_ptr<const RuleSet> ReadDefaultRules() {
    const std::filesystem::path here(platform::ExecutableDirectory());
    // The order decides: a file beside the program hides the installed one. lexically_normal folds
    // ".." steps out of the joined path by text alone, which keeps the path in the messages short.
    const std::filesystem::path places[] = {
        here / "rules" / "default.yaml",
        (here / TILLGATE_DATADIR_FROM_BINDIR / "rules" / "default.yaml").lexically_normal()};
    for (const std::filesystem::path& place : places) {
        // With the error_code overload a place that cannot be examined counts as absent, where the
        // other overload would throw. The first file that exists ends the search: if it cannot be
        // read or parsed, the second place is not tried.
        std::error_code error;
        if (!std::filesystem::exists(place, error)) continue;
        std::string text, why;
        if (!ReadFile(place.string(), text)) {
            std::fprintf(stderr, "tillgate-sim: cannot read the default rules %s\n",
                         place.string().c_str());
            return nullptr;
        }
        auto rules = ReadRules(text, place.string(), why);
        if (!rules) std::fprintf(stderr, "tillgate-sim: the default rules: %s\n", why.c_str());
        return rules;
    }
    std::fprintf(stderr, "tillgate-sim: the default rules file is missing (looked for %s and %s)\n",
                 places[0].string().c_str(), places[1].string().c_str());
    return nullptr;
}

// --send-fault and --clear-faults: the running simulator's answer, printed.
int SendFaults(const std::vector<std::string>& lines) {
    std::string message;
    switch (SendFaultCommand(lines, message)) {
        case FaultCommandResult::Accepted:
            // One rule a line, as the simulator listed them.
            std::printf("tillgate-sim: faults in force:%s\n", message.empty() ? " none" : "");
            // For "a\nb" (size 3) the first pass finds the newline at 1, prints "a" and sets `at`
            // to 2; the second finds none, so min gives 3, "b" is printed and `at` becomes 4,
            // which ends the loop. Without min, npos + 1 would wrap to 0 and the list would start
            // over for ever.
            for (std::size_t at = 0; at < message.size();) {
                const std::size_t end = std::min(message.find('\n', at), message.size());
                std::printf("  %s\n", message.substr(at, end - at).c_str());
                at = end + 1;
            }
            return 0;
        case FaultCommandResult::Refused:
            std::fprintf(stderr, "tillgate-sim: the simulator refused the faults: %s\n",
                         message.c_str());
            return 2;
        // `message` says by now whether the connection or the answer failed. Status 1 keeps this
        // apart from a refusal, which is 2.
        case FaultCommandResult::NoSimulator:
            break;
    }
    std::fprintf(stderr, "tillgate-sim: %s\n", message.c_str());
    return 1;
}

}  // namespace

}  // namespace tillgate

int main(int argc, char** argv) {
    using namespace tillgate;
    Options options;
    CLI::App app{
        "tillgate-sim - the checkout server simulator of the Tillbridge console.\n"
        "Plays a PIN pad and its card host for the hlvEMVX stand-in control."};
    app.footer(kAmountRulesHelp);
    // CLI11 fills these two strings, and they become enums after parsing. The words are kept
    // because the ready line prints them; the values given here are the defaults shown in the
    // help.
    std::string speed = "human";
    std::string reports = "both";
    app.add_option("--speed", speed,
                   "human: the pad takes time like a real one (card read 1.5 s, PIN 1.2 s, host "
                   "0.8 s); instant: answers at once")
        ->check(CLI::IsMember({"human", "instant"}))
        ->capture_default_str();
    app.add_option("--reports", reports,
                   "road of the status reports: push (to the window Begin Ticket named), shm "
                   "(the shared block), or both")
        ->check(CLI::IsMember({"push", "shm", "both"}))
        ->capture_default_str();
    app.add_option("--namespace", options.nameSpace,
                   "private name space of the shared objects and the control channel (letters, "
                   "digits, - and _); default: TILLGATE_NAMESPACE, else none");
    app.add_flag("-v,--verbose", options.verbose,
                 "print one line per request and per reply (names and outcomes only)");
    app.add_flag("--check", options.check,
                 "exit 0 when a simulator of this user and name space is running, else 1");
    app.add_option("--fault", options.faults, "play this fault for the whole run (repeatable)");
    app.add_option("--fault-file", options.faultFiles,
                   "play the faults of this file, one per line, # for comments (repeatable)");
    app.add_option("--send-fault", options.sendFaults,
                   "add this fault to the running simulator's plan, then exit (repeatable)");
    app.add_flag("--clear-faults", options.clearFaults,
                 "remove every fault from the running simulator's plan (before --send-fault), "
                 "then exit");
    app.add_option("--rules", options.rules,
                   "choose answers by the rules of this YAML file, before the default rules");
    app.add_option("--replay", options.replay,
                   "answer each request with the reply these day logs recorded for it");
    app.add_option("--replay-mode", options.replayMode,
                   "strict: a request without a recorded reply gets an error reply; fallback: "
                   "the simulator's own answer")
        ->check(CLI::IsMember({"strict", "fallback"}))
        ->capture_default_str();
    // On a bad option the macro prints the error and returns from main with CLI11's own exit code;
    // --help leaves here too, with 0.
    CLI11_PARSE(app, argc, argv);
    // The IsMember checks let only the listed words through, so the last branch of each choice
    // stands for exactly one word: human here, both below.
    options.speed = speed == "instant" ? Speed::Instant : Speed::Human;
    options.reports = reports == "push"  ? ReportRoad::Push
                      : reports == "shm" ? ReportRoad::Shm
                                         : ReportRoad::Both;

    // Has to precede the first use of the channel or a shared object: --check, --send-fault and
    // the simulator find each other by names in this space.
    if (!options.nameSpace.empty() && !platform::SetObjectNamespace(options.nameSpace)) {
        std::fprintf(stderr, "tillgate-sim: --namespace takes letters, digits, - and _ only\n");
        return 2;
    }
    // A connection is the whole test; it is dropped at once and no frame is sent. Faults and rules
    // given beside --check are not read.
    if (options.check) return platform::ConnectControlChannel() ? 0 : 1;
    if (options.clearFaults || !options.sendFaults.empty()) {
        std::vector<std::string> lines;
        // The simulator applies the lines in order, so "clear" has to go first: with --send-fault
        // 'next: empty' the lines are "clear", "next: empty", and just the new rule is left. The
        // other way round it would be wiped too. The specs are not parsed here; the running
        // simulator judges them.
        if (options.clearFaults) lines.emplace_back(kClearFaults);
        lines.insert(lines.end(), options.sendFaults.begin(), options.sendFaults.end());
        return SendFaults(lines);
    }
    // A plan, a rules file or a day log that does not hold runs nothing and makes nothing.
    FaultPlan plan;
    {
        std::vector<FaultSpec> specs;
        if (!ReadPlan(options.faults, options.faultFiles, specs)) return 2;
        for (FaultSpec& spec : specs) plan.Add(std::move(spec));
    }
    // Needed even with --rules, since the user's file only goes in front of these.
    const std::shared_ptr<const RuleSet> defaultRules = ReadDefaultRules();
    if (!defaultRules) return 2;
    RuleBook rules(defaultRules);
    std::string loadedRules;
    if (!options.rules.empty()) {
        std::string text, why;
        if (!ReadFile(options.rules, text)) {
            std::fprintf(stderr, "tillgate-sim: cannot read the rules file %s\n",
                         options.rules.c_str());
            return 2;
        }
        auto loaded = ReadRules(text, options.rules, why);
        if (!loaded) {
            std::fprintf(stderr, "tillgate-sim: %s\n", why.c_str());
            return 2;
        }
        // Built while `loaded` still holds the rule set, which the Load below moves away. Three
        // rules in lane.yaml give "lane.yaml (3 rule(s) over the default rules)".
        loadedRules = options.rules + " (" + std::to_string(loaded->Rules().size()) +
                      " rule(s) over the default rules)";
        rules.Load(std::move(loaded));
    }
    // Stays null without --replay, and the simulator then gets a null pointer. Declared out here
    // so that it outlives the simulator, which is handed only the raw pointer.
    std::unique_ptr<ReplayBook> replay;
    if (!options.replay.empty()) {
        std::string why;
        replay = ReplayBook::Load(options.replay, why);
        if (!replay) {
            std::fprintf(stderr, "tillgate-sim: %s; nothing is replayed\n", why.c_str());
            return 2;
        }
    }

    // Installed before the first shared object is made, so that a termination request during
    // set-up does not end the process with objects left behind. server.Run gets this handle and
    // ends on it.
    const platform::WaitHandle stop = platform::InstallTerminationRequest();
    if (stop == platform::kNoWaitHandle) {
        std::fprintf(stderr, "tillgate-sim: cannot install the signal handlers\n");
        return 1;
    }
    // The channel's name doubles as the one-simulator-per-name-space lock: it is taken before
    // any shared object is touched, so a second simulator never replaces the first one's. It
    // accepts connections (and `--check` succeeds) only once the objects exist.
    std::string why;
    bool taken = false;
    // `taken` separates a name already held by another simulator (status 3) from any other failure
    // to claim it (status 1, with `why`).
    auto listener = platform::ControlListener::Claim(&why, &taken);
    if (!listener) {
        std::fprintf(
            stderr, "tillgate-sim: %s\n",
            taken ? "a simulator of this user and name space is already running" : why.c_str());
        return taken ? 3 : 1;
    }
    // From here on a failure has to undo what was made before it: the block's failure unlinks the
    // event, Open's failure unlinks both. A further shared object would need its Unlink on each
    // later path, the normal end included.
    auto cancelEvent = platform::NamedEvent::Create("Global\\TillgateCancel", &why);
    if (!cancelEvent) {
        std::fprintf(stderr, "tillgate-sim: cancel event: %s\n", why.c_str());
        return 1;
    }
    auto sharedBlock =
        platform::OwnedSharedBlock::Create("Global\\TillgateFileMappingObject", block::kSize, &why);
    if (!sharedBlock) {
        std::fprintf(stderr, "tillgate-sim: shared block: %s\n", why.c_str());
        cancelEvent->Unlink();
        return 1;
    }

    if (!listener->Open(&why)) {
        std::fprintf(stderr, "tillgate-sim: %s\n", why.c_str());
        cancelEvent->Unlink();
        sharedBlock->Unlink();
        return 1;
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // SimLauncher looks for this line in the output, so its wording is part of an interface. It
    // may be printed only now, with the event and the block made and the channel open, because a
    // console is started on the strength of it.
    std::printf("tillgate-sim: ready on %s (speed %s, reports %s)\n",
                platform::ControlChannelName().c_str(), speed.c_str(), reports.c_str());
    for (const std::string& rule : plan.Rules())
        std::printf("tillgate-sim: fault %s\n", rule.c_str());
    if (!loadedRules.empty()) std::printf("tillgate-sim: rules %s\n", loadedRules.c_str());
    if (replay) {
        std::printf("tillgate-sim: replaying %zu exchange(s) of %zu day log(s) (%s)\n",
                    replay->Size(), options.replay.size(), options.replayMode.c_str());
    }
    // The launcher waits for the ready line in a file; Windows' C runtime buffers a file whole.
    std::fflush(stdout);
    {
        // The inner scope ends these three before the channel, event and block they work on are
        // given up. Each is built from earlier ones, and they are destroyed in reverse: server,
        // simulator, reporter.
        Reporter reporter(options.reports, *sharedBlock, plan);
        Simulator simulator(options.speed, *cancelEvent, reporter, plan, rules, replay.get(),
                            options.replayMode == "fallback" ? ReplayMode::Fallback
                                                             : ReplayMode::Strict);
        Server server(simulator, *listener, plan, rules, options.verbose ? stdout : nullptr);
        // The simulator is built with the reporter, yet the reporter has to hand line items to the
        // simulator; passing the callback at Start, once both exist, breaks that circle.
        reporter.Start(
            [&simulator](const std::string& text) { simulator.ShowHandedOverLineItem(text); });
        server.Run(stop);
        // Has to come before the closing brace: the callback holds a reference to the simulator,
        // which is destroyed before the reporter.
        reporter.Stop();
    }
    listener.reset();
    cancelEvent->Unlink();
    sharedBlock->Unlink();
    // Printed after both Unlink calls, so this line in the output shows that the run got through
    // its clean-up.
    std::printf("tillgate-sim: stopped\n");
    std::fflush(stdout);
    return 0;
}
