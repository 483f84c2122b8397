// tillbridge-run as a process: its exit status and its messages for scenarios that hold, fail or
// cannot run. The control is one that does not exist, so every request gets the console's own
// "create failed" reply and no simulator is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "RunnerProcess.h"
#include "daylog/DayLog.h"
#include "runner/GoldenDiff.h"

namespace {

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
    // So are a rules step and a replay.
    EXPECT_EQ(Run("steps:\n  - rules: default\n"), 2);
    EXPECT_NE(output.find("s.yaml:2:5: a rules step needs the run's own simulator"),
              std::string::npos)
        << output;
    dir.Write("day.log", "");
    EXPECT_EQ(Run("replay: day.log\nsteps: []\n"), 2);
    EXPECT_NE(output.find("s.yaml:0:0: a replay needs the run's own simulator"), std::string::npos)
        << output;
}

// The day files of a run's HALVORN_LOGS, oldest first, read as one log.
std::vector<daylog::Exchange> DayLogOf(const std::filesystem::path& logs) {
    std::vector<daylog::DayFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("USA")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().string(), {std::istreambuf_iterator<char>(in), {}}});
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    daylog::ReadError error;
    auto exchanges = daylog::ReadExchanges(files, error);
    EXPECT_TRUE(exchanges) << error.Describe();
    return exchanges.value_or(std::vector<daylog::Exchange>{});
}

// A lane recorded against the simulator, then replayed from its own day log: the console's new
// day log equals the recorded one by the golden diff (volatile values aside), and the replies
// byte for byte; a request the log never held is answered with its closest recorded request
// (strict), or by the simulator (fallback).
TEST_F(RunnerProcessTest, ARecordedDayLogReplaysToTheSameDayLog) {
    const std::string lane = R"(steps:
  - set: { Amount: "7.00", Suppress Integration Dialogs: true, Test Case Info: replayed }
  - press: Begin Ticket
  - press: "#1189"
  - press: Card Data Collection
  - wait: { rows: 3, timeout: 5 }
  - expect: { rows: [ { row: any, Mnemonic: READ, Display Msg: VISA XXXXXXXXXXXX1111 } ] }
  - press: Authorization
  - capture: { record: RecordNo }
  - press: End Ticket
  - set: { Record Number: "${record}" }
  - press: VoidSaleByRec
  - expect: { reply: { CmdStatus: Approved, RecordNo: "${record}" } }
  - press: Get Answer
    answer: ok
  - press: BatchClose
  - press: Server Version
  - expect: { day_log: consistent }
)";
    const std::map<std::string, std::string> environment = Temporary();
    dir.Write("lane.yaml", lane);
    ASSERT_EQ(Invoke({"lane.yaml", "--record", "golden"}, environment), 0) << output;
    std::filesystem::rename(dir.Path() / "HALVORN_LOGS", dir.Path() / "recorded");
    const std::vector<daylog::Exchange> recorded = DayLogOf(dir.Path() / "recorded");
    ASSERT_EQ(recorded.size(), 10u);  // the batch close asks twice

    std::string dayFiles;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "recorded")) {
        if (entry.path().filename().string().starts_with("USA")) {
            dayFiles += (dayFiles.empty() ? "" : ", ") + ("../recorded/" +
                                                         entry.path().filename().string());
        }
    }
    std::filesystem::create_directories(dir.Path() / "replay");
    dir.Write("replay/lane.yaml", "replay: [" + dayFiles + "]\n" + lane);
    ASSERT_EQ(Invoke({"replay/lane.yaml", "--golden", "golden"}, environment), 0) << output;
    EXPECT_EQ(output.find("Differences"), std::string::npos) << output;
    const std::vector<daylog::Exchange> replayed = DayLogOf(dir.Path() / "HALVORN_LOGS");
    ASSERT_EQ(replayed.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(DescribeDifferences(CompareDocuments(recorded[i].request, replayed[i].request,
                                                       DefaultVolatileElements())),
                  "")
            << i;
        EXPECT_EQ(replayed[i].reply, recorded[i].reply) << i;
    }

    // Another amount: nothing recorded answers the Authorization.
    const std::string unrecorded =
        "replay: [" + dayFiles + "]\n" + R"(steps:
  - set: { Amount: "7.01", Suppress Integration Dialogs: true }
  - press: Begin Ticket
  - press: Authorization
  - expect:
      reply:
        HLVXReturnCode: "002007"
        TextResponse:
          regex: "^No recorded reply for Authorization: the closest recorded Authorization )"
        R"(is at .*USA[0-9]{8}\\.log:[0-9]+ \\(TRACE DATA:00000004\\), which differs in Purchase$"
)";
    dir.Write("replay/miss.yaml", unrecorded);
    EXPECT_EQ(Invoke({"replay/miss.yaml"}, environment), 0) << output;
    dir.Write("replay/fallback.yaml",
              "replay_mode: fallback\n" +
                  unrecorded.substr(0, unrecorded.find("  - expect:")) +
                  "  - expect: { reply: { CmdStatus: Approved, Purchase: \"7.01\" } }\n");
    EXPECT_EQ(Invoke({"replay/fallback.yaml"}, environment), 0) << output;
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

// A run's JUnit report carries any control character of its texts as a visible replacement; a
// merge refuses, writing nothing, a file it cannot read whole.
TEST_F(RunnerProcessTest, JUnitTextsAreXmlAndAMergeRefusesWhatItCannotReadWhole) {
    EXPECT_EQ(Run(kAwkwardScenario, {"--junit", "run.xml"}), 1) << output;
    const std::string run = dir.Read("run.xml");
    EXPECT_NE(run.find("name=\"Sale \xEF\xBF\xBD at &quot;the&quot; &lt;till&gt; &amp; co\""),
              std::string::npos)
        << run;
    EXPECT_NE(run.find("\xEF\xBF\xBD[1mBOLD&#13;\n]]&gt;"), std::string::npos) << run;

    // Two slices in one file, a second root, a suite after the root, a broken reference.
    const std::map<std::string, std::string> broken = {
        {"concatenated.xml", run + run},
        {"second-root.xml", run + "<testsuites/>\n"},
        {"suite-after.xml", run + "<testsuite name=\"late\" tests=\"9\" failures=\"9\" errors=\"0\"/>"},
        {"reference.xml", "<testsuite name=\"a&#1;b\" tests=\"1\" failures=\"0\" errors=\"0\"/>"},
    };
    for (const auto& [name, text] : broken) {
        dir.Write(name, text);
        EXPECT_EQ(Invoke({"--merge-junit", "out.xml", "run.xml", name}), 2) << name << output;
        EXPECT_NE(output.find(name + " is not XML: line "), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.xml")) << name;
    }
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
