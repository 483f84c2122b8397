#include "log/LineQueue.h"

namespace {

// A line list keeps buffers up to this size for the next pass; larger ones left by a burst go.
constexpr std::size_t kKeptListBytes = 1024 * 1024;

}  // namespace

std::unique_lock<std::mutex> LockBriefly(std::mutex& lock) {
    std::unique_lock<std::mutex> hold(lock, std::try_to_lock);
    for (int spin = 0; spin < 200 && !hold.owns_lock(); ++spin) hold.try_lock();
    if (!hold.owns_lock()) hold.lock();
    return hold;
}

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

bool CLineQueue::QueueMain(std::string_view line) { return Queue(m_mainPending, line); }

bool CLineQueue::QueueAlt(std::string_view line) { return Queue(m_altPending, line); }

bool CLineQueue::Queue(CLineList& list, std::string_view line) {
    const auto hold = LockBriefly(m_lock);
    if (m_closed) return false;
    list.Append(line);
    return true;
}

void CLineQueue::Close() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_closed = true;
}

void CLineQueue::TakePending() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_mainWorking.TakeFrom(m_mainPending);
    m_altWorking.TakeFrom(m_altPending);
}
