#include "runner/DayLogCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "log/TraceLog.h"
#include "runner/DayLog.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLostMark = "TRACE LOG: ";

// A text as a day record holds it: up to a NUL (the log formats it with %s), with the
// administrative filter applied and each line feed stored as CR LF.
std::string AsLogged(std::string_view text) {
    const std::string filtered = ApplyAdministrativeFilter(text.substr(0, text.find('\0')));
    std::string out;
    out.reserve(filtered.size() + filtered.size() / 16);
    for (char c : filtered) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::vector<std::string> DayFiles() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kTraceLogDirectory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("USA", 0) == 0 && name.ends_with(".log")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFrom(const std::string& name, std::uintmax_t from) {
    std::ifstream in(fs::path(kTraceLogDirectory) / name, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Record {
    std::string_view body;  // after the time
    std::string file;
    std::uintmax_t end;  // offset in the file just past the record
};

std::string TraceText(long number) {
    char text[24];  // any long in at least eight digits
    std::snprintf(text, sizeof text, "%08ld", number);
    return text;
}

// The trace number of a request record whose text is `request`; nothing for another record.
std::optional<long> TraceNumberOf(std::string_view body, const std::string& request) {
    std::string_view logged;
    const std::optional<long> number = RequestRecordTrace(body, logged);
    if (!number || logged != request) return std::nullopt;
    return number;
}

}  // namespace

DayLogCheck::DayLogCheck() {
    for (const std::string& name : DayFiles()) {
        std::error_code error;
        m_from[name] = fs::file_size(fs::path(kTraceLogDirectory) / name, error);
    }
}

void DayLogCheck::Add(int command, long trace, const std::string& label, const std::string& request,
                      const std::string& reply) {
    m_pending.push_back({command, trace, label, AsLogged(request), "\r\n" + AsLogged(reply)});
}

std::vector<std::string> DayLogCheck::Check(bool last) {
    // Every whole record written since this lane's last check that ended, file by file.
    std::map<std::string, std::string> texts;
    std::vector<Record> records;
    for (const std::string& name : DayFiles()) {
        const std::uintmax_t from = m_from.count(name) ? m_from[name] : 0;
        const std::string& text = texts[name] = ReadFrom(name, from);
        for (const DayRecord& record : DayRecords(text)) {
            if (record.timed) records.push_back({record.body, name, from + record.end});
        }
    }

    std::vector<std::string> failures;
    std::optional<long> lastTrace = m_lastTrace;
    int lastCommand = m_lastCommand;
    std::map<std::string, std::uintmax_t> checked;
    std::size_t next = 0;
    for (const Exchange& exchange : m_pending) {
        // The requests of one command share its number; the next command takes the next.
        if (lastTrace) {
            const long due = exchange.command == lastCommand ? *lastTrace : *lastTrace + 1;
            if (exchange.trace != due) {
                failures.push_back(exchange.label + ": trace number " + TraceText(exchange.trace) +
                                   " where " + TraceText(due) + " was due");
            }
        }
        // Lanes sharing the day file may send the same request (a card read): this lane's is
        // the one under its own number. Another number is told only when no record has that.
        std::optional<long> trace;
        std::size_t found = records.size();
        for (std::size_t at = next; at < records.size(); ++at) {
            const std::optional<long> number = TraceNumberOf(records[at].body, exchange.request);
            if (!number || (trace && *number != exchange.trace)) continue;
            trace = number;
            found = at;
            if (*number == exchange.trace) break;
        }
        if (!trace) {
            failures.push_back(exchange.label + ": its request is not in the day log");
            break;
        }
        next = found;
        if (*trace != exchange.trace) {
            failures.push_back(exchange.label + ": trace number " + TraceText(*trace) + " where " +
                               TraceText(exchange.trace) + " was due");
        }
        lastTrace = exchange.trace;
        lastCommand = exchange.command;
        while (++next < records.size() && records[next].body != exchange.reply) {
        }
        if (next == records.size()) {
            failures.push_back(exchange.label + ": its reply is not in the day log");
            break;
        }
        checked[records[next].file] = records[next].end;
        ++next;
    }
    for (const Record& record : records) {
        if (record.body.starts_with(kLostMark)) {
            failures.push_back("the day log says: " + std::string(record.body));
        }
    }

    if (!failures.empty() && !last) return failures;
    if (failures.empty()) {
        for (const auto& [name, end] : checked) m_from[name] = end;
        m_lastTrace = lastTrace;
        m_lastCommand = lastCommand;
    } else {
        // A check that failed for good starts the next one afresh, after all it read.
        for (const auto& [name, text] : texts) m_from[name] += text.size();
        m_lastTrace.reset();
    }
    m_pending.clear();
    return failures;
}
