// tillbridge-run.exe as a Windows process under Wine: every sample scenario against its own
// tillgate-sim.exe through the stand-in hlvEMVX.dll (registered in the prefix's machine classes,
// where Wine looks), with the Linux verdicts and all three reports; --control by class
// identifier and by ProgID; names with blanks and letters outside any ANSI code page.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "sim/control/com/ComServer.h"
#include "TempDir.h"
#include "TestControl.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"
#include "runner/EvidencePack.h"
#include "runner/Paths.h"

namespace fs = std::filesystem;

namespace {

// Given by ctest as Linux paths; made absolute on the drive they are on before any test
// changes the directory.
fs::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? fs::absolute(value) : fs::path();
}
const fs::path kScenarios = FromEnvironment("TILLBRIDGE_SCENARIOS");
const fs::path kRuns = FromEnvironment("TILLBRIDGE_SCENARIO_RUNS");

std::string Runner() { return platform::ExecutableDirectory() + "\\tillbridge-run.exe"; }

// tillbridge-run.exe in `directory` with `args`; its exit status, its output in `output`.
int RunIn(const fs::path& directory, const std::vector<std::string>& args, std::string& output) {
    const fs::path before = fs::current_path();
    fs::current_path(directory);
    const fs::path out = directory / "out.txt";
    fs::remove(out);
    auto child = platform::ChildProcess::Start(Runner(), args, {}, Utf8Text(out));
    const int status = child ? child->Wait(120000) : -1;
    fs::current_path(before);
    output = ReadFileBytes(out).value_or("(no output)");
    return status;
}

// The stand-in's class, registered for the whole program: the runner without --control creates
// it, as the console does.
class StandInRegistered : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(
            com::RegisterInprocServer(kStandIn, platform::ExecutableDirectory() + "\\hlvEMVX.dll",
                                      HKEY_LOCAL_MACHINE),
            S_OK);
    }
    void TearDown() override { com::UnregisterInprocServer(kStandIn, HKEY_LOCAL_MACHINE); }

private:
    const CLSID kStandIn = com::ClassIdFromText(TILLBRIDGE_CONTROL_CLSID);
};
const auto* const g_standIn = testing::AddGlobalTestEnvironment(new StandInRegistered);

