// tillbridge-run: runs scenario files through the console's own logic without a display, against
// a private simulator (or another control), and reports what held.
//
// Exit status: 0 when every expectation held, 1 when one failed, 2 when a scenario could not
// run (a syntax error, a simulator that would not start, a lane that died, a report that could
// not be written, a --shard that names no slice).

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "bridge/ControlBridge.h"
#include "log/TraceLog.h"
#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "platform/ObjectNames.h"
#include "platform/PaymentControl.h"
#include "platform/Process.h"
#include "runner/DayLog.h"
#include "runner/EvidencePack.h"
#include "runner/HtmlReport.h"
#include "runner/JUnitReport.h"
#include "runner/LaneReport.h"
#include "runner/Paths.h"
#include "runner/Scenario.h"
#include "runner/ScenarioRun.h"
#include "runner/Shard.h"
#include "sim/launch/SimLauncher.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAllHeld = 0;
constexpr int kSomethingFailed = 1;
// A lane's child process uses this status as well, to tell its parent that there is no report to
// read.
constexpr int kCannotRun = 2;

// An empty string means the option was not given. Run chooses its mode from mergeJunit, fromDayLog
// and lane, in that order.
struct Options {
    std::vector<std::string> scenarios;
    std::string junit;
    std::string recordDir;
    std::string goldenDir;
    std::string evidence;
    std::string report;
    std::string shard;
    std::string mergeJunit;
    std::string control;
    std::string simulator;
    std::string fromDayLog;
    std::string out;
    bool quiet = false;
    // A lane run by a child process of ours.
    int lane = -1;
    // Where the child writes its lane's outcome, which RunScenario reads back after the child
    // ends.
    std::string laneReport;
};

// An unreadable file gives an empty string, so callers that must tell it from an empty file test
// for a regular file first.
std::string ReadAll(const fs::path& path) { return ReadFileBytes(path).value_or(std::string()); }

// A file named on the command line (UTF-8).
bool WriteNamed(const std::string& file, const std::string& bytes) {
    return WriteFileBytes(Utf8Path(file), bytes);
}

// The day files' sizes now, so the run's own records can be told apart afterwards.
std::map<std::string, std::uintmax_t> DayLogSizes() {
    std::map<std::string, std::uintmax_t> sizes;
    std::error_code error;
    // With the error code a directory that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(kTraceLogDirectory, error)) {
        const std::string name = Utf8Text(entry.path().filename());
        if (name.rfind("USA", 0) == 0) sizes[name] = entry.file_size(error);
    }
    return sizes;
}

// Needs the sizes taken before the run and returns only what was appended since. A file of 1200
// bytes before and 1500 now gives its last 300 bytes; a file that is new counts from 0, and one
// that did not grow is left out.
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

// Owns at most one running simulator. Run calls Start and Stop once around each scenario; with
// --control neither a launcher nor a process exists and Stop does nothing.
class Simulator {
public:
    // Starts a simulator at `speed` for the scenario numbered `index`, on a name space of this
    // run's own, which this process and the lanes (through the environment) join. Each
    // scenario file gets a simulator of its own: what one leaves behind (a report never taken,
    // a fault, a stored sale) never reaches the next, so a file holds or fails as it does
    // alone, whichever files share its run or its shard.
    bool Start(const std::string& program, const Scenario& scenario, std::size_t index,
               std::string& why) {
        // The process ID keeps runs on the same machine apart. Every simulator of this run uses
        // the same name space, so Run stops one before it starts the next.
        const std::string space = "run" + std::to_string(platform::ProcessId());
        tillgate::JoinNamespace(space);
        // Any speed other than "human" is passed on as "instant".
        std::vector<std::string> arguments = {
            "--speed", scenario.speed == "human" ? "human" : "instant", "--reports", "both"};
        if (!scenario.replay.empty()) {
            arguments.push_back("--replay");
            arguments.insert(arguments.end(), scenario.replay.begin(), scenario.replay.end());
            arguments.insert(arguments.end(), {"--replay-mode", scenario.replayMode});
        }
        // The output file carries the scenario's number counted from 1: process 4242 writes its
        // first simulator's output to run4242-1-sim.log.
        m_launcher = std::make_unique<tillgate::SimLauncher>(tillgate::SimOptions{
            .program = program,
            .arguments = arguments,
            .nameSpace = space,
            .outputFile = Utf8Text(fs::temp_directory_path() /
                                   (space + "-" + std::to_string(index + 1) + "-sim.log"))});
        if (m_launcher->Start(&why)) return true;
        // The message takes the output file's name from the launcher, so it is put together before
        // the reset. The output is kept because the message points the user to it.
        why = "the simulator " + program + " did not start: " + why + " (see " +
              m_launcher->OutputFile() + ")";
        m_launcher->KeepOutput();
        m_launcher.reset();
        return false;
    }
    // Stops the simulator; when `keep`, its output stays and where it is is said, otherwise it
    // goes, so runs that held leave nothing behind in the temporary directory.
    void Stop(bool keep) {
        if (!m_launcher) return;
        if (keep) {
            // Keeping the output has to be asked for before the launcher stops and is destroyed.
            m_launcher->KeepOutput();
            std::fprintf(stderr, "the simulator's output is in %s\n",
                         m_launcher->OutputFile().c_str());
        }
        m_launcher->Stop();
        m_launcher.reset();
    }

private:
    std::unique_ptr<tillgate::SimLauncher> m_launcher;
};

