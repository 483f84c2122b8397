// A control plug-in for tests: it answers each request the way the test asked it to (echo, a
// scripted reply, no reply, after a delay or a cancel) and can fail at any step. Its state is
// per loaded library, so a test that holds its own handle shares it with the console's loads.
//
// Variants built from this file: TBTEST_ABI_VERSION reports another interface version,
// TBTEST_OMIT_CALL_RELEASE leaves tb_call_release out.

#include <tillbridge/control.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "TestControlApi.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"

#ifndef TBTEST_ABI_VERSION
#define TBTEST_ABI_VERSION TB_CONTROL_ABI_VERSION
#endif

struct tb_control {
    int references = 1;  // the creation reference, then one per call interface handed out
};

struct tb_call {
    tb_control* control;
};

namespace {

// Everything a test sets or reads, under one lock: the console's worker and the test's own
// thread use it at the same time.
struct State {
    std::mutex lock;
    std::string failAt;
    std::deque<std::optional<std::string>> replies;  // nullopt: answer with no reply
    std::deque<bool> oversized;                      // per queued reply: claim SIZE_MAX
    int delayMs = 0;
    bool waitForCancel = false;
    int instances = 0;
    int threads = 0;
    int liveReferences = 0;
    std::string lastRequest;
};

State& TheState() {
    static State state;
    return state;
}

bool Fails(const char* step) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.failAt == step;
}

// Counts each thread once, however many requests it runs: a new thread starts unmarked.
thread_local bool t_seen = false;
void NoteThread() {
    if (t_seen) return;
    t_seen = true;
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.threads;
}

// Drops one reference of an instance; the last one frees it.
void Unref(tb_control* control) {
    State& s = TheState();
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        --s.liveReferences;
        last = --control->references == 0;
    }
    if (last) delete control;
}

// This library has its own copy of the object names, so it follows the name space the way a
// control in another process would: from TILLGATE_NAMESPACE, read at every request.
std::unique_ptr<platform::NamedEvent> OpenCancelEvent() {
    const char* space = std::getenv("TILLGATE_NAMESPACE");
    platform::SetObjectNamespace(space != nullptr ? space : "");
    return platform::NamedEvent::Open("Global\\TillgateCancel");
}

// Waits as told; true when the request was cancelled meanwhile.
bool WaitAsTold(int delayMs, bool waitForCancel) {
    if (waitForCancel) {
        const auto event = OpenCancelEvent();
        if (event) return event->Wait(delayMs > 0 ? delayMs : -1);
    }
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return false;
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
    NoteThread();
    return Fails("thread_start") ? 1 : 0;
}

void tb_thread_stop(void) {}

int tb_control_create(tb_control** control) {
    *control = nullptr;
    if (Fails("create")) return 1;
    *control = new tb_control;
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.instances;
    ++s.liveReferences;
    return 0;
}

int tb_control_run(tb_control*) { return Fails("run") ? 1 : 0; }

int tb_control_query_call(tb_control* control, tb_call** call) {
    *call = nullptr;
    if (Fails("query")) return 1;
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    ++control->references;
    ++s.liveReferences;
    *call = new tb_call{control};
    return 0;
}

void tb_control_release(tb_control* control) { Unref(control); }

int tb_call_invoke(tb_call*, int member, const char* request, size_t request_length, char** reply,
                   size_t* reply_length) {
    *reply = nullptr;
    *reply_length = 0;
    NoteThread();
    if (member != TB_MEMBER_REQUEST || Fails("invoke")) return 1;

    State& s = TheState();
    std::optional<std::string> answer(std::string(request, request_length));
    bool oversized = false;
    int delayMs = 0;
    bool waitForCancel = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.lastRequest.assign(request, request_length);
        if (!s.replies.empty()) {
            answer = std::move(s.replies.front());
            s.replies.pop_front();
            oversized = s.oversized.front();
            s.oversized.pop_front();
        }
        delayMs = s.delayMs;
        waitForCancel = s.waitForCancel;
    }
    if (WaitAsTold(delayMs, waitForCancel)) answer = "<RStream>cancelled</RStream>";
    if (!answer) return 0;
    *reply = CopyOut(*answer);
    if (*reply == nullptr) return 1;
    *reply_length = oversized ? SIZE_MAX : answer->size();
    return 0;
}

void tb_reply_free(char* reply) { std::free(reply); }

#ifndef TBTEST_OMIT_CALL_RELEASE
void tb_call_release(tb_call* call) {
    Unref(call->control);
    delete call;
}
#endif

void tbtest_reset(void) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.failAt.clear();
    s.replies.clear();
    s.oversized.clear();
    s.delayMs = 0;
    s.waitForCancel = false;
    s.instances = 0;
    s.threads = 0;
    s.liveReferences = 0;
    s.lastRequest.clear();
}

void tbtest_fail_at(const char* step) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.failAt = step != nullptr ? step : "";
}

void tbtest_push_reply(const char* reply, size_t length) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.replies.emplace_back(std::string(reply, length));
    s.oversized.push_back(false);
}

void tbtest_push_no_reply(void) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.replies.emplace_back(std::nullopt);
    s.oversized.push_back(false);
}

void tbtest_push_oversized_reply(void) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.replies.emplace_back(std::string("<RStream/>"));
    s.oversized.push_back(true);
}

void tbtest_set_delay_ms(int milliseconds) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.delayMs = milliseconds;
}

void tbtest_set_wait_for_cancel(int on) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.waitForCancel = on != 0;
}

int tbtest_instances_created(void) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.instances;
}

int tbtest_threads_seen(void) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.threads;
}

int tbtest_live_references(void) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.liveReferences;
}

size_t tbtest_last_request(char* buffer, size_t size) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    if (buffer != nullptr) {
        std::memcpy(buffer, s.lastRequest.data(), std::min(size, s.lastRequest.size()));
    }
    return s.lastRequest.size();
}

}  // extern "C"
