// tillbridge-run's files read by the programs a tester's CI reads them with on Linux: evidence
// packs extracted with tar and checked with sha256sum, JUnit reports validated by xmllint
// against the schema CI servers use. (On Windows, scenario_packs checks the runner's packs and
// JUnit files the same way, on the Linux side.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "RunnerProcess.h"

namespace {

// The program of that name on the PATH, or "".
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// The JUnit schema CI servers read reports with (the Jenkins xunit plug-in's), when it is here:
// TILLBRIDGE_JUNIT_SCHEMA in the environment, else the one given to CMake.
std::string JUnitSchema() {
    const char* given = std::getenv("TILLBRIDGE_JUNIT_SCHEMA");
    const std::string schema = given != nullptr && *given != '\0' ? given : TILLBRIDGE_JUNIT_SCHEMA;
    std::error_code error;
    return !schema.empty() && std::filesystem::is_regular_file(schema, error) ? schema : "";
}

// Two scenario files of one name in two folders each get members of their own in the evidence
// pack, and the pack as extracted verifies with sha256sum against its manifest.
TEST_F(RunnerProcessTest, AnEvidencePackOfTwoFilesOfOneNameVerifies) {
    const std::string press =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n  - press: Server Version\n";
    std::filesystem::create_directories(dir.Path() / "a");
    std::filesystem::create_directories(dir.Path() / "b");
    dir.Write("a/sale.yaml", "scenario: first\n" + press);
    dir.Write("b/sale.yaml", "scenario: second\n" + press);
    ASSERT_EQ(Invoke({"a/sale.yaml", "b/Sale.yaml", "b/sale.yaml", "--control",
                      "/nonexistent/hlvEMVX.so", "--evidence", "pack.tar.gz"}),
              2)  // b/Sale.yaml does not exist
        << output;
    ASSERT_EQ(Invoke({"a/sale.yaml", "b/sale.yaml", "--control", "/nonexistent/hlvEMVX.so",
                      "--evidence", "pack.tar.gz"}),
              0)
        << output;
    std::filesystem::create_directories(dir.Path() / "pack");
    ASSERT_EQ(Tool(OnPath("tar"), {"-xzf", "pack.tar.gz", "-C", "pack"}), 0) << output;
    EXPECT_EQ(dir.Read("pack/scenarios/sale.yaml"), dir.Read("a/sale.yaml"));
    EXPECT_EQ(dir.Read("pack/scenarios/sale-2.yaml"), dir.Read("b/sale.yaml"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "pack/status/sale-2/lane-1.tsv"));
    EXPECT_EQ(Tool(OnPath("sh"), {"-c", "cd pack && sha256sum --strict -c MANIFEST.sha256"}), 0)
        << output;
}

// Every JUnit report a run writes (the run's own, the evidence pack's, a merge of slices) is
// XML 1.0 that the schema CI servers use accepts, whatever control characters its texts hold.
TEST_F(RunnerProcessTest, EveryJUnitReportValidatesAgainstTheSchema) {
    EXPECT_EQ(Run(kAwkwardScenario, {"--junit", "run.xml", "--evidence", "pack.tar.gz"}), 1) << output;
    EXPECT_EQ(Invoke({"--merge-junit", "merged.xml", "run.xml", "run.xml"}), 0) << output;
    std::filesystem::create_directories(dir.Path() / "pack");
    ASSERT_EQ(Tool(OnPath("tar"), {"-xzf", "pack.tar.gz", "-C", "pack"}), 0) << output;
    EXPECT_EQ(dir.Read("pack/junit.xml"), dir.Read("run.xml"));

    const std::string schema = JUnitSchema();
    if (schema.empty()) GTEST_SKIP() << "no JUnit schema (TILLBRIDGE_JUNIT_SCHEMA): not validated";
    const std::string xmllint = OnPath("xmllint");
    ASSERT_FALSE(xmllint.empty()) << "xmllint is not installed; scripts/deps.sh tests installs it";
    for (const char* file : {"run.xml", "merged.xml", "pack/junit.xml"}) {
        EXPECT_EQ(Tool(xmllint, {"--noout", "--schema", schema, file}), 0) << file << output;
    }
}

}  // namespace
