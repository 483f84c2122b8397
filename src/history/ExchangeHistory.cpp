#include "history/ExchangeHistory.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>

#include "cardnumber/CardNumber.h"
#include "platform/LocalTime.h"
#include "runner/format/VolatileElements.h"
#include "xml/Document.h"

namespace {

// Indexed by the value of HistoryColumn, so the order must follow that enum.
constexpr std::array<std::string_view, kHistoryColumns> kHeadings = {
    "Trace", "Time", "Command", "Status", "Return Code", "Text Response", "Duration"};

// Leaves bytes from 0x80 up alone, whatever the locale, and returns an unsigned value that can
// index the 256-entry skip table.
unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

std::string Folded(std::string_view text) {
    std::string out(text.size(), '\0');
    std::transform(text.begin(), text.end(), out.begin(),
                   [](char c) { return static_cast<char>(Fold(c)); });
    return out;
}

// The text between the first "<name>" and the first "</name>" after it, as the console's own
// plain-text reading of a tag does.
std::string_view TagText(std::string_view text, std::string_view name) {
    // Only a bare tag matches; one with attributes is passed over. In "<A>xy</A>" the opening is
    // found at 0 and the closing at 5, so 5 - 0 - 3 = 2 characters are returned.
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t begin = text.find(open);
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find(close, begin + open.size());
    if (end == std::string_view::npos) return {};
    return text.substr(begin + open.size(), end - begin - open.size());
}

// The values that `after` holds unlike `before`.
std::vector<FieldValue> Changes(const std::vector<FieldValue>& before,
                                const std::vector<FieldValue>& after) {
    std::map<int, const FieldValue*> was;
    for (const FieldValue& value : before) was[value.id] = &value;
    std::vector<FieldValue> changes;
    for (const FieldValue& value : after) {
        const auto found = was.find(value.id);
        if (found == was.end() || !(*found->second == value)) changes.push_back(value);
    }
    return changes;
}

std::string TimeText(std::chrono::system_clock::time_point pressed) {
    return platform::TimeOfDayText(std::chrono::system_clock::to_time_t(pressed));
}

std::string DurationText(std::chrono::steady_clock::duration duration) {
    const double ms = std::chrono::duration<double, std::milli>(duration).count();
    char text[32];
    // One decimal below 100 ms, none from there on: 12.34 gives "12.3 ms" and 250.4 gives "250
    // ms".
    std::snprintf(text, sizeof text, ms < 100 ? "%.1f ms" : "%.0f ms", ms);
    return text;
}

}  // namespace

std::string_view HistoryColumnHeading(HistoryColumn column) {
    return kHeadings[static_cast<std::size_t>(column)];
}

std::string_view HistoryColumnText(const HistoryEntry& entry, HistoryColumn column) {
    switch (column) {
        case HistoryColumn::Trace:
            return entry.traceText;
        case HistoryColumn::Time:
            return entry.timeText;
        case HistoryColumn::Command:
            return entry.command;
        case HistoryColumn::Status:
            return entry.status;
        case HistoryColumn::ReturnCode:
            return entry.returnCode;
        case HistoryColumn::TextResponse:
            return entry.textResponse;
        case HistoryColumn::Duration:
            return entry.durationText;
    }
    return {};
}

std::string CommandOfRequest(std::string_view request) {
    std::string_view command = TagText(request, "Directive");
    // An empty Directive counts as a missing one.
    if (command.empty()) command = TagText(request, "TranCode");
    return std::string(command);
}

