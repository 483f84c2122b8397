// Status reports: how long a report takes from the server raising it to its row being added,
// by the shared block (polled every 10 ms) and by the pushed road; what the idle monitor costs
// in CPU; and what the report reader costs per report and on texts far larger than a report.
//
//   cmake --preset bench && cmake --build --preset bench --target StatusBench
//   build/bench/bench/StatusBench [--idle-seconds=N] [--deep-levels=N] [Google Benchmark flags]

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/ObjectNames.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "status/JsonReader.h"
#include "status/ProgressList.h"
#include "status/ReportReceiver.h"
#include "status/StatusMonitor.h"
#include "window/HeadlessUiThread.h"
#include "window/WindowPort.h"

// Every heap allocation of the program is counted, so the reader's allocations can be told.
namespace {
// Constant-initialised, so it is ready for allocations made before main, such as those of the
// BENCHMARK registrations. The count only rises and covers all threads: a reading means something
// only as the difference between two loads, taken while no other thread is allocating. Relaxed
// order is enough because no other data is published through it.
std::atomic<long> g_allocations{0};
}  // namespace

// A size of 0 is raised to 1 because malloc(0) may return null, which would be taken here for
// exhausted memory, while operator new must return a non-null pointer.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once, not twice.
void* operator new[](std::size_t size) { return operator new(size); }
// Reports failure by returning null instead of throwing; the attempt is counted either way.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// The forms of new above end in malloc, so free is the matching release. Releases are not counted,
// and an allocation stays in the tally after it is freed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
namespace layout = platform::status_block;

// A report of 200 bytes, as the server sends them.
std::string Report200() {
    // This opening part is 151 bytes long and ends inside the still open Note string.
    std::string text =
        R"({"PadState":"12","Mnemonic":"PinEntry","DisplayMsg":"Enter PIN and press OK",)"
        R"("Seq":1042,"Lane":3,"Device":{"Model":"Pad-7","Firmware":"4.2.1"},"Note":")";
    // Fills Note so that the total is exact: 200 - 151 - 2 leaves 47 x's, and the closing quote
    // and brace bring it to 200. The subtraction is unsigned, so the opening part must not grow
    // beyond 198 bytes, or the count wraps to a huge length.
    text += std::string(200 - text.size() - 2, 'x');
    text += "\"}";
    return text;
}

// The progress list alone: the row cells are kept so the work of building them is real.
class ListWindow : public IWindowPort {
public:
    std::vector<std::vector<std::string>> cells;
    CHeadlessUiThread ui;

    std::string GetDlgItemText(int) const override { return {}; }
    void SetDlgItemText(int, const std::string&) override {}
    bool IsDlgButtonChecked(int) const override { return false; }
    void CheckDlgButton(int, bool) override {}
    bool IsDlgItemEnabled(int) const override { return true; }
    void EnableDlgItem(int, bool) override {}
    bool IsDlgItemVisible(int) const override { return true; }
    int GetCurSel(int) const override { return -1; }
    void SetCurSel(int, int) override {}
    int GetItemCount(int) const override { return 0; }
    std::string GetItemText(int, int) const override { return {}; }
    void SetupReportList(int, const std::vector<ListColumn>&) override {}
    std::vector<ListColumn> GetListColumns(int) const override { return {}; }
    void DeleteAllRows(int) override { cells.clear(); }
    void AppendRow(int, const std::vector<std::string>& row) override { cells.push_back(row); }
    int GetRowCount(int) const override { return static_cast<int>(cells.size()); }
    std::string GetRowText(int, int, int) const override { return {}; }
    void SetFixedPitchFont(int) override {}
    void SubclassAmountEdit(int, CAmountEdit&) override {}
    bool Closed() const override { return false; }
    void MessageBeep() override {}
    void EndDialog(int) override {}
    unsigned long WindowHandle() const override { return 990001; }
    void EnableWindow(bool) override {}
    bool IsWindowEnabled() const override { return true; }
    void ShowDlgItem(int, bool) override {}
    std::unique_ptr<IPleaseWaitView> CreatePleaseWait(std::function<void()>) override {
        return nullptr;
    }
    IUiThreadPort& UiThread() override { return ui; }
    void SetListRedraw(int, bool) override {}
    void EnsureRowVisible(int, int) override {}

protected:
    void OpenMessageBox(const std::string&) override {}
    void OpenAboutBox() override {}
    int OpenPrompt(PromptDialogData&) override { return 0; }
    void OpenReceipt(const std::string&) override {}
};

