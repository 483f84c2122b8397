#pragma once

// The line-item hand-over to the checkout server through the shared block: the console writes
// a text at byte 20 while the line-item flag (byte 0) is 0, then sets the flag to 1; the
// server takes the text and sets the flag back to 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/SharedBlock.h"

class CLineItemHandOver {
public:
    // How long a press waits for the server to take the previous text, and how often it looks.
    static constexpr std::uint32_t kWaitMs = 500;
    static constexpr int kRetryMs = 10;

    enum class Result {
        NoBlock,  // the block does not exist, cannot be mapped or is too small now
        Busy,     // the flag stayed set for kWaitMs: nothing written, chooseText not called
        Sent,     // the text and its NUL are in place and the flag is 1
    };

    // `ticks` is a millisecond counter that may wrap at 2^32.
    explicit CLineItemHandOver(std::function<std::uint32_t()> ticks);
    ~CLineItemHandOver();
    CLineItemHandOver(const CLineItemHandOver&) = delete;
    CLineItemHandOver& operator=(const CLineItemHandOver&) = delete;

    // UI thread. Opens and maps the block on first use and keeps it; waits at most kWaitMs
    // for the flag to be 0; then writes what `chooseText` gives. A text that does not fit the
    // 10,000-byte area with its NUL is cut at the last whole UTF-8 character that fits.
    Result Send(const std::function<std::string()>& chooseText);
    // Releases the block; the next Send opens it again.
    void Close();

private:
    std::function<std::uint32_t()> m_ticks;
    std::unique_ptr<platform::SharedBlock> m_block;
};

// The console's own hand-over, kept until the process ends.
extern CLineItemHandOver g_lineItemHandOver;

// The line-item field's "&#xA;" marks each become one line feed.
std::string ExpandLineBreaks(std::string_view text);

// The length of the longest start of `text` that fits `room` bytes and does not end inside a
// UTF-8 sequence.
std::size_t FittingLength(std::string_view text, std::size_t room);