void CExchangeHistory::Record(ExchangeRecord record) {
    HistoryEntry& entry = m_entries.emplace_back();
    entry.traceNumber = record.traceNumber;
    entry.pressed = record.pressed;
    entry.duration = record.duration;
    entry.command = CommandOfRequest(record.request);
    if (entry.command.empty()) entry.command = std::move(record.label);

    // Only a reply could hold a card number; whichever does is kept with it masked.
    for (std::string* bytes : {&record.request, &record.reply}) {
        if (cardnumber::Find(*bytes)) {
            *bytes = cardnumber::Mask(*bytes);
            entry.masked = true;
        }
    }
    entry.request = std::move(record.request);
    entry.reply = std::move(record.reply);

    // The first element of each name, at any depth, of a reply the reply reader would load.
    xml::Document document;
    if (document.Parse(entry.reply)) {
        const auto text = [&document](std::size_t element) {
            return element == xml::Document::npos ? std::string()
                                                  : std::string(document.Text(element));
        };
        std::size_t returnCode = document.Find("HLVXReturnCode");
        for (std::size_t i = 0; returnCode == xml::Document::npos && i < document.Size(); ++i) {
            if (document.Name(i).ends_with("ReturnCode")) returnCode = i;
        }
        entry.status = text(document.Find("CmdStatus"));
        entry.textResponse = text(document.Find("TextResponse"));
        entry.returnCode = text(returnCode);
    }

    char trace[16];
    std::snprintf(trace, sizeof trace, "%08d", static_cast<int>(entry.traceNumber));
    entry.traceText = trace;
    entry.timeText = TimeText(entry.pressed);
    entry.durationText = DurationText(entry.duration);
    for (int c = 0; c < kHistoryColumns; ++c) {
        if (c > 0) entry.folded += '\x1f';  // no match runs from one column into the next
        entry.folded += Folded(HistoryColumnText(entry, static_cast<HistoryColumn>(c)));
    }

    const std::size_t index = m_entries.size() - 1;
    auto [last, first] = m_lastOfCommand.try_emplace(entry.command, index);
    if (!first) {
        entry.previousOfCommand = last->second;
        last->second = index;
    }
    if (m_listener) m_listener(index);
}

void CExchangeHistory::SetOpeningValues(std::vector<FieldValue> values) {
    m_opening = std::move(values);
    m_window = m_opening;
}

void CExchangeHistory::BeginPress(int button, std::map<int, std::string> answer,
                                  const std::vector<FieldValue>& window) {
    if (!m_presses.empty() && !m_presses.back().ended) EndPress(window);
    HistoryPress& press = m_presses.emplace_back();
    press.button = button;
    press.answer = std::move(answer);
    press.edited = Changes(m_window, window);
    press.firstEntry = press.endEntry = m_entries.size();
    m_window = window;
}

void CExchangeHistory::EndPress(const std::vector<FieldValue>& window) {
    if (m_presses.empty() || m_presses.back().ended) return;
    HistoryPress& press = m_presses.back();
    press.changed = Changes(m_window, window);
    press.endEntry = m_entries.size();
    press.ended = true;
    m_window = window;
}

Session SessionOfHistory(const CExchangeHistory& history) {
    // A press's step, its reply read from the last of its exchanges [first, end) as the reply
    // reader reads it, so that a run checks what the console saw.
    auto step = [&history](SessionPress press, std::size_t first, std::size_t end) {
        if (first == end) return press;
        const HistoryEntry& last = history.At(end - 1);
        if (press.button == 0) press.request = last.request;
        press.replied = true;
        xml::Document document;
        if (!document.Parse(last.reply)) return press;
        const auto text = [&document](std::string_view name) -> std::optional<std::string> {
            const std::size_t element = document.Find(name);
            if (element == xml::Document::npos) return std::nullopt;
            return std::string(document.Text(element));
        };
        press.status = text("CmdStatus");
        press.textResponse = text("TextResponse");
        for (const std::string& name : DefaultVolatileElements()) {
            if (auto value = text(name)) press.volatileValues.emplace_back(name, std::move(*value));
        }
        return press;
    };

    Session session;
    session.opening = history.OpeningValues();
    std::size_t next = 0;  // the first exchange not yet written
    auto sendAlone = [&](std::size_t until) {
        for (; next < until; ++next) {
            session.presses.push_back(step(SessionPress{}, next, next + 1));
        }
    };
    for (std::size_t p = 0; p < history.PressCount(); ++p) {
        const HistoryPress& press = history.Press(p);
        if (!press.ended) break;  // the command still runs: not part of the run so far
        sendAlone(press.firstEntry);
        SessionPress written;
        written.button = press.button;
        written.answer = press.answer;
        written.edited = press.edited;
        written.changed = press.changed;
        session.presses.push_back(step(std::move(written), press.firstEntry, press.endEntry));
        next = press.endEntry;
    }
    if (history.PressCount() == 0 || history.Press(history.PressCount() - 1).ended) {
        sendAlone(history.Size());
    }
    return session;
}