// Machine-readable copies of the probe's figures ("figure NAME VALUE"), printed after them for
// bench/run.sh.
std::string g_figures;

// Collects lines in g_figures rather than printing them, so main can put them out together after
// the readable results. A line longer than the buffer is cut short and loses its newline, so names
// have to stay well under 160 characters.
void Figure(const std::string& name, double value) {
    char line[160];
    std::snprintf(line, sizeof line, "figure %s %.4f\n", name.c_str(), value);
    g_figures += line;
}

struct Latency {
    double median, p99, max;
};

// Takes the samples by value because it sorts them. At least one is required. For 500 samples the
// median is element 250, the p99 element 495 and the maximum element 499.
Latency Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back()};
}

// Runs `server` on its own thread while this thread is the UI thread; the server returns the
// latencies it saw.
template <typename Server>
std::vector<double> RunWithUiThread(ListWindow& window, Server server) {
    // The calling thread pumps messages until the server is finished. Without the pump no row
    // would be added, and a server blocked in WaitForRow would never return.
    platform::Event done;
    std::vector<double> samples;
    std::thread serverThread([&] {
        // The samples are stored before the event is set, and the join comes before they are
        // returned, so the caller sees the complete vector.
        samples = server();
        done.Set();
    });
    const platform::WaitHandle handles[] = {done.Handle()};
    window.ui.WaitWithMessagePump(handles);
    serverThread.join();
    return samples;
}

// The time of the last row added, and an event the server waits on without taking a core.
struct RowClock {
    // Holds raw steady-clock ticks since the clock's epoch, so that a start time from the same
    // clock can be subtracted directly.
    std::atomic<long long> addedNs{0};
    platform::Event added;
};

// The callback keeps references to both arguments, so the window and the clock must outlive
// whatever receives this target. The callers declare them first, which destroys them last.
CopyDataTarget TargetFor(ListWindow& window, RowClock& clock) {
    return {&window.ui, window.WindowHandle(),
            [&window, &clock](unsigned long, const CopyData& data) {
                AddProgressRow(window, data, std::time(nullptr));
                // Read after AddProgressRow, so building the row is part of the latency. The time
                // is stored before the event is set; the other way round, the waiting server could
                // read the time of the previous row.
                clock.addedNs.store(Clock::now().time_since_epoch().count());
                clock.added.Set();
            }};
}

// Waits for the next row and returns the time it was added.
long long WaitForRow(RowClock& clock) {
    // Waits without a time limit, so a lost report hangs the probe. The reset is sound only with
    // one report in flight: the servers raise the next one after this returns, so no later signal
    // can be wiped out.
    clock.added.Wait(-1);
    clock.added.Reset();
    return clock.addedNs.load();
}

