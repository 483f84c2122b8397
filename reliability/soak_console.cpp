// Fault and load runs of the console's logic against the real simulator through the real
// plug-in (the way tillbridge-run drives it), printing their figures:
//   soak_console requests [COUNT] [RSS_BOUND_KIB]   requests in a row; resident size; day log
//   soak_console kills [COUNT]                     the simulator killed and restarted COUNT times
//   soak_console logdir [PER_PHASE]                the log directory removed, read-only, full
// Exit status 0 when every check held, 1 when one failed, 2 when the run could not start.

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "SoakSupport.h"
#include "app/CommandRunner.h"
#include "bridge/CancelEvent.h"
#include "log/TraceLog.h"
#include "platform/NamedEvent.h"
#include "platform/SharedBlock.h"
#include "window/ControlIds.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int g_failures = 0;

void Fail(const std::string& what) {
    ++g_failures;
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using ExchangeCheck = std::function<void(const soak::Exchange&)>;

// Presses the button, fingerprints its exchanges into `kept` (when given) and shows each to
// `check`, then lets the window forget them. False (a failure noted) when the press hung.
bool PressKept(soak::Console& console, int id, std::vector<soak::Fingerprint>* kept,
               const ExchangeCheck& check, std::chrono::milliseconds limit = 30s) {
    console.exchanges.clear();
    if (!console.Press(id, limit)) {
        Fail("button " + std::to_string(id) + " did not finish within " +
             std::to_string(limit.count()) + " ms");
        return false;
    }
    for (const soak::Exchange& exchange : console.exchanges) {
        if (kept != nullptr) kept->push_back(soak::Fingerprinted(exchange));
        if (check) check(exchange);
    }
    console.exchanges.clear();
    console.Forget();
    return true;
}

// Every reply of a healthy simulator: anything but an error.
ExchangeCheck NoErrors(int& errors) {
    return [&errors](const soak::Exchange& exchange) {
        if (soak::ReplyValue(exchange.reply, "CmdStatus") == "Error") {
            if (++errors <= 5) {
                Fail("trace " + std::to_string(exchange.trace) + ": " +
                     soak::ReplyValue(exchange.reply, "TextResponse"));
            }
        }
    };
}

// ---- run 1: requests in a row

int RunRequests(int count, long boundKiB) {
    soak::UsePrivateNamespace("requests");
    soak::WorkDir dir;
    soak::Simulator sim("instant");
    if (!sim.Ready()) {
        std::printf("tillgate-sim did not start\n");
        return 2;
    }
    // A sale and its void inside a ticket, then the administrative requests: the batch stays
    // empty, so the simulator's answers do not grow with the run.
    const int cycle[] = {IDC_BEGIN_TICKET,        IDC_LINE_ITEM_DISPLAY, IDC_CARD_DATA_COLLECTION,
                         IDC_AUTHORIZATION,       IDC_VOID_SALE_BY_REC,  IDC_END_TICKET,
                         IDC_SERVER_VERSION,      IDC_BATCH_SUMMARY,     IDC_SAF_STATISTICS,
                         IDC_VERIFY_CARD_REMOVED, IDC_GET_SIGNATURE,     IDC_CLEAR_LINE_ITEM};
    const int warm = std::min(1000, count / 5);
    // Made resident before the first measurement, so that the run's own records do not count
    // as growth of the console.
    std::vector<soak::Fingerprint> kept(static_cast<std::size_t>(count) + 16);
    kept.clear();
    long rssWarm = -1;
    long rssEnd = -1;
    int errors = 0;
    const ExchangeCheck check = NoErrors(errors);
    const auto started = Clock::now();
    {
        soak::Console console;
        console.window.Type(IDC_AMOUNT, "1234");
        for (std::size_t i = 0; g_traceCounter < count; ++i) {
            if (!PressKept(console, cycle[i % std::size(cycle)], &kept, check)) break;
            if (g_traceCounter == warm) rssWarm = soak::ResidentKiB();
            if (g_traceCounter % 1000 == 0) {
                std::printf("  after %5d requests: VmRSS %ld KiB\n", g_traceCounter,
                            soak::ResidentKiB());
            }
        }
        rssEnd = soak::ResidentKiB();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const bool flushed = GetTraceLog()->Shutdown(60s);
    std::printf("requests: %d in %.1f s (%.0f/s), %d error replies\n", g_traceCounter, seconds,
                g_traceCounter / seconds, errors);
    std::printf("VmRSS after %d: %ld KiB, after %d: %ld KiB, growth %ld KiB (bound %ld KiB)\n",
                warm, rssWarm, g_traceCounter, rssEnd, rssEnd - rssWarm, boundKiB);
    if (g_traceCounter != count) Fail("only " + std::to_string(g_traceCounter) + " requests");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' own bookkeeping (freed memory held in quarantine, shadow memory) grows
    // with the run, so the bound says nothing there.
    std::printf("resident size not checked under a sanitizer\n");
#else
    if (rssWarm < 0 || rssEnd - rssWarm > boundKiB) Fail("resident size grew beyond the bound");
#endif
    if (!flushed) Fail("the trace log did not write out within 60 s");

    const std::string dayLog = soak::ReadDayLog();
    const auto problems = soak::CheckDayLog(dayLog, kept, g_traceCounter);
    std::printf("day log: %zu bytes, %zu exchanges checked, %zu problem(s)\n", dayLog.size(),
                kept.size(), problems.size());
    for (std::size_t i = 0; i < problems.size() && i < 10; ++i) Fail(problems[i]);
    return g_failures == 0 ? 0 : 1;
}

// ---- run 3: the simulator killed at random moments

int RunKills(int rounds) {
    soak::UsePrivateNamespace("kills");
    soak::WorkDir dir;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::printf("kills: %d rounds, seed %u\n", rounds, seed);

    soak::Console console;
    int requests = 0, failed = 0, inFlight = 0, between = 0, recovered = 0;
    double worstFailureMs = 0;
    for (int round = 1; round <= rounds; ++round) {
        // Odd rounds at human speed, so most kills land inside a request; even rounds at
        // instant speed, where they land between requests as often as inside one.
        const bool human = round % 2 == 1;
        soak::Simulator sim(human ? "human" : "instant");
        if (!sim.Ready()) {
            Fail("round " + std::to_string(round) + ": tillgate-sim did not start");
            break;
        }
        // Recovery: the next request succeeds, on the new cancel event, and the status monitor
        // reads the new block.
        bool ok = true;
        std::string version;
        ok = PressKept(console, IDC_SERVER_VERSION, nullptr, [&](const soak::Exchange& e) {
            version = soak::ReplyValue(e.reply, "TextResponse");
        });
        ++requests;
        const std::string cancel = console.Text(IDC_CANCEL_RESULT);
        if (version != "tillgate-sim 1.0") {
            ok = false;
            Fail("round " + std::to_string(round) +
                 ": first request after the restart: " + version);
        }
        if (cancel != "RESET Cancel Event returns TRUE" || !g_hCancelEvent ||
            !g_hCancelEvent->IsCurrent()) {
            ok = false;
            Fail("round " + std::to_string(round) + ": cancel event not reopened: " + cancel);
        }
        const std::string greeting = "round " + std::to_string(round);
        console.window.SetDlgItemText(IDC_GREETING, greeting);
        ok = PressKept(console, IDC_BEGIN_TICKET, nullptr, {}) && ok;
        ++requests;
        if (!console.WaitForRow("WELCOME(from shared mem)", greeting, 5s)) {
            ok = false;
            Fail("round " + std::to_string(round) + ": no report through the new block");
        }
        if (ok) ++recovered;

        // The kill, at a random moment from now.
        const int delayMs = std::uniform_int_distribution<int>(0, human ? 2500 : 300)(random);
        std::atomic<bool> killed{false};
        Clock::time_point killedAt;
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            killedAt = Clock::now();
            killed = true;  // before the signal: a reply may come back before the next line ran
            sim.Signal(SIGKILL);
        });
        const int cycle[] = {IDC_CARD_DATA_COLLECTION, IDC_SERVER_VERSION, IDC_BEGIN_TICKET,
                             IDC_AUTHORIZATION, IDC_END_TICKET};
        for (std::size_t i = 0;; ++i) {
            // At instant speed the console also idles between requests, as an operator does,
            // so some kills land between two requests.
            if (!human) {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 20)(random)));
            }
            const bool before = killed;
            std::string code, status;
            if (!PressKept(
                    console, cycle[i % std::size(cycle)], nullptr,
                    [&](const soak::Exchange& e) {
                        code = soak::ReplyValue(e.reply, "HLVXReturnCode");
                        status = soak::ReplyValue(e.reply, "CmdStatus");
                    },
                    20s)) {
                break;  // a hang: noted
            }
            ++requests;
            const auto end = Clock::now();
            const bool after = killed;
            if (status == "Error" || status.empty()) ++failed;
            if (!after) {
                if (status != "Success" && status != "Approved") {
                    Fail("reply \"" + status + "\" " + code + " from a live simulator");
                }
                continue;
            }
            // Inside the request the simulator went away (009002) or had answered just before;
            // after it none listens (009001), unless the signal was still on its way. Either
            // way a clear reply, never an empty one.
            if (!before) {
                ++inFlight;
                if (status == "Error")
                    worstFailureMs = std::max(worstFailureMs, Ms(end - killedAt));
            } else {
                ++between;
            }
            if (status.empty() || (status == "Error" && code != "009002" && code != "009001")) {
                Fail("round " + std::to_string(round) + ": request " +
                     (before ? "after" : "during") + " the kill got \"" + status + "\" " + code);
            }
            break;
        }
        killer.join();
        sim.Wait(10000);  // reaped: what the killed simulator left in the name space is gone
        if (platform::NamedEvent::Open(kCancelEventName) ||
            platform::SharedBlock::Open(platform::status_block::kGlobalName)) {
            Fail("round " + std::to_string(round) + ": the killed simulator's objects remain");
        }
    }
    std::printf(
        "kills: %d rounds, %d recovered, %d requests, %d failed; %d kills during a "
        "request, %d between requests; slowest failure reply %.1f ms after the kill\n",
        rounds, recovered, requests, failed, inFlight, between, worstFailureMs);
    if (recovered != rounds) Fail("not every restart recovered");
    return g_failures == 0 ? 0 : 1;
}

