// A control plug-in for tests: it answers each request the way the test asked it to (echo, a
// scripted reply, no reply, after a delay or a cancel) and can fail at any step. Its state is
// per loaded library, so a test that holds its own handle shares it with the console's loads.
//
// Variants built from this file: TBTEST_ABI_VERSION reports another interface version,
// TBTEST_OMIT_CALL_RELEASE leaves tb_call_release out.

#include <tillbridge/control.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestControlScript.h"

#ifndef TBTEST_ABI_VERSION
#define TBTEST_ABI_VERSION TB_CONTROL_ABI_VERSION
#endif

struct tb_control {
    std::atomic<int> references{1};  // the creation reference, then one per call interface
};

struct tb_call {
    tb_control* control;
};

namespace {

// Drops one reference of an instance; the last one frees it.
void Unref(tb_control* control) {
    tbtest::NoteReferences(-1);
    if (--control->references == 0) delete control;
}

char* CopyOut(const std::string& text) {
    // One byte more, so that an empty reply is still a buffer and not "no reply".
    char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return buffer;
}

}  // namespace

extern "C" {

uint32_t tb_control_abi_version(void) { return TBTEST_ABI_VERSION; }

int tb_thread_start(void) {
    tbtest::NoteThread();
    return tbtest::Fails("thread_start") ? 1 : 0;
}

void tb_thread_stop(void) {}

int tb_control_create(tb_control** control) {
    *control = nullptr;
    if (tbtest::Fails("create")) return 1;
    *control = new tb_control;
    tbtest::NoteInstance(1);
    return 0;
}

int tb_control_run(tb_control*) { return tbtest::Fails("run") ? 1 : 0; }

int tb_control_query_call(tb_control* control, tb_call** call) {
    *call = nullptr;
    if (tbtest::Fails("query")) return 1;
    ++control->references;
    tbtest::NoteReferences(1);
    *call = new tb_call{control};
    return 0;
}

void tb_control_release(tb_control* control) { Unref(control); }

int tb_call_invoke(tb_call*, int member, const char* request, size_t request_length, char** reply,
                   size_t* reply_length) {
    *reply = nullptr;
    *reply_length = 0;
    tbtest::NoteThread();
    if (member != TB_MEMBER_REQUEST || tbtest::Fails("invoke")) return 1;
    const tbtest::Answer answer = tbtest::TakeRequest(std::string_view(request, request_length));
    if (answer.exception) return 1;
    if (!answer.text) return 0;
    *reply = CopyOut(*answer.text);
    if (*reply == nullptr) return 1;
    *reply_length = answer.oversized ? SIZE_MAX : answer.text->size();
    return 0;
}

void tb_reply_free(char* reply) { std::free(reply); }

#ifndef TBTEST_OMIT_CALL_RELEASE
void tb_call_release(tb_call* call) {
    Unref(call->control);
    delete call;
}
#endif

}  // extern "C"
