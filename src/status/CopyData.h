#pragma once

// A copy-data delivery: a number telling what the bytes are, and the bytes. Both report roads
// (pushed by the checkout server, polled from the shared block) end in the window's copy-data
// handler with one of these, on the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <functional>

class IUiThreadPort;

struct CopyData {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;  // bytes at lpData
    const void* lpData = nullptr;
};

// dwData of a status report pushed by the server, and of one read from the shared block.
inline constexpr std::uintptr_t kPushedReport = 1;
inline constexpr std::uintptr_t kPolledReport = 3;

// The window that receives reports: its thread, its handle and its copy-data handler (called
// with the sending window's handle, 0 when unknown, on that thread), and what it does with a
// pushed report too long to take (its dwData and length), if anything.
struct CopyDataTarget {
    IUiThreadPort* uiThread = nullptr;
    unsigned long window = 0;
    std::function<void(unsigned long sender, const CopyData& data)> onCopyData;
    std::function<void(std::uintptr_t dwData, std::size_t bytes)> onDroppedReport;
};