void MeasureBlockLatency(int samples) {
    ListWindow window;
    RowClock rowClock;
    auto block =
        platform::OwnedSharedBlock::Create(layout::kGlobalName, layout::kReportText + 4096);
    CStatusMonitor monitor;
    monitor.Start(TargetFor(window, rowClock));
    const std::string report = Report200();
    auto latencies = RunWithUiThread(window, [&] {
        std::vector<double> ms;
        std::mt19937 random(7);
        std::uniform_int_distribution<int> phase(0, 10000);
        auto flag = block->Flag(layout::kReportFlag);
        for (int i = 0; i < samples; ++i) {
            // A random pause puts the report anywhere in the poll cycle.
            std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
            std::memcpy(block->data() + layout::kReportText, report.c_str(), report.size() + 1);
            const auto raised = Clock::now();
            flag.store(1);
            const long long added = WaitForRow(rowClock);
            ms.push_back(static_cast<double>(added - raised.time_since_epoch().count()) / 1e6);
            while (flag.load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return ms;
    });
    monitor.Stop();
    block->Unlink();
    const Latency l = Summarise(latencies);
    std::printf("block  latency, %d reports: median %.2f ms, p99 %.2f ms, max %.2f ms\n", samples,
                l.median, l.p99, l.max);
    Figure("block_median_ms", l.median);
    Figure("block_p99_ms", l.p99);
    Figure("block_max_ms", l.max);
}

void MeasurePushedLatency(int samples) {
    ListWindow window;
    RowClock rowClock;
    // Bound before the first send and held until the function ends. Being declared after the
    // window and the clock, it is destroyed before them.
    auto receiver = CReportReceiver::Bind(TargetFor(window, rowClock));
    const std::string report = Report200();
    auto latencies = RunWithUiThread(window, [&] {
        std::vector<double> ms;
        for (int i = 0; i < samples; ++i) {
            // Read before Send, so the cost of sending counts as well. Each turn waits for its row
            // before the next report goes out, so no time spent queueing behind earlier reports
            // enters the figure.
            const auto sent = Clock::now();
            platform::ReportEndpoint::Send(window.WindowHandle(), 1, report);
            const long long added = WaitForRow(rowClock);
            ms.push_back(static_cast<double>(added - sent.time_since_epoch().count()) / 1e6);
        }
        return ms;
    });
    const Latency l = Summarise(latencies);
    std::printf("pushed latency, %d reports: median %.3f ms, p99 %.3f ms, max %.3f ms\n", samples,
                l.median, l.p99, l.max);
    Figure("pushed_median_ms", l.median);
    Figure("pushed_p99_ms", l.p99);
    Figure("pushed_max_ms", l.max);
}

// Sums the CPU time of all threads in the process, so a thread the monitor runs is included along
// with the one that started it.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU of the whole process while `idle` runs for `seconds` and this thread sleeps.
template <typename Idle>
void MeasureIdleCpu(const char* what, const char* key, int seconds, Idle idle) {
    // The idle function runs on a thread of its own and must return once this event is set, or the
    // join below never ends.
    platform::Event stop;
    std::thread runner([&] { idle(stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the start
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // Both differences are taken before the stop event is set, which keeps the shutdown out of the
    // figure just as the 200 ms pause keeps out the start.
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    stop.Set();
    runner.join();
    // The quotient is the share of one core. A share of 0.001 prints as 0.1 % and as 10 us per 10
    // ms, since 0.001 * 1e6 / 100 is 10.
    std::printf("idle, %s, %d s: %.3f %% of one core (%.1f us per 10 ms)\n", what, seconds,
                100.0 * cpu / wall, cpu / wall * 1e6 / 100.0);
    Figure(std::string("idle_") + key + "_percent", 100.0 * cpu / wall);
}

void IdleMonitor(platform::Event& stop, bool withBlock) {
    ListWindow window;
    RowClock rowClock;
    std::unique_ptr<platform::OwnedSharedBlock> block;
    if (withBlock) block = platform::OwnedSharedBlock::Create(layout::kGlobalName, 20000);
    CStatusMonitor monitor;
    // Started on a thread of its own, which then only waits, as a UI thread at rest does.
    monitor.Start(TargetFor(window, rowClock));
    stop.Wait(-1);
    monitor.Stop();
    if (block) block->Unlink();
}

// The floor of this machine: a thread that only wakes every 10 ms.
void IdleWakeups(platform::Event& stop) {
    // Wait returns false when its 10 ms pass without the event, so the loop wakes about 100 times
    // a second and ends when the event is set.
    while (!stop.Wait(10)) {
    }
}

void BM_ReaderParse(benchmark::State& state) {
    const std::string report = Report200();
    long allocations = 0;
    for (auto _ : state) {
        // Read before the reader is constructed, so each iteration counts a fresh reader's
        // allocations and none of the loop's own surroundings.
        const long before = g_allocations.load(std::memory_order_relaxed);
        CJsonReader reader;
        benchmark::DoNotOptimize(reader.Parse(report));
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    // An average over the iterations of this run: 3,000 allocations in 1,000 iterations would show
    // as 3.
    state.counters["allocs/report"] = benchmark::Counter(static_cast<double>(allocations) /
                                                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReaderParse);

// What the console does with each report: a fresh reader, the parse, the three lookups.
void ParseAndLookUp(const std::string& text) {
    CJsonReader reader;
    reader.Parse(text);
    std::string padState = reader.GetValue("PadState");
    std::string mnemonic = reader.GetValue("Mnemonic");
    std::string displayMsg = reader.GetValue("DisplayMsg");
    benchmark::DoNotOptimize(padState.data());
    benchmark::DoNotOptimize(mnemonic.data());
    benchmark::DoNotOptimize(displayMsg.data());
}

void BM_ReaderParseAndThreeLookups(benchmark::State& state) {
    const std::string report = Report200();
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        ParseAndLookUp(report);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs/report"] = benchmark::Counter(static_cast<double>(allocations) /
                                                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReaderParseAndThreeLookups);

// Each report timed on its own, for the median the goal is set on.
void ReaderMedian(int samples) {
    const std::string report = Report200();
    std::vector<double> ns;
    ns.reserve(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        ParseAndLookUp(report);
        ns.push_back(static_cast<double>((Clock::now() - start).count()));
    }
    std::sort(ns.begin(), ns.end());
    std::printf(
        "reader, 200-byte report, parse and three lookups, %d samples: median %.0f ns, "
        "p99 %.0f ns\n",
        samples, ns[ns.size() / 2], ns[ns.size() * 99 / 100]);
    Figure("reader_median_ns", ns[ns.size() / 2]);
    Figure("reader_p99_ns", ns[ns.size() * 99 / 100]);
}

// The reader on texts far beyond a report's few hundred bytes, each timed whole (parse and the
// three lookups): a report of 1 MB, and the three shapes whose scan once grew with the square
// of their size. A report's length is not capped, so each is a text a misbehaving server could
// send to the user-interface thread.
void ReaderLargeTexts(int rounds, int deepLevels) {
    std::string report =
        R"({"PadState":"Ready","Mnemonic":"SALE","DisplayMsg":"Insert, tap or swipe","Items":[)";
    for (int n = 1; report.size() < (1u << 20); ++n) {
        report += (n == 1 ? "" : ",") + std::string(R"({"Item":"Widget )") + std::to_string(n) +
                  R"(","Price":"1.99","Qty":"1"})";
    }
    report += "]}";
    std::string keys = "{";
    for (int i = 0; i < 100000; ++i) keys += i == 0 ? R"("a":1)" : R"(,"a":1)";
    keys += "}";
    std::string arrays = R"({"a":[)";
    for (int i = 0; i < 100000; ++i) arrays += i == 0 ? "[]" : ",[]";
    arrays += "]}";
    const std::string deep = R"({"a":)" + std::string(static_cast<std::size_t>(deepLevels), '[') +
                             std::string(static_cast<std::size_t>(deepLevels), ']') + "}";
    const struct {
        const char* key;
        const char* label;
        const std::string& text;
    } shapes[] = {{"1mb", "a 1 MB report (line items)", report},
                  {"keys", "an object of 100,000 keys", keys},
                  {"arrays", "an array of 100,000 empty arrays", arrays},
                  {"deep", "nesting of arrays, levels as given", deep}};
    for (const auto& shape : shapes) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; ++r) {
            const auto start = Clock::now();
            ParseAndLookUp(shape.text);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("reader, %s (%zu bytes), parse and three lookups, %d rounds: median %.2f ms, "
                    "max %.2f ms\n",
                    shape.label, shape.text.size(), rounds, ms[ms.size() / 2], ms.back());
        Figure(std::string("reader_") + shape.key + "_ms", ms[ms.size() / 2]);
        Figure(std::string("reader_") + shape.key + "_max_ms", ms.back());
    }
    Figure("reader_deep_levels", deepLevels);
}

}  // namespace

int main(int argc, char** argv) {
    int idleSeconds = 10;
    int deepLevels = 1000000;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0) {
            idleSeconds = std::atoi(argv[i] + 15);
        } else if (std::strncmp(argv[i], "--deep-levels=", 14) == 0) {
            deepLevels = std::atoi(argv[i] + 14);
        } else {
            rest.push_back(argv[i]);
        }
    }
    platform::SetObjectNamespace("statusbench" + std::to_string(::getpid()));

    MeasureBlockLatency(500);
    MeasurePushedLatency(5000);
    MeasureIdleCpu("bare 10 ms wake-ups", "bare_wakeups", idleSeconds, IdleWakeups);
    MeasureIdleCpu("monitor, block present", "monitor_block", idleSeconds,
                   [](platform::Event& stop) { IdleMonitor(stop, true); });
    MeasureIdleCpu("monitor, no block", "monitor_no_block", idleSeconds,
                   [](platform::Event& stop) { IdleMonitor(stop, false); });
    ReaderMedian(200000);
    ReaderLargeTexts(5, deepLevels);
    std::fputs(g_figures.c_str(), stdout);
    std::fflush(stdout);

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
