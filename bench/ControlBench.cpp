// What one request through the control bridge costs the console beyond the control's own work:
// a new worker thread, create, run, query, the call, the releases and the wait on a headless
// UI thread, timed on that thread from RunControl's call to its return. The library stays
// loaded between requests; the first request of each run loads it and is timed apart. Each
// request is followed, in the same iteration, by a direct in-process call of the same control
// (the same functions of a private copy of the library, on the calling thread) and by the floor
// of the design, an empty worker thread and the wait for its end, so all three see the same
// machine.
//
//   cmake --preset bench && cmake --build build/bench --target ControlBench
//   build/bench/bench/ControlBench
//
// Two controls: the echo test control (C++, with the C++ runtime among its dependencies) and
// the minimal C control of docs/examples. The goal is on the cost beyond the call: per request,
// the bridge's time less the direct call's, at p99, against the empty worker's p99.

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

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The floor of one thread per request: start a worker that does nothing and wait for its end
// on the headless UI thread, as RunControl does. False when no thread could be started.
bool EmptyWorkerRoundTrip(MemoryWindow& window) {
    platform::Thread worker;
    if (!worker.Start([] {})) return false;
    const platform::WaitHandle ended = worker.EndedHandle();
    window.ui.WaitWithMessagePump({&ended, 1});
    worker.Join();
    return true;
}

void BM_RequestThroughTheBridge(benchmark::State& state, const char* libraryPath) {
    // A private name space with the server's cancel event in it: the reset before each request
    // is the plain store it is when the server runs, and a real server is never touched.
    PrivateNamespace space;
    const auto server = platform::NamedEvent::Create(kCancelEventName);
    TempDir dir;
    // The direct calls use a copy, so that the bridge's library is the bridge's alone.
    const std::filesystem::path copy = dir.Path() / "direct-copy.so";
    std::filesystem::copy_file(libraryPath, copy);
    const DirectControl direct(copy.string());
    MemoryWindow window;
    const std::string request = SampleRequest();

    // Another path before, so this run's first request loads the library.
    SetControlLibraryPath("");
    SetControlLibraryPath(libraryPath);
    const auto first = Clock::now();
    const bool loaded = !RunControl(window, request, nullptr).empty();
    const double firstUs = MicrosecondsSince(first);
    if (!loaded) state.SkipWithError("the control did not answer");

    std::vector<double> bridgeUs, directUs, beyondUs, emptyUs;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::string reply = RunControl(window, request, nullptr);
        const double bridge = MicrosecondsSince(start);
        const auto middle = Clock::now();
        const std::string expected = direct.Call(request);
        const double call = MicrosecondsSince(middle);
        const auto floor = Clock::now();
        if (!EmptyWorkerRoundTrip(window)) {
            state.SkipWithError("no thread");
            break;
        }
        emptyUs.push_back(MicrosecondsSince(floor));
        if (reply != expected || reply.empty()) {
            state.SkipWithError("the bridge's reply differs from the direct call's");
            break;
        }
        bridgeUs.push_back(bridge);
        directUs.push_back(call);
        beyondUs.push_back(bridge - call);
    }
    if (!bridgeUs.empty()) {
        state.counters["first_request_us"] = firstUs;
        state.counters["bridge_median_us"] = At(bridgeUs, 0.50);
        state.counters["bridge_p99_us"] = At(bridgeUs, 0.99);
        state.counters["direct_median_us"] = At(directUs, 0.50);
        state.counters["direct_p99_us"] = At(directUs, 0.99);
        state.counters["beyond_median_us"] = At(beyondUs, 0.50);
        state.counters["beyond_p99_us"] = At(beyondUs, 0.99);
        state.counters["empty_median_us"] = At(emptyUs, 0.50);
        state.counters["empty_p99_us"] = At(emptyUs, 0.99);
        // The goal's figure: how far the cost beyond the call lies above the floor, at p99.
        state.counters["beyond_over_empty_p99_us"] = At(beyondUs, 0.99) - At(emptyUs, 0.99);
        state.counters["request_bytes"] = static_cast<double>(request.size());
    }

    SetControlLibraryPath("");
    g_hCancelEvent.reset();
    if (server) server->Unlink();
}
BENCHMARK_CAPTURE(BM_RequestThroughTheBridge, echo_test_control, TILLBRIDGE_TEST_CONTROL)
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RequestThroughTheBridge, minimal_control, TILLBRIDGE_MINIMAL_CONTROL)
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
