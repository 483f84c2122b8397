#pragma once

// The payment control, one request at a time: on the calling thread a new instance is created,
// put into its running state, asked for its call interface, called with member 5 (one request
// text in, one reply text out) and released. Failures come back as the outcome; nothing throws.
//
// Linux: the control plug-in of include/tillbridge/control.h, loaded by the first request that
// needs it and kept loaded (until the control is changed and no request is inside it).
// Windows: a COM class. The thread enters a single-threaded apartment (CoInitializeEx), creates
// the class (CoCreateInstance, context 7, IUnknown), runs it (OleRun), queries IDispatch and
// invokes member 5 as a method with the request as a BSTR (from the ANSI code page); the BSTR
// result is converted back to the ANSI code page. Then everything is released and the apartment
// left (CoUninitialize).

#include <string>

namespace platform {

enum class ControlOutcome {
    Replied,        // `reply` holds the control's reply; a control that gave none leaves it empty
    RuntimeFailed,  // the thread's control runtime did not start (the COM initialisation)
    CreateFailed,   // the control could not be loaded, created, run or asked for its interface
    CallFailed,     // the call itself failed (an error or an exception), or its reply could not
                    // be copied
};

// Which control requests go to: "" for the build's own; otherwise, on Linux, the path of a
// control library, and on Windows a class identifier in braces ("{01234567-89AB-...}") or a
// ProgID ("Vendor.Control.1"), looked up in the registry at each request. The build's own is
// the library FindControlLibrary finds (Linux) or the class of the build constant
// TILLBRIDGE_CONTROL_CLSID (Windows). A change takes effect at the next request. Any thread.
void SetPaymentControl(const std::string& control);
std::string PaymentControl();

// Whether requests can reach the control now, for a clear word before a run: on Linux its
// library loads, exports the interface and speaks its version (and stays loaded for the
// requests); on Windows the name is a class identifier or a ProgID that resolves, and COM has
// the class's class object. False with `why` otherwise: every request then gets the
// create-failed reply. Any thread; on Windows it enters and leaves an apartment of its own.
bool ProbePaymentControl(std::string& why);

// One request through a new instance of the control, on the calling thread. Requests on several
// threads at once are safe.
ControlOutcome CallPaymentControl(const std::string& request, std::string& reply);

}  // namespace platform
