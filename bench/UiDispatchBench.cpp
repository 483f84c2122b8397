// Latency probe of the Qt user-interface thread while it waits for a worker: during a wait in
// QtUiThread::WaitWithMessagePump that a worker thread ends after two seconds, how long the
// thread goes between two dispatches. Three sources of work:
//   timer   a 0 ms QTimer (a dispatch on every pass of the loop)
//   posted  a task that posts the next one to the UI thread through PostToUiThread
//   sent    a worker sending a task every millisecond through SendToUiThread, as the status
//           monitor delivers reports; the figure is the time from the send to the task's run
//
//   build/bench/bench/UiDispatchBench [waits]     (offscreen unless DISPLAY is set)

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/QtUiThread.h"
#include "platform/Event.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(2);

// Machine-readable copies of the table's figures, printed after it.
std::string g_figures;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// One wait of kWait on a worker's end, with `during` started before it and stopped after.
void Wait(QtUiThread& ui, const std::function<void()>& start, const std::function<void()>& stop) {
    platform::Event ended;
    std::thread worker([&ended] {
        std::this_thread::sleep_for(kWait);
        ended.Set();
    });
    start();
    const platform::WaitHandle handle = ended.Handle();
    const int result = ui.WaitWithMessagePump({&handle, 1});
    stop();
    worker.join();
    if (result != 0) std::fprintf(stderr, "wait returned %d\n", result);
}

// Gaps between consecutive time stamps, in microseconds.
std::vector<double> Gaps(const std::vector<Clock::time_point>& stamps) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        gaps.push_back(Micros(stamps[i] - stamps[i - 1]));
    return gaps;
}

void Report(const char* name, std::vector<double> samples) {
    if (samples.empty()) {
        std::printf("%-7s no samples\n", name);
        return;
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&samples](double q) {
        return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    std::printf("%-7s %10zu %10.1f %10.1f %10.1f %10.1f\n", name, samples.size(), at(0.5), at(0.99),
                at(0.999), samples.back());
    // The same figures as "figure NAME VALUE" lines, printed after the table for bench/run.sh.
    char line[160];
    const std::pair<const char*, double> figures[] = {
        {"samples", static_cast<double>(samples.size())},
        {"median_us", at(0.5)},
        {"p99_us", at(0.99)},
        {"p999_us", at(0.999)},
        {"max_us", samples.back()}};
    for (const auto& [key, value] : figures) {
        std::snprintf(line, sizeof line, "figure %s_%s %.3f\n", name, key, value);
        g_figures += line;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    const int waits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QtUiThread ui;

    std::vector<double> timerGaps;
    std::vector<double> postedGaps;
    std::vector<double> sentLatency;
    for (int w = 0; w < waits; ++w) {
        std::vector<Clock::time_point> stamps;
        stamps.reserve(4'000'000);
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&stamps] { stamps.push_back(Clock::now()); });
        Wait(
            ui, [&timer] { timer.start(); }, [&timer] { timer.stop(); });
        const auto gaps = Gaps(stamps);
        timerGaps.insert(timerGaps.end(), gaps.begin(), gaps.end());

        stamps.clear();
        bool posting = true;
        std::function<void()> next = [&] {
            stamps.push_back(Clock::now());
            if (posting) ui.PostToUiThread(next);
        };
        Wait(
            ui, [&] { ui.PostToUiThread(next); }, [&posting] { posting = false; });
        QCoreApplication::processEvents();  // the last posted task, after the flag went down
        const auto postGaps = Gaps(stamps);
        postedGaps.insert(postedGaps.end(), postGaps.begin(), postGaps.end());

        std::atomic<bool> sending{true};
        std::vector<double> latency;
        latency.reserve(4000);
        platform::Event senderLeft;
        std::thread sender;
        Wait(
            ui,
            [&] {
                sender = std::thread([&] {
                    while (sending) {
                        const auto sent = Clock::now();
                        ui.SendToUiThread(
                            [&latency, sent] { latency.push_back(Micros(Clock::now() - sent)); },
                            1000);
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    senderLeft.Set();
                });
            },
            [&sending] { sending = false; });
        // The sender may be inside a send that needs the UI thread: keep dispatching until it
        // has left.
        const platform::WaitHandle left = senderLeft.Handle();
        ui.WaitWithMessagePump({&left, 1});
        sender.join();
        sentLatency.insert(sentLatency.end(), latency.begin(), latency.end());
    }

    std::printf("%d waits of %lld s each; figures in microseconds\n", waits,
                static_cast<long long>(kWait.count()));
    std::printf("%-7s %10s %10s %10s %10s %10s\n", "source", "samples", "median", "p99", "p99.9",
                "max");
    Report("timer", timerGaps);
    Report("posted", postedGaps);
    Report("sent", sentLatency);
    std::fputs(g_figures.c_str(), stdout);
    return 0;
}