// ---- run 2: a burst of pushed status reports while the UI thread must keep answering

int RunReports(int count) {
    soak::UsePrivateNamespace("reports");
    soak::WorkDir dir;
    soak::Console console;  // binds the window's report endpoint
    const auto started = Clock::now();
    soak::ReportBurst burst(console.window.WindowHandle(), count, console.window.ui);
    platform::Event never;
    const auto deadline = Clock::now() + 300s;
    while (
        (!burst.Sent() || console.window.GetRowCount(IDC_PROGRESS_LIST) < count - burst.Lost()) &&
        Clock::now() < deadline) {
        console.window.ui.RunUntil(never.Handle(), 5);
        console.window.listEvents.clear();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    burst.Join();
    console.window.ui.RunPending();

    const soak::BurstRows shown = soak::ReadBurstRows(console.window);
    std::vector<double>& latencies = burst.Latencies();
    const std::size_t probes = latencies.size();
    const double p50 = soak::Percentile(latencies, 50), p99 = soak::Percentile(latencies, 99);
    const double worst = latencies.empty() ? 0 : latencies.back();
    std::printf(
        "reports: %d sent in %.2f s (%.0f/s), %d resent after a full queue, %d lost; "
        "%d rows, %d not in sending order, last shown \"%s\"\n",
        count, seconds, count / seconds, burst.Retried(), burst.Lost(), shown.rows,
        shown.outOfOrder, shown.last.c_str());
    std::printf(
        "UI thread answer to a posted task during the burst (%zu probes, headless UI "
        "thread): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
        probes, p50, p99, worst);
    for (const std::string& problem : soak::BurstProblems(burst, shown, count)) Fail(problem);
    return g_failures == 0 ? 0 : 1;
}

// ---- run 4: the log directory taken away while requests go on

// What the trace log reported, kept for the run's checks and passed on to standard error.
class Reported {
public:
    void Add(const std::string& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::lock_guard<std::mutex> hold(m_lock);
        m_texts.push_back(text);
    }
    std::vector<std::string> Since(std::size_t first) {
        std::lock_guard<std::mutex> hold(m_lock);
        return {m_texts.begin() + static_cast<long>(std::min(first, m_texts.size())),
                m_texts.end()};
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_texts.size();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

// Fills the file system of `directory` until a write fails for want of space.
void Fill(const std::string& directory) {
    std::FILE* file = std::fopen((directory + "/filler").c_str(), "wb");
    if (file == nullptr) return;
    const std::string chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size()) {
    }
    std::fclose(file);
    // What a short last write left: fill the last bytes one by one.
    file = std::fopen((directory + "/filler").c_str(), "ab");
    if (file == nullptr) return;
    std::setvbuf(file, nullptr, _IONBF, 0);
    while (std::fputc('x', file) != EOF) {
    }
    std::fclose(file);
}

// Remounts the log directory's tmpfs; a pass of the writer may hold a file open for a moment.
bool Remount(unsigned long flags) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::mount(nullptr, kTraceLogDirectory, nullptr, flags, "size=256k") == 0) return true;
        std::this_thread::sleep_for(5ms);
    }
    std::printf("remount failed: %s\n", std::strerror(errno));
    return false;
}

