/*
 * Reads the text of a day file in two ways. DayRecords and RequestRecordTrace cut it up leniently
 * and hand out views into the caller's text, which must outlive them. ReadDayLogExchanges takes
 * the strict reader's result and copies it into ExchangeRecords, from which ScenarioFromDayLog
 * writes a scenario.
 */
#include "runner/DayLog.h"

#include "daylog/DayLog.h"
#include "runner/format/ScenarioWriter.h"

namespace {

// Includes the line end before the hyphens, so a body carries no trailing CR LF of its own.
constexpr std::string_view kRecordEnd = "\r\n----------\r\n";
constexpr std::size_t kTimeLength = 10;  // "[HH:MM:SS]"
constexpr std::string_view kTraceMark = "TRACE DATA:";
constexpr std::size_t kTraceDigits = 8;

}  // namespace

std::vector<DayRecord> DayRecords(std::string_view text) {
    std::vector<DayRecord> records;
    for (std::size_t at = 0;;) {
        // A last record still without its separator is left out. For "[12:34:56]A" and its
        // separator, begin is 0, end is 11 + 14 = 25 and body is "A".
        const std::size_t end = text.find(kRecordEnd, at);
        if (end == std::string_view::npos) break;
        const std::string_view record = text.substr(at, end - at);
        DayRecord& out = records.emplace_back();
        out.begin = at;
        out.end = end + kRecordEnd.size();
        // Only the length and the two brackets are tested, not the digits between them.
        out.timed =
            record.size() >= kTimeLength && record[0] == '[' && record[kTimeLength - 1] == ']';
        out.body = out.timed ? record.substr(kTimeLength) : record;
        at = out.end;
    }
    return records;
}

std::optional<long> RequestRecordTrace(std::string_view body, std::string_view& request) {
    // 11 + 8 + 2 = 21: the line end sits at offsets 19 and 20 and the request starts at 21. The
    // size test comes first, because substr throws when its start lies past the end.
    const std::size_t head = kTraceMark.size() + kTraceDigits + 2;
    if (body.size() < head || !body.starts_with(kTraceMark) || body.substr(head - 2, 2) != "\r\n") {
        return std::nullopt;
    }
    long number = 0;
    for (char c : body.substr(kTraceMark.size(), kTraceDigits)) {
        if (c < '0' || c > '9') return std::nullopt;
        // Eight digits reach at most 99999999, which fits a 32-bit long; "00000042" gives 42.
        number = number * 10 + (c - '0');
    }
    // Assigned only on success; other records leave the caller's view untouched.
    request = body.substr(head);
    return number;
}

std::string DayLogError::Describe(const std::string& file) const {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::optional<std::vector<ExchangeRecord>> ReadDayLogExchanges(std::string_view text,
                                                               DayLogError& error) {
    // The one strict reader of a day file, which the simulator's replay reads day logs with too.
    daylog::ReadError unread;
    const auto read = daylog::ReadExchanges({{"", std::string(text)}}, unread);
    if (!read) {
        error = {unread.line, unread.message};
        return std::nullopt;
    }
    std::vector<ExchangeRecord> exchanges;
    exchanges.reserve(read->size());
    for (const daylog::Exchange& exchange : *read) {
        ExchangeRecord& record = exchanges.emplace_back();
        record.traceNumber = static_cast<std::int32_t>(std::stol(exchange.trace));
        record.request = exchange.request;
        record.reply = exchange.reply;
    }
    return exchanges;
}

std::optional<std::string> ScenarioFromDayLog(std::string_view text, const std::string& name,
                                              DayLogError& error) {
    auto exchanges = ReadDayLogExchanges(text, error);
    if (!exchanges) return std::nullopt;
    if (exchanges->empty()) {
        // No particular line is at fault, so the error points at the first.
        error = {1, "no request and reply in the file"};
        return std::nullopt;
    }
    // Through the history, which reads each reply and masks a card number as the console does.
    CExchangeHistory history;
    // Moves the texts out, so the exchanges must not be read after this loop.
    for (ExchangeRecord& exchange : *exchanges) history.Record(std::move(exchange));
    Session session = SessionOfHistory(history);
    session.name = name;
    session.comment =
        "Written from a day log: each request sent as it was recorded, and the reply's\n"
        "CmdStatus and TextResponse expected.";
    return WriteScenario(session);
}