// A path given with --simulator is returned unchecked. Otherwise the program is looked for beside
// this executable, then in the sibling "sim" directory, and at last its bare name is returned; if
// that does not start, Simulator::Start reports it.
std::string FindSimulator(const std::string& given) {
    if (!given.empty()) return given;
    const fs::path here = Utf8Path(platform::ExecutableDirectory());
    const std::string program = std::string("tillgate-sim") + TILLBRIDGE_EXECUTABLE_SUFFIX;
    for (const fs::path& candidate : {here / program, here / ".." / "sim" / program}) {
        std::error_code error;
        // Normalising removes the "..", so "bin/../sim/tillgate-sim" is shown as
        // "sim/tillgate-sim".
        if (fs::exists(candidate, error)) return Utf8Text(candidate.lexically_normal());
    }
    return program;
}

void PrintStep(const std::string& lane, const StepResult& step, bool quiet) {
    if (quiet && step.failures.empty() && step.error.empty()) return;
    // An error outranks failures: a step that has both is shown as ERROR, with the failures still
    // listed below it.
    const char* status = !step.error.empty() ? "ERROR" : step.failures.empty() ? "ok" : "FAILED";
    std::printf("[%s] %s ... %s (%.3f s)\n", lane.c_str(), step.name.c_str(), status, step.seconds);
    if (!step.error.empty()) std::printf("    %s\n", step.error.c_str());
    for (const std::string& failure : step.failures) std::printf("    %s\n", failure.c_str());
    // Flushed after each step, so progress shows at once even when stdout is a file or pipe and
    // would be buffered in blocks.
    std::fflush(stdout);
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
        // True means only that the lane ran; whether its steps held is for the caller to read from
        // the outcome.
        return true;
    }
    // The process ID in the directory's name keeps the lane reports of simultaneous runs apart.
    const fs::path reports =
        fs::temp_directory_path() / ("tillbridge-run-" + std::to_string(platform::ProcessId()));
    std::error_code madeReports;
    // A failure here is not reported at once: a child that cannot write its report exits with
    // kCannotRun, which the waiting loop below turns into an error.
    fs::create_directories(reports, madeReports);
    std::vector<std::unique_ptr<platform::ChildProcess>> children;
    // The children run this same program; the hidden --lane option sends them down the single-lane
    // branch of Run.
    const std::string self =
        platform::ExecutableDirectory() + "/tillbridge-run" + TILLBRIDGE_EXECUTABLE_SUFFIX;
    // All children are started before any is waited for, so the lanes run side by side.
    for (std::size_t i = 0; i < scenario.lanes.size(); ++i) {
        // The child loads the scenario file again and picks its lane by this zero-based number.
        // Only options that affect the lane itself are passed on; the parent writes the JUnit
        // report, the HTML report and the evidence.
        std::vector<std::string> args = {scenario.file, "--lane", std::to_string(i),
                                         "--lane-report",
                                         Utf8Text(reports / (std::to_string(i) + ".xml"))};
        if (!options.recordDir.empty()) args.insert(args.end(), {"--record", options.recordDir});
        if (!options.goldenDir.empty()) args.insert(args.end(), {"--golden", options.goldenDir});
        if (!options.control.empty()) args.insert(args.end(), {"--control", options.control});
        if (options.quiet) args.push_back("--quiet");
        // The environment variable puts the child in this process's name space, so all lanes of
        // the scenario reach the same simulator.
        auto child = platform::ChildProcess::Start(
            self, args, {{"TILLGATE_NAMESPACE", platform::ObjectNamespace()}}, {}, &why);
        if (!child) return false;
        children.push_back(std::move(child));
    }
    bool ok = true;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const int status = children[i]->Wait(-1);
        std::string unread;
        std::optional<LaneOutcome> outcome;
        // A child exits with kAllHeld even when steps failed, since the failures are in its
        // report. For any status but kCannotRun the report decides whether there is an outcome.
        if (status != kCannotRun) {
            outcome = ReadLaneReportXml(ReadAll(reports / (std::to_string(i) + ".xml")), unread);
        }
        if (!outcome) {
            why = "lane \"" + scenario.lanes[i].name + "\" could not run (status " +
                  std::to_string(status) + (unread.empty() ? "" : "; its report: " + unread) + ")";
            ok = false;
        }
        // A lane without an outcome still gets an empty entry, because Run pairs outcomes[i] with
        // scenario.lanes[i].
        outcomes.push_back(outcome ? std::move(*outcome) : LaneOutcome{});
    }
    std::error_code ignored;
    // A directory that cannot be removed does not change the result of the scenario.
    fs::remove_all(reports, ignored);
    return ok;
}

