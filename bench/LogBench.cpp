// The trace log's two costs: what a Log call costs its caller (the user-interface thread), and
// how many records per second the writer thread gets into a file on tmpfs, measured beside a
// plain buffered stdio loop writing the same record bytes in the same run.
//
//   cmake --preset bench && cmake --build --preset bench --target LogBench
//   build/bench/bench/LogBench

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "log/TraceLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// A request-like text of 150 bytes with CR LF line ends, as the command runner logs it.
std::string RequestText() {
    std::string text = "TRACE DATA:00000042\r\n<TStream>\r\n\t<Transaction>\r\n\t\t<TranCode>";
    text += std::string(150 - text.size() - 2, 'S');
    text += "\r\n";
    return text;
}

// A fresh working directory on tmpfs holding HALVORN_LOGS, removed afterwards.
class ShmDir {
public:
    ShmDir() {
        std::string pattern = "/dev/shm/tillbridge-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
        std::filesystem::create_directory(kTraceLogDirectory);
    }
    ~ShmDir() {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_path);
    }
    void Clear() {
        std::filesystem::remove_all(kTraceLogDirectory);
        std::filesystem::create_directory(kTraceLogDirectory);
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

// Holds the writer in its next file open until released, so that a whole batch can be queued
// before the writer starts on it.
class OpenGate {
public:
    std::unique_ptr<ITraceFile> Open(const std::string& path) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(hold, [this] { return !m_held; });
        return OpenTraceFile(path);
    }
    void WaitEntered() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_held = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = true;
    bool m_entered = false;
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    state.counters["median_ns"] = at(0.5);
    state.counters["p99_ns"] = at(0.99);
    state.counters["p99.9_ns"] = at(0.999);
    state.counters["max_ns"] = samples.back();
}

// Times each Log call of the benchmark loop, with `pause` of idle time before each call.
void TimeLogCalls(benchmark::State& state, std::chrono::microseconds pause) {
    ShmDir dir;
    const std::string text = RequestText();
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    {
        CTraceLog log;
        for (auto _ : state) {
            if (pause.count() > 0) {
                state.PauseTiming();
                std::this_thread::sleep_for(pause);
                state.ResumeTiming();
            }
            const auto start = Clock::now();
            log.Log("%s", text.c_str());
            const auto end = Clock::now();
            samples.push_back(std::chrono::duration<double, std::nano>(end - start).count());
        }
    }
    ReportPercentiles(state, samples);
}

// Calls back to back: the writer is mostly busy, so most calls find the data event already set.
void BM_LogCallerBurst(benchmark::State& state) { TimeLogCalls(state, {}); }
BENCHMARK(BM_LogCallerBurst)->Iterations(1000000)->Unit(benchmark::kNanosecond);

// One call every 200 us, as a console logs: the writer is idle, so every call wakes it.
void BM_LogCallerPaced(benchmark::State& state) {
    TimeLogCalls(state, std::chrono::microseconds(200));
}
BENCHMARK(BM_LogCallerPaced)->Iterations(20000)->Unit(benchmark::kNanosecond);

// The floor under both: the same text formatted into a buffer and copied into a ring of
// 64 KB on the calling thread, with no lock, no queue and no writer to wake.
void BM_FormatAndCopyBaseline(benchmark::State& state) {
    const std::string text = RequestText();
    std::vector<char> ring(64 * 1024);
    std::size_t at = 0;
    char line[512];
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = Clock::now();
        const int n = std::snprintf(line, sizeof line, "%s", text.c_str());
        const auto length = static_cast<std::size_t>(n);
        if (at + length > ring.size()) at = 0;
        std::memcpy(ring.data() + at, line, length);
        at += length;
        benchmark::DoNotOptimize(ring.data());
        const auto end = Clock::now();
        samples.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_FormatAndCopyBaseline)->Iterations(1000000)->Unit(benchmark::kNanosecond);

// Writer: a batch queued while the writer is held, then the time from release until the writer
// has ended. Loop: the same record bytes through a default-buffered FILE, fwrite per record.
void BM_WriterVersusBufferedLoop(benchmark::State& state) {
    const auto records = static_cast<int>(state.range(0));
    ShmDir dir;
    const std::string text = RequestText();
    double writerSeconds = 0;
    double loopSeconds = 0;
    for (auto _ : state) {
        dir.Clear();
        OpenGate gate;
        CTraceLog log(platform::LocalTimeNow, [&gate](const std::string& p) { return gate.Open(p); });
        log.Log("%s", text.c_str());
        gate.WaitEntered();
        for (int i = 1; i < records; ++i) log.Log("%s", text.c_str());
        const auto writerStart = Clock::now();
        gate.Release();
        log.Shutdown(std::chrono::hours(1));
        writerSeconds += std::chrono::duration<double>(Clock::now() - writerStart).count();

        // The loop writes what the writer wrote: stamp, text, "\n" and separator, CR LF ends.
        std::string record = "[12:00:00]" + text;
        std::string stored;
        for (char c : record + "\n----------\n") {
            if (c == '\n') stored += '\r';
            stored += c;
        }
        const auto loopStart = Clock::now();
        std::FILE* file = std::fopen("HALVORN_LOGS/loop.log", "ab");
        for (int i = 0; i < records; ++i) std::fwrite(stored.data(), 1, stored.size(), file);
        std::fclose(file);
        loopSeconds += std::chrono::duration<double>(Clock::now() - loopStart).count();
    }
    const double total = static_cast<double>(records) * static_cast<double>(state.iterations());
    state.counters["writer_records_per_s"] = total / writerSeconds;
    state.counters["loop_records_per_s"] = total / loopSeconds;
    state.counters["writer_to_loop"] = loopSeconds / writerSeconds;
}
BENCHMARK(BM_WriterVersusBufferedLoop)->Arg(200000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