// The needle must be folded already; the haystack is folded byte by byte during the comparison, so
// large request and reply texts are not copied.
bool CHistoryView::Needle::FoundIn(std::string_view haystack) const {
    // Horspool: compare from the needle's end, skip by the last byte of the window.
    const std::size_t n = text.size();
    if (n == 0) return true;
    // Written as a sum because a subtraction would wrap round for a haystack shorter than the
    // needle.
    for (std::size_t i = 0; i + n <= haystack.size();) {
        std::size_t j = n;
        while (j > 0 && Fold(haystack[i + j - 1]) == static_cast<unsigned char>(text[j - 1])) --j;
        if (j == 0) return true;
        i += skip[Fold(haystack[i + n - 1])];
    }
    return false;
}

void CHistoryView::SetFilter(std::string text, bool inBytes) {
    m_needle.text = Folded(text);
    m_needle.skip.fill(std::max<std::size_t>(m_needle.text.size(), 1));
    // Leaves out the needle's last byte, whose skip would otherwise be 0 and stall the search. For
    // "abc" the skips are 2 for a, 1 for b and 3 for every other byte, so a window ending in a
    // moves on by 2 to line up with the needle's a.
    for (std::size_t i = 0; i + 1 < m_needle.text.size(); ++i) {
        m_needle.skip[static_cast<unsigned char>(m_needle.text[i])] = m_needle.text.size() - 1 - i;
    }
    m_inBytes = inBytes;
    m_rows.clear();
    // Going upwards keeps the rows sorted, which the binary search in RowOfIndex depends on.
    for (std::size_t index = 0; index < m_history.Size(); ++index) {
        if (Matches(index)) m_rows.push_back(index);
    }
}

bool CHistoryView::Matches(std::size_t index) const {
    if (m_needle.text.empty()) return true;
    const HistoryEntry& entry = m_history.At(index);
    // Both sides are folded, so a plain search will do here; the bytes are searched only when the
    // columns have no match.
    if (entry.folded.find(m_needle.text) != std::string::npos) return true;
    return m_inBytes && (m_needle.FoundIn(entry.request) || m_needle.FoundIn(entry.reply));
}

std::size_t CHistoryView::RowOfIndex(std::size_t index) const {
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), index);
    if (found == m_rows.end() || *found != index) return kNoEntry;
    // Turns the position round to newest first: with rows 2, 5, 9, index 5 is two from the end and
    // so is row 1.
    return static_cast<std::size_t>(m_rows.end() - found) - 1;
}

std::pair<std::string, std::string> ExchangeFileNames(const HistoryEntry& entry) {
    // The command comes out of the request and may hold anything, so it is cut to 64 bytes and
    // separators cannot reach the path. Trace 42 with "Sale/Void" gives
    // "00000042_Sale_Void_request.xml".
    std::string command = entry.command.substr(0, 64);
    for (char& c : command) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!keep) c = '_';
    }
    if (command.empty()) command = "exchange";
    const std::string stem = entry.traceText + "_" + command + "_";
    return {stem + "request.xml", stem + "reply.xml"};
}

bool SaveExchange(const HistoryEntry& entry, const std::filesystem::path& folder,
                  std::string& error) {
    const auto [requestName, replyName] = ExchangeFileNames(entry);
    for (const auto& [name, bytes] :
         {std::pair{requestName, &entry.request}, std::pair{replyName, &entry.reply}}) {
        if (!WriteFileWhole(folder / name, *bytes, error)) return false;
    }
    return true;
}

bool WriteFileWhole(const std::filesystem::path& file, const std::string& bytes,
                    std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out.fail()) return true;
    error = "Could not write " + file.string();
    return false;
}
