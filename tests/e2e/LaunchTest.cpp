// The simulator launcher with the real tillgate-sim: a simulator that cannot start, ends or
// never gets ready gives a clear error, a refused second one leaves the first one's objects
// alone, and nothing of a name space stays in /dev/shm after its simulator was killed.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/NamedEvent.h"
#include "platform/SharedBlock.h"
#include "sim/launch/SimLauncher.h"

namespace {

namespace fs = std::filesystem;

// The shared-memory objects of the name space, as the system lists them.
std::vector<std::string> ObjectsOf(const std::string& space) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("/dev/shm")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(space + ".", 0) == 0) names.push_back(name);
    }
    return names;
}

tillgate::SimOptions Instant() {
    return {.program = TILLGATE_SIM, .arguments = {"--speed", "instant"}, .prefix = "launch"};
}

struct StopCase {
    const char* name;
    int signal;
    int status;
};

class LaunchStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(LaunchStopTest, NothingOfTheNamespaceRemains) {
    const StopCase& c = GetParam();
    std::string output;
    std::string space;
    {
        tillgate::SimLauncher sim(Instant());
        std::string why;
        ASSERT_TRUE(sim.Start(&why)) << why;
        space = sim.Namespace();
        output = sim.OutputFile();
        // Joined, the test is a console of that name space: the objects are there, and a block
        // of the bare name (the user's own "/NAME.<uid>") stands beside the simulator's.
        ASSERT_TRUE(tillgate::JoinNamespace(space));
        EXPECT_TRUE(platform::NamedEvent::Open("Global\\TillgateCancel"));
        EXPECT_TRUE(platform::SharedBlock::Open(platform::status_block::kGlobalName));
        ASSERT_TRUE(platform::OwnedSharedBlock::Create(platform::status_block::kLocalName, 64));
        EXPECT_EQ(ObjectsOf(space).size(), 3u);

        ASSERT_TRUE(sim.Signal(c.signal));
        EXPECT_EQ(sim.Wait(10000), c.status) << sim.Output();
        EXPECT_EQ(ObjectsOf(space), std::vector<std::string>{});
        EXPECT_FALSE(sim.Signal(c.signal));  // reaped: its process id may be another's now
    }
    EXPECT_FALSE(fs::exists(output));
}

INSTANTIATE_TEST_SUITE_P(Signals, LaunchStopTest,
                         testing::Values(StopCase{"Kill", SIGKILL, 128 + SIGKILL},
                                         StopCase{"Terminate", SIGTERM, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NotReadyCase {
    const char* name;
    std::string program;  // "": a script that takes any arguments and never prints
    std::vector<std::string> arguments;
    const char* why;  // part of the error text
};

class LaunchNotReadyTest : public testing::TestWithParam<NotReadyCase> {};

TEST_P(LaunchNotReadyTest, FailsWithAClearErrorAndLeavesNoProcess) {
    const NotReadyCase& c = GetParam();
    TempDir dir;
    std::string program = c.program;
    if (program.empty()) {
        program = (dir.Path() / "silent").string();
        dir.Write("silent", "#!/bin/sh\nexec sleep 30\n");
        fs::permissions(program, fs::perms::owner_all);
    }
    tillgate::SimLauncher sim(
        {.program = program, .arguments = c.arguments, .readyTimeoutMs = 500});
    std::string why;
    EXPECT_FALSE(sim.Start(&why));
    EXPECT_FALSE(sim.Ready());
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_FALSE(sim.Signal(SIGTERM));  // stopped and reaped, or never started
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LaunchNotReadyTest,
    testing::Values(
        NotReadyCase{"Missing", "/nonexistent/tillgate-sim", {}, "cannot start /nonexistent"},
        NotReadyCase{
            "BadOption",
            TILLGATE_SIM,
            {"--speed", "warp"},
            "ended before it was ready (exit status 105): --speed: warp not in {human,instant}"},
        NotReadyCase{
            "HelpOnly", TILLGATE_SIM, {"--help"}, "ended before it was ready (exit status 0): "},
        NotReadyCase{"Silent", "", {}, "/silent was not ready within 500 ms"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchTest, ARefusedSecondSimulatorLeavesTheFirstOnesObjects) {
    tillgate::SimLauncher first(Instant());
    std::string why;
    ASSERT_TRUE(first.Start(&why)) << why;
    const std::vector<std::string> objects = ObjectsOf(first.Namespace());
    ASSERT_EQ(objects.size(), 2u);

    tillgate::SimOptions options = Instant();
    options.nameSpace = first.Namespace();
    {
        tillgate::SimLauncher second(options);
        EXPECT_FALSE(second.Start(&why));
        EXPECT_NE(why.find("(exit status 3): tillgate-sim: a simulator of this user and name "
                           "space is already running"),
                  std::string::npos)
            << why;
    }
    EXPECT_EQ(ObjectsOf(first.Namespace()), objects);
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(ObjectsOf(first.Namespace()), std::vector<std::string>{});
}

}  // namespace
