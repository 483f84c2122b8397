// A burst of pushed status reports to the real Qt console window (offscreen), while a probe
// measures how long the window's UI thread takes to run a posted task:
//   soak_reports [COUNT]
// Exit status 0 when every report was shown once, in order, the last one last; 1 otherwise.

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/ConsoleDlg.h"
#include "gui/ConsoleWindow.h"
#include "platform/ObjectNames.h"
#include "platform/ReportEndpoint.h"
#include "window/ControlIds.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A name space and a working directory of its own: no running console or simulator is met,
    // and settings.dat and the log stay out of the caller's directory.
    const std::string space = "soak-qtreports-" + std::to_string(::getpid());
    ::setenv("TILLGATE_NAMESPACE", space.c_str(), 1);
    platform::SetObjectNamespace(space);
    std::string work = (std::filesystem::temp_directory_path() / "tillbridge-soak-XXXXXX").string();
    if (::mkdtemp(work.data()) == nullptr) return 2;
    std::filesystem::current_path(work);

    QApplication application(argc, argv);
    int failures = 0;
    {
        ConsoleWindow window;
        CConsoleDlg dlg(window);
        window.Attach(&dlg);
        dlg.OnInitDialog();
        window.show();
        const unsigned long handle = window.WindowHandle();

        std::atomic<bool> done{false};
        std::atomic<int> retried{0};
        std::atomic<int> lost{0};
        const auto started = Clock::now();
        Clock::time_point sentAll;
        std::thread sender([&] {
            for (int i = 1; i <= count; ++i) {
                const std::string report = "{\"PadState\":\"Busy\",\"Mnemonic\":\"M" +
                                           std::to_string(i) + "\",\"DisplayMsg\":\"report " +
                                           std::to_string(i) + "\"}";
                int attempts = 0;
                while (!platform::ReportEndpoint::Send(handle, 1, report) && ++attempts < 10) {
                    ++retried;
                }
                if (attempts == 10) ++lost;
            }
            sentAll = Clock::now();
            done = true;
        });
        std::vector<double> latencies;  // UI thread only
        latencies.reserve(400000);
        std::thread prober([&] {
            while (!done) {
                const auto posted = Clock::now();
                window.UiThread().PostToUiThread(
                    [&latencies, posted] { latencies.push_back(Ms(Clock::now() - posted)); });
                std::this_thread::sleep_for(1ms);
            }
        });

        const auto deadline = Clock::now() + 300s;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if ((done && window.GetRowCount(IDC_PROGRESS_LIST) >= count - lost) ||
                Clock::now() > deadline) {
                QApplication::quit();
            }
        });
        check.start(10);
        QApplication::exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        sender.join();
        prober.join();
        QApplication::processEvents();

        const int rows = window.GetRowCount(IDC_PROGRESS_LIST);
        int outOfOrder = 0;
        for (int row = 0; row < rows; ++row) {
            if (window.GetRowText(IDC_PROGRESS_LIST, row, 3) != "report " + std::to_string(row + 1))
                ++outOfOrder;
        }
        const std::string last =
            rows > 0 ? window.GetRowText(IDC_PROGRESS_LIST, rows - 1, 3) : std::string();
        std::printf(
            "reports (Qt window, offscreen): %d sent in %.2f s, all shown after %.2f s; %d resent "
            "after a full queue, %d lost; %d rows, %d not in sending order, last shown \"%s\"\n",
            count, std::chrono::duration<double>(sentAll - started).count(), seconds,
            retried.load(), lost.load(), rows, outOfOrder, last.c_str());
        std::printf(
            "Qt UI thread answer to a posted task during the burst (%zu probes): median %.2f ms, "
            "p99 %.2f ms, max %.2f ms\n",
            latencies.size(), Percentile(latencies, 50), Percentile(latencies, 99),
            latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end()));
        const auto fail = [&failures](const std::string& what) {
            ++failures;
            std::printf("FAIL: %s\n", what.c_str());
        };
        if (lost > 0) fail(std::to_string(lost.load()) + " report(s) could not be sent");
        if (rows != count) fail("shown " + std::to_string(rows) + " of " + std::to_string(count));
        if (outOfOrder > 0) fail(std::to_string(outOfOrder) + " row(s) out of order");
        if (last != "report " + std::to_string(count))
            fail("the last report shown is not the last");
        if (latencies.empty()) fail("no posted task ran during the burst");
        window.Attach(nullptr);
    }
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(work, ignored);
    return failures == 0 ? 0 : 1;
}
