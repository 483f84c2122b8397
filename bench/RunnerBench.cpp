// Scenario-run probe: steps per second of tillbridge-run for 1,000 sales at instant speed from
// one lane and from four, beside the bare round trip of one request through the real plug-in
// to the same simulator in the same run. Numbers only.
//
//   build/bench/bench/RunnerBench [sales per lane, default 1000]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimLauncher.h"
#include "bridge/ControlBridge.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"
#include "window/MemoryWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// Runs tillbridge-run on a scenario of `lanes` lanes; returns steps per second, -1 when it
// failed.
double StepsPerSecond(const std::filesystem::path& dir, int lanes, int sales) {
    std::string yaml = "scenario: bench\nlanes:\n";
    for (int i = 0; i < lanes; ++i) yaml += Lane("lane" + std::to_string(i + 1), sales);
    const auto file = dir / ("bench-" + std::to_string(lanes) + ".yaml");
    std::ofstream(file) << yaml;
    const auto start = Clock::now();
    auto run = platform::ChildProcess::Start(
        TILLBRIDGE_RUN, {file.string(), "--quiet", "--control", TILLGATE_CONTROL_PLUGIN}, {},
        (dir / "run.log").string());
    if (!run || run->Wait(-1) != 0) {
        std::fprintf(stderr, "tillbridge-run failed; see %s\n", (dir / "run.log").c_str());
        return -1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double steps = lanes * (1.0 + sales * 5.0);
    return steps / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int sales = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("runner-bench-" + std::to_string(platform::ProcessId()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    tillgate::SimLauncher sim({.program = TILLGATE_SIM,
                               .arguments = {"--speed", "instant"},
                               .prefix = "bench",
                               .outputFile = (dir / "sim.log").string()});
    tillgate::JoinNamespace(sim.Namespace());
    std::string why;
    if (!sim.Start(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }

    // The bare round trip: Server Version through the plug-in on a worker thread, as a press.
    SetControlLibraryPath(TILLGATE_CONTROL_PLUGIN);
    MemoryWindow window;
    const std::string request =
        "<?xml "
        "version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<TranCode>ServerVersion</TranCode>"
        "\r\n\t</Admin>\r\n</TStream>\r\n";
    std::vector<double> trips;
    for (int i = 0; i < 500; ++i) {
        const auto start = Clock::now();
        RunControl(window, request, nullptr);
        trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(trips.begin(), trips.end());

    const double one = StepsPerSecond(dir, 1, sales);
    const double four = one < 0 ? -1 : StepsPerSecond(dir, 4, sales);
    if (four < 0) return 1;  // the simulator is stopped on the way out, the files stay
    std::printf("bare round trip through the plug-in: median %.0f us, p99 %.0f us\n",
                trips[trips.size() / 2], trips[trips.size() * 99 / 100]);
    std::printf("tillbridge-run, %d sales (5 steps each), 1 lane:  %.0f steps/s\n", sales, one);
    std::printf("tillbridge-run, %d sales per lane, 4 lanes:       %.0f steps/s\n", sales, four);
    // The same figures, one "figure NAME VALUE" line each, for bench/run.sh.
    std::printf("figure sales_per_lane %d\n", sales);
    std::printf("figure bare_median_us %.3f\n", trips[trips.size() / 2]);
    std::printf("figure bare_p99_us %.3f\n", trips[trips.size() * 99 / 100]);
    std::printf("figure steps_per_s_1 %.3f\n", one);
    std::printf("figure steps_per_s_4 %.3f\n", four);
    sim.Stop();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
    return 0;
}
