#include "status/LineItemHandOver.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/Process.h"

namespace layout = platform::status_block;

CLineItemHandOver g_lineItemHandOver(platform::TickCount);

CLineItemHandOver::CLineItemHandOver(std::function<std::uint32_t()> ticks)
    : m_ticks(std::move(ticks)) {}

CLineItemHandOver::~CLineItemHandOver() = default;

void CLineItemHandOver::Close() { m_block.reset(); }

CLineItemHandOver::Result CLineItemHandOver::Send(const std::function<std::string()>& chooseText) {
    if (m_block && !m_block->IsCurrent()) m_block.reset();  // the server made a new block
    if (!m_block) {
        m_block = platform::SharedBlock::Open(layout::kGlobalName);
        if (!m_block) m_block = platform::SharedBlock::Open(layout::kLocalName);
        if (!m_block) return Result::NoBlock;
    }
    // A block without room for the flag, the text area's first byte and a NUL is unusable, and
    // so is one that another program has cut that short: the block is looked at as it is now.
    constexpr std::size_t kLeast = layout::kLineItemText + 2;
    const std::uint32_t start = m_ticks();
    for (;;) {
        const std::optional<std::int32_t> flag = m_block->LoadFlag(layout::kLineItemFlag);
        if (!flag || m_block->UsableSize() < kLeast) return Result::NoBlock;
        if (*flag == 0) break;
        // Unsigned difference: right across a wrap of the counter.
        if (static_cast<std::uint32_t>(m_ticks() - start) >= kWaitMs) return Result::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }

    const std::string text = chooseText();
    const std::size_t usable = m_block->UsableSize();
    if (usable < kLeast) return Result::NoBlock;
    const std::size_t area = std::min(layout::kLineItemBytes, usable - layout::kLineItemText);
    const std::size_t length = FittingLength(text, area - 1);
    if (!m_block->WriteText(layout::kLineItemText, std::string_view(text).substr(0, length))) {
        return Result::NoBlock;
    }
    // Only once the text and its NUL are in place.
    return m_block->ExchangeFlag(layout::kLineItemFlag, 1) ? Result::Sent : Result::NoBlock;
}

std::string ExpandLineBreaks(std::string_view text) {
    constexpr std::string_view kMark = "&#xA;";
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(kMark, at);
        out.append(text.substr(at, found == std::string_view::npos ? found : found - at));
        if (found == std::string_view::npos) return out;
        out += '\n';
        at = found + kMark.size();
    }
}

std::size_t FittingLength(std::string_view text, std::size_t room) {
    if (text.size() <= room) return text.size();
    std::size_t length = room;
    // Back off over continuation bytes (10xxxxxx) so a character is never cut in two.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}
