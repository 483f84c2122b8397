#include "TestControlScript.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "TestControlApi.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"

namespace {

// Everything a test sets or reads, under one lock: the console's worker and the test's own
// thread use it at the same time.
struct State {
    std::mutex lock;
    std::string failAt;
    std::deque<tbtest::Answer> replies;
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

// Counts each thread once, however many requests it runs: a new thread starts unmarked.
thread_local bool t_seen = false;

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
    // At least the delay on the clock the console measures with: a sleep may wake a little
    // early (Wine's timers do), and a test may count on the whole delay.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    while (delayMs > 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_until(until);
    }
    return false;
}

void Queue(tbtest::Answer answer) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.replies.push_back(std::move(answer));
}

}  // namespace

namespace tbtest {

bool Fails(const char* step) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.failAt == step;
}

void NoteThread() {
    if (t_seen) return;
    t_seen = true;
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.threads;
}

void NoteInstance(int references) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.instances;
    s.liveReferences += references;
}

void NoteReferences(int delta) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.liveReferences += delta;
}

Answer TakeRequest(std::string_view request) {
    State& s = TheState();
    Answer answer;
    answer.text = std::string(request);
    int delayMs = 0;
    bool waitForCancel = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.lastRequest.assign(request);
        if (!s.replies.empty()) {
            answer = std::move(s.replies.front());
            s.replies.pop_front();
        }
        delayMs = s.delayMs;
        waitForCancel = s.waitForCancel;
    }
    if (WaitAsTold(delayMs, waitForCancel)) answer.text = "<RStream>cancelled</RStream>";
    return answer;
}

}  // namespace tbtest

extern "C" {

void tbtest_reset(void) {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.failAt.clear();
    s.replies.clear();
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
    Queue({std::string(reply, length), false, false});
}

void tbtest_push_no_reply(void) { Queue({std::nullopt, false, false}); }

void tbtest_push_oversized_reply(void) { Queue({std::string("<RStream/>"), true, false}); }

void tbtest_push_exception(void) { Queue({std::nullopt, false, true}); }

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
