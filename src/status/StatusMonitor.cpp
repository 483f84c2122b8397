#include "status/StatusMonitor.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "window/UiThreadPort.h"

namespace {

namespace layout = platform::status_block;

// A delivery that has not begun on the UI thread when the monitor gives up on it is ignored
// when the UI thread reaches it later: the report is dropped, as its flag has been reset, and
// the window (which may be gone by then) is not touched. One that began in time is shown.
struct PendingDelivery {
    enum State { Waiting, Running, Abandoned };
    std::atomic<int> state{Waiting};
    std::string text;
};

std::uint32_t ByteCount(const std::string& text) {
    return text.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(text.size());
}

}  // namespace

CStatusMonitor::CStatusMonitor() = default;

CStatusMonitor::~CStatusMonitor() { Stop(); }

bool CStatusMonitor::Start(CopyDataTarget target) {
    if (m_thread || target.uiThread == nullptr || !target.onCopyData) return false;
    m_target = std::make_shared<const CopyDataTarget>(std::move(target));
    m_started.Reset();
    m_stop.Reset();
    m_thread = std::make_unique<platform::Thread>();
    if (!m_thread->Start([this] { Run(); })) {
        m_thread.reset();
        return false;
    }
    const platform::WaitHandle handles[] = {m_started.Handle(), m_stop.Handle()};
    if (m_target->uiThread->WaitWithMessagePump(handles) == 0) return true;
    Stop();
    return false;
}

bool CStatusMonitor::Stop() {
    m_stop.Set();
    if (m_thread && m_started.IsSet()) m_thread->Join();
    m_thread.reset();  // a thread that never reported its start is waited for here
    m_started.Reset();
    return true;
}

void CStatusMonitor::Run() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kInterval = std::chrono::milliseconds(kPollIntervalMs);
    m_started.Set();
    // Polls run on a fixed grid, so the interval does not drift with the time a poll takes;
    // slots missed during a long delivery are skipped, not made up in a burst.
    auto next = Clock::now();
    for (;;) {
        Poll();
        auto now = Clock::now();
        while (next <= now) next += kInterval;
        // The wait counts whole milliseconds; one that ends short of the grid is resumed.
        while (now < next) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
            if (m_stop.Wait(static_cast<int>(wait.count()))) {
                m_stop.Reset();  // consumed, as an auto-reset event would be
                return;
            }
            now = Clock::now();
        }
    }
}

void CStatusMonitor::Poll() {
    // About once a second: a restarted server has made a new block, which is opened afresh.
    if (m_block && ++m_pollsSinceCheck >= kPollsBetweenChecks) {
        m_pollsSinceCheck = 0;
        if (!m_block->IsCurrent()) m_block.reset();
    }
    if (!m_block) {
        m_block = platform::SharedBlock::Open(layout::kGlobalName);
        if (!m_block) m_block = platform::SharedBlock::Open(layout::kLocalName);
        // A block too small to hold a report is not the server's; it is looked for again.
        if (m_block && m_block->size() <= layout::kReportText) m_block.reset();
        if (!m_block) return;
    }
    // A block cut short by another program is skipped, its report left waiting, until it has
    // its size back.
    if (m_block->LoadFlag(layout::kReportFlag) != 1) return;
    // The text ends at its NUL, or at the end of the block if the server left none.
    std::optional<std::string> text = m_block->ReadText(layout::kReportText);
    if (!text) return;
    Deliver(std::move(*text));
    // Delivered or dropped, the block is free for the next report.
    m_block->ExchangeFlag(layout::kReportFlag, 0);
}

void CStatusMonitor::Deliver(std::string text) {
    auto delivery = std::make_shared<PendingDelivery>();
    delivery->text = std::move(text);
    const bool done = m_target->uiThread->SendToUiThread(
        [delivery, target = m_target] {
            int waiting = PendingDelivery::Waiting;
            if (!delivery->state.compare_exchange_strong(waiting, PendingDelivery::Running)) {
                return;  // given up on: the window may be gone
            }
            const CopyData data{kPolledReport, ByteCount(delivery->text), delivery->text.data()};
            target->onCopyData(target->window, data);
        },
        kDeliveryTimeoutMs);
    if (!done) {
        int waiting = PendingDelivery::Waiting;
        delivery->state.compare_exchange_strong(waiting, PendingDelivery::Abandoned);
    }
}
