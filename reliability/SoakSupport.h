#pragma once

// What the fault and load runs share: a private object name space, a real simulator process,
// the console's logic on the in-memory window, a watchdog against hangs, the process's resident
// size and a reader of the day log that matches every request with its reply.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ConsoleDlg.h"
#include "sim/launch/SimLauncher.h"
#include "window/MemoryWindow.h"
#include "window/UiThreadPort.h"
#include "window/WindowPort.h"

namespace soak {

// Puts the process on a name space of its own ("soak-<what>-<pid>"), for its objects and for the
// plug-in (which reads the environment), and loads the built plug-in for every request.
void UsePrivateNamespace(const std::string& what);

// A fresh working directory under the system's temporary directory, made current; removed with
// everything in it when the object goes.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_previous;
};

// tillgate-sim at `speed` on the current name space, started and waited for (Ready() tells);
// its output goes to a file of its own that goes with it.
class Simulator : public tillgate::SimLauncher {
public:
    explicit Simulator(const std::string& speed);
};

// The console's logic on the in-memory window, opened in the current directory, with the
// integration dialogs suppressed. Every exchange is kept in order until taken.
struct Exchange {
    int trace = 0;  // the trace number the request was logged under
    std::string request;
    std::string reply;
};
class Console {
public:
    Console();
    ~Console();
    MemoryWindow window;
    CConsoleDlg dlg{window};

    // Clicks the button; false when the click did not end within `limit` (the UI thread's
    // wait was then quit, as a stuck control would need).
    bool Press(int id, std::chrono::milliseconds limit = std::chrono::seconds(30));
    std::string Text(int id) const { return window.GetDlgItemText(id); }
    // Runs the UI thread until a progress row shows this mnemonic and display text.
    bool WaitForRow(const std::string& mnemonic, const std::string& display,
                    std::chrono::milliseconds limit);
    // Lets go of what the window recorded of its modal steps, so a long run holds none of it.
    void Forget();

    std::vector<Exchange> exchanges;
};

// An exchange as the day log should hold it, in a few bytes: a long run keeps one per request
// without the memory of the texts showing up in its resident size.
struct Fingerprint {
    int trace = 0;
    std::uint64_t request = 0;  // hash of the request record's text as stored
    std::uint64_t reply = 0;    // hash of the reply record's text as stored
};
Fingerprint Fingerprinted(const Exchange& exchange);

// The value of the first element of that name in a reply ("" when missing).
std::string ReplyValue(const std::string& reply, const std::string& name);

// Resident set size of this process in KiB (VmRSS of /proc/self/status), -1 when unknown.
long ResidentKiB();

// The day log of the working directory's HALVORN_LOGS ("" when there is none).
std::string ReadDayLog();

// Checks the day log against the exchanges by trace number: each of `required` is there exactly
// once, its "TRACE DATA:<n>" request record followed at once by its reply record, both as sent
// and received; no trace number is there twice, none above `lastTrace`, and no reply record
// stands without its request. Trace numbers not in `required` may be missing (lost in an
// outage). Problems are returned as text, empty when it held. With `outages`, a request or a
// reply whose partner was lost in an outage is no problem unless it is required.
std::vector<std::string> CheckDayLog(const std::string& dayLog,
                                     const std::vector<Fingerprint>& required, int lastTrace,
                                     bool outages = false);

// Percentile (0-100) of the values, which it sorts.
double Percentile(std::vector<double>& values, double percent);

// A checkout server's burst of pushed status reports: `count` report datagrams ("report <i>" as
// the display text, i = 1 ... count) sent to the window's report endpoint as fast as they go, on
// a thread of its own. One the window's full queue refused after its wait is sent again (up to
// ten tries), as the simulator's reporter would not, so that every one must show. Beside it, a
// task posted to the UI thread every millisecond records how long it waited to run.
class ReportBurst {
public:
    ReportBurst(unsigned long endpoint, int count, IUiThreadPort& ui);
    ~ReportBurst();  // Join
    ReportBurst(const ReportBurst&) = delete;
    ReportBurst& operator=(const ReportBurst&) = delete;

    bool Sent() const { return m_sent; }
    // Waits for both threads; after it the figures below are final.
    void Join();
    int Retried() const { return m_retried; }
    int Lost() const { return m_lost; }
    double SendingSeconds() const;
    // Milliseconds each probe waited; read on the UI thread, or after Join.
    std::vector<double>& Latencies() { return m_latencies; }

private:
    std::atomic<bool> m_sent{false};
    std::atomic<int> m_retried{0};
    std::atomic<int> m_lost{0};
    std::chrono::steady_clock::time_point m_started, m_sentAll;
    std::vector<double> m_latencies;  // UI thread only until Join
    std::thread m_sender;
    std::thread m_prober;
};

// The burst as the progress list shows it: rows whose display text is not "report <row + 1>",
// and the last row's display text.
struct BurstRows {
    int rows = 0;
    int outOfOrder = 0;
    std::string last;
};
BurstRows ReadBurstRows(const IWindowPort& window);
// What the run's checks found wrong with a finished burst of `count` reports: one sent was lost,
// not every report shown, shown out of order, the last not last, or no probe ran.
std::vector<std::string> BurstProblems(ReportBurst& burst, const BurstRows& shown, int count);

}  // namespace soak
