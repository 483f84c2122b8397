/*
 * Hands the request to ControlThreadProc in a ControlCall and returns the reply left there.
 */
#include "PluginRequest.h"

#include "bridge/ControlBridge.h"

std::string SendThroughControl(const std::string& request) {
    ControlCall call;
    call.request = request;
    ControlThreadProc(call);
    return call.reply;
}
