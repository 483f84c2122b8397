/*
 * Support for long runs of the console against the simulator: it sets both up in a private
 * namespace and a scratch working directory, presses buttons under a time limit, and judges what
 * was logged and shown. Console collects each observed exchange in memory; Fingerprinted reduces
 * one to two hashes, and CheckDayLog later compares those with the records read back from the log
 * files. ReportBurst sends numbered reports from one thread while a second measures how long
 * posted tasks wait. Its results are read after Join, together with the rows that ReadBurstRows
 * finds in the progress list.
 */
#include "SoakSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/CommandRunner.h"
#include "bridge/CancelEvent.h"
#include "bridge/ControlBridge.h"
#include "log/TraceLog.h"
#include "platform/DelayedAction.h"
#include "platform/ObjectNames.h"
#include "platform/ReportEndpoint.h"
#include "reply/XmlReader.h"
#include "window/ControlIds.h"

namespace soak {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record's text as the day log stores it: the administrative filter, then CR LF per "\n".
std::string AsStored(const std::string& text) {
    const std::string filtered = ApplyAdministrativeFilter(text);
    std::string out;
    for (char c : filtered) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::uint64_t Hash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // Taking each byte as unsigned char keeps bytes from 0x80 up from being sign-extended into the
    // upper bits of the hash.
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace

Fingerprint Fingerprinted(const Exchange& exchange) {
    // The leading CR LF is part of what is hashed because CheckDayLog hashes everything behind the
    // trace number, or behind the time stamp of a reply, and both begin with that line break.
    return {exchange.trace, Hash("\r\n" + AsStored(exchange.request)),
            Hash("\r\n" + AsStored(exchange.reply))};
}

void UsePrivateNamespace(const std::string& what) {
    // The process id keeps two runs on one machine apart. Call this before constructing a
    // Simulator, which takes over the namespace in force at that moment.
    tillgate::JoinNamespace("soak-" + what + "-" + std::to_string(::getpid()));
    SetControlLibraryPath(TILLGATE_CONTROL_PLUGIN);
}

WorkDir::WorkDir() {
    std::string pattern = (fs::temp_directory_path() / "tillbridge-soak-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // The working directory belongs to the whole process, so the old one is kept for the
    // destructor to restore.
    m_previous = fs::current_path().string();
    fs::current_path(m_path);
}

WorkDir::~WorkDir() {
    std::error_code ignored;
    // Leaves the directory before deleting it. The error_code overloads report failures without
    // throwing, which a destructor must not do.
    fs::current_path(m_previous, ignored);
    fs::remove_all(m_path, ignored);
}

Simulator::Simulator(const std::string& speed)
    : SimLauncher({.program = TILLGATE_SIM,
                   .arguments = {"--speed", speed},
                   .nameSpace = platform::ObjectNamespace()}) {
    Start();
}

Console::Console() {
    // A long run measures the console's own memory; the history would keep every exchange.
    dlg.KeepExchangeHistory(false);
    dlg.SetExchangeObserver(
        [this](std::int32_t trace, const std::string& request, const std::string& reply) {
            exchanges.push_back({trace, request, reply});
        });
    dlg.OnInitDialog();
    window.CheckDlgButton(IDC_SUPPRESS_DIALOGS, true);
    // Drops what opening the dialog left in the window's records, so a run starts with them empty.
    Forget();
}

Console::~Console() { g_hCancelEvent.reset(); }

// Returns true when the click came back before the limit. Otherwise the watchdog asks the UI loop
// to quit; that request is withdrawn afterwards, or it would still be pending for the next loop.
// Tasks left in the queue run before returning in either case.
bool Console::Press(int id, std::chrono::milliseconds limit) {
    bool fired = false;
    {
        platform::DelayedAction watchdog(limit, [this] { window.ui.Quit(); });
        window.Click(dlg, id);
        fired = watchdog.Finish();
    }
    if (fired) window.ui.CancelQuit();
    window.ui.RunPending();
    return !fired;
}

bool Console::WaitForRow(const std::string& mnemonic, const std::string& display,
                         std::chrono::milliseconds limit) {
    // Never signalled, so each RunUntil below just serves the UI for its short time-out before the
    // rows are searched again, newest first.
    platform::Event never;
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end;) {
        for (int row = window.GetRowCount(IDC_PROGRESS_LIST) - 1; row >= 0; --row) {
            if (window.GetRowText(IDC_PROGRESS_LIST, row, 2) == mnemonic &&
                window.GetRowText(IDC_PROGRESS_LIST, row, 3) == display) {
                return true;
            }
        }
        window.ui.RunUntil(never.Handle(), 5);
    }
    return false;
}

// Clears the window's records only; the collected exchanges and the rows of the progress list
// stay.
void Console::Forget() {
    window.messageBoxes.clear();
    window.journal.clear();
    window.prompts.clear();
    window.receipts.clear();
    window.listEvents.clear();
}

// An unreadable reply and a missing element both give an empty string.
std::string ReplyValue(const std::string& reply, const std::string& name) {
    CXmlReader reader;
    std::string value;
    if (reader.Load(reply)) reader.GetValue(name, value);
    return value;
}

long ResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // The number starts behind the six characters of "VmRSS:"; strtol skips the blanks before
        // it and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

std::string ReadDayLog() {
    std::error_code error;
    if (!fs::is_directory(kTraceLogDirectory, error)) return {};
    std::string all;
    for (const auto& entry : fs::directory_iterator(kTraceLogDirectory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("USA", 0) == 0) all += ReadFile(entry.path().string());
    }
    return all;
}

// Returns one line per problem, so an empty list means the log holds. With outages set, requests
// without a reply and replies without a request are accepted, except that each required trace must
// still have its reply.
std::vector<std::string> CheckDayLog(const std::string& dayLog,
                                     const std::vector<Fingerprint>& requiredList, int lastTrace,
                                     bool outages) {
    std::map<int, Fingerprint> required;
    for (const Fingerprint& print : requiredList) required[print.trace] = print;
    constexpr std::string_view kEnd = "\r\n----------\r\n";
    constexpr std::string_view kTrace = "TRACE DATA:";
    constexpr std::size_t kStamp = 10;  // "[HH:MM:SS]"
    std::vector<std::string> records;
    for (std::size_t at = 0; at < dayLog.size();) {
        const std::size_t end = dayLog.find(kEnd, at);
        if (end == std::string::npos) {
            // Text behind the last separator counts as a record too, while a log ending exactly
            // with a separator adds no empty one.
            records.push_back(dayLog.substr(at));
            break;
        }
        records.push_back(dayLog.substr(at, end - at));
        at = end + kEnd.size();
    }

    std::vector<std::string> problems;
    std::map<int, int> seen;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& record = records[i];
        const std::string body = record.size() >= kStamp ? record.substr(kStamp) : record;
        // A reply has no trace number, only a line break behind its stamp. Replies that follow
        // their request are stepped over at the end of the loop, so one met here stands alone.
        if (body.rfind("\r\n", 0) == 0) {
            if (!outages)
                problems.push_back("record " + std::to_string(i) + ": a reply without its request");
            continue;
        }
        if (body.rfind(kTrace, 0) != 0) continue;  // start-up and outage notices
        // The trace number fills 8 characters behind the 11 of "TRACE DATA:", so the request text
        // begins at offset 19 of the body.
        const int trace = std::atoi(body.substr(kTrace.size(), 8).c_str());
        if (++seen[trace] > 1) {
            problems.push_back("trace " + std::to_string(trace) + " logged twice");
        }
        if (trace < 1 || trace > lastTrace) {
            problems.push_back("trace " + std::to_string(trace) + " was never sent");
            // The reply of such a request is not stepped over, so without outages it is reported
            // as well.
            continue;
        }
        // The length test comes first because compare throws when its start lies beyond the end of
        // the record.
        const bool hasReply = i + 1 < records.size() && records[i + 1].size() >= kStamp &&
                              records[i + 1].compare(kStamp, 2, "\r\n") == 0;
        const auto wanted = required.find(trace);
        if (!hasReply) {
            if (!outages || wanted != required.end())
                problems.push_back("trace " + std::to_string(trace) + ": no reply record follows");
            continue;
        }
        if (wanted != required.end()) {
            if (Hash(std::string_view(body).substr(kTrace.size() + 8)) != wanted->second.request) {
                problems.push_back("trace " + std::to_string(trace) + ": request differs");
            }
            if (Hash(std::string_view(records[i + 1]).substr(kStamp)) != wanted->second.reply) {
                problems.push_back("trace " + std::to_string(trace) + ": reply differs");
            }
        }
        ++i;  // the reply record is this request's
    }
    for (const auto& [trace, print] : required) {
        if (seen.count(trace) == 0) {
            problems.push_back("trace " + std::to_string(trace) + " missing");
        }
    }
    return problems;
}

// Nearest rank, with percent from 0 to 100; sorts the caller's vector in place. Of 4 values, 50
// gives rank 2, index 1, and 99 gives ceil(3.96) = 4, index 3. Rank 0 is raised to the first
// value.
double Percentile(std::vector<double>& values, double percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

ReportBurst::ReportBurst(unsigned long endpoint, int count, IUiThreadPort& ui)
    : m_started(std::chrono::steady_clock::now()) {
    m_latencies.reserve(400000);
    m_sender = std::thread([this, endpoint, count] {
        for (int i = 1; i <= count; ++i) {
            const std::string report = "{\"PadState\":\"Busy\",\"Mnemonic\":\"M" +
                                       std::to_string(i) + "\",\"DisplayMsg\":\"report " +
                                       std::to_string(i) + "\"}";
            int attempts = 0;
            // Nine failures count as retries and the tenth gives the report up, so a lost report
            // also adds 9 to m_retried.
            while (!platform::ReportEndpoint::Send(endpoint, 1, report) && ++attempts < 10) {
                ++m_retried;
            }
            if (attempts == 10) ++m_lost;
        }
        // Set before m_sent, which ends the prober's loop; SendingSeconds is meaningful only once
        // this has been written, so call Join first.
        m_sentAll = std::chrono::steady_clock::now();
        m_sent = true;
    });
    // At least one probe, even when the burst is sent before this thread first runs.
    m_prober = std::thread([this, &ui] {
        do {
            const auto posted = std::chrono::steady_clock::now();
            // The task, not the prober thread, appends the latency. It holds this, and Join does
            // not wait for posted tasks, so the burst must outlive those still queued.
            ui.PostToUiThread([this, posted] {
                m_latencies.push_back(std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - posted)
                                          .count());
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (!m_sent);
    });
}

ReportBurst::~ReportBurst() { Join(); }

// May be called again, as the destructor does after an explicit Join; destroying a thread that is
// still joinable would end the process.
void ReportBurst::Join() {
    if (m_sender.joinable()) m_sender.join();
    if (m_prober.joinable()) m_prober.join();
}

double ReportBurst::SendingSeconds() const {
    return std::chrono::duration<double>(m_sentAll - m_started).count();
}

// Expects a list that was empty before the burst: row 0 must show "report 1". If report 3 is
// missing, row 2 shows "report 4", and it and each later row count as out of order.
BurstRows ReadBurstRows(const IWindowPort& window) {
    BurstRows result;
    result.rows = window.GetRowCount(IDC_PROGRESS_LIST);
    for (int row = 0; row < result.rows; ++row) {
        if (window.GetRowText(IDC_PROGRESS_LIST, row, 3) != "report " + std::to_string(row + 1)) {
            ++result.outOfOrder;
        }
    }
    if (result.rows > 0) result.last = window.GetRowText(IDC_PROGRESS_LIST, result.rows - 1, 3);
    return result;
}

// Expects a count of at least 1, since an empty list has no last report to match.
std::vector<std::string> BurstProblems(ReportBurst& burst, const BurstRows& shown, int count) {
    std::vector<std::string> problems;
    if (burst.Lost() > 0)
        problems.push_back(std::to_string(burst.Lost()) + " report(s) could not be sent");
    if (shown.rows != count)
        problems.push_back("shown " + std::to_string(shown.rows) + " of " + std::to_string(count));
    if (shown.outOfOrder > 0)
        problems.push_back(std::to_string(shown.outOfOrder) + " row(s) out of order");
    if (shown.last != "report " + std::to_string(count))
        problems.push_back("the last report shown is not the last");
    if (burst.Latencies().empty()) problems.push_back("no posted task ran during the burst");
    return problems;
}

}  // namespace soak
