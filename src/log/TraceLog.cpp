#include "log/TraceLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

std::string g_altLogName = "Receipt";

namespace {

constexpr std::string_view kAdministrativeMarker = "TranType=Administrative";
constexpr std::size_t kAdministrativeCut = 24;  // the marker and the one character after it
// What follows each line: "\n" and the ten-hyphen separator line, as text mode stores them.
constexpr std::string_view kDayRecordEnd = "\r\n----------\r\n";
constexpr std::string_view kAltRecordEnd = "\r\n";
constexpr std::chrono::milliseconds kExitWait{10000};
// Records are handed to the file in blocks of about this size, a record never split across two.
constexpr std::size_t kBlockSize = 64 * 1024;
// A line list keeps buffers up to this size for the next pass; larger ones left by a burst go.
constexpr std::size_t kKeptListBytes = 1024 * 1024;

class CStdioTraceFile final : public ITraceFile {
public:
    explicit CStdioTraceFile(std::FILE* file) : m_file(file) {}
    ~CStdioTraceFile() override { std::fclose(m_file); }
    CStdioTraceFile(const CStdioTraceFile&) = delete;
    CStdioTraceFile& operator=(const CStdioTraceFile&) = delete;

    // A write that fails (a full disk) is taken back, so the file never ends in a torn record.
    bool Write(std::string_view bytes) override {
        struct stat before {};
        const bool sized = ::fstat(::fileno(m_file), &before) == 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size()) return true;
        const int error = errno;
        if (sized) {
            const int ignored = ::ftruncate(::fileno(m_file), before.st_size);  // best effort
            (void)ignored;
        }
        errno = error;
        return false;
    }

private:
    std::FILE* m_file;
};

// What the administrative filter keeps of a line: the text before the first marker and the
// text after the 24 characters that start there.
std::pair<std::string_view, std::string_view> AdministrativeFilterParts(std::string_view line) {
    const std::size_t at = line.find(kAdministrativeMarker);
    if (at == std::string_view::npos) return {line, {}};
    return {line.substr(0, at), line.substr(std::min(line.size(), at + kAdministrativeCut))};
}

// Appends `text` as a text-mode file stores it: every "\n" becomes CR LF.
void AppendTextMode(std::string& out, std::string_view text) {
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            out.append(text.substr(start));
            return;
        }
        out.append(text.substr(start, end - start));
        out.append("\r\n");
        start = end + 1;
    }
}

// A line being formatted: on the stack while it fits, so that a usual line allocates nothing.
class CLineBuilder {
public:
    CLineBuilder() = default;
    CLineBuilder(const CLineBuilder&) = delete;
    CLineBuilder& operator=(const CLineBuilder&) = delete;

    void AppendFormatted(const char* format, va_list args) {
        va_list attempt;
        va_copy(attempt, args);
        const int length = std::vsnprintf(Data() + m_size, Capacity() - m_size, format, attempt);
        va_end(attempt);
        if (length <= 0) return;
        const std::size_t end = m_size + static_cast<std::size_t>(length);
        if (end >= Capacity()) {
            Grow(end + 1);
            std::vsnprintf(Data() + m_size, Capacity() - m_size, format, args);
        }
        m_size = end;
    }
    std::string_view View() const { return {Data(), m_size}; }

private:
    char* Data() { return m_heap.empty() ? m_stack : m_heap.data(); }
    const char* Data() const { return m_heap.empty() ? m_stack : m_heap.data(); }
    std::size_t Capacity() const { return m_heap.empty() ? sizeof m_stack : m_heap.size(); }
    void Grow(std::size_t capacity) {
        if (m_heap.empty()) m_heap.assign(m_stack, m_size);
        m_heap.resize(capacity);
    }

    char m_stack[1024];
    std::string m_heap;
    std::size_t m_size = 0;
};

__attribute__((format(printf, 2, 3))) void LineAppend(CLineBuilder& line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    line.AppendFormatted(format, args);
    va_end(args);
}

// Takes a lock that is only ever held for a few instructions: a short spin first, so that a
// caller meeting the writer at the lock does not sleep and wait for a kernel wake-up.
std::unique_lock<std::mutex> LockBriefly(std::mutex& lock) {
    std::unique_lock<std::mutex> hold(lock, std::try_to_lock);
    for (int spin = 0; spin < 200 && !hold.owns_lock(); ++spin) hold.try_lock();
    if (!hold.owns_lock()) hold.lock();
    return hold;
}

std::string LogPath(const std::string& name) {
    return std::string(kTraceLogDirectory) + "/" + name + ".log";
}

}  // namespace

LocalTime SystemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::unique_ptr<ITraceFile> OpenTraceFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return nullptr;
    // Unbuffered: each Write is one write call of whole records; the writer does the batching.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::make_unique<CStdioTraceFile>(file);
}

std::string ApplyAdministrativeFilter(std::string_view line) {
    const auto [before, after] = AdministrativeFilterParts(line);
    std::string filtered(before);
    filtered.append(after);
    return filtered;
}

