// settings.dat under the Win32 window: every closing path rewrites it, in a folder that holds
// one already too.

#include <gtest/gtest.h>

#include <string>

#include "PrivateNamespace.h"
#include "TempDir.h"
#include "Win32ConsoleFixture.h"

namespace {

TEST(Win32SettingsTest, EveryExitInTheSameFolderRewritesTheSettings) {
    InitCommonControls();
    TempDir dir;
    PrivateNamespace space;
    dir.Write(kSettingsFile, "Hello\n3\nQ?\n");
    std::string shown = "Hello";
    for (const wchar_t* greeting : {L"Good day", L"Welcome back"}) {
        Win32ConsoleWindow window;
        CConsoleDlg dlg{window};
        window.Attach(&dlg);
        dlg.OnInitDialog();
        HWND field = ::GetDlgItem(window.Dialog(), IDC_GREETING);
        EXPECT_EQ(TextOf(field), shown) << "the last Exit's greeting";
        ::SendMessageW(field, EM_SETSEL, 0, -1);
        TypeChars(field, greeting);
        ::SendMessageW(::GetDlgItem(window.Dialog(), IDCANCEL), BM_CLICK, 0, 0);  // Exit
        EXPECT_TRUE(window.Ended());
        window.Attach(nullptr);
        shown = Narrow(greeting);
        EXPECT_EQ(dir.Read(kSettingsFile), shown + "\n3\nQ?\n");
    }
}

}  // namespace
