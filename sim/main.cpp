// tillgate-sim: the checkout server simulator. Creates the cancel event and the shared status
// block, serves the stand-in control's requests and plays a PIN pad until SIGINT or SIGTERM;
// everything it created is removed again when it ends.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "Options.h"
#include "Reporter.h"
#include "Server.h"
#include "Simulator.h"
#include "platform/ControlChannel.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "platform/Process.h"
#include "platform/SharedBlock.h"

namespace tillgate {

const char* const kAmountRulesHelp =
    "Amount rules (cents of Purchase in an Authorization):\n"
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
    "Exit status: 0 after SIGINT or SIGTERM, 1 when the shared objects cannot be made,\n"
    "2 for a bad name space, 3 when a simulator of this user and name space is already running.\n";

}  // namespace tillgate

int main(int argc, char** argv) {
    using namespace tillgate;
    Options options;
    CLI::App app{
        "tillgate-sim - the checkout server simulator of the Tillbridge console.\n"
        "Plays a PIN pad and its card host for the hlvEMVX stand-in control."};
    app.footer(kAmountRulesHelp);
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
    CLI11_PARSE(app, argc, argv);
    options.speed = speed == "instant" ? Speed::Instant : Speed::Human;
    options.reports = reports == "push"  ? ReportRoad::Push
                      : reports == "shm" ? ReportRoad::Shm
                                         : ReportRoad::Both;

    if (!options.nameSpace.empty() && !platform::SetObjectNamespace(options.nameSpace)) {
        std::fprintf(stderr, "tillgate-sim: --namespace takes letters, digits, - and _ only\n");
        return 2;
    }
    if (options.check) return platform::ConnectControlChannel() ? 0 : 1;

    const int stop = platform::InstallTerminationRequest();
    if (stop < 0) {
        std::fprintf(stderr, "tillgate-sim: cannot install the signal handlers\n");
        return 1;
    }
    // The channel's name doubles as the one-simulator-per-name-space lock: it is taken before
    // any shared object is touched, so a second simulator never replaces the first one's. It
    // accepts connections (and `--check` succeeds) only once the objects exist.
    std::string why;
    bool taken = false;
    auto listener = platform::ControlListener::Claim(&why, &taken);
    if (!listener) {
        std::fprintf(
            stderr, "tillgate-sim: %s\n",
            taken ? "a simulator of this user and name space is already running" : why.c_str());
        return taken ? 3 : 1;
    }
    auto cancelEvent = platform::NamedEvent::Create("Global\\TillgateCancel", &why);
    if (!cancelEvent) {
        std::fprintf(stderr, "tillgate-sim: cancel event: %s\n", why.c_str());
        return 1;
    }
    auto sharedBlock =
        platform::SharedBlock::Create("Global\\TillgateFileMappingObject", block::kSize, &why);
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
    std::printf("tillgate-sim: ready on %s (speed %s, reports %s)\n",
                platform::ControlChannelName().c_str(), speed.c_str(), reports.c_str());
    {
        Reporter reporter(options.reports, *sharedBlock);
        Simulator simulator(options.speed, *cancelEvent, reporter);
        reporter.Start(
            [&simulator](const std::string& text) { simulator.ShowHandedOverLineItem(text); });
        Server server(simulator, *listener, options.verbose ? stdout : nullptr);
        server.Run(stop);
        reporter.Stop();
    }
    listener.reset();
    cancelEvent->Unlink();
    sharedBlock->Unlink();
    std::printf("tillgate-sim: stopped\n");
    return 0;
}
