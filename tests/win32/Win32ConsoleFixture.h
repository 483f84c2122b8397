#pragma once

// The Win32 console window in-process, opened by the console's own logic in a fresh working
// directory, with the COM test control as its payment control and the checkout server's names
// in the test's own name space; what the tests of the window share.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>

#include "PrivateNamespace.h"
#include "TempDir.h"
#include "TestControl.h"
#include "Win32Driver.h"
#include "app/ConsoleDlg.h"
#include "bridge/CancelEvent.h"
#include "platform/Event.h"
#include "platform/ReportEndpoint.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32ConsoleWindow.h"
#include "window/ControlIds.h"

inline const std::string kApproval =
    "<RStream><CmdResponse><ResponseOrigin>Processor</ResponseOrigin><CmdStatus>Approved"
    "</CmdStatus><TextResponse>AP*</TextResponse></CmdResponse><TranResponse>"
    "<RefNo>0042</RefNo><AuthCode>A1B2C3</AuthCode><AcqRefData>aABC</AcqRefData>"
    "<RecordNo>RN77</RecordNo><Amount><Purchase>25.00</Purchase></Amount>"
    "</TranResponse></RStream>";

inline void InitCommonControls() {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
}

// Public, so that the tables of cases can drive it.
class Win32ConsoleTest : public testing::Test {
public:
    static void SetUpTestSuite() { InitCommonControls(); }
    Win32ConsoleTest() {
        g_hCancelEvent.reset();
        window.Attach(&dlg);
        dlg.OnInitDialog();
        ::ShowWindow(window.Dialog(), SW_SHOWNA);
        // Requests and replies go to no message box.
        ::SendMessageW(Item(IDC_SUPPRESS_DIALOGS), BM_CLICK, 0, 0);
    }
    ~Win32ConsoleTest() override {
        window.Attach(nullptr);
        g_hCancelEvent.reset();  // it belongs to this test's name space
    }

    HWND Item(int id) const { return ::GetDlgItem(window.Dialog(), id); }
    std::string Text(int id) const { return TextOf(Item(id)); }
    void SetText(int id, const std::wstring& text) {
        ::SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Click(int id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }

    // A WM_COPYDATA record sent to the window from another thread, as another program sends
    // it, while the window's thread waits as the console does for its worker: the answer, or
    // -1 when the send failed.
    LRESULT SendCopyData(ULONG_PTR dwData, const std::string& bytes) {
        platform::Event sent;
        std::atomic<LRESULT> answer{-1};
        std::thread sender([&] {
            COPYDATASTRUCT data{dwData, static_cast<DWORD>(bytes.size()),
                                bytes.empty() ? nullptr : const_cast<char*>(bytes.data())};
            DWORD_PTR result = 0;
            if (::SendMessageTimeoutW(window.Dialog(), WM_COPYDATA, 0,
                                      reinterpret_cast<LPARAM>(&data), SMTO_BLOCK, 5000,
                                      &result) != 0) {
                answer = static_cast<LRESULT>(result);
            }
            sent.Set();
        });
        const platform::WaitHandle handle = sent.Handle();
        EXPECT_EQ(window.Ui().WaitWithMessagePump({&handle, 1}), 0);
        sender.join();
        return answer;
    }

    // A report sent to the window from another thread, as the checkout server sends it, while
    // the window's thread waits as the console does for its worker. True when the window took it.
    bool Report(std::uint32_t dwData, const std::string& report) {
        platform::Event sent;
        std::atomic<bool> taken{false};
        std::thread server([&] {
            taken = platform::ReportEndpoint::Send(window.WindowHandle(), dwData, report);
            sent.Set();
        });
        const platform::WaitHandle handle = sent.Handle();
        EXPECT_EQ(window.Ui().WaitWithMessagePump({&handle, 1}), 0);
        server.join();
        return taken;
    }

    // Keys pressed as a person presses them, through the system's input queue, into the window
    // in front with the focus on `focus`; the window's thread handles them as its loop does.
    void PressKeys(HWND focus, std::initializer_list<KeyPress> keys) {
        ::PressKeys(window.Dialog(), window.Ui(), focus, keys);
    }

    TempDir dir;
    PrivateNamespace space;
    TestControl control;
    Win32ConsoleWindow window;
    CConsoleDlg dlg{window};
};
