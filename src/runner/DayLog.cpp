#include "runner/DayLog.h"

#include <algorithm>

#include "runner/format/ScenarioWriter.h"

namespace {

constexpr std::string_view kRecordEnd = "\r\n----------\r\n";
constexpr std::size_t kTimeLength = 10;  // "[HH:MM:SS]"
constexpr std::string_view kTraceMark = "TRACE DATA:";
constexpr std::size_t kTraceDigits = 8;

int LineAt(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// A logged text back from the file's bytes: every CR LF a line feed again. Nothing, with the
// offset of the line feed, when one has no CR before it.
std::optional<std::string> Unlogged(std::string_view bytes, std::size_t& bare) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            bare = i;
            return std::nullopt;
        }
        text += bytes[i];
    }
    return text;
}

}  // namespace

std::vector<DayRecord> DayRecords(std::string_view text) {
    std::vector<DayRecord> records;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(kRecordEnd, at);
        if (end == std::string_view::npos) break;
        const std::string_view record = text.substr(at, end - at);
        DayRecord& out = records.emplace_back();
        out.begin = at;
        out.end = end + kRecordEnd.size();
        out.timed =
            record.size() >= kTimeLength && record[0] == '[' && record[kTimeLength - 1] == ']';
        out.body = out.timed ? record.substr(kTimeLength) : record;
        at = out.end;
    }
    return records;
}

std::optional<long> RequestRecordTrace(std::string_view body, std::string_view& request) {
    const std::size_t head = kTraceMark.size() + kTraceDigits + 2;
    if (body.size() < head || !body.starts_with(kTraceMark) || body.substr(head - 2, 2) != "\r\n") {
        return std::nullopt;
    }
    long number = 0;
    for (char c : body.substr(kTraceMark.size(), kTraceDigits)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    request = body.substr(head);
    return number;
}

std::string DayLogError::Describe(const std::string& file) const {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::optional<std::vector<ExchangeRecord>> ReadDayLogExchanges(std::string_view text,
                                                               DayLogError& error) {
    auto fail = [&](std::size_t offset, std::string message) {
        error = {LineAt(text, offset), std::move(message)};
        return std::nullopt;
    };
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return fail(nul, "a NUL byte: another encoding than the 8-bit text the console writes");
    }
    const std::vector<DayRecord> records = DayRecords(text);
    const std::size_t tail = records.empty() ? 0 : records.back().end;
    if (text.find_first_not_of("\r\n", tail) != std::string_view::npos) {
        return fail(tail, "a record without its separator line (ten hyphens)");
    }

    std::vector<ExchangeRecord> exchanges;
    std::optional<std::size_t> waiting;  // the record of a request without its reply yet
    for (const DayRecord& record : records) {
        if (!record.timed) return fail(record.begin, "a record without its [HH:MM:SS] time");
        const std::size_t bodyAt = record.begin + kTimeLength;
        std::string_view logged;
        const std::optional<long> trace = RequestRecordTrace(record.body, logged);
        const bool reply = record.body.starts_with("\r\n");
        if (!trace && !reply) continue;  // the start-up line, a note of lost records
        if (trace && waiting) return fail(*waiting, "a request without its reply");
        if (reply && !waiting) return fail(record.begin, "a reply without its request");
        if (!trace) logged = record.body.substr(2);
        std::size_t bare = 0;
        std::optional<std::string> unlogged = Unlogged(logged, bare);
        if (!unlogged) {
            const std::size_t offset =
                bodyAt + static_cast<std::size_t>(logged.data() - record.body.data());
            return fail(offset + bare, "a line feed without its CR, which the console writes");
        }
        if (trace) {
            ExchangeRecord& exchange = exchanges.emplace_back();
            exchange.traceNumber = static_cast<std::int32_t>(*trace);
            exchange.request = std::move(*unlogged);
            waiting = record.begin;
        } else {
            exchanges.back().reply = std::move(*unlogged);
            waiting.reset();
        }
    }
    if (waiting) return fail(*waiting, "a request without its reply");
    return exchanges;
}

std::optional<std::string> ScenarioFromDayLog(std::string_view text, const std::string& name,
                                              DayLogError& error) {
    auto exchanges = ReadDayLogExchanges(text, error);
    if (!exchanges) return std::nullopt;
    if (exchanges->empty()) {
        error = {1, "no request and reply in the file"};
        return std::nullopt;
    }
    // Through the history, which reads each reply and masks a card number as the console does.
    CExchangeHistory history;
    for (ExchangeRecord& exchange : *exchanges) history.Record(std::move(exchange));
    Session session = SessionOfHistory(history);
    session.name = name;
    session.comment =
        "Written from a day log: each request sent as it was recorded, and the reply's\n"
        "CmdStatus and TextResponse expected.";
    return WriteScenario(session);
}
