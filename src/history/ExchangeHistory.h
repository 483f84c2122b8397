#pragma once

// The exchanges of this run, kept in memory for the history window: every request the console
// sent and the reply it got, under the trace number the day log gives them, and a filtered
// view of them newest first. Everything here runs on the user-interface thread.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runner/format/ScenarioWriter.h"
#include "runner/format/WindowValues.h"

// What the console hands over when a request has had its reply.
struct ExchangeRecord {
    std::int32_t traceNumber = 0;
    std::chrono::system_clock::time_point pressed;   // the wall clock when the command began
    std::chrono::steady_clock::duration duration{};  // the control call
    std::string label;  // the command's name when its request names none
    std::string request;
    std::string reply;
};

inline constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

struct HistoryEntry {
    std::int32_t traceNumber = 0;
    std::chrono::system_clock::time_point pressed;
    std::chrono::steady_clock::duration duration{};
    std::string command;       // the request's directive or tran code
    std::string status;        // the reply's CmdStatus
    std::string returnCode;    // its HLVXReturnCode, else its first other ...ReturnCode
    std::string textResponse;  // its TextResponse
    // The bytes as sent and received, but for a card number, which is masked before storing.
    std::string request;
    std::string reply;
    bool masked = false;
    std::size_t previousOfCommand = kNoEntry;  // the exchange of the same command before it

    // What the columns show, made once, and the same lower-cased for the filter.
    std::string traceText;
    std::string timeText;
    std::string durationText;
    std::string folded;
};

// A press of a button that ran a command (or handed a line item over), with the window's values
// it found and left, for a scenario saved from the history. Its exchanges are those recorded
// while it ran.
struct HistoryPress {
    int button = 0;                     // 0 for Send Again
    std::map<int, std::string> answer;  // the prompt's texts as confirmed, by control ID
    // The values that differ from the window as the previous press left it (or as it opened),
    // and those the command changed.
    std::vector<FieldValue> edited;
    std::vector<FieldValue> changed;
    std::size_t firstEntry = 0;  // its exchanges: [firstEntry, endEntry)
    std::size_t endEntry = 0;
    bool ended = false;
};

enum class HistoryColumn { Trace, Time, Command, Status, ReturnCode, TextResponse, Duration };
inline constexpr int kHistoryColumns = 7;

std::string_view HistoryColumnHeading(HistoryColumn column);
std::string_view HistoryColumnText(const HistoryEntry& entry, HistoryColumn column);

// The command a request names, read as plain text (a request need not be well-formed): its
// Directive, else its TranCode; "" when it names neither.
std::string CommandOfRequest(std::string_view request);

class CExchangeHistory {
public:
    // Stores the exchange after the last one: reads the reply's status fields, masks a card
    // number, formats the columns; then tells the listener its index. Never more work than
    // this one exchange asks.
    void Record(ExchangeRecord record);

    std::size_t Size() const { return m_entries.size(); }
    // Oldest first: index 0 is the run's first exchange. References stay valid while the
    // history lives.
    const HistoryEntry& At(std::size_t index) const { return m_entries[index]; }
    const HistoryEntry* PreviousOfCommand(const HistoryEntry& entry) const {
        return entry.previousOfCommand == kNoEntry ? nullptr : &m_entries[entry.previousOfCommand];
    }

    // Told of each recorded exchange by its index; one listener, replaced by the next.
    using Listener = std::function<void(std::size_t index)>;
    void SetListener(Listener listener) { m_listener = std::move(listener); }

    // The window's values as it opened, which the first press is compared with.
    void SetOpeningValues(std::vector<FieldValue> values);
    const std::vector<FieldValue>& OpeningValues() const { return m_opening; }
    // A press begins with the window's values as it found them, and the exchanges recorded
    // until it ends are its own; it ends with the values it left. A press begun while another
    // is open ends that one first.
    void BeginPress(int button, std::map<int, std::string> answer,
                    const std::vector<FieldValue>& window);
    void EndPress(const std::vector<FieldValue>& window);
    std::size_t PressCount() const { return m_presses.size(); }
    const HistoryPress& Press(std::size_t index) const { return m_presses[index]; }

private:
    std::deque<HistoryEntry> m_entries;
    std::vector<FieldValue> m_opening;
    std::vector<FieldValue> m_window;  // as the last press found or left it
    std::deque<HistoryPress> m_presses;
    std::unordered_map<std::string, std::size_t> m_lastOfCommand;
    Listener m_listener;
};

// The rows of a history that a filter lets through, newest first. The filter is a substring,
// matched without regard to the case of ASCII letters, in any column's text and, when asked,
// in the request and reply bytes; an empty filter lets everything through.
class CHistoryView {
public:
    explicit CHistoryView(const CExchangeHistory& history) : m_history(history) {}

    // Matches every exchange once.
    void SetFilter(std::string text, bool inBytes);
    const std::string& FilterText() const { return m_needle.text; }
    bool FilterInBytes() const { return m_inBytes; }

    // Whether the exchange at `index` passes the filter.
    bool Matches(std::size_t index) const;
    // Adds the history's newest exchange as the top row; the caller has checked Matches.
    void Append(std::size_t index) { m_rows.push_back(index); }

    std::size_t RowCount() const { return m_rows.size(); }
    std::size_t IndexOfRow(std::size_t row) const { return m_rows[m_rows.size() - 1 - row]; }
    const HistoryEntry& Row(std::size_t row) const { return m_history.At(IndexOfRow(row)); }
    // The row showing the exchange at `index`, or kNoEntry when the filter hides it.
    std::size_t RowOfIndex(std::size_t index) const;

private:
    // A lower-cased needle with its skip table, for a search without regard to ASCII case.
    struct Needle {
        std::string text;
        std::array<std::size_t, 256> skip{};
        bool FoundIn(std::string_view haystack) const;
    };

    const CExchangeHistory& m_history;
    Needle m_needle;
    bool m_inBytes = false;
    std::vector<std::size_t> m_rows;  // history indices, oldest first
};

// The run so far as a session a scenario is written from: every press that has ended, in order,
// each with its last reply's status, text and volatile values; an exchange recorded outside
// any press is a request sent as it stands.
Session SessionOfHistory(const CExchangeHistory& history);

// The two file names an exchange is saved under: trace number, command (letters, digits, '-'
// and '_' only) and "request" or "reply", as ".xml".
std::pair<std::string, std::string> ExchangeFileNames(const HistoryEntry& entry);
// Writes the request and reply bytes under those names in `folder`, replacing files of the same
// names. False with `error` set when a file cannot be written whole.
bool SaveExchange(const HistoryEntry& entry, const std::filesystem::path& folder,
                  std::string& error);
// Writes `bytes` as the whole of `file`, replacing it. False with `error` set when it cannot be
// written whole.
bool WriteFileWhole(const std::filesystem::path& file, const std::string& bytes,
                    std::string& error);
