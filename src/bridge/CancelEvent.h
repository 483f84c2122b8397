#pragma once

// The checkout server's named cancel event as the console uses it: opened (never created) on
// first need and kept for the life of the process, set to ask the server to cancel, reset
// before every request. Each use reports its outcome in the window's status text 1217.

#include <memory>

#include "platform/NamedEvent.h"

class IWindowPort;

inline constexpr const char* kCancelEventName = "Global\\TillgateCancel";

// Empty until the first successful open; then kept while the server's event behind the name is
// the same (a restarted server's new event is opened afresh). User-interface thread only.
extern std::unique_ptr<platform::NamedEvent> g_hCancelEvent;

// 'S' sets the event, 'R' resets it; any other action shows the empty text. Without the event
// (the server is not running) shows "OPEN Cancel Event Fails - Tillgate running?" and the next
// call tries to open it again.
void CancelEvent(IWindowPort& window, char action);
