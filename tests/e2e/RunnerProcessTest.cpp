// tillbridge-run as a process: its exit status and its messages for scenarios that hold, fail or
// cannot run. The control is one that does not exist, so every request gets the console's own
// "create failed" reply and no simulator is needed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "KeptLogs.h"
#include "TempDir.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"

namespace {

class RunnerProcessTest : public testing::Test {
protected:
    int Run(const std::string& yaml, std::vector<std::string> extra = {}) {
        return RunWith(yaml, {"--control", "/nonexistent/hlvEMVX.so"}, extra);
    }
    // A run against the simulator it starts itself, with the test's directory as the temporary
    // one (TMPDIR on Linux, TMP on Windows).
    int RunWithSimulator(const std::string& yaml) { return RunWith(yaml, {}, {}, Temporary()); }
    std::map<std::string, std::string> Temporary() const {
        const std::string here = dir.Path().string();
        return {{"TMPDIR", here}, {"TMP", here}, {"TEMP", here}};
    }
    int RunWith(const std::string& yaml, std::vector<std::string> args,
                const std::vector<std::string>& extra,
                std::map<std::string, std::string> environment = {}) {
        dir.Write("s.yaml", yaml);
        args.insert(args.begin(), "s.yaml");
        args.insert(args.end(), extra.begin(), extra.end());
        return Invoke(args, environment);
    }
    // tillbridge-run with exactly these arguments.
    int Invoke(const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment = {}) {
        // TILLBRIDGE_RUN is absolute, or a name beside this program (Windows).
        const std::string program =
            (std::filesystem::path(platform::ExecutableDirectory()) / TILLBRIDGE_RUN).string();
        auto child = platform::ChildProcess::Start(program, args, environment, "out.txt");
        if (!child) return -1;
        const int status = child->Wait(60000);
        output = dir.Read("out.txt");
        std::filesystem::remove(dir.Path() / "out.txt");
        return status;
    }