// Merges the JUnit reports of the slices of a sharded run into one.
int MergeJUnit(const Options& options) {
    std::vector<NamedText> reports;
    // In this mode the positional arguments are JUnit reports, not scenarios.
    for (const std::string& file : options.scenarios) {
        std::error_code error;
        // Checked first because ReadAll would hand a missing report to the merge as empty text.
        // One missing slice stops the merge, so no merged report is written without it.
        if (!fs::is_regular_file(Utf8Path(file), error)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return kCannotRun;
        }
        reports.push_back({file, ReadAll(Utf8Path(file))});
    }
    std::string error;
    const auto merged = MergeJUnitXml(reports, error);
    if (!merged) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kCannotRun;
    }
    if (!WriteNamed(options.mergeJunit, *merged)) {
        std::fprintf(stderr, "cannot write %s\n", options.mergeJunit.c_str());
        return kCannotRun;
    }
    // The status says only that the merge was written; failures inside the merged reports do not
    // change it.
    return kAllHeld;
}

std::string LocalTimeNow() {
    const platform::LocalTime now = platform::LocalTimeNow();
    char text[64];
    // Zero padding gives each part a fixed width, so 9:07 is written as 09:07:00.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return text;
}

// Writes the scenario of a day log's exchanges, and runs nothing.
int WriteFromDayLog(const Options& options) {
    // Scenario files are refused here because this mode runs nothing; --out is required since the
    // scenario has no other destination.
    if (options.out.empty() || !options.scenarios.empty()) {
        std::fprintf(stderr, "--from-day-log takes --out FILE and no scenario file\n");
        return kCannotRun;
    }
    std::error_code error;
    if (!fs::is_regular_file(options.fromDayLog, error)) {
        std::fprintf(stderr, "cannot read %s\n", options.fromDayLog.c_str());
        return kCannotRun;
    }
    DayLogError refused;
    // The scenario is named after the output file without its directory and extension:
    // "flows/monday.yaml" gives "monday".
    const auto scenario =
        ScenarioFromDayLog(ReadAll(Utf8Path(options.fromDayLog)), Utf8Text(Utf8Path(options.out).stem()),
                           refused);
    if (!scenario) {
        std::fprintf(stderr, "%s\n", refused.Describe(options.fromDayLog).c_str());
        return kCannotRun;
    }
    if (!WriteNamed(options.out, *scenario)) {
        std::fprintf(stderr, "cannot write %s\n", options.out.c_str());
        return kCannotRun;
    }
    return kAllHeld;
}

