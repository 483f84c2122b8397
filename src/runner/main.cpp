// tillbridge-run: runs scenario files through the console's own logic without a display, against
// a private simulator (or another control), and reports what held.
//
// Exit status: 0 when every expectation held, 1 when one failed, 2 when a scenario could not
// run (a syntax error, a simulator that would not start, a lane that died).

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <pugixml.hpp>

#include "SimLauncher.h"
#include "bridge/ControlBridge.h"
#include "log/TraceLog.h"
#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "platform/ObjectNames.h"
#include "platform/Process.h"
#include "runner/EvidencePack.h"
#include "runner/JUnitReport.h"
#include "runner/Scenario.h"
#include "runner/ScenarioRun.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAllHeld = 0;
constexpr int kSomethingFailed = 1;
constexpr int kCannotRun = 2;

struct Options {
    std::vector<std::string> scenarios;
    std::string junit;
    std::string recordDir;
    std::string goldenDir;
    std::string evidence;
    std::string control;
    std::string simulator;
    bool quiet = false;
    // A lane run by a child process of ours.
    int lane = -1;
    std::string laneReport;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The day files' sizes now, so the run's own records can be told apart afterwards.
std::map<std::string, std::uintmax_t> DayLogSizes() {
    std::map<std::string, std::uintmax_t> sizes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kTraceLogDirectory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("USA", 0) == 0) sizes[name] = entry.file_size(error);
    }
    return sizes;
}

std::vector<EvidenceFile> DayLogRecordsSince(const std::map<std::string, std::uintmax_t>& before) {
    std::vector<EvidenceFile> files;
    for (const auto& [name, size] : DayLogSizes()) {
        const auto found = before.find(name);
        const std::uintmax_t from = found == before.end() ? 0 : found->second;
        const std::string bytes = ReadAll(fs::path(kTraceLogDirectory) / name);
        if (bytes.size() > from) files.push_back({"day-log/" + name, bytes.substr(from)});
    }
    return files;
}

class Simulator {
public:
    // Starts the simulator at `speed` on a name space of this run's own, which this process and
    // the lanes (through the environment) join.
    bool Start(const std::string& program, const std::string& speed, std::string& why) {
        const std::string space = "run" + std::to_string(platform::ProcessId());
        tillgate::JoinNamespace(space);
        m_launcher = std::make_unique<tillgate::SimLauncher>(tillgate::SimOptions{
            .program = program,
            .arguments = {"--speed", speed, "--reports", "both"},
            .nameSpace = space,
            .outputFile = (fs::temp_directory_path() / (space + "-sim.log")).string()});
        if (m_launcher->Start(&why)) return true;
        why = "the simulator " + program + " did not start: " + why + " (see " +
              m_launcher->OutputFile() + ")";
        m_launcher->KeepOutput();
        m_keepLog = true;
        return false;
    }
    // Keeps the simulator's output after the run and says where it is; a run that held
    // removes it, so runs leave nothing behind in the temporary directory.
    void KeepLog() {
        if (!m_launcher || m_keepLog) return;
        m_keepLog = true;
        m_launcher->KeepOutput();
        std::fprintf(stderr, "the simulator's output is in %s\n", m_launcher->OutputFile().c_str());
    }

private:
    std::unique_ptr<tillgate::SimLauncher> m_launcher;
    bool m_keepLog = false;
};

std::string FindSimulator(const std::string& given) {
    if (!given.empty()) return given;
    const fs::path here = platform::ExecutableDirectory();
    for (const fs::path& candidate :
         {here / "tillgate-sim", here / ".." / "sim" / "tillgate-sim"}) {
        std::error_code error;
        if (fs::exists(candidate, error)) return candidate.lexically_normal().string();
    }
    return "tillgate-sim";
}

void PrintStep(const std::string& lane, const StepResult& step, bool quiet) {
    if (quiet && step.failures.empty() && step.error.empty()) return;
    const char* status = !step.error.empty() ? "ERROR" : step.failures.empty() ? "ok" : "FAILED";
    std::printf("[%s] %s ... %s (%.3f s)\n", lane.c_str(), step.name.c_str(), status, step.seconds);
    if (!step.error.empty()) std::printf("    %s\n", step.error.c_str());
    for (const std::string& failure : step.failures) std::printf("    %s\n", failure.c_str());
    std::fflush(stdout);
}

// A lane's outcome as a child hands it back: a directory of plain files.
void WriteLaneReport(const fs::path& dir, const LaneOutcome& outcome) {
    fs::create_directories(dir);
    WriteAll(dir / "junit.xml", JUnitXml({outcome.suite}));
    WriteAll(dir / "differences.txt", outcome.differences);
    std::string timeline;
    for (const std::string& row : outcome.timeline) timeline += row + "\n";
    WriteAll(dir / "timeline.tsv", timeline);
    for (std::size_t i = 0; i < outcome.receipts.size(); ++i) {
        WriteAll(dir / ("receipt-" + std::to_string(i + 1) + ".txt"), outcome.receipts[i]);
    }
}

