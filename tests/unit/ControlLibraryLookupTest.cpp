// Where the console looks for its control plug-in when no path is configured: beside the
// executable in a build tree, in the private library directory of an installed tree, and the
// loader's search only when neither has it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "bridge/ControlBridge.h"

namespace fs = std::filesystem;

namespace {

struct LookupCase {
    const char* name;
    bool besideExecutable;  // a library in <prefix>/bin
    bool inPrivateLibDir;   // a library where the install rules put it
    enum { Beside, PrivateLibDir, SearchPath } found;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

class ControlLibraryLookupTest : public testing::TestWithParam<LookupCase> {};

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "library";
}

TEST_P(ControlLibraryLookupTest, TakesTheFirstOfOurPlacesByAbsolutePath) {
    const LookupCase& c = GetParam();
    TempDir prefix;
    const fs::path bin = prefix.Path() / "bin";
    fs::create_directories(bin);
    // The install destination, as the install rules use it: the lookup must meet it.
    const fs::path installed = prefix.Path() / TILLBRIDGE_INSTALL_PLUGINDIR / kControlLibraryFile;
    if (c.besideExecutable) Touch(bin / kControlLibraryFile);
    if (c.inPrivateLibDir) Touch(installed);

    const std::string found = FindControlLibrary(bin.string());
    switch (c.found) {
        case LookupCase::Beside:
            EXPECT_EQ(found, (bin / kControlLibraryFile).string());
            break;
        case LookupCase::PrivateLibDir:
            EXPECT_EQ(found, installed.lexically_normal().string());
            break;
        case LookupCase::SearchPath:
            EXPECT_EQ(found, kControlLibraryFile);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, ControlLibraryLookupTest,
    testing::Values(LookupCase{"BuildTree", true, false, LookupCase::Beside},
                    LookupCase{"InstalledTree", false, true, LookupCase::PrivateLibDir},
                    LookupCase{"BesideWinsOverInstalled", true, true, LookupCase::Beside},
                    LookupCase{"NeitherFallsToTheSearchPath", false, false,
                               LookupCase::SearchPath}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(ControlLibraryLookup, UnknownExecutableDirectoryLeavesOnlyTheSearchPath) {
    EXPECT_TRUE(ControlLibraryPlaces("").empty());
    EXPECT_EQ(FindControlLibrary(""), kControlLibraryFile);
}

}  // namespace
