#include "log/TraceLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "log/LineQueue.h"

std::string g_altLogName = "Receipt";

namespace {

constexpr std::chrono::milliseconds kExitWait{10000};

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

std::string LogPath(const std::string& name) {
    return std::string(kTraceLogDirectory) + "/" + name + ".log";
}

}  // namespace

// ---- CTraceLog

CTraceLog::CTraceLog(Clock clock, FileOpener openFile, ProblemReporter report)
    : m_clock(std::move(clock)),
      m_openFile(std::move(openFile)),
      m_report(std::move(report)),
      m_queue(std::make_unique<CLineQueue>()) {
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
    LineAppend(line, "[%s]", platform::TimeOfDayText(now).c_str());
    va_list args;
    va_start(args, format);
    line.AppendFormatted(format, args);
    va_end(args);
    // Closed since the look above: the queue refuses the line rather than keep it unwritten.
    if (!m_queue->QueueMain(line.View())) return false;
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
    if (!m_queue->QueueAlt(line.View())) return false;
    SetDataEvent();
    return true;
}

void CTraceLog::SetAltLogName(const std::string& name) {
    std::lock_guard<std::mutex> hold(m_queue->Lock());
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
    m_queue->Close();  // first, so that the writer's last pass takes every line queued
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
        m_queue->TakePending();
        if (!m_queue->MainWorking().Empty()) WriteDayFile();
        if (!m_queue->AltWorking().Empty()) WriteAltFile();
        m_queue->MainWorking().Clear();
        m_queue->AltWorking().Clear();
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
    const CLineList& lines = m_queue->MainWorking();
    const std::unique_ptr<ITraceFile> file = m_openFile(path);
    if (!file) {
        NoteOutcome(m_dayOutage, path, lines.Size(), LastError("cannot be opened"));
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
        if (WriteRecords(*file, notice, CTraceRecordBlock::Kind::Day) != 0) {
            NoteOutcome(m_dayOutage, path, lines.Size(), LastError("write failed"));
            return;
        }
    }
    errno = 0;
    const std::size_t lost = WriteRecords(*file, lines, CTraceRecordBlock::Kind::Day);
    NoteOutcome(m_dayOutage, path, lost, LastError("write failed"));
}

// Writes the lines as records, in order, in blocks of whole records. The first failed write
// drops the rest of the lines.
std::size_t CTraceLog::WriteRecords(ITraceFile& file, const CLineList& lines,
                                    CTraceRecordBlock::Kind kind) {
    std::size_t written = 0;  // records handed to the file so far
    std::size_t lost = 0;
    for (std::size_t i = 0; i < lines.Size() && lost == 0; ++i) {
        m_block.Add(lines[i], kind);
        if (!m_block.Full()) continue;
        if (m_block.WriteTo(file)) {
            written = i + 1;
        } else {
            lost = lines.Size() - written;
        }
    }
    if (!m_block.Empty() && !m_block.WriteTo(file)) lost = lines.Size() - written;
    m_block.Clear();
    return lost;
}

void CTraceLog::WriteAltFile() {
    std::string name;
    {
        std::lock_guard<std::mutex> hold(m_queue->Lock());
        name = g_altLogName;
    }
    errno = 0;
    const CLineList& lines = m_queue->AltWorking();
    std::unique_ptr<ITraceFile> file = m_openFile(LogPath(name));
    if (!file) file = m_openFile(LogPath("ALT" + name));
    if (!file) {  // neither file opens: this pass's alternate lines are dropped
        NoteOutcome(m_altOutage, LogPath(name), lines.Size(), LastError("cannot be opened"));
        return;
    }
    errno = 0;
    const std::size_t lost = WriteRecords(*file, lines, CTraceRecordBlock::Kind::Alternate);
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
