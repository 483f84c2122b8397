// The Win32 host of the console's run: a termination request closes the window like its close
// box, the one the run hands over before the window is made.

#include <gtest/gtest.h>

#include <string>

#include "PrivateNamespace.h"
#include "TempDir.h"
#include "app/ConsoleApp.h"
#include "app/ConsoleDlg.h"
#include "platform/Event.h"
#include "win32/Win32Api.h"
#include "win32/Win32MainWindowHost.h"

namespace {

TEST(Win32MainWindowHostTest, TerminationRequestClosesTheWindowLikeItsCloseBox) {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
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

}  // namespace