int RunLogDirectory(int perPhase) {
    soak::UsePrivateNamespace("logdir");
    soak::WorkDir dir;
    soak::Simulator sim("instant");
    if (!sim.Ready()) {
        std::printf("tillgate-sim did not start\n");
        return 2;
    }
    Reported reported;
    CTraceLog log(platform::LocalTimeNow, OpenTraceFile,
                  [&reported](const std::string& text) { reported.Add(text); });
    UseTraceLog(&log);
    int errors = 0;
    const ExchangeCheck check = NoErrors(errors);
    {
        soak::Console console;
        const int cycle[] = {IDC_BEGIN_TICKET, IDC_CARD_DATA_COLLECTION, IDC_AUTHORIZATION,
                             IDC_END_TICKET, IDC_SERVER_VERSION};
        std::size_t next = 0;
        const auto requests = [&](std::vector<soak::Fingerprint>* kept) {
            for (int i = 0; i < perPhase; ++i) {
                PressKept(console, cycle[next++ % std::size(cycle)], kept, check);
            }
        };
        // Waits until the day log holds the last of `kept`, then checks all of them there.
        const auto logged = [&](const std::vector<soak::Fingerprint>& kept) {
            for (auto end = Clock::now() + 10s; Clock::now() < end;
                 std::this_thread::sleep_for(20ms)) {
                if (soak::CheckDayLog(soak::ReadDayLog(), kept, g_traceCounter, true).empty()) {
                    return true;
                }
            }
            for (const std::string& problem :
                 soak::CheckDayLog(soak::ReadDayLog(), kept, g_traceCounter, true)) {
                Fail(problem);
            }
            return false;
        };
        const auto waitForReport = [&reported](std::size_t count) {
            for (auto end = Clock::now() + 10s; Clock::now() < end;
                 std::this_thread::sleep_for(10ms)) {
                if (reported.Count() >= count) return true;
            }
            return false;
        };
        // One outage: break the directory, send requests, mend it, send more. Logging must
        // have said what it could not write and must write again afterwards.
        const auto outage = [&](const char* name, const std::function<bool()>& breakIt,
                                const std::function<void()>& mendIt) {
            std::vector<soak::Fingerprint> before, after;
            requests(&before);
            if (!logged(before)) Fail(std::string(name) + ": not logged before the outage");
            const std::size_t reports = reported.Count();
            if (!breakIt()) return;
            const int errorsBefore = errors;
            requests(nullptr);
            const bool told = waitForReport(reports + 1);
            mendIt();
            requests(&after);
            const auto resumedReport = [&] {
                for (const std::string& text : reported.Since(reports)) {
                    if (text.find("writing HALVORN_LOGS/USA") != std::string::npos) return text;
                }
                return std::string();
            };
            bool resumed = logged(after);
            for (auto end = Clock::now() + 10s; resumed && resumedReport().empty();
                 std::this_thread::sleep_for(10ms)) {
                if (Clock::now() > end) resumed = false;
            }
            const auto texts = reported.Since(reports);
            const bool noticed = soak::ReadDayLog().find("]TRACE LOG: ") != std::string::npos;
            std::printf(
                "%s: %d requests during the outage, %d error replies; reported: %s; "
                "resumed: %s; gap noted in the day log: %s\n",
                name, perPhase, errors - errorsBefore,
                texts.empty() ? "nothing" : texts.front().c_str(),
                resumed ? resumedReport().c_str() : "no", noticed ? "yes" : "no");
            if (!told) Fail(std::string(name) + ": the outage was not reported");
            if (!resumed) Fail(std::string(name) + ": logging did not resume");
            if (!noticed) Fail(std::string(name) + ": the day log does not note the gap");
        };

        outage(
            "removed",
            [] {
                fs::remove_all(kTraceLogDirectory);
                return true;
            },
            [] { fs::create_directory(kTraceLogDirectory); });

        // Read-only and full need a file system of their own: a small tmpfs (root only).
        const bool root = ::geteuid() == 0;
        bool mounted = false;
        const auto mountTmpfs = [&] {
            if (!root) return false;
            mounted = ::mount("tmpfs", kTraceLogDirectory, "tmpfs", 0, "size=256k,mode=0755") == 0;
            if (!mounted) {
                std::printf("read-only, full: skipped, a tmpfs cannot be mounted here (%s)\n",
                            std::strerror(errno));
            }
            return mounted;
        };
        const auto unmount = [&] {
            if (mounted) ::umount2(kTraceLogDirectory, MNT_DETACH);
            mounted = false;
        };
        if (root && mountTmpfs()) {
            outage(
                "read-only", [] { return Remount(MS_REMOUNT | MS_RDONLY); },
                [] { Remount(MS_REMOUNT); });
            unmount();
            if (mountTmpfs()) {
                outage(
                    "full",
                    [] {
                        Fill(kTraceLogDirectory);
                        return true;
                    },
                    [] { fs::remove(std::string(kTraceLogDirectory) + "/filler"); });
                unmount();
            }
        } else if (!root) {
            outage(
                "read-only",
                [] {
                    fs::permissions(kTraceLogDirectory,
                                    fs::perms::owner_read | fs::perms::owner_exec);
                    return true;
                },
                [] { fs::permissions(kTraceLogDirectory, fs::perms::owner_all); });
            std::printf("full: skipped, mounting a small tmpfs needs root\n");
        }
        unmount();
    }
    UseTraceLog(nullptr);
    log.Shutdown(30s);
    if (errors > 0) Fail(std::to_string(errors) + " request(s) failed while logging was broken");
    std::printf("logdir: %d requests, %d error replies\n", g_traceCounter, errors);
    return g_failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string run = argc > 1 ? argv[1] : "";
    const auto number = [&](int index, long fallback) {
        return argc > index ? std::strtol(argv[index], nullptr, 10) : fallback;
    };
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (run == "requests") return RunRequests(static_cast<int>(number(2, 10000)), number(3, 1024));
    if (run == "kills") return RunKills(static_cast<int>(number(2, 100)));
    if (run == "reports") return RunReports(static_cast<int>(number(2, 10000)));
    if (run == "logdir") return RunLogDirectory(static_cast<int>(number(2, 40)));
    std::fprintf(stderr, "usage: soak_console requests|reports|kills|logdir [COUNT]\n");
    return 2;
}