std::vector<std::string> Samples() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kScenarios, error)) {
        if (entry.path().extension() == ".yaml") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SampleScenarioTest : public testing::TestWithParam<std::string> {};

// Each sample holds, as on Linux, and leaves a JUnit file, an HTML report and an evidence pack
// (whose manifest the ctest scenario_packs checks with sha256sum on Linux).
TEST_P(SampleScenarioTest, HoldsAndLeavesItsReports) {
    const fs::path run = kRuns / GetParam();
    fs::remove_all(run);
    fs::create_directories(run);
    std::string output;
    EXPECT_EQ(RunIn(run,
                    {Utf8Text(kScenarios / (GetParam() + ".yaml")), "--quiet", "--junit",
                     "junit.xml", "--report", "report.html", "--evidence", "evidence.tar.gz"},
                    output),
              0)
        << output;
    EXPECT_NE(output.find("passed, 0 failed, 0 errors"), std::string::npos) << output;
    EXPECT_NE(ReadFileBytes(run / "junit.xml").value_or("").find("failures=\"0\" errors=\"0\""),
              std::string::npos);
    EXPECT_NE(ReadFileBytes(run / "report.html").value_or("").find("</html>"), std::string::npos);
    std::vector<EvidenceFile> files;
    std::string why;
    ASSERT_TRUE(ReadEvidencePack(Utf8Text(run / "evidence.tar.gz"), files, &why)) << why;
    EXPECT_TRUE(VerifyEvidencePack(files, &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleScenarioTest, testing::ValuesIn(Samples()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// --control names a class by its identifier or its ProgID; one that COM cannot create gives the
// 008002 reply on every step, and the run says why on standard error.
struct ControlCase {
    const char* control;
    bool created;
    const char* said;  // on standard error, for a control that cannot be used
};

class RunnerControlTest : public testing::TestWithParam<ControlCase> {
protected:
    static constexpr const char* kProgId = "Tillbridge.TestControl.1";
    void SetUp() override {
        // The COM test control echoes each request; its ProgID names its class.
        ASSERT_EQ(com::RegisterInprocServer(
                      kTestControl, platform::ExecutableDirectory() + "\\TestControlCom.dll",
                      HKEY_LOCAL_MACHINE),
                  S_OK);
        ASSERT_EQ(
            ::RegSetKeyValueA(HKEY_LOCAL_MACHINE,
                              (std::string("Software\\Classes\\") + kProgId + "\\CLSID").c_str(),
                              nullptr, REG_SZ, TestControl::kClassId,
                              static_cast<DWORD>(std::strlen(TestControl::kClassId) + 1)),
            ERROR_SUCCESS);
    }
    void TearDown() override {
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                         (std::string("Software\\Classes\\") + kProgId).c_str());
        com::UnregisterInprocServer(kTestControl, HKEY_LOCAL_MACHINE);
    }

    const CLSID kTestControl = com::ClassIdFromText(TestControl::kClassId);
    TempDir dir;
};

TEST_P(RunnerControlTest, NamesTheClassByIdentifierOrProgId) {
    const ControlCase& c = GetParam();
    dir.Write("s.yaml",
              "steps:\n  - set: { Suppress Integration Dialogs: true }\n"
              "  - press: Server Version\n"
              "  - expect: { reply: { TranCode: ServerVersion } }\n"
              "  - press: BatchSummary\n"
              "  - expect: { reply: { TranCode: BatchSummary } }\n");
    std::string output;
    const int status = RunIn(dir.Path(), {"s.yaml", "--control", c.control}, output);
    if (c.created) {
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("cannot be used"), std::string::npos) << output;
        return;
    }
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find(std::string("the payment control ") + c.control +
                          " cannot be used, so every request gets the 008002 reply: " + c.said),
              std::string::npos)
        << output;
    // Both presses got the create-failed reply.
    std::size_t replies = 0;
    for (std::size_t at = output.find("got nothing"); at != std::string::npos;
         at = output.find("got nothing", at + 1)) {
        ++replies;
    }
    EXPECT_EQ(replies, 2u) << output;
    const std::string log = dir.Read("HALVORN_LOGS/" + [] {
        for (const auto& entry : fs::directory_iterator("HALVORN_LOGS"))
            return entry.path().filename().string();
        return std::string();
    }());
    EXPECT_NE(log.find("<HLVXReturnCode>008002</HLVXReturnCode>"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, RunnerControlTest,
    testing::Values(
        ControlCase{"{A7B7926B-ED42-4FCB-872D-942E41CA4AF9}", true, ""},
        ControlCase{"Tillbridge.TestControl.1", true, ""},
        ControlCase{"{0F0F0F0F-0000-4000-8000-000000000001}", false,
                    "the class {0F0F0F0F-0000-4000-8000-000000000001} cannot be "
                    "created"},
        ControlCase{"No.Such.Control", false, "no class has the ProgID \"No.Such.Control\""},
        ControlCase{"{not a class}", false, "\"{not a class}\" is not a class identifier"}));

// A scenario, its reports and its pack in a folder whose name has blanks and letters that no
// ANSI code page holds together: the runner's names are UTF-8 throughout.
TEST(RunnerNamesTest, FolderWithBlanksAndLettersOfSeveralScriptsWorks) {
    TempDir dir;
    const std::string folder = "Sc\xC3\xA9nario \xCE\xA9 \xD0\x96";  // "Scénario Ω Ж"
    const fs::path where = dir.Path() / Utf8Path(folder);
    fs::create_directories(where);
    const std::string scenario = folder + "/sale \xCE\xA9.yaml";
    ASSERT_TRUE(
        WriteFileBytes(dir.Path() / Utf8Path(scenario),
                       "scenario: \xCE\xA9 sale\nsteps:\n"
                       "  - set: { Suppress Integration Dialogs: true }\n"
                       "  - press: Server Version\n"
                       "  - expect: { reply: { ServerVersion: { contains: tillgate-sim } } }\n"));
    std::string output;
    EXPECT_EQ(RunIn(dir.Path(),
                    {scenario, "--junit", folder + "/junit \xCE\xA9.xml", "--report",
                     folder + "/report \xCE\xA9.html", "--evidence",
                     folder + "/pack \xCE\xA9.tar.gz", "--record", folder + "/record \xCE\xA9"},
                    output),
              0)
        << output;
    const auto junit = ReadFileBytes(where / Utf8Path("junit \xCE\xA9.xml"));
    ASSERT_TRUE(junit) << output;
    EXPECT_NE(junit->find("name=\"\xCE\xA9 sale\""), std::string::npos) << *junit;
    EXPECT_TRUE(fs::exists(where / Utf8Path("report \xCE\xA9.html")));
    std::size_t recorded = 0;
    for (const auto& entry : fs::recursive_directory_iterator(where / Utf8Path("record \xCE\xA9")))
        recorded += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(recorded, 2u);  // the request and the reply
    std::vector<EvidenceFile> files;
    std::string why;
    ASSERT_TRUE(ReadEvidencePack(folder + "/pack \xCE\xA9.tar.gz", files, &why)) << why;
    EXPECT_TRUE(VerifyEvidencePack(files, &why)) << why;
    bool hasScenario = false;
    for (const EvidenceFile& file : files)
        hasScenario |= file.name == "scenarios/sale \xCE\xA9.yaml";
    EXPECT_TRUE(hasScenario);
}

// In the runner, whose code page is UTF-8, a Greeting "Café" goes through the stand-in to the
// simulator as it does from the console's ANSI code page: the simulator reads the request and
// answers it (not with the malformed-request reply), the pad's report shows the Greeting in the
// runner's own text, and the JUnit file is UTF-8.
TEST(RunnerNamesTest, AGreetingWithAnAccentIsAnsweredAndTheJUnitFileIsUtf8) {
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(
        dir.Path() / "greeting.yaml",
        "scenario: Caf\xC3\xA9 greeting\nsteps:\n"
        "  - set: { Greeting: \"Caf\xC3\xA9\", Suppress Integration Dialogs: true }\n"
        "  - press: Begin Ticket\n"
        "  - expect: { reply: { CmdStatus: Success },\n"
        "              rows: [ { row: any, Display Msg: \"Caf\xC3\xA9\" } ] }\n"
        "  - press: End Ticket\n"));
    std::string output;
    EXPECT_EQ(RunIn(dir.Path(), {"greeting.yaml", "--junit", "junit.xml"}, output), 0) << output;
    const auto junit = ReadFileBytes(dir.Path() / "junit.xml");
    ASSERT_TRUE(junit) << output;
    EXPECT_NE(junit->find("name=\"Caf\xC3\xA9 greeting\""), std::string::npos) << *junit;
}

// A day log in such a folder replays: the simulator the runner starts takes the log's UTF-8 name
// as its argument, as it stands.
TEST(RunnerNamesTest, DayLogInAFolderOfSeveralScriptsReplays) {
    TempDir dir;
    const std::string folder = "Journal \xCE\xA9 \xD0\x96";  // "Journal Ω Ж"
    const fs::path where = dir.Path() / Utf8Path(folder);
    fs::create_directories(where);
    const std::string steps =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n  - press: Server Version\n"
        "  - expect: { reply: { ServerVersion: { contains: tillgate-sim } } }\n";
    ASSERT_TRUE(WriteFileBytes(where / "lane.yaml", steps));
    std::string output;
    ASSERT_EQ(RunIn(dir.Path(), {folder + "/lane.yaml"}, output), 0) << output;
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(dir.Path() / "HALVORN_LOGS"))
        if (entry.path().filename().string().starts_with("USA")) logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    fs::copy_file(logs[0], where / Utf8Path("day \xCE\xA9.log"));

    // Strict: a request the log does not hold would get the 002007 error, not the version.
    ASSERT_TRUE(WriteFileBytes(where / "replayed.yaml", "replay: \"day \xCE\xA9.log\"\n" + steps));
    EXPECT_EQ(RunIn(dir.Path(), {folder + "/replayed.yaml"}, output), 0) << output;
}

}  // namespace
