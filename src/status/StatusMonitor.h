#pragma once

// The status monitor: a thread that polls the checkout server's shared block every 10 ms and
// hands each waiting report to the console window as a copy-data delivery with dwData 3.
//
// Stopping: Stop sets the stop event and waits for the thread without a limit. The thread
// sees the event between polls, so it ends within one poll; a delivery under way first runs
// into its 1,000 ms limit. Nothing is flushed and nothing else is lost: a report the block
// still holds stays there with its flag at 1.

#include <memory>

#include "platform/Event.h"
#include "platform/SharedBlock.h"
#include "platform/Thread.h"
#include "status/CopyData.h"

class CStatusMonitor {
public:
    static constexpr int kPollIntervalMs = 10;
    // Polls between two looks at whether the block behind the name is still the one mapped.
    static constexpr int kPollsBetweenChecks = 100;
    static constexpr int kDeliveryTimeoutMs = 1000;

    CStatusMonitor();
    // Stops the thread, then releases the block's mapping.
    ~CStatusMonitor();
    CStatusMonitor(const CStatusMonitor&) = delete;
    CStatusMonitor& operator=(const CStatusMonitor&) = delete;

    // UI thread. Starts the thread that delivers reports to `target` and waits, handling the
    // thread's events, until it runs. False when the thread cannot be made, or the wait ended
    // otherwise (the monitor is then stopped), or the monitor runs already.
    bool Start(CopyDataTarget target);
    // UI thread. Ends the thread and waits for it. Always true.
    bool Stop();

private:
    void Run();
    void Poll();
    void Deliver(std::string text);

    platform::Event m_started;
    platform::Event m_stop;
    std::unique_ptr<platform::Thread> m_thread;
    // Status thread only while it runs: the block, opened and mapped once and kept while the
    // server behind it lives.
    std::unique_ptr<platform::SharedBlock> m_block;
    int m_pollsSinceCheck = 0;
    std::shared_ptr<const CopyDataTarget> m_target;
};