    TempDir dir{KeptLogsName("runner")};
    std::string output;
};

TEST_F(RunnerProcessTest, ExitStatusSaysWhetherEveryExpectationHeld) {
    const std::string press =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n"
        "  - press: Server Version\n";
    EXPECT_EQ(Run(press + "  - expect: { reply: { HLVXReturnCode: \"008002\" } }\n",
                  {"--junit", "report.xml"}),
              0)
        << output;
    EXPECT_NE(output.find("3 steps, 3 passed, 0 failed, 0 errors"), std::string::npos) << output;
    EXPECT_NE(dir.Read("report.xml").find("<testsuites tests=\"3\" failures=\"0\" errors=\"0\">"),
              std::string::npos);

    EXPECT_EQ(Run(press + "  - expect: { text_response: Approved }\n"), 1) << output;
    EXPECT_NE(output.find("Text Response: expected \"Approved\", got \"Failed to Create"),
              std::string::npos)
        << output;
}

TEST_F(RunnerProcessTest, ScenarioThatCannotRunSaysWhereAndExitsWithTwo) {
    EXPECT_EQ(Run("steps:\n  - press: Begin Tickt\n"), 2);
    EXPECT_NE(
        output.find("s.yaml:2:12: no button named \"Begin Tickt\"; closest: \"begin ticket\""),
        std::string::npos)
        << output;
    EXPECT_EQ(Run("steps: [\n"), 2);
    EXPECT_NE(output.find("s.yaml:2:1:"), std::string::npos) << output;
    EXPECT_EQ(Run("steps: []\n", {"--evidence", "no-such-dir/pack.tar.gz"}), 2);
    EXPECT_NE(output.find("no evidence pack: cannot write"), std::string::npos) << output;
}

// A fault is the simulator's to play: against another control a fault step fails the run before
// anything is sent, naming the step.
TEST_F(RunnerProcessTest, FaultStepsNeedTheRunsOwnSimulator) {
    EXPECT_EQ(Run("steps:\n  - press: Server Version\n  - repeat: 2\n    steps:\n"
                  "      - fault: \"next: cut\"\n"),
              2);
    EXPECT_NE(output.find("s.yaml:5:9: a fault step needs the run's own simulator, and --control "
                          "runs against another control"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("steps,"), std::string::npos) << output;
}

TEST_F(RunnerProcessTest, DayLogCheckFindsEveryExchangeOrNamesTheMissingOne) {
    // The batch close logs its two requests under one trace number.
    const std::string scenario =
        "timeout: 1\nsteps:\n  - set: { Suppress Integration Dialogs: true }\n"
        "  - press: Server Version\n  - press: BatchClose\n  - expect: { day_log: consistent }\n";
    EXPECT_EQ(Run(scenario), 0) << output;
    // With a file where the log's directory should be, no record reaches the day log.
    std::filesystem::remove_all(dir.Path() / "HALVORN_LOGS");
    dir.Write("HALVORN_LOGS", "");
    EXPECT_EQ(Run(scenario), 1) << output;
    EXPECT_NE(output.find("day log: press Server Version: its request is not in the day log"),
              std::string::npos)
        << output;
}

TEST_F(RunnerProcessTest, ShardOfNoSuchSliceIsRefused) {
    for (const std::string shard : {"0/3", "4/3", "x/y", "1/0", "1/-2", "2"}) {
        EXPECT_EQ(Run("steps: []\n", {"--shard", shard}), 2) << shard;
        const std::string refusal =
            "--shard takes I/N, slice I of N with 1 <= I <= N (as in 2/3), not \"" + shard + "\"";
        EXPECT_NE(output.find(refusal), std::string::npos) << output;
        EXPECT_EQ(output.find("steps,"), std::string::npos) << output;
    }
}

// Each slice runs its own files; an empty one runs nothing, says so and still reports; the
// slices' JUnit reports merge into one.
TEST_F(RunnerProcessTest, SlicesRunTheirFilesAndTheirReportsMerge) {
    const std::string press =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n  - press: Server Version\n";
    dir.Write("b.yaml", "scenario: bee\n" + press + "  - expect: { text_response: Nonsense }\n");
    const std::vector<std::string> files = {"s.yaml", "b.yaml"};
    auto slice = [&](const std::string& shard, const std::string& junit) {
        std::vector<std::string> args = {"--shard", shard, "--junit", junit};
        args.insert(args.end(), files.begin() + 1, files.end());
        return Run(press, args);
    };
    // Sorted by name: b.yaml is slice 1 of 2, s.yaml slice 2.
    EXPECT_EQ(slice("1/2", "one.xml"), 1) << output;
    EXPECT_NE(output.find("3 steps, 2 passed, 1 failed, 0 errors"), std::string::npos) << output;
    EXPECT_EQ(slice("2/2", "two.xml"), 0) << output;
    EXPECT_NE(output.find("2 steps, 2 passed, 0 failed, 0 errors"), std::string::npos) << output;
    EXPECT_NE(dir.Read("one.xml").find("<testsuite name=\"bee\""), std::string::npos);
    EXPECT_NE(dir.Read("two.xml").find("<testsuite name=\"s.yaml\""), std::string::npos);

    EXPECT_EQ(
        Run(press, {"b.yaml", "--shard", "3/3", "--junit", "none.xml", "--report", "none.html"}), 0)
        << output;
    EXPECT_NE(output.find("shard 3/3 holds none of the 2 scenario file(s) given: nothing to run"),
              std::string::npos)
        << output;
    EXPECT_NE(dir.Read("none.xml").find("<testsuites tests=\"0\" failures=\"0\" errors=\"0\""),
              std::string::npos);
    EXPECT_NE(dir.Read("none.html").find("<td id=\"sum-scenarios\">0</td>"), std::string::npos);

    EXPECT_EQ(Invoke({"--merge-junit", "all.xml", "one.xml", "none.xml", "two.xml"}), 0) << output;
    const std::string all = dir.Read("all.xml");
    EXPECT_NE(all.find("<testsuites tests=\"5\" failures=\"1\" errors=\"0\">"), std::string::npos)
        << all;
    EXPECT_LT(all.find("name=\"bee\""), all.find("<testsuite name=\"s.yaml\""));
    EXPECT_EQ(Invoke({"--merge-junit", "bad.xml", "one.xml", "b.yaml"}), 2) << output;
    EXPECT_NE(output.find("b.yaml is not XML"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "bad.xml"));
}

// The simulator's output stays in the temporary directory only when the run did not hold, and
// the run says where.
TEST_F(RunnerProcessTest, SimulatorOutputIsKeptOnlyWhenTheRunFails) {
    auto simulatorLogs = [this] {
        std::vector<std::filesystem::path> logs;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            if (entry.path().string().ends_with("-sim.log")) logs.push_back(entry.path());
        }
        return logs;
    };
    const std::string press =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n  - press: Server Version\n";
    EXPECT_EQ(RunWithSimulator(press + "  - expect: { reply: { ServerVersion: { contains: "
                                       "tillgate-sim } } }\n"),
              0)
        << output;
    EXPECT_TRUE(simulatorLogs().empty());
    EXPECT_EQ(RunWithSimulator(press + "  - expect: { text_response: Nonsense }\n"), 1) << output;
    const auto logs = simulatorLogs();
    ASSERT_EQ(logs.size(), 1u) << output;
    EXPECT_NE(output.find("the simulator's output is in " + logs[0].string()), std::string::npos)
        << output;
}

// Each file of a run meets a simulator as fresh as when it runs alone: a fault one file leaves
// in the plan never fires in the next, whichever files share a run or a shard.
TEST_F(RunnerProcessTest, AFileNeverInheritsWhatTheOneBeforeLeftInTheSimulator) {
    const std::string press =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n  - press: Server Version\n";
    dir.Write("a.yaml", "steps:\n  - fault: \"ServerVersion: notxml\"\n");
    dir.Write("b.yaml", press + "  - expect: { reply: { ServerVersion: { contains: "
                                "tillgate-sim } } }\n");
    EXPECT_EQ(Invoke({"a.yaml", "b.yaml"}, Temporary()), 0) << output;
}

}  // namespace