int Run(const Options& options) {
    // Both modes return before a simulator, a control or the day log is touched. When both are
    // given, merging wins.
    if (!options.mergeJunit.empty()) return MergeJUnit(options);
    if (!options.fromDayLog.empty()) return WriteFromDayLog(options);
    // The steady clock measures the duration, so a change of the system time during the run cannot
    // distort it; the local time taken below is for display only.
    const auto runStarted = std::chrono::steady_clock::now();
    RunReport report;
    report.started = LocalTimeNow();
    report.shard = options.shard;
    std::vector<std::string> files = options.scenarios;
    if (!options.shard.empty()) {
        std::string error;
        std::string source;
        const auto shard = ResolveShard(
            options.shard,
            [](const std::string& name) -> std::optional<std::string> {
                const char* value = std::getenv(name.c_str());
                // An unset variable gives nullopt, which keeps it distinct from one set to an
                // empty value.
                if (value == nullptr) return std::nullopt;
                return std::string(value);
            },
            error, &source);
        if (!shard) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kCannotRun;
        }
        // The report shows the slice that was resolved, such as "2/5" for "auto", and the line
        // printed below says where it came from.
        report.shard = std::to_string(shard->index) + "/" + std::to_string(shard->count);
        if (report.shard != options.shard) {
            std::printf("shard %s from %s\n", report.shard.c_str(), source.c_str());
        }
        files = ShardFiles(options.scenarios, *shard);
        // An empty slice is not an error. The run goes on with no scenarios, still writes the
        // reports asked for and ends with kAllHeld if they can be written.
        if (files.empty()) {
            std::printf("shard %s holds none of the %zu scenario file(s) given: nothing to run\n",
                        report.shard.c_str(), options.scenarios.size());
        }
    }

    // Every file is loaded before the first one runs, so a mistake in the last file ends the run
    // before anything has been sent.
    std::vector<Scenario> scenarios;
    for (const std::string& file : files) {
        ScenarioError error;
        auto scenario = LoadScenarioFile(file, error);
        if (!scenario) {
            std::fprintf(stderr, "%s\n", error.Describe().c_str());
            return kCannotRun;
        }
        // Fault steps need the private simulator, so the check is made only when --control names
        // another control.
        if (const auto refused =
                options.control.empty() ? std::nullopt : FaultStepWithoutSimulator(*scenario)) {
            std::fprintf(stderr, "%s\n", refused->Describe().c_str());
            return kCannotRun;
        }
        scenarios.push_back(std::move(*scenario));
    }

    if (options.lane >= 0) {  // a child running one lane of the first scenario
        // The parent passes exactly one file and no shard, so there is a first scenario here.
        const Scenario& scenario = scenarios.front();
        if (static_cast<std::size_t>(options.lane) >= scenario.lanes.size()) return kCannotRun;
        if (!options.control.empty()) SetControlLibraryPath(options.control);
        const LaneOutcome outcome =
            RunLane(scenario, static_cast<std::size_t>(options.lane),
                    {options.recordDir, options.goldenDir},
                    [&options](const std::string& lane, const StepResult& step) {
                        PrintStep(lane, step, options.quiet);
                    });
        // Steps that failed do not show in this status; the parent finds them in the lane report.
        // Only a report that could not be written gives kCannotRun.
        return WriteNamed(options.laneReport, LaneReportXml(outcome)) ? kAllHeld : kCannotRun;
    }

    Simulator simulator;
    // Set before the probe below, so that the probe meets the control this run will use.
    if (!options.control.empty()) SetControlLibraryPath(options.control);
    std::string unusable;
    // This only warns: the scenarios still run, and their expectations are checked against the
    // 008002 replies. With nothing to run the probe is skipped.
    if (!scenarios.empty() && !platform::ProbePaymentControl(unusable)) {
        std::fprintf(stderr,
                     "the payment control %s cannot be used, so every request gets the "
                     "008002 reply: %s\n",
                     options.control.empty() ? "of this build" : options.control.c_str(),
                     unusable.c_str());
    }

    platform::MakeDirectory(kTraceLogDirectory);
    // Taken before the first lane runs; DayLogRecordsSince later treats whatever lies beyond these
    // sizes as this run's records.
    const auto logBefore = DayLogSizes();
    std::vector<SuiteResult> suites;
    std::vector<EvidenceFile> evidence;
    std::string differences;
    bool couldRun = true;
    std::vector<std::string> scenarioFiles;
    for (const Scenario& scenario : scenarios) scenarioFiles.push_back(scenario.file);
    // Kept parallel to scenarios: stems[index] names the evidence entries of scenarios[index].
    const std::vector<std::string> stems = EvidenceStems(scenarioFiles);
    for (std::size_t index = 0; index < scenarios.size(); ++index) {
        const Scenario& scenario = scenarios[index];
        std::vector<LaneOutcome> outcomes;
        std::string why;
        // A scenario whose simulator does not start is noted among the report's problems and
        // skipped, and the next one is still tried. It adds no lanes, steps or evidence.
        if (options.control.empty() &&
            !simulator.Start(FindSimulator(options.simulator), scenario, index, why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            report.problems.push_back(scenario.name + ": " + why);
            couldRun = false;
            continue;
        }
        // Starts as "all lanes could run" and is narrowed below to "and no step failed", which
        // decides whether the simulator's output is kept.
        bool held = RunScenario(scenario, options, outcomes, why);
        if (!held) {
            std::fprintf(stderr, "%s\n", why.c_str());
            report.problems.push_back(scenario.name + ": " + why);
            couldRun = false;
        }
        for (const LaneOutcome& outcome : outcomes) {
            held = held && outcome.suite.Failures() + outcome.suite.Errors() == 0;
        }
        simulator.Stop(!held);
        const std::string& base = stems[index];
        // The pack gets the scenario's text as it was loaded, so a file edited during the run does
        // not change it.
        evidence.push_back({"scenarios/" + base + Utf8Text(Utf8Path(scenario.file).extension()),
                            scenario.text});
        ReportScenario& shown = report.scenarios.emplace_back();
        shown.name = scenario.name;
        shown.file = scenario.file;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            // Lanes and receipts are numbered from 1 in the pack: the second receipt of the first
            // lane of "sale" is receipts/sale/lane-1-2.txt.
            const std::string lane = base + "/lane-" + std::to_string(i + 1);
            std::string timeline;
            for (const ProgressRow& row : outcomes[i].timeline) timeline += row.Tsv() + "\n";
            evidence.push_back({"status/" + lane + ".tsv", timeline});
            for (std::size_t r = 0; r < outcomes[i].receipts.size(); ++r) {
                evidence.push_back({"receipts/" + lane + "-" + std::to_string(r + 1) + ".txt",
                                    outcomes[i].receipts[r]});
            }
            differences += outcomes[i].differences;
            // The suite is copied, and the timeline, receipts and differences are read, before the
            // next line moves the outcome into the report; afterwards outcomes[i] must not be
            // used.
            suites.push_back(outcomes[i].suite);
            shown.lanes.push_back({scenario.lanes[i].name, std::move(outcomes[i])});
        }
    }
    // The log is shut down before DayLogRecordsSince reads the day files, so that records still on
    // their way can reach them.
    GetTraceLog()->Shutdown(std::chrono::seconds(10));

    int steps = 0, failed = 0, errors = 0;
    for (const SuiteResult& suite : suites) {
        steps += static_cast<int>(suite.steps.size());
        failed += suite.Failures();
        errors += suite.Errors();
    }
    if (!differences.empty())
        std::printf("Differences from the golden run:\n%s", differences.c_str());
    // Failures and errors are counted apart, so 12 steps with 1 failed and 1 error are printed as
    // 10 passed.
    std::printf("%d steps, %d passed, %d failed, %d errors\n", steps, steps - failed - errors,
                failed, errors);

    // Built even without --junit, since the evidence pack also includes it.
    const std::string junit = JUnitXml(suites);
    if (!options.junit.empty() && !WriteNamed(options.junit, junit)) {
        std::fprintf(stderr, "cannot write %s\n", options.junit.c_str());
        // A report that cannot be written makes the status kCannotRun, but the remaining outputs
        // are still attempted.
        couldRun = false;
    }
    if (!options.evidence.empty()) {
        auto records = DayLogRecordsSince(logBefore);
        evidence.insert(evidence.end(), records.begin(), records.end());
        evidence.push_back({"junit.xml", junit});
        // Added even when there are no differences, so a pack has the same fixed entries whatever
        // the result.
        evidence.push_back({"differences.txt", differences});
        std::string why;
        if (!WriteEvidencePack(options.evidence, evidence, &why)) {
            std::fprintf(stderr, "no evidence pack: %s\n", why.c_str());
            couldRun = false;
        }
    }
    if (!options.report.empty()) {
        // Measured as late as possible, so the time shown includes writing the evidence pack.
        report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - runStarted).count();
        if (!WriteNamed(options.report, HtmlReport(report))) {
            std::fprintf(stderr, "cannot write %s\n", options.report.c_str());
            couldRun = false;
        }
    }
    // Not being able to run outranks a failed step: one scenario that could not start gives 2 even
    // if another one failed.
    const int status = !couldRun               ? kCannotRun
                       : failed + errors == 0 ? kAllHeld
                                              : kSomethingFailed;
    return status;
}

}  // namespace

