#pragma once

// The trace log's line queue, private to the logger (CTraceLog owns one; nothing else includes
// this header): callers append to the pending lists, the writer moves them to its working lists.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Takes a lock that is only ever held for a few instructions: a short spin first, so that a
// caller meeting the writer at the lock does not sleep and wait for a kernel wake-up.
std::unique_lock<std::mutex> LockBriefly(std::mutex& lock);

// An ordered list of lines packed in one byte buffer. Once its buffers have grown, appending
// allocates nothing, so callers and the writer never free each other's memory line by line.
class CLineList {
public:
    void Append(std::string_view line);
    // Appends every line of `other`, in order, and empties it.
    void TakeFrom(CLineList& other);
    // Empties the list; buffers grown past a burst are released, the usual ones kept.
    void Clear();

    bool Empty() const { return m_ends.empty(); }
    std::size_t Size() const { return m_ends.size(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_bytes).substr(start, m_ends[index] - start);
    }

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;  // end offset of each line in m_bytes
};

// The day-log and alternate lines between the callers and the writer. Once closed, nothing more
// is queued: a line is either queued before Close, and so taken by a TakePending that follows
// it, or refused.
class CLineQueue {
public:
    CLineQueue() = default;
    CLineQueue(const CLineQueue&) = delete;
    CLineQueue& operator=(const CLineQueue&) = delete;

    // Append one line to the main (day-log) or the alternate pending list, under the lock.
    // False, with nothing queued, once the queue is closed.
    bool QueueMain(std::string_view line);
    bool QueueAlt(std::string_view line);
    void Close();

    // Writer only: moves every pending line, in order, to the end of its working list, under
    // the lock. The working lists are the writer's alone.
    void TakePending();
    CLineList& MainWorking() { return m_mainWorking; }
    CLineList& AltWorking() { return m_altWorking; }

    // The one lock of the logger: the pending lists, and g_altLogName.
    std::mutex& Lock() { return m_lock; }

private:
    bool Queue(CLineList& list, std::string_view line);

    std::mutex m_lock;
    bool m_closed = false;
    CLineList m_mainPending;
    CLineList m_mainWorking;
    CLineList m_altPending;
    CLineList m_altWorking;
};
