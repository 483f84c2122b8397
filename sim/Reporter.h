#pragma once

// Status reports of the simulated PIN pad, by the roads the operator chose: pushed as datagrams
// to the window handle a Begin Ticket carried, and left in the shared block for the console's
// poller. Each road has a thread of its own, so a request never waits for a console that does
// not take its reports (a push may wait up to a second for a console whose queue is full). The
// block's thread also takes the line-item texts the console hands over through the block.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace platform {
class SharedBlock;
}

namespace tillgate {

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

    Reporter(ReportRoad road, platform::SharedBlock& block);
    ~Reporter();
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // `onLineItem` runs on the reporter's thread with each text the console hands over.
    void Start(std::function<void(const std::string&)> onLineItem);
    // Ends the threads; reports still queued are dropped.
    void Stop();

    // Pushes the report to `window` (when the road includes pushing and `window` is not 0) and
    // queues it for the block (when the road includes the block).
    void Report(unsigned long window, const StatusReport& report);
    // The two halves of Report: each does nothing when the road leaves it out.
    void Push(unsigned long window, const StatusReport& report);
    void Leave(const StatusReport& report);

    std::size_t QueuedForBlock() const;

private:
    void Run();
    void RunPushes();
    void TakeLineItem();
    void FillBlock();

    const ReportRoad m_road;
    platform::SharedBlock& m_block;
    std::function<void(const std::string&)> m_onLineItem;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    std::deque<std::pair<unsigned long, std::string>> m_pushes;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread m_pushThread;
};

}  // namespace tillgate
