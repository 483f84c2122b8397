#pragma once

// Status reports of the simulated PIN pad, by the roads the operator chose: pushed as datagrams
// to the window handle a Begin Ticket carried, and left in the shared block for the console's
// poller. Each road has a thread of its own, so a request never waits for a console that does
// not take its reports (a push may wait up to a second for a console whose queue is full). The
// block's thread also takes the line-item texts the console hands over through the block. The
// fault plan may drop, delay, double or multiply a report, and hold a hand-over untaken.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace platform {
class OwnedSharedBlock;
}

namespace tillgate {

class FaultPlan;

enum class ReportRoad { Push, Shm, Both };

// Byte layout of the shared block, as the console reads it.
namespace block {
inline constexpr std::size_t kLineItemFlag = 0;
inline constexpr std::size_t kReportFlag = 4;
inline constexpr std::size_t kLineItemText = 20;
inline constexpr std::size_t kLineItemBytes = 10000;
inline constexpr std::size_t kReportText = 10020;
inline constexpr std::size_t kSize = 32768;
// The longest report text the block holds, without its NUL.
inline constexpr std::size_t kReportBytes = kSize - kReportText - 1;
}  // namespace block

struct StatusReport {
    std::string padState;
    std::string mnemonic;
    std::string displayMsg;
};

// The JSON object the console reads: {"PadState":...,"Mnemonic":...,"DisplayMsg":...}.
std::string ReportJson(const StatusReport& report);

class Reporter {
public:
    // Reports that wait for the console to empty the block, or for their push; beyond this the
    // oldest waiting one of that road is dropped (the one already in the block is never touched).
    static constexpr std::size_t kMaxQueued = 256;

    Reporter(ReportRoad road, platform::OwnedSharedBlock& block, FaultPlan& faults);
    ~Reporter();
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // `onLineItem` runs on the reporter's thread with each text the console hands over.
    void Start(std::function<void(const std::string&)> onLineItem);
    // Ends the threads; reports still queued are dropped.
    void Stop();

    // Pushes the report to each of `windows` that is not 0 (when the road includes pushing)
    // and queues it once for the block (when the road includes the block). One report for the
    // fault plan, however many windows it goes to.
    void Report(std::span<const unsigned long> windows, const StatusReport& report);
    void Report(unsigned long window, const StatusReport& report) { Report({&window, 1}, report); }

    std::size_t QueuedForBlock() const;

private:
    using Clock = std::chrono::steady_clock;
    // A report waiting for its road; a delayed one lets those behind it go first.
    struct Queued {
        unsigned long window;  // pushes only
        std::string json;
        Clock::time_point due;
    };
    void Run();
    void RunPushes();
    void TakeLineItem();
    void FillBlock();
    // The first entry that is due, else end(); `next` gets the earliest due time.
    static std::deque<Queued>::iterator FirstDue(std::deque<Queued>& queue, Clock::time_point now,
                                                 Clock::time_point& next);

    const ReportRoad m_road;
    platform::OwnedSharedBlock& m_block;
    FaultPlan& m_faults;
    std::function<void(const std::string&)> m_onLineItem;
    // The block's thread only: a hand-over the plan holds, and the plan's Clears() then.
    bool m_lineItemHeld = false;
    unsigned long m_heldSince = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Queued> m_queue;
    std::deque<Queued> m_pushes;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread m_pushThread;
};

}  // namespace tillgate
