// A burst of pushed status reports to the real Qt console window (offscreen), while a probe
// measures how long the window's UI thread takes to run a posted task:
//   soak_reports [COUNT]
// Exit status 0 when every report was shown once, in order, the last one last; 1 otherwise.

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QtConsole.h"
#include "SoakSupport.h"
#include "gui/ConsoleWindow.h"
#include "window/ControlIds.h"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A name space of its own: no running console or simulator is met.
    soak::UsePrivateNamespace("qtreports");

    QApplication application(argc, argv);
    std::vector<std::string> problems;
    {
        // In a working directory of its own: settings.dat and the log stay out of the caller's.
        QtConsole console;
        ConsoleWindow& window = console.Window();

        const auto started = Clock::now();
        soak::ReportBurst burst(window.WindowHandle(), count, window.UiThread());
        const auto deadline = started + std::chrono::seconds(300);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if ((burst.Sent() && window.GetRowCount(IDC_PROGRESS_LIST) >= count - burst.Lost()) ||
                Clock::now() > deadline) {
                QApplication::quit();
            }
        });
        check.start(10);
        QApplication::exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        burst.Join();
        QApplication::processEvents();

        const soak::BurstRows shown = soak::ReadBurstRows(window);
        std::vector<double>& latencies = burst.Latencies();
        const std::size_t probes = latencies.size();
        const double p50 = soak::Percentile(latencies, 50), p99 = soak::Percentile(latencies, 99);
        std::printf(
            "reports (Qt window, offscreen): %d sent in %.2f s, all shown after %.2f s; %d resent "
            "after a full queue, %d lost; %d rows, %d not in sending order, last shown \"%s\"\n",
            count, burst.SendingSeconds(), seconds, burst.Retried(), burst.Lost(), shown.rows,
            shown.outOfOrder, shown.last.c_str());
        std::printf(
            "Qt UI thread answer to a posted task during the burst (%zu probes): median %.2f ms, "
            "p99 %.2f ms, max %.2f ms\n",
            probes, p50, p99, latencies.empty() ? 0 : latencies.back());
        problems = soak::BurstProblems(burst, shown, count);
    }
    for (const std::string& problem : problems) std::printf("FAIL: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}
