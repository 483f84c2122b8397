// A sale in the Win32 console window against a real tillgate-sim.exe on a private name space,
// through the stand-in hlvEMVX.dll: the window's handle travels in Begin Ticket, and the
// simulator's report comes back to it from another process by WM_COPYDATA.

#include <gtest/gtest.h>

#include <string>

#include "ComServer.h"
#include "SimProcess.h"
#include "TempDir.h"
#include "Win32Driver.h"
#include "app/ConsoleDlg.h"
#include "bridge/CancelEvent.h"
#include "bridge/ControlBridge.h"
#include "platform/Process.h"
#include "reply/ReceiptDlg.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32ConsoleWindow.h"
#include "window/ControlIds.h"

namespace {

CLSID StandInClass() {
    CLSID clsid{};
    ::CLSIDFromString(const_cast<LPOLESTR>(TILLBRIDGE_CONTROL_CLSID_W), &clsid);
    return clsid;
}

class Win32SaleTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        UsePrivateNamespace();
        SetControlLibraryPath("");  // the build's own class: the stand-in
        INITCOMMONCONTROLSEX controls{
            sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        ::InitCommonControlsEx(&controls);
    }
    void SetUp() override {
        ASSERT_EQ(com::RegisterInprocServer(StandInClass(),
                                            platform::ExecutableDirectory() + "\\hlvEMVX.dll",
                                            HKEY_LOCAL_MACHINE),
                  S_OK);
        ASSERT_TRUE(sim.Ready()) << sim.Output();
        g_hCancelEvent.reset();
        window.Attach(&dlg);
        dlg.OnInitDialog();
        ::ShowWindow(window.Dialog(), SW_SHOWNA);
        Click(IDC_SUPPRESS_DIALOGS);
    }
    void TearDown() override {
        window.Attach(nullptr);
        g_hCancelEvent.reset();
        com::UnregisterInprocServer(StandInClass(), HKEY_LOCAL_MACHINE);
    }

    HWND Item(int id) const { return ::GetDlgItem(window.Dialog(), id); }
    std::string Text(int id) const { return TextOf(Item(id)); }
    void Click(int id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }

    // Reports only by WM_COPYDATA, so every row came that road.
    SimProcess sim{{"--speed", "instant", "--reports", "push"}};
    TempDir dir;
    Win32ConsoleWindow window;
    CConsoleDlg dlg{window};
};

TEST_F(Win32SaleTest, BeginTicketReportAndApprovedSale) {
    ::SendMessageW(Item(IDC_GREETING), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Hello"));
    Click(IDC_BEGIN_TICKET);
    EXPECT_EQ(Text(IDC_CANCEL_RESULT), "RESET Cancel Event returns TRUE");
    ASSERT_TRUE(PumpUntil([&] { return window.GetRowCount(IDC_PROGRESS_LIST) >= 1; }))
        << "no report from the simulator reached the window";
    EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 1), "TicketOpen");
    EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 2), "WELCOME");
    EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 3), "Hello");

    // Amount 10.00; the approved sale's receipt opens and is closed by the operator.
    TypeChars(Item(IDC_AMOUNT), L"\b\b\b1000");
    const DWORD thread = ::GetCurrentThreadId();
    std::string receipt;
    WhileDriving([&] { Click(IDC_AUTHORIZATION); },
                 [&] {
                     HWND box = WaitForWindow(
                         [&] { return FindThreadWindow(thread, Widen(kReceiptCaption)); }, 20000);
                     if (box == nullptr) return;  // no receipt: the reply says why
                     receipt = TextOf(::GetDlgItem(box, IDC_RECEIPT_TEXT));
                     ClickFromOtherThread(::GetDlgItem(box, IDOK));
                 });
    EXPECT_EQ(Text(IDC_AMOUNT), "10.00");
    EXPECT_FALSE(Text(IDC_AUTH_CODE).empty()) << Text(IDC_TEXT_RESPONSE);
    EXPECT_FALSE(Text(IDC_RECORD_NUMBER).empty());
    EXPECT_NE(receipt.find("10.00"), std::string::npos) << receipt;
}

}  // namespace
