// Simulator probe: requests per second that one tillgate-sim at --speed instant serves from 1
// and from 4 concurrent controls (each a process of its own, as consoles are; every request
// loads the hlvEMVX plug-in like the console's worker does), the round trip of Server Version
// through the real plug-in beside the bare channel round trip, and how soon a waiting request
// answers after the cancel event is set (human speed). Numbers only.
//
//   build/bench/bench/SimBench [seconds per throughput run, default 2]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PluginRequest.h"
#include "bridge/ControlBridge.h"
#include "platform/ControlChannel.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "sim/launch/SimLauncher.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kServerVersion =
    "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<MerchantID></MerchantID>\r\n"
    "\t\t<UserTrace>bench</UserTrace>\r\n\t<POSPackageID>EMVTillbridgeClient:1.27</POSPackageID>"
    "\r\n\t\t<TranCode>ServerVersion</TranCode>\r\n\t\t<SequenceNo>0010010010</SequenceNo>\r\n"
    "\t</Admin>\r\n</TStream>\r\n";
const std::string kAuthorization =
    "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n"
    "\t\t<Directive>Authorization</Directive>\r\n\t\t<InvoiceNo>2</InvoiceNo>\r\n"
    "\t\t<RefNo>1</RefNo>\r\n\t\t<Amount>\r\n\t\t\t<Purchase>1.00</Purchase>\r\n"
    "\t\t</Amount>\r\n\t</Transaction>\r\n</TStream>\r\n";
const std::string kCardDataCollection =
    "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n"
    "\t\t<Directive>CardDataCollection</Directive>\r\n\t</Transaction>\r\n</TStream>\r\n";

// A simulator on this process's name space, ready; nullptr (and why, printed) when it is not.
std::unique_ptr<tillgate::SimLauncher> StartSim(const char* speed) {
    auto sim = std::make_unique<tillgate::SimLauncher>(
        tillgate::SimOptions{.program = TILLGATE_SIM,
                             .arguments = {"--speed", speed},
                             .nameSpace = platform::ObjectNamespace()});
    std::string why;
    if (sim->Start(&why)) return sim;
    std::fprintf(stderr, "%s\n", why.c_str());
    return nullptr;
}

std::string BareRoundTrip(const std::string& request) {
    auto channel = platform::ConnectControlChannel();
    std::string reply;
    if (channel && channel->WriteFrame(request)) channel->ReadFrame(reply, 10000);
    return reply;
}

// Requests per second of `controls` processes sending Authorizations for `seconds`.
double Throughput(int controls, double seconds) {
    std::vector<pid_t> children;
    std::vector<int> pipes;
    for (int i = 0; i < controls; ++i) {
        int fds[2];
        if (pipe(fds) != 0) return 0;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            long done = 0;
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            while (Clock::now() < end) {
                if (SendThroughControl(kAuthorization).find("<CmdStatus>Approved</CmdStatus>") !=
                    std::string::npos) {
                    ++done;
                }
            }
            [[maybe_unused]] ssize_t n = write(fds[1], &done, sizeof done);
            _exit(0);
        }
        close(fds[1]);
        children.push_back(child);
        pipes.push_back(fds[0]);
    }
    long total = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        long done = 0;
        if (read(pipes[i], &done, sizeof done) == sizeof done) total += done;
        close(pipes[i]);
        waitpid(children[i], nullptr, 0);
    }
    return static_cast<double>(total) / seconds;
}

// Machine-readable copies of the figures ("figure NAME VALUE"), printed last for bench/run.sh.
std::string g_figures;

void Figure(const std::string& name, double value) {
    char line[160];
    std::snprintf(line, sizeof line, "figure %s %.3f\n", name.c_str(), value);
    g_figures += line;
}

template <typename F>
void Latency(const char* label, const char* key, int runs, F&& once) {
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        once();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("%-44s median %9.1f us   p90 %9.1f us   (%d runs)\n", label, us[us.size() / 2],
                us[us.size() * 9 / 10], runs);
    Figure(std::string(key) + "_median_us", us[us.size() / 2]);
    Figure(std::string(key) + "_p90_us", us[us.size() * 9 / 10]);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    tillgate::JoinNamespace(tillgate::NewNamespace("bench"));
    SetControlLibraryPath(TILLGATE_CONTROL_PLUGIN);

    auto sim = StartSim("instant");
    if (!sim) return 1;
    // Processes first, before this one has threads of its own.
    for (int controls : {1, 4}) {
        const double perSecond = Throughput(controls, seconds);
        std::printf("Authorization, %d concurrent control%s %27s %9.0f requests/s\n", controls,
                    controls == 1 ? ": " : "s:", "", perSecond);
        Figure("authorizations_per_s_" + std::to_string(controls), perSecond);
    }
    Latency("Server Version through the hlvEMVX plug-in", "plugin", 2000,
            [] { SendThroughControl(kServerVersion); });
    Latency("Server Version on the bare channel", "bare", 2000,
            [] { BareRoundTrip(kServerVersion); });
    sim.reset();

    sim = StartSim("human");
    if (!sim) return 1;
    auto event = platform::NamedEvent::Open("Global\\TillgateCancel");
    if (!event) return 1;
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
        event->Reset();
        auto pending =
            std::async(std::launch::async, [] { return BareRoundTrip(kCardDataCollection); });
        std::this_thread::sleep_for(100ms);
        const auto set = Clock::now();
        event->Set();
        pending.get();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - set).count());
    }
    event->Reset();
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %9.2f ms   max %9.2f ms   (20 runs)\n",
                "Cancel event set -> cancelled reply", ms[ms.size() / 2], ms.back());
    Figure("cancel_median_ms", ms[ms.size() / 2]);
    Figure("cancel_max_ms", ms.back());
    std::fputs(g_figures.c_str(), stdout);
    return 0;
}
