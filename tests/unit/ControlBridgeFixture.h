#pragma once

// The control bridge's fixture: a real worker thread per request calls the test control (the
// plug-in on Linux, the COM server on Windows) while the test's thread is the headless UI
// thread; the replies the bridge makes of its own, and the checkout server's cancel event.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MemoryWindow.h"
#include "PrivateNamespace.h"
#include "TestControl.h"
#include "bridge/CancelEvent.h"
#include "bridge/ControlBridge.h"
#include "platform/NamedEvent.h"
#include "platform/Thread.h"
#include "window/ControlIds.h"

inline const std::string kCoInitFailed =
    "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
    "\t\t<ResponseOrigin>EMVTillbridgeClientApp</ResponseOrigin>\r\n"
    "\t\t<HLVXReturnCode>008001</HLVXReturnCode>\r\n\t\t<CmdStatus>Error</CmdStatus>\r\n"
    "\t\t<TextResponse>CoInitialize Failed - Fatal Error!</TextResponse>\r\n"
    "\t</CmdResponse>\r\n</RStream>\r\n";
inline const std::string kCreateFailed =
    "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
    "\t\t<ResponseOrigin>EMVTillbridgeClientApp</ResponseOrigin>\r\n"
    "\t\t<HLVXReturnCode>008002</HLVXReturnCode>\r\n\t\t<CmdStatus>Error</CmdStatus>\r\n"
    "\t\t<TextResponse>Failed to Create hlvEMVX.ocx you may need to reinstall the product - "
    "Fatal Error!</TextResponse>\r\n"
    "\t</CmdResponse>\r\n</RStream>\r\n";
inline const std::string kInvokeFailed =
    "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
    "\t\t<ResponseOrigin>EMVTillbridgeClientApp</ResponseOrigin>\r\n"
    "\t\t<HLVXReturnCode>008003</HLVXReturnCode>\r\n\t\t<CmdStatus>Error</CmdStatus>\r\n"
    "\t\t<TextResponse>Request to hlvEMVX.ocx failed - no reply from the control - "
    "Error!</TextResponse>\r\n"
    "\t</CmdResponse>\r\n</RStream>\r\n";

inline const std::string kCancelledReply = "<RStream>cancelled</RStream>";

// The checkout server's side of the cancel event: created in the test's name space, removed
// after.
class ServerCancelEvent {
public:
    ServerCancelEvent() : m_event(platform::NamedEvent::Create(kCancelEventName)) {}
    ~ServerCancelEvent() {
        if (m_event) m_event->Unlink();
    }
    platform::NamedEvent& operator*() const { return *m_event; }
    platform::NamedEvent* operator->() const { return m_event.get(); }
    explicit operator bool() const { return m_event != nullptr; }

private:
    std::unique_ptr<platform::NamedEvent> m_event;
};

class ControlBridgeTest : public testing::Test {
protected:
    ControlBridgeTest() { g_hCancelEvent.reset(); }
    ~ControlBridgeTest() override {
        g_hCancelEvent.reset();  // it belongs to this test's name space
        platform::FailThreadStartsForTesting(0);
    }

    std::string Run(const std::string& request, CPleaseWaitDlg* pleaseWait = nullptr) {
        return RunControl(window, request, pleaseWait);
    }
    std::string CancelResult() const { return window.GetDlgItemText(IDC_CANCEL_RESULT); }

    PrivateNamespace space;
    TestControl control;
    MemoryWindow window;
};