// ---- CLineList, CLineQueue

void CLineList::Append(std::string_view line) {
    m_bytes.append(line);
    m_ends.push_back(m_bytes.size());
}

void CLineList::TakeFrom(CLineList& other) {
    if (Empty()) {
        // Swapping keeps the lock for O(1) and hands this list's spare buffers to `other`.
        m_bytes.swap(other.m_bytes);
        m_ends.swap(other.m_ends);
    } else {
        const std::size_t base = m_bytes.size();
        m_bytes.append(other.m_bytes);
        for (std::size_t end : other.m_ends) m_ends.push_back(base + end);
    }
    other.Clear();
}

void CLineList::Clear() {
    if (m_bytes.capacity() > kKeptListBytes) {
        std::string().swap(m_bytes);
        std::vector<std::size_t>().swap(m_ends);
    }
    m_bytes.clear();
    m_ends.clear();
}

CLineQueue::CLineQueue() = default;

CLineQueue::~CLineQueue() = default;

void CLineQueue::QueueMain(std::string_view line) {
    const auto hold = LockBriefly(m_lock);
    m_mainPending.Append(line);
}

void CLineQueue::QueueAlt(std::string_view line) {
    const auto hold = LockBriefly(m_lock);
    m_altPending.Append(line);
}

void CLineQueue::TakePending() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_mainWorking.TakeFrom(m_mainPending);
    m_altWorking.TakeFrom(m_altPending);
}

// ---- CTraceLog

CTraceLog::CTraceLog(Clock clock, FileOpener openFile, ProblemReporter report)
    : m_clock(std::move(clock)), m_openFile(std::move(openFile)), m_report(std::move(report)) {
    try {
        m_writer = std::thread(&CTraceLog::WriterThreadProc, this);
    } catch (const std::system_error&) {
        SetQuitEvent();
        std::lock_guard<std::mutex> hold(m_eventLock);
        m_writerEnded = true;
    }
}

CTraceLog::~CTraceLog() {
    SetQuitEvent();
    if (m_writer.joinable()) m_writer.join();
}

bool CTraceLog::Log(const char* format, ...) {
    if (IsClosed()) return false;
    const LocalTime now = m_clock();
    CLineBuilder line;
    LineAppend(line, "[%02d:%02d:%02d]", now.hour, now.minute, now.second);
    va_list args;
    va_start(args, format);
    line.AppendFormatted(format, args);
    va_end(args);
    QueueMain(line.View());
    SetDataEvent();
    return true;
}

bool CTraceLog::LogAlt(const char* format, ...) {
    if (IsClosed()) return false;
    CLineBuilder line;
    va_list args;
    va_start(args, format);
    line.AppendFormatted(format, args);
    va_end(args);
    QueueAlt(line.View());
    SetDataEvent();
    return true;
}

void CTraceLog::SetAltLogName(const std::string& name) {
    std::lock_guard<std::mutex> hold(m_lock);
    g_altLogName = name;
}

bool CTraceLog::Shutdown(std::chrono::milliseconds timeout) {
    SetQuitEvent();
    {
        std::unique_lock<std::mutex> hold(m_eventLock);
        if (!m_stateChanged.wait_for(hold, timeout, [this] { return m_writerEnded; })) {
            return false;
        }
    }
    if (m_writer.joinable()) m_writer.join();
    return true;
}

bool CTraceLog::WaitUntilClosed(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(m_eventLock);
    return m_stateChanged.wait_for(hold, timeout, [this] { return IsClosed(); });
}

void CTraceLog::SetDataEvent() {
    {
        const auto hold = LockBriefly(m_eventLock);
        if (m_dataEvent) return;  // already set: the writer's next pass takes this line too
        m_dataEvent = true;
    }
    m_writerWake.notify_one();
}

void CTraceLog::SetQuitEvent() {
    {
        std::lock_guard<std::mutex> hold(m_eventLock);
        m_quitEvent.store(true, std::memory_order_release);
    }
    m_writerWake.notify_one();
    m_stateChanged.notify_all();
}

bool CTraceLog::WaitForDataOrQuit() {
    std::unique_lock<std::mutex> hold(m_eventLock);
    m_writerWake.wait(hold, [this] { return m_dataEvent || IsClosed(); });
    if (m_dataEvent) {
        m_dataEvent = false;
        return false;
    }
    return true;
}

void CTraceLog::ReportToStandardError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

void CTraceLog::WriterThreadProc() {
    for (;;) {
        const bool quit = WaitForDataOrQuit();
        TakePending();
        if (!m_mainWorking.Empty()) WriteDayFile();
        if (!m_altWorking.Empty()) WriteAltFile();
        m_mainWorking.Clear();
        m_altWorking.Clear();
        if (quit) break;
    }
    {
        std::lock_guard<std::mutex> hold(m_eventLock);
        m_writerEnded = true;
    }
    m_stateChanged.notify_all();
}

