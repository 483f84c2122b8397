#pragma once

// The trace log. Callers only format and queue a line; one writer thread appends the queued
// lines to the day file HALVORN_LOGS/USA<MM><DD><YYYY>.log and to the alternate file
// HALVORN_LOGS/<g_altLogName>.log, relative to the working directory, which it never creates.
//
// How the writer stops:
// - Shutdown (and the destructor) close the logger: every later Log/LogAlt returns false. The
//   writer then makes one last pass that writes every line queued before the close.
// - Shutdown waits at most its time-out for that pass; the destructor waits without limit.
//   At process exit GetTraceLog's logger waits 10 s; a writer still busy then is left to the
//   ending process and the lines it has not written are lost.
// - A day file that cannot be opened or written (the directory removed, read-only or full)
//   loses that pass's day records, never the logger: the next pass tries again, so logging
//   resumes once the directory is usable. The outage is reported when it starts, and when it
//   ends a record in the day file says how many records were lost. Alternate files likewise.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "log/TraceFile.h"
#include "platform/LocalTime.h"

class CLineList;
class CLineQueue;

// What the logger's clock reads: the local date and time of day.
using LocalTime = platform::LocalTime;

// Name of the alternate file without directory and ".log"; initially "Receipt". Read and
// written only while holding the logger's lock (CTraceLog::SetAltLogName).
extern std::string g_altLogName;

class CTraceLog final {
public:
    using Clock = std::function<LocalTime()>;
    using FileOpener = std::function<std::unique_ptr<ITraceFile>(const std::string& path)>;
    // Told, on the writer thread, of records that could not be written and of the file being
    // written again; the default writes the text as a line to standard error.
    using ProblemReporter = std::function<void(const std::string& text)>;

    // Starts the writer thread; if it cannot be started the logger is closed from the start.
    // The clock and the opener are called from both the callers' threads and the writer.
    explicit CTraceLog(Clock clock = platform::LocalTimeNow, FileOpener openFile = OpenTraceFile,
                       ProblemReporter report = ReportToStandardError);
    static void ReportToStandardError(const std::string& text);
    ~CTraceLog();
    CTraceLog(const CTraceLog&) = delete;
    CTraceLog& operator=(const CTraceLog&) = delete;

    // Queues "[HH:MM:SS]" of the local time now followed by the formatted text, as one day-log
    // record whatever it holds. False when the logger is closed and nothing was queued. Text of
    // arbitrary content goes behind "%s", never as the format.
    bool Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Queues the formatted text alone for the alternate file.
    bool LogAlt(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Names the alternate file of the passes that follow.
    void SetAltLogName(const std::string& name);

    // Closes the logger and waits up to `timeout` for the writer's last pass. True when the
    // writer has ended; false leaves it running and the logger must then outlive it.
    bool Shutdown(std::chrono::milliseconds timeout);
    // Waits up to `timeout` for the logger to be closed by Shutdown. True when it is closed.
    bool WaitUntilClosed(std::chrono::milliseconds timeout);

private:
    // A file the writer could not write: how many records were lost since the outage began.
    struct Outage {
        bool on = false;
        std::size_t lost = 0;
    };
    void WriterThreadProc();
    void WriteDayFile();
    void WriteAltFile();
    // Writes the lines as records; returns how many of them could not be written.
    std::size_t WriteRecords(ITraceFile& file, const CLineList& lines,
                             CTraceRecordBlock::Kind kind);
    // A pass that lost `lost` records of `path` (`why` tells the cause) or, with 0, wrote all.
    void NoteOutcome(Outage& outage, const std::string& path, std::size_t lost,
                     const std::string& why);
    bool IsClosed() const { return m_quitEvent.load(std::memory_order_acquire); }
    void SetDataEvent();
    void SetQuitEvent();
    // Blocks until the data or the quit event is set; data is served first and cleared.
    // True when it returned for quit.
    bool WaitForDataOrQuit();

    const Clock m_clock;
    const FileOpener m_openFile;
    const ProblemReporter m_report;
    Outage m_dayOutage;  // writer only
    Outage m_altOutage;  // writer only
    const std::string m_filePrefix = "USA";
    // Callers' lines on their way to the writer; only the logger queues, and only while open.
    const std::unique_ptr<CLineQueue> m_queue;
    CTraceRecordBlock m_block;  // writer only

    // The data event is auto-reset (a wait that returns it clears it); the quit event is
    // manual-reset (once set it stays set). Both are changed under m_eventLock.
    std::mutex m_eventLock;
    std::condition_variable m_writerWake;
    std::condition_variable m_stateChanged;  // quit set or writer ended
    bool m_dataEvent = false;
    std::atomic<bool> m_quitEvent{false};
    bool m_writerEnded = false;

    std::thread m_writer;
};

// The process's one logger, created by the first call (safe from any thread) and shut down at
// process exit.
CTraceLog* GetTraceLog();

// Makes GetTraceLog return `log` until it is called again with nullptr, for tests that read
// back what the console logs. The caller keeps `log` alive meanwhile.
void UseTraceLog(CTraceLog* log);