bool ReadLaneReport(const fs::path& dir, LaneOutcome& outcome) {
    pugi::xml_document doc;
    if (!doc.load_file((dir / "junit.xml").c_str())) return false;
    const pugi::xml_node suite = doc.child("testsuites").child("testsuite");
    outcome.suite.name = suite.attribute("name").value();
    for (pugi::xml_node c = suite.child("testcase"); c; c = c.next_sibling("testcase")) {
        StepResult step;
        step.name = c.attribute("name").value();
        step.seconds = c.attribute("time").as_double();
        if (pugi::xml_node e = c.child("error")) step.error = e.attribute("message").value();
        if (pugi::xml_node f = c.child("failure")) {
            std::string all = f.text().get();
            for (std::size_t at = 0; at < all.size();) {
                const std::size_t end = all.find('\n', at);
                step.failures.push_back(all.substr(at, end - at));
                at = end == std::string::npos ? all.size() : end + 1;
            }
        }
        outcome.suite.steps.push_back(std::move(step));
    }
    outcome.differences = ReadAll(dir / "differences.txt");
    const std::string timeline = ReadAll(dir / "timeline.tsv");
    for (std::size_t at = 0; at < timeline.size();) {
        const std::size_t end = timeline.find('\n', at);
        outcome.timeline.push_back(timeline.substr(at, end - at));
        at = end == std::string::npos ? timeline.size() : end + 1;
    }
    for (int i = 1; fs::exists(dir / ("receipt-" + std::to_string(i) + ".txt")); ++i) {
        outcome.receipts.push_back(ReadAll(dir / ("receipt-" + std::to_string(i) + ".txt")));
    }
    return true;
}

// Runs every lane of a scenario: one in this process, several as child processes (the console's
// logic keeps process-wide state, so each console of a lane needs a process of its own).
bool RunScenario(const Scenario& scenario, const Options& options,
                 std::vector<LaneOutcome>& outcomes, std::string& why) {
    const LaneOptions laneOptions{options.recordDir, options.goldenDir};
    if (scenario.lanes.size() == 1) {
        outcomes.push_back(RunLane(scenario, 0, laneOptions,
                                   [&options](const std::string& lane, const StepResult& step) {
                                       PrintStep(lane, step, options.quiet);
                                   }));
        return true;
    }
    const fs::path reports =
        fs::temp_directory_path() / ("tillbridge-run-" + std::to_string(platform::ProcessId()));
    std::vector<std::unique_ptr<platform::ChildProcess>> children;
    const std::string self = platform::ExecutableDirectory() + "/tillbridge-run";
    for (std::size_t i = 0; i < scenario.lanes.size(); ++i) {
        std::vector<std::string> args = {scenario.file, "--lane", std::to_string(i),
                                         "--lane-report", (reports / std::to_string(i)).string()};
        if (!options.recordDir.empty()) args.insert(args.end(), {"--record", options.recordDir});
        if (!options.goldenDir.empty()) args.insert(args.end(), {"--golden", options.goldenDir});
        if (!options.control.empty()) args.insert(args.end(), {"--control", options.control});
        if (options.quiet) args.push_back("--quiet");
        auto child = platform::ChildProcess::Start(
            self, args, {{"TILLGATE_NAMESPACE", platform::ObjectNamespace()}}, {}, &why);
        if (!child) return false;
        children.push_back(std::move(child));
    }
    bool ok = true;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const int status = children[i]->Wait(-1);
        LaneOutcome outcome;
        if (status == kCannotRun || !ReadLaneReport(reports / std::to_string(i), outcome)) {
            why = "lane \"" + scenario.lanes[i].name + "\" could not run (status " +
                  std::to_string(status) + ")";
            ok = false;
        }
        outcomes.push_back(std::move(outcome));
    }
    std::error_code ignored;
    fs::remove_all(reports, ignored);
    return ok;
}

