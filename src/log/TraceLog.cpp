#include "log/TraceLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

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

class CStdioTraceFile final : public ITraceFile {
public:
    explicit CStdioTraceFile(std::FILE* file) : m_file(file) {}
    ~CStdioTraceFile() override { std::fclose(m_file); }
    CStdioTraceFile(const CStdioTraceFile&) = delete;
    CStdioTraceFile& operator=(const CStdioTraceFile&) = delete;

    bool Write(std::string_view bytes) override {
        return std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
    }

private:
    std::FILE* m_file;
};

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

void AppendFormatted(std::string& out, const char* format, va_list args) {
    char buffer[512];
    va_list attempt;
    va_copy(attempt, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, attempt);
    va_end(attempt);
    if (length <= 0) return;
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof buffer) {
        out.append(buffer, size);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + size + 1);
    std::vsnprintf(out.data() + start, size + 1, format, args);
    out.resize(start + size);
}

// Writes the lines as records, in order, in blocks of whole records. The first failed write
// drops the rest of the lines.
void WriteRecords(ITraceFile& file, const std::vector<std::string>& lines, bool dayRecords) {
    std::string block;
    block.reserve(kBlockSize + 1024);
    for (const std::string& line : lines) {
        if (dayRecords) {
            AppendTextMode(block, ApplyAdministrativeFilter(line));
            block.append(kDayRecordEnd);
        } else {
            AppendTextMode(block, line);
            block.append(kAltRecordEnd);
        }
        if (block.size() >= kBlockSize) {
            if (!file.Write(block)) return;
            block.clear();
        }
    }
    if (!block.empty()) file.Write(block);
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
    std::string filtered(line);
    const std::size_t at = filtered.find(kAdministrativeMarker);
    if (at != std::string::npos) filtered.erase(at, kAdministrativeCut);
    return filtered;
}

// ---- CLineQueue

CLineQueue::CLineQueue() = default;

CLineQueue::~CLineQueue() = default;

void CLineQueue::QueueMain(std::string line) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_mainPending.push_back(std::move(line));
}

void CLineQueue::QueueAlt(std::string line) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_altPending.push_back(std::move(line));
}

void CLineQueue::TakePending() {
    // Swapping into an empty working list keeps the lock for O(1) and reuses its capacity.
    auto take = [](std::vector<std::string>& pending, std::vector<std::string>& working) {
        if (working.empty()) {
            working.swap(pending);
        } else {
            working.insert(working.end(), std::make_move_iterator(pending.begin()),
                           std::make_move_iterator(pending.end()));
        }
        pending.clear();
    };
    std::lock_guard<std::mutex> hold(m_lock);
    take(m_mainPending, m_mainWorking);
    take(m_altPending, m_altWorking);
}

// ---- CTraceLog

CTraceLog::CTraceLog(Clock clock, FileOpener openFile)
    : m_clock(std::move(clock)), m_openFile(std::move(openFile)) {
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
    char stamp[48];
    const int stampLength =
        std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d]", now.hour, now.minute, now.second);
    std::string line(stamp, static_cast<std::size_t>(stampLength));
    va_list args;
    va_start(args, format);
    AppendFormatted(line, format, args);
    va_end(args);
    QueueMain(std::move(line));
    SetDataEvent();
    return true;
}

bool CTraceLog::LogAlt(const char* format, ...) {
    if (IsClosed()) return false;
    std::string line;
    va_list args;
    va_start(args, format);
    AppendFormatted(line, format, args);
    va_end(args);
    QueueAlt(std::move(line));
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
        std::lock_guard<std::mutex> hold(m_eventLock);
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

void CTraceLog::WriterThreadProc() {
    for (;;) {
        const bool quit = WaitForDataOrQuit();
        TakePending();
        if (!m_mainWorking.empty() && !WriteDayFile()) {
            // Without its day file the log is of no use for this run: close it for good.
            SetQuitEvent();
            m_mainWorking.clear();
            m_altWorking.clear();
            break;
        }
        if (!m_altWorking.empty()) WriteAltFile();
        m_mainWorking.clear();
        m_altWorking.clear();
        if (quit) break;
    }
    {
        std::lock_guard<std::mutex> hold(m_eventLock);
        m_writerEnded = true;
    }
    m_stateChanged.notify_all();
}

bool CTraceLog::WriteDayFile() {
    // The date of the pass, not of the calls: lines queued before midnight and written after
    // it go to the new day's file.
    const LocalTime today = m_clock();
    char date[48];
    std::snprintf(date, sizeof date, "%02d%02d%04d", today.month, today.day, today.year);
    const std::unique_ptr<ITraceFile> file = m_openFile(LogPath(m_filePrefix + date));
    if (!file) return false;
    WriteRecords(*file, m_mainWorking, true);
    return true;
}

void CTraceLog::WriteAltFile() {
    std::string name;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        name = g_altLogName;
    }
    std::unique_ptr<ITraceFile> file = m_openFile(LogPath(name));
    if (!file) file = m_openFile(LogPath("ALT" + name));
    if (!file) return;  // neither file opens: this pass's alternate lines are dropped
    WriteRecords(*file, m_altWorking, false);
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

CTraceLog* GetTraceLog() {
    static const std::unique_ptr<CTraceLog, ShutdownAtExit> log(new CTraceLog());
    return log.get();
}
