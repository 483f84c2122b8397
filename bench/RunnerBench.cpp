// Scenario-run probe: steps per second of tillbridge-run for 1,000 sales at instant speed from
// one lane (in five runs of 200, taking turns with the round trips below) and from four, beside
// the bare round trip of one request through the real plug-in to the same simulator in the same
// run, and one lane's steps per second as a share of those round trips per second; beside that,
// the floor: the steps per second of a sale's own requests sent bare. Numbers only.
//
//   build/bench/bench/RunnerBench [sales per lane, default 1000]
//   WinRunnerBench.exe [sales per lane] under Wine (bench/run.sh windows): the same against
//   tillgate-sim.exe through the stand-in COM control, the programs beside it

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ConsoleDlg.h"
#include "bridge/ControlBridge.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"
#include "sim/launch/SimLauncher.h"
#include "window/ControlIds.h"
#include "window/MemoryWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// A program of the build: an absolute path (Linux), or a name beside this one (Windows).
std::string Program(const char* name) {
    return (std::filesystem::path(platform::ExecutableDirectory()) / name).string();
}

std::string Lane(const std::string& name, int sales) {
    return "  - name: " + name +
           "\n    steps:\n      - set: { Suppress Integration Dialogs: true }\n"
           "      - repeat: " +
           std::to_string(sales) +
           "\n        steps:\n"
           "          - press: Begin Ticket\n"
           "          - press: Card Data Collection\n"
           "          - press: Authorization\n"
           "          - expect: { reply: { CmdStatus: Approved } }\n"
           "          - press: End Ticket\n";
}

// Steps of a scenario of `lanes` lanes of `sales` sales: a set, then five steps a sale.
double Steps(int lanes, int sales) { return lanes * (1.0 + sales * 5.0); }

