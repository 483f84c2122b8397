#include "Reporter.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Texts.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "platform/TextEncoding.h"
#include "sim/faults/FaultPlan.h"

namespace tillgate {
namespace {

// How often the block's two flags are looked at: under the console's 10 ms poll, so a report
// waits at most one of the console's polls.
constexpr auto kPollInterval = std::chrono::milliseconds(3);

// dwData of a pushed report.
constexpr std::uint32_t kPushedReport = 1;

}  // namespace

std::string ReportJson(const StatusReport& report) {
    return "{\"PadState\":\"" + JsonText(report.padState) + "\",\"Mnemonic\":\"" +
           JsonText(report.mnemonic) + "\",\"DisplayMsg\":\"" + JsonText(report.displayMsg) + "\"}";
}

Reporter::Reporter(ReportRoad road, platform::OwnedSharedBlock& block, FaultPlan& faults)
    : m_road(road), m_block(block), m_faults(faults) {}

Reporter::~Reporter() { Stop(); }

void Reporter::Start(std::function<void(const std::string&)> onLineItem) {
    m_onLineItem = std::move(onLineItem);
    m_thread = std::thread([this] { Run(); });
    m_pushThread = std::thread([this] { RunPushes(); });
}

void Reporter::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_pushThread.joinable()) m_pushThread.join();
}

void Reporter::Report(std::span<const unsigned long> windows, const StatusReport& report) {
    const std::optional<Fault> fault = m_faults.ForReport();
    const auto is = [&fault](FaultKind kind) { return fault && fault->kind == kind; };
    if (is(FaultKind::Drop)) return;
    const long copies = is(FaultKind::Twice) ? 2 : is(FaultKind::Burst) ? fault->amount : 1;
    const Clock::time_point due =
        Clock::now() + std::chrono::milliseconds(is(FaultKind::Late) ? fault->amount : 0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (long copy = 1; copy <= copies; ++copy) {
            StatusReport sent = report;
            // The copies of a burst are numbered, so that a lost one shows.
            if (is(FaultKind::Burst)) {
                sent.displayMsg += " (" + std::to_string(copy) + "/" + std::to_string(copies) + ")";
            }
            const std::string json = ReportJson(sent);
            if (m_road != ReportRoad::Shm) {
                for (unsigned long window : windows) {
                    if (window != 0) m_pushes.push_back({window, json, due});
                }
            }
            if (m_road != ReportRoad::Push) {
                m_queue.push_back({0, json.substr(0, block::kReportBytes), due});
            }
        }
        while (m_pushes.size() > kMaxQueued) m_pushes.pop_front();
        while (m_queue.size() > kMaxQueued) m_queue.pop_front();
    }
    m_wake.notify_all();
}

std::deque<Reporter::Queued>::iterator Reporter::FirstDue(std::deque<Queued>& queue,
                                                          Clock::time_point now,
                                                          Clock::time_point& next) {
    next = Clock::time_point::max();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->due <= now) return it;
        next = std::min(next, it->due);
    }
    return queue.end();
}

void Reporter::RunPushes() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping) {
        Clock::time_point next;
        const auto due = FirstDue(m_pushes, Clock::now(), next);
        if (due == m_pushes.end()) {
            if (m_pushes.empty()) {
                m_wake.wait(lock);
            } else {
                m_wake.wait_until(lock, next);
            }
            continue;
        }
        const Queued push = std::move(*due);
        m_pushes.erase(due);
        lock.unlock();
        // A window whose console is gone simply gets nothing.
        platform::ReportEndpoint::Send(push.window, kPushedReport, push.json);
        lock.lock();
    }
}

std::size_t Reporter::QueuedForBlock() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

void Reporter::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping) {
        lock.unlock();
        TakeLineItem();
        FillBlock();
        lock.lock();
        m_wake.wait_for(lock, kPollInterval, [this] { return m_stopping; });
    }
}

void Reporter::TakeLineItem() {
    auto flag = m_block.Flag(block::kLineItemFlag);
    if (flag.load(std::memory_order_acquire) != 1) return;
    if (!m_lineItemHeld) {
        // Read before the plan is asked, so that a Clear in between lets the hand-over go.
        const unsigned long clears = m_faults.Clears();
        const std::optional<Fault> fault = m_faults.ForLineItem();
        m_lineItemHeld = fault && fault->kind == FaultKind::Stuck;
        m_heldSince = clears;
    }
    // A held hand-over keeps its flag at 1 until the plan is cleared.
    if (m_lineItemHeld && m_faults.Clears() == m_heldSince) return;
    m_lineItemHeld = false;
    // The console wrote the text before it set the flag; it is read up to its NUL, and never
    // past the end of its area.
    const char* text = reinterpret_cast<const char*>(m_block.data() + block::kLineItemText);
    const std::size_t length = strnlen(text, block::kLineItemBytes);
    std::string converted;
    std::string item(platform::MachineTextToProcessText({text, length}, converted));
    flag.store(0, std::memory_order_release);
    if (m_onLineItem) m_onLineItem(item);
}

void Reporter::FillBlock() {
    auto flag = m_block.Flag(block::kReportFlag);
    // A report still waiting for the console (flag 1) is never overwritten.
    if (flag.load(std::memory_order_acquire) == 1) return;
    std::string next;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Clock::time_point later;
        const auto due = FirstDue(m_queue, Clock::now(), later);
        if (due == m_queue.end()) return;
        next = std::move(due->json);
        m_queue.erase(due);
    }
    // In the machine's 8-bit text, which the console reads, as Send writes a pushed one; never
    // longer than the simulator's own UTF-8.
    std::string converted;
    const std::string_view text = platform::ProcessTextToMachineText(next, converted);
    char* area = reinterpret_cast<char*>(m_block.data() + block::kReportText);
    std::memcpy(area, text.data(), text.size());
    area[text.size()] = '\0';
    flag.store(1, std::memory_order_release);  // only once the text and its NUL are in place
}

}  // namespace tillgate
