#include "bridge/CancelEvent.h"

#include "window/ControlIds.h"
#include "window/WindowPort.h"

std::unique_ptr<platform::NamedEvent> g_hCancelEvent;

void CancelEvent(IWindowPort& window, char action) {
    // A server restarted since the event was opened made a new one: the old one would take
    // the set and report success while cancelling nothing.
    if (g_hCancelEvent && !g_hCancelEvent->IsCurrent()) g_hCancelEvent.reset();
    if (!g_hCancelEvent) g_hCancelEvent = platform::NamedEvent::Open(kCancelEventName);

    std::string result;
    if (!g_hCancelEvent) {
        result = "OPEN Cancel Event Fails - Tillgate running?";
    } else if (action == 'S') {
        result =
            std::string("SET Cancel Event returns ") + (g_hCancelEvent->Set() ? "TRUE" : "FALSE");
    } else if (action == 'R') {
        result = std::string("RESET Cancel Event returns ") +
                 (g_hCancelEvent->Reset() ? "TRUE" : "FALSE");
    }
    window.SetDlgItemText(IDC_CANCEL_RESULT, result);
}
