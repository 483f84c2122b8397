// settings.dat on disk, the same on every platform: a save replaces the file in one step, the
// second in the same folder as well as the first.

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "app/ConsoleDlg.h"
#include "app/Settings.h"

namespace {

TEST(SettingsFileTest, SecondSaveInTheSameFolderRewritesTheFile) {
    TempDir dir;
    ASSERT_TRUE(WriteSettings(kSettingsFile, {"Hello", 3, "Q?"}));
    EXPECT_EQ(dir.Read(kSettingsFile), "Hello\n3\nQ?\n");
    ASSERT_TRUE(WriteSettings(kSettingsFile, {"Good day", -1, ""}));
    EXPECT_EQ(dir.Read(kSettingsFile), "Good day\n-1\n\n");
    EXPECT_FALSE(std::filesystem::exists(std::string(kSettingsFile) + ".tmp"));
}

}  // namespace