namespace {

// The reason of the last failed call, or a plain text when the opener left none.
std::string LastError(const char* fallback) {
    return errno != 0 ? std::string(std::strerror(errno)) : std::string(fallback);
}

}  // namespace

void CTraceLog::NoteOutcome(Outage& outage, const std::string& path, std::size_t lost,
                            const std::string& why) {
    if (lost > 0) {
        if (!outage.on && m_report) {
            m_report("Trace log: cannot write " + path + " (" + why +
                     "); its records are dropped until it can be written again");
        }
        outage.on = true;
        outage.lost += lost;
        return;
    }
    if (!outage.on) return;
    if (m_report) {
        m_report("Trace log: writing " + path + " again; " + std::to_string(outage.lost) +
                 " record(s) were lost");
    }
    outage = Outage{};
}

void CTraceLog::WriteDayFile() {
    // The date of the pass, not of the calls: lines queued before midnight and written after
    // it go to the new day's file.
    const LocalTime today = m_clock();
    char date[48];
    std::snprintf(date, sizeof date, "%02d%02d%04d", today.month, today.day, today.year);
    const std::string path = LogPath(m_filePrefix + date);
    errno = 0;
    const std::unique_ptr<ITraceFile> file = m_openFile(path);
    if (!file) {
        NoteOutcome(m_dayOutage, path, m_mainWorking.Size(), LastError("cannot be opened"));
        return;
    }
    // Back after an outage: the gap is recorded where a reader of the day file sees it.
    if (m_dayOutage.on) {
        CLineList notice;
        char line[160];
        std::snprintf(line, sizeof line,
                      "[%02d:%02d:%02d]TRACE LOG: %zu record(s) could not be written", today.hour,
                      today.minute, today.second, m_dayOutage.lost);
        notice.Append(line);
        if (WriteRecords(*file, notice, true) != 0) {
            NoteOutcome(m_dayOutage, path, m_mainWorking.Size(), LastError("write failed"));
            return;
        }
    }
    errno = 0;
    const std::size_t lost = WriteRecords(*file, m_mainWorking, true);
    NoteOutcome(m_dayOutage, path, lost, LastError("write failed"));
}

// Writes the lines as records, in order, in blocks of whole records. The first failed write
// drops the rest of the lines.
std::size_t CTraceLog::WriteRecords(ITraceFile& file, const CLineList& lines, bool dayRecords) {
    m_block.clear();
    std::size_t written = 0;  // records handed to the file so far
    std::size_t lost = 0;
    for (std::size_t i = 0; i < lines.Size(); ++i) {
        if (dayRecords) {
            const auto [before, after] = AdministrativeFilterParts(lines[i]);
            AppendTextMode(m_block, before);
            AppendTextMode(m_block, after);
            m_block.append(kDayRecordEnd);
        } else {
            AppendTextMode(m_block, lines[i]);
            m_block.append(kAltRecordEnd);
        }
        if (m_block.size() >= kBlockSize) {
            if (!file.Write(m_block)) {
                lost = lines.Size() - written;
                m_block.clear();
                break;
            }
            written = i + 1;
            m_block.clear();
        }
    }
    if (!m_block.empty() && !file.Write(m_block)) lost = lines.Size() - written;
    if (m_block.capacity() > kKeptListBytes) std::string().swap(m_block);
    return lost;
}

void CTraceLog::WriteAltFile() {
    std::string name;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        name = g_altLogName;
    }
    errno = 0;
    std::unique_ptr<ITraceFile> file = m_openFile(LogPath(name));
    if (!file) file = m_openFile(LogPath("ALT" + name));
    if (!file) {  // neither file opens: this pass's alternate lines are dropped
        NoteOutcome(m_altOutage, LogPath(name), m_altWorking.Size(), LastError("cannot be opened"));
        return;
    }
    errno = 0;
    const std::size_t lost = WriteRecords(*file, m_altWorking, false);
    NoteOutcome(m_altOutage, LogPath(name), lost, LastError("write failed"));
}

// ---- the process's logger

namespace {

// At process exit: close the logger and wait up to 10 s for its last pass. A writer still busy
// then keeps its logger, which the ending process reclaims; its unwritten lines are lost.
struct ShutdownAtExit {
    void operator()(CTraceLog* log) const {
        if (log->Shutdown(kExitWait)) delete log;
    }
};

}  // namespace

namespace {
std::atomic<CTraceLog*> g_traceLogInUse{nullptr};
}  // namespace

void UseTraceLog(CTraceLog* log) { g_traceLogInUse.store(log, std::memory_order_release); }

CTraceLog* GetTraceLog() {
    if (CTraceLog* log = g_traceLogInUse.load(std::memory_order_acquire)) return log;
    static const std::unique_ptr<CTraceLog, ShutdownAtExit> log(new CTraceLog());
    return log.get();
}
