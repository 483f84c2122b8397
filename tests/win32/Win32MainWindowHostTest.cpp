// The Win32 host of the console's run: a termination request closes the window like its close
// box, the one the run hands over before the window is made; --control names the control the
// window's presses call, by a ProgID too.

#include <gtest/gtest.h>

#include <string>

#include "PrivateNamespace.h"
#include "TempDir.h"
#include "TestControl.h"
#include "Win32ConsoleFixture.h"
#include "app/ConsoleApp.h"
#include "app/ConsoleDlg.h"
#include "bridge/ControlBridge.h"
#include "platform/Event.h"
#include "win32/Win32Api.h"
#include "win32/Win32MainWindowHost.h"
#include "window/ControlTable.h"

namespace {

TEST(Win32MainWindowHostTest, TerminationRequestClosesTheWindowLikeItsCloseBox) {
    InitCommonControls();
    TempDir dir;
    PrivateNamespace space;
    platform::Event request;
    ASSERT_TRUE(request.Set());  // already there when the window opens

    Win32MainWindowHost host;
    host.CloseOnTerminationRequest(request.Handle());
    EXPECT_FALSE(CConsoleApp().InitInstance(host));  // returns: the window has closed
    EXPECT_EQ(host.Window(), nullptr);
    EXPECT_EQ(dir.Read(kSettingsFile), std::string("\n0\n\n", 4));  // saved as the close box does
}

// A ProgID of the test control's class, as a control's installer registers one.
constexpr wchar_t kProgIdKey[] = L"Software\\Classes\\Tillbridge.TestControl";

TEST(Win32MainWindowHostTest, ControlNamedByItsProgIdIsTheOneAPressCalls) {
    InitCommonControls();
    TempDir dir;
    PrivateNamespace space;
    TestControl control;
    SetControlLibraryPath("");  // the build's own, unless the option names another
    const std::wstring clsid = Widen(TestControl::kClassId);
    const std::wstring clsidKey = std::wstring(kProgIdKey) + L"\\CLSID";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, clsidKey.c_str(), nullptr, REG_SZ,
                                clsid.c_str(), static_cast<DWORD>((clsid.size() + 1) * 2)),
              ERROR_SUCCESS);

    ConsoleRunOptions options;
    options.control = "Tillbridge.TestControl";
    Win32MainWindowHost host;
    const DWORD thread = ::GetCurrentThreadId();
    testing::internal::CaptureStderr();
    WhileDriving([&] { CConsoleApp(options).Run(host); },
                 [&] {
                     HWND console = WaitForWindow(
                         [&] { return FindThreadWindow(thread, Widen(kConsoleCaption)); });
                     if (console == nullptr) return;
                     ::SendMessageW(::GetDlgItem(console, IDC_SUPPRESS_DIALOGS), BM_SETCHECK,
                                    BST_CHECKED, 0);
                     ClickFromOtherThread(::GetDlgItem(console, IDC_GET_ID));
                     WaitUntil([&] { return !control.LastRequest().empty(); });
                     ::PostMessageW(console, WM_CLOSE, 0, 0);
                 });
    const std::string errors = testing::internal::GetCapturedStderr();
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProgIdKey);
    EXPECT_NE(control.LastRequest().find("<Directive>GetID</Directive>"), std::string::npos);
    EXPECT_EQ(errors, "");
}

}  // namespace
