// What one request through the control bridge costs the console: a new worker thread, the
// library's load, create, run, query, the call, the releases, the unload and the wait on a
// headless UI thread, timed on that thread from RunControl's call to its return. Each request
// alternates with a direct in-process call of the same control (the same functions of a
// private copy of the library, on the calling thread), so both see the same machine.
//
//   cmake --preset bench && cmake --build build/bench --target ControlBench
//   build/bench/bench/ControlBench
//
// Two controls, each loaded by every request and unloaded after it: the echo test control (C++,
// with the C++ runtime among its dependencies) and the minimal C control of docs/examples. (The
// loader may keep a C++ library loaded when it is the first to define a unique symbol; in this
// program it does not.) Two more cases: the echo control held open by the bench, so that no
// request loads or unloads it, and the floor of the design, an empty worker thread and the wait
// for its end.

#include <benchmark/benchmark.h>
#include <tillbridge/control.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MemoryWindow.h"
#include "PrivateNamespace.h"
#include "TempDir.h"
#include "bridge/CancelEvent.h"
#include "bridge/ControlBridge.h"
#include "platform/ControlLibrary.h"
#include "platform/NamedEvent.h"
#include "platform/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// A directive request of the size of the largest one the console composes (about 1.6 KB).
std::string SampleRequest() {
    std::string request =
        "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n"
        "\t\t<TranCode>Authorization</TranCode>\r\n";
    for (int i = 0; request.size() < 1590; ++i) {
        request += "\t\t<Field" + std::to_string(i) + ">value-" + std::to_string(i * 37) +
                   "</Field" + std::to_string(i) + ">\r\n";
    }
    return request + "\t</Transaction>\r\n</TStream>\r\n";
}

// The control's functions from its own load, called directly on this thread.
class DirectControl {
public:
    explicit DirectControl(const std::string& path) {
        std::string why;
        m_library = platform::ControlLibrary::Load(path, &why);
        if (!m_library) throw std::runtime_error(why);
        Resolve("tb_thread_start", m_threadStart);
        Resolve("tb_thread_stop", m_threadStop);
        Resolve("tb_control_create", m_create);
        Resolve("tb_control_run", m_run);
        Resolve("tb_control_query_call", m_queryCall);
        Resolve("tb_control_release", m_release);
        Resolve("tb_call_invoke", m_invoke);
        Resolve("tb_reply_free", m_replyFree);
        Resolve("tb_call_release", m_callRelease);
    }

    // The same sequence the worker runs, without the thread, the load and the wait.
    std::string Call(const std::string& request) const {
        std::string text;
        if (m_threadStart() != 0) return text;
        tb_control* control = nullptr;
        tb_call* call = nullptr;
        if (m_create(&control) == 0) {
            if (m_run(control) == 0) m_queryCall(control, &call);
            m_release(control);
        }
        if (call != nullptr) {
            char* reply = nullptr;
            std::size_t length = 0;
            if (m_invoke(call, TB_MEMBER_REQUEST, request.data(), request.size(), &reply,
                         &length) == 0 &&
                reply != nullptr) {
                text.assign(reply, length);
            }
            m_replyFree(reply);
            m_callRelease(call);
        }
        m_threadStop();
        return text;
    }

private:
    template <typename F>
    void Resolve(const char* name, F& function) {
        function = reinterpret_cast<F>(m_library->Symbol(name));
        if (function == nullptr) throw std::runtime_error(name);
    }

    std::unique_ptr<platform::ControlLibrary> m_library;
    decltype(&tb_thread_start) m_threadStart;
    decltype(&tb_thread_stop) m_threadStop;
    decltype(&tb_control_create) m_create;
    decltype(&tb_control_run) m_run;
    decltype(&tb_control_query_call) m_queryCall;
    decltype(&tb_control_release) m_release;
    decltype(&tb_call_invoke) m_invoke;
    decltype(&tb_reply_free) m_replyFree;
    decltype(&tb_call_release) m_callRelease;
};

double At(std::vector<double>& samples, double quantile) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(quantile * static_cast<double>(samples.size() - 1))];
}

void BM_RequestThroughTheBridge(benchmark::State& state, const char* libraryPath, bool holdOpen) {
    // A private name space with the server's cancel event in it: the reset before each request
    // is the plain store it is when the server runs, and a real server is never touched.
    PrivateNamespace space;
    const auto server = platform::NamedEvent::Create(kCancelEventName);
    TempDir dir;
    // The direct calls use a copy, so that the bridge's own loads stay what they are.
    const std::filesystem::path copy = dir.Path() / "direct-copy.so";
    std::filesystem::copy_file(libraryPath, copy);
    const DirectControl direct(copy.string());
    // Held open, the bridge's load and unload become reference counts: what keeping the
    // library loaded between requests would save.
    const auto held = holdOpen ? platform::ControlLibrary::Load(libraryPath) : nullptr;
    MemoryWindow window;
    SetControlLibraryPath(libraryPath);
    const std::string request = SampleRequest();

    std::vector<double> bridgeUs;
    std::vector<double> directUs;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string reply = RunControl(window, request, nullptr);
        const auto middle = Clock::now();
        const std::string expected = direct.Call(request);
        const auto end = Clock::now();
        if (reply != expected || reply.empty()) {
            state.SkipWithError("the bridge's reply differs from the direct call's");
            break;
        }
        bridgeUs.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        directUs.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
    }
    if (!bridgeUs.empty()) {
        state.counters["bridge_median_us"] = At(bridgeUs, 0.50);
        state.counters["bridge_p99_us"] = At(bridgeUs, 0.99);
        state.counters["direct_median_us"] = At(directUs, 0.50);
        state.counters["direct_p99_us"] = At(directUs, 0.99);
        state.counters["extra_p99_us"] = At(bridgeUs, 0.99) - At(directUs, 0.99);
        state.counters["request_bytes"] = static_cast<double>(request.size());
    }

    SetControlLibraryPath("");
    g_hCancelEvent.reset();
    if (server) server->Unlink();
}
BENCHMARK_CAPTURE(BM_RequestThroughTheBridge, echo_test_control, TILLBRIDGE_TEST_CONTROL, false)
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RequestThroughTheBridge, minimal_control, TILLBRIDGE_MINIMAL_CONTROL, false)
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RequestThroughTheBridge, echo_test_control_held_open, TILLBRIDGE_TEST_CONTROL,
                  true)
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The floor of one thread per request: start a worker that does nothing and wait for its end
// on the headless UI thread, as RunControl does.
void BM_EmptyWorkerRoundTrip(benchmark::State& state) {
    MemoryWindow window;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        platform::Thread worker;
        if (!worker.Start([] {})) {
            state.SkipWithError("no thread");
            break;
        }
        const platform::WaitHandle ended = worker.EndedHandle();
        window.ui.WaitWithMessagePump({&ended, 1});
        worker.Join();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (!samples.empty()) {
        state.counters["median_us"] = At(samples, 0.50);
        state.counters["p99_us"] = At(samples, 0.99);
    }
}
BENCHMARK(BM_EmptyWorkerRoundTrip)->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