// Runs tillbridge-run on a scenario of `lanes` lanes; returns its seconds, start-up included,
// or -1 when it failed.
double RunSeconds(const std::filesystem::path& dir, int lanes, int sales) {
    std::string yaml = "scenario: bench\nlanes:\n";
    for (int i = 0; i < lanes; ++i) yaml += Lane("lane" + std::to_string(i + 1), sales);
    const auto file = dir / ("bench-" + std::to_string(lanes) + ".yaml");
    std::ofstream(file) << yaml;
    const auto start = Clock::now();
    auto run = platform::ChildProcess::Start(
        Program(TILLBRIDGE_RUN), {file.string(), "--quiet", "--control", TILLGATE_CONTROL_PLUGIN},
        {}, (dir / "run.log").string());
    if (!run || run->Wait(-1) != 0) {
        std::fprintf(stderr, "tillbridge-run failed; see %s\n", (dir / "run.log").string().c_str());
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A sale's four requests as a lane composes them (the console on the in-memory window, the
// same options set), captured as the console sends them to the simulator once.
std::vector<std::string> SaleRequests() {
    MemoryWindow window;
    CConsoleDlg dlg{window};
    std::vector<std::string> requests;
    dlg.SetExchangeObserver([&requests](std::int32_t, const std::string& request,
                                        const std::string&) { requests.push_back(request); });
    dlg.OnInitDialog();
    window.Click(dlg, IDC_SUPPRESS_DIALOGS);
    for (int id : {IDC_BEGIN_TICKET, IDC_CARD_DATA_COLLECTION, IDC_AUTHORIZATION, IDC_END_TICKET})
        window.Click(dlg, id);
    return requests;
}

double MicrosecondsOf(MemoryWindow& window, const std::string& request) {
    const auto start = Clock::now();
    RunControl(window, request, nullptr);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int sales = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("runner-bench-" + std::to_string(platform::ProcessId()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    tillgate::SimLauncher sim({.program = Program(TILLGATE_SIM),
                               .arguments = {"--speed", "instant"},
                               .prefix = "bench",
                               .outputFile = (dir / "sim.log").string()});
    tillgate::JoinNamespace(sim.Namespace());
    std::string why;
    if (!sim.Start(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }

    // The bare round trip: Server Version through the control on a worker thread, as a press.
    // The floor of a lane: the four requests of its sales sent the same way, back to back, with
    // none of the console's work around them. One lane, the bare round trips and the floor take
    // turns in five rounds (100 round trips, 25 sales' requests, then a lane of a fifth of the
    // sales), so that all three see the same moments of a machine whose load changes; the rates
    // are counts over elapsed time, so a slow tail weighs in each alike.
    SetControlLibraryPath(TILLGATE_CONTROL_PLUGIN);
    const std::vector<std::string> sale = SaleRequests();
    MemoryWindow window;
    const std::string request =
        "<?xml "
        "version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<TranCode>ServerVersion</TranCode>"
        "\r\n\t</Admin>\r\n</TStream>\r\n";
    const int rounds = std::min(5, sales);
    std::vector<double> trips;
    double tripsUs = 0;
    double floorUs = 0;
    double floorSales = 0;
    double laneSeconds = 0;
    double laneSteps = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 100; ++i) {
            trips.push_back(MicrosecondsOf(window, request));
            tripsUs += trips.back();
        }
        for (int i = 0; i < 25; ++i, ++floorSales) {
            for (const std::string& step : sale) floorUs += MicrosecondsOf(window, step);
        }
        const int part = sales / rounds + (round < sales % rounds ? 1 : 0);
        const double seconds = RunSeconds(dir, 1, part);
        if (seconds < 0) return 1;  // the simulator is stopped on the way out, the files stay
        laneSeconds += seconds;
        laneSteps += Steps(1, part);
    }
    std::sort(trips.begin(), trips.end());
    const double tripsPerSecond = 1e6 * static_cast<double>(trips.size()) / tripsUs;
    // Five steps a sale: its four requests and the expectation, which sends nothing.
    const double floorStepsPerSecond = 1e6 * floorSales * 5 / floorUs;
    const double one = laneSteps / laneSeconds;
    const double fourSeconds = RunSeconds(dir, 4, sales);
    if (fourSeconds < 0) return 1;
    const double four = Steps(4, sales) / fourSeconds;
    std::printf("bare round trip through the plug-in: median %.0f us, p99 %.0f us\n",
                trips[trips.size() / 2], trips[trips.size() * 99 / 100]);
    std::printf("tillbridge-run, %d sales (5 steps each), 1 lane:  %.0f steps/s\n", sales, one);
    std::printf("tillbridge-run, %d sales per lane, 4 lanes:       %.0f steps/s\n", sales, four);
    // Four of a sale's five steps are requests: a lane that added nothing to the bare round
    // trips would run at about 1.25 times their rate.
    std::printf("bare round trips back to back: %.0f per second\n", tripsPerSecond);
    std::printf("1 lane's steps per second / bare round trips per second: %.2f\n",
                one / tripsPerSecond);
    std::printf("floor: a sale's own requests, bare, back to back: %.0f steps/s (%.2f of them)\n",
                floorStepsPerSecond, one / floorStepsPerSecond);
    // The same figures, one "figure NAME VALUE" line each, for bench/run.sh.
    std::printf("figure sales_per_lane %d\n", sales);
    std::printf("figure bare_median_us %.3f\n", trips[trips.size() / 2]);
    std::printf("figure bare_p99_us %.3f\n", trips[trips.size() * 99 / 100]);
    std::printf("figure steps_per_s_1 %.3f\n", one);
    std::printf("figure steps_per_s_4 %.3f\n", four);
    std::printf("figure bare_per_s %.3f\n", tripsPerSecond);
    std::printf("figure steps_to_trips_1 %.3f\n", one / tripsPerSecond);
    std::printf("figure floor_steps_per_s %.3f\n", floorStepsPerSecond);
    sim.Stop();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
    return 0;
}
