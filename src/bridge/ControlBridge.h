#pragma once

// One request through the payment control: a new control instance is created, called and
// released on a worker thread of its own while the user-interface thread keeps handling its
// events. The control itself is the OS layer's (platform/PaymentControl.h: the plug-in on Linux,
// loaded by the first request and kept; a COM class on Windows). Failures before the control
// answers come back as complete RStream replies, so the caller always goes on with its ordinary
// reply path.

#include <chrono>
#include <string>
#include <vector>

#include "platform/ControlLibrary.h"

class CPleaseWaitDlg;
class IWindowPort;

// The record handed to the worker: the request is written before the thread starts, the reply
// by the worker once, read by the caller after the worker has ended.
struct ControlCall {
    std::string request;
    std::string reply;
};

// The worker thread could not initialise the control's runtime (008001).
extern const std::string g_coInitFailedReply;
// The control could not be loaded, created, run or asked for its call interface (008002).
extern const std::string g_createFailedReply;
// The control's request call itself reported a failure, or its reply could not be copied
// (008003).
extern const std::string g_invokeFailedReply;

// The control library's file name and where it is looked for (platform/ControlLibrary.h).
using platform::ControlLibraryPlaces;
using platform::FindControlLibrary;
using platform::kControlLibraryFile;

// The control library: "" (the default) looks in ControlLibraryPlaces, then through the
// loader's search; another path names one library directly. A change takes effect at the next
// request; the library of the old path is unloaded once no worker is inside it. Any thread.
// On Windows the control is a COM class: "" is the build's own class, and another value is a
// class identifier in braces (platform::SetPaymentControl).
void SetControlLibraryPath(const std::string& path);
std::string ControlLibraryPath();

// The worker's procedure: fills call.reply. Runs on the worker thread; on Linux the first
// request loads the library (again after a failed load or a change of path), later ones reuse
// it. Requests on several threads at once share the library safely.
void ControlThreadProc(ControlCall& call);

// UI thread: resets the cancel event, shows Cancel (when allowed) while the worker runs, waits
// for it through the window's UI thread port and returns its reply. A thread that cannot be
// started shows "Unable to Start  OCX Thread" and returns "". A quit during the wait returns
// the reply held then; the worker is kept alive until it ends (see JoinControlWorkers).
std::string RunControl(IWindowPort& window, const std::string& request, CPleaseWaitDlg* pleaseWait);

// Waits for workers that a quit left running; the program calls it before it ends. True when
// all have ended within `limit` (negative: no limit). False leaves those still running in
// place: the program must then end without running its static destructors (std::_Exit), since
// a worker inside the control may still use them.
bool JoinControlWorkers(std::chrono::milliseconds limit = std::chrono::milliseconds(-1));