// Parses the options, refuses a call without input files, hands the rest to Run and leaves through
// std::_Exit with its status.
int main(int argc, char** argv) {
    Options options;
    CLI::App app{"Runs scenario files through the Tillbridge console's logic without a display."};
    // The same options on Windows: "/path/to/file" is a file there too, not an option.
    app.allow_windows_style_options(false);
    app.add_option("scenarios", options.scenarios,
                   "scenario files (YAML); with --merge-junit, the JUnit reports to merge");
    app.add_option("--junit", options.junit, "write a JUnit XML report");
    app.add_option("--report", options.report, "write a report to read in a browser (HTML)");
    app.add_option("--record", options.recordDir, "keep each step's request and reply here");
    app.add_option("--golden", options.goldenDir, "compare with a run recorded here");
    app.add_option("--evidence", options.evidence, "write an evidence pack (.tar.gz)");
    app.add_option("--shard", options.shard,
                   "run slice I of N of the scenario files: I/N, or auto (auto/N) for the "
                   "CI engine's own variables (see docs/ci.md)");
    app.add_option("--merge-junit", options.mergeJunit,
                   "merge the JUnit reports given into this one, and run nothing");
    app.add_option("--control", options.control,
                   "run against this control instead of a private simulator: a plug-in path "
                   "(Linux), a class identifier or ProgID (Windows)");
    app.add_option("--simulator", options.simulator, "the tillgate-sim program to start");
    app.add_option("--from-day-log", options.fromDayLog,
                   "run nothing: write the scenario of this day log's exchanges to --out");
    app.add_option("--out", options.out, "the scenario file --from-day-log writes");
    app.add_flag("--quiet", options.quiet, "print only steps that did not hold");
    app.add_option("--lane", options.lane)->group("");  // set for the child running one lane
    app.add_option("--lane-report", options.laneReport)->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit prints the help or the error and returns 0 for --help. Every other parse result
        // becomes kCannotRun, so a mistyped option cannot be taken for a failed expectation.
        const int status = app.exit(e);
        return status == 0 ? 0 : kCannotRun;
    }
    // Merging needs positional files as well, so only --from-day-log may come without them.
    if (options.scenarios.empty() && options.fromDayLog.empty()) {
        std::fprintf(stderr, "%s\n",
                     options.mergeJunit.empty() ? "no scenario file given"
                                                : "no JUnit report given to merge");
        return kCannotRun;
    }
    const int status = Run(options);
    // Covers the paths on which Run returns early, a lane's child among them, before its own
    // shutdown of the log.
    GetTraceLog()->Shutdown(std::chrono::seconds(10));
    // std::_Exit runs no destructors or exit handlers and need not flush the streams, so buffered
    // output has to be written out here.
    std::fflush(stdout);
    // A control that never answered leaves its worker behind; the run is over either way.
    std::_Exit(status);
}
