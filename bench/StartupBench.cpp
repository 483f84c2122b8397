// Start-up probe: time from starting a process to its first window being exposed, in the same
// run: the console (the application object, the main window and its opening sequence); its
// floor, the same window's widgets built from the same control table with no logic behind
// them (no opening sequence, no status channels, no trace log); and an empty Qt dialog of the
// same size, which shows what the widgets themselves cost. Each sample is a fresh process, so
// library loading and QApplication set-up count for all three.
//
//   build/bench/bench/StartupBench [runs]     (offscreen unless DISPLAY is set)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Percentile.h"
#include "app/ConsoleApp.h"
#include "gui/ConsoleWindow.h"
#include "gui/DialogUnits.h"
#include "gui/QtMainWindowHost.h"
#include "window/ControlTable.h"

extern char** environ;

namespace {

// Reports the first exposed window on stdout and ends the process at once, so that teardown
// is not part of the figure.
class ShownProbe : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed()) {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return false;
    }
};

int RunProbe(int argc, char** argv, const std::string& mode) {
    QApplication app(argc, argv);
    ShownProbe probe;
    app.installEventFilter(&probe);
    if (mode == "console") {
        QtMainWindowHost host;
        CConsoleApp().InitInstance(host);
    } else if (mode == "floor") {
        ConsoleWindow window;
        window.show();
        app.exec();
    } else {
        QDialog dialog;
        dialog.resize(DluToPixels(dialog.font(), kConsoleWidthDlu, kConsoleHeightDlu));
        dialog.show();
        app.exec();
    }
    return 1;  // never shown
}

double SampleMs(const char* self, const char* mode) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* args[] = {const_cast<char*>(self), const_cast<char*>("--probe"), const_cast<char*>(mode),
                    nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[16] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    const auto end = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0 || std::strncmp(buffer, "shown", 5) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--probe") == 0) {
        return RunProbe(argc, argv, argv[2]);
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;
    if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    // The console keeps settings.dat and its log directory in the working directory.
    const auto dir = std::filesystem::temp_directory_path() / "tillbridge-startup-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    std::vector<double> bare, widgets, console;
    // Warms the page cache for all three.
    for (const char* mode : {"bare", "floor", "console"}) SampleMs(self.c_str(), mode);
    for (int i = 0; i < runs; ++i) {
        bare.push_back(SampleMs(self.c_str(), "bare"));
        widgets.push_back(SampleMs(self.c_str(), "floor"));
        console.push_back(SampleMs(self.c_str(), "console"));
    }
    const auto failed = [](const std::vector<double>& v) {
        return std::count(v.begin(), v.end(), -1.0) > 0;
    };
    if (failed(bare) || failed(widgets) || failed(console)) {
        std::fprintf(stderr, "a probe did not show its window\n");
        return 1;
    }
    const double bareMedian = Percentile(bare, 0.5), floorMedian = Percentile(widgets, 0.5),
                 consoleMedian = Percentile(console, 0.5);
    std::printf("start-up to first window exposed, %d runs each (ms)\n", runs);
    std::printf("  empty dialog    : median %.1f  p90 %.1f\n", bareMedian, Percentile(bare, 0.9));
    std::printf("  widgets, bare   : median %.1f  p90 %.1f\n", floorMedian, Percentile(widgets, 0.9));
    std::printf("  console         : median %.1f  p90 %.1f\n", consoleMedian,
                Percentile(console, 0.9));
    std::printf("  console / widgets bare: %.2f; widgets bare / empty dialog: %.2f\n",
                consoleMedian / floorMedian, floorMedian / bareMedian);
    // The same figures, one "figure NAME VALUE" line each, for bench/run.sh.
    std::printf("figure runs %d\n", runs);
    std::printf("figure bare_median_ms %.3f\n", bareMedian);
    std::printf("figure floor_median_ms %.3f\n", floorMedian);
    std::printf("figure console_median_ms %.3f\n", consoleMedian);
    std::printf("figure ratio %.4f\n", consoleMedian / floorMedian);
    std::printf("figure floor_ratio %.4f\n", floorMedian / bareMedian);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