int Run(const Options& options) {
    std::vector<Scenario> scenarios;
    for (const std::string& file : options.scenarios) {
        ScenarioError error;
        auto scenario = LoadScenarioFile(file, error);
        if (!scenario) {
            std::fprintf(stderr, "%s\n", error.Describe().c_str());
            return kCannotRun;
        }
        if (const auto refused =
                options.control.empty() ? std::nullopt : FaultStepWithoutSimulator(*scenario)) {
            std::fprintf(stderr, "%s\n", refused->Describe().c_str());
            return kCannotRun;
        }
        scenarios.push_back(std::move(*scenario));
    }

    if (options.lane >= 0) {  // a child running one lane of the first scenario
        const Scenario& scenario = scenarios.front();
        if (static_cast<std::size_t>(options.lane) >= scenario.lanes.size()) return kCannotRun;
        if (!options.control.empty()) SetControlLibraryPath(options.control);
        const LaneOutcome outcome =
            RunLane(scenario, static_cast<std::size_t>(options.lane),
                    {options.recordDir, options.goldenDir},
                    [&options](const std::string& lane, const StepResult& step) {
                        PrintStep(lane, step, options.quiet);
                    });
        WriteLaneReport(options.laneReport, outcome);
        return kAllHeld;
    }

    Simulator simulator;
    if (!options.control.empty()) {
        SetControlLibraryPath(options.control);
    } else {
        // One simulator serves the whole run, at human pace when a scenario asks for it.
        std::string speed = "instant";
        for (const Scenario& scenario : scenarios) {
            if (scenario.speed == "human") speed = "human";
        }
        std::string why;
        if (!simulator.Start(FindSimulator(options.simulator), speed, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return kCannotRun;
        }
    }

    platform::MakeDirectory(kTraceLogDirectory);
    const auto logBefore = DayLogSizes();
    std::vector<SuiteResult> suites;
    std::vector<EvidenceFile> evidence;
    std::string differences;
    bool couldRun = true;
    for (const Scenario& scenario : scenarios) {
        std::vector<LaneOutcome> outcomes;
        std::string why;
        if (!RunScenario(scenario, options, outcomes, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            couldRun = false;
        }
        const std::string base = fs::path(scenario.file).stem().string();
        evidence.push_back(
            {"scenarios/" + fs::path(scenario.file).filename().string(), scenario.text});
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const std::string lane = base + "/lane-" + std::to_string(i + 1);
            std::string timeline;
            for (const std::string& row : outcomes[i].timeline) timeline += row + "\n";
            evidence.push_back({"status/" + lane + ".tsv", timeline});
            for (std::size_t r = 0; r < outcomes[i].receipts.size(); ++r) {
                evidence.push_back({"receipts/" + lane + "-" + std::to_string(r + 1) + ".txt",
                                    outcomes[i].receipts[r]});
            }
            differences += outcomes[i].differences;
            suites.push_back(std::move(outcomes[i].suite));
        }
    }
    GetTraceLog()->Shutdown(std::chrono::seconds(10));

    int steps = 0, failed = 0, errors = 0;
    for (const SuiteResult& suite : suites) {
        steps += static_cast<int>(suite.steps.size());
        failed += suite.Failures();
        errors += suite.Errors();
    }
    if (!differences.empty())
        std::printf("Differences from the golden run:\n%s", differences.c_str());
    std::printf("%d steps, %d passed, %d failed, %d errors\n", steps, steps - failed - errors,
                failed, errors);

    const std::string junit = JUnitXml(suites);
    if (!options.junit.empty() && !WriteAll(options.junit, junit)) {
        std::fprintf(stderr, "cannot write %s\n", options.junit.c_str());
        couldRun = false;
    }
    if (!options.evidence.empty()) {
        auto records = DayLogRecordsSince(logBefore);
        evidence.insert(evidence.end(), records.begin(), records.end());
        evidence.push_back({"junit.xml", junit});
        evidence.push_back({"differences.txt", differences});
        std::string why;
        if (!WriteEvidencePack(options.evidence, evidence, &why)) {
            std::fprintf(stderr, "no evidence pack: %s\n", why.c_str());
            couldRun = false;
        }
    }
    const int status = !couldRun               ? kCannotRun
                       : failed + errors == 0 ? kAllHeld
                                              : kSomethingFailed;
    if (status != kAllHeld) simulator.KeepLog();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"Runs scenario files through the Tillbridge console's logic without a display."};
    app.add_option("scenarios", options.scenarios, "scenario files (YAML)")->required();
    app.add_option("--junit", options.junit, "write a JUnit XML report");
    app.add_option("--record", options.recordDir, "keep each step's request and reply here");
    app.add_option("--golden", options.goldenDir, "compare with a run recorded here");
    app.add_option("--evidence", options.evidence, "write an evidence pack (.tar.gz)");
    app.add_option("--control", options.control,
                   "run against this control plug-in instead of a private simulator");
    app.add_option("--simulator", options.simulator, "the tillgate-sim program to start");
    app.add_flag("--quiet", options.quiet, "print only steps that did not hold");
    app.add_option("--lane", options.lane)->group("");  // set for the child running one lane
    app.add_option("--lane-report", options.laneReport)->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : kCannotRun;
    }
    const int status = Run(options);
    GetTraceLog()->Shutdown(std::chrono::seconds(10));
    std::fflush(stdout);
    // A control that never answered leaves its worker behind; the run is over either way.
    std::_Exit(status);
}
