#include "Reporter.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Texts.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"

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

Reporter::Reporter(ReportRoad road, platform::SharedBlock& block) : m_road(road), m_block(block) {}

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

void Reporter::Report(unsigned long window, const StatusReport& report) {
    Push(window, report);
    Leave(report);
}

void Reporter::Push(unsigned long window, const StatusReport& report) {
    if (m_road == ReportRoad::Shm || window == 0) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pushes.size() >= kMaxQueued) m_pushes.pop_front();
        m_pushes.emplace_back(window, ReportJson(report));
    }
    m_wake.notify_all();
}

void Reporter::RunPushes() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_pushes.empty(); });
        if (m_stopping) return;
        auto [window, json] = std::move(m_pushes.front());
        m_pushes.pop_front();
        lock.unlock();
        // A window whose console is gone simply gets nothing.
        platform::ReportEndpoint::Send(window, kPushedReport, json);
        lock.lock();
    }
}

void Reporter::Leave(const StatusReport& report) {
    if (m_road == ReportRoad::Push) return;
    const std::string json = ReportJson(report);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_queue.size() >= kMaxQueued) m_queue.pop_front();
        m_queue.push_back(json.substr(0, block::kReportBytes));
    }
    m_wake.notify_all();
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
    // The console wrote the text before it set the flag; it is read up to its NUL, and never
    // past the end of its area.
    const char* text = reinterpret_cast<const char*>(m_block.data() + block::kLineItemText);
    const std::size_t length = strnlen(text, block::kLineItemBytes);
    std::string item(text, length);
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
        if (m_queue.empty()) return;
        next = std::move(m_queue.front());
        m_queue.pop_front();
    }
    char* area = reinterpret_cast<char*>(m_block.data() + block::kReportText);
    std::memcpy(area, next.data(), next.size());
    area[next.size()] = '\0';
    flag.store(1, std::memory_order_release);  // only once the text and its NUL are in place
}

}  // namespace tillgate
