#pragma once

// The console's day file (HALVORN_LOGS/USA<MMDDYYYY>.log) as records: each a "[HH:MM:SS]"
// time, the logged text with every line feed stored as CR LF, and a separator line of ten
// hyphens. A request's record is "TRACE DATA:" with its eight-digit trace number, a line end
// and the request; its reply's record follows with a line end and the reply.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/ExchangeHistory.h"

struct DayRecord {
    std::string_view body;  // after its time, as the file holds it
    std::size_t begin = 0;  // its offset in the text
    std::size_t end = 0;    // just past its separator
    bool timed = false;     // it starts with a "[HH:MM:SS]" time
};

// Every record of `text` that its separator ends, in order; text after the last separator is
// not a record (yet).
std::vector<DayRecord> DayRecords(std::string_view text);

// The trace number of a request's record, with the request as the file holds it; nothing for
// any other record.
std::optional<long> RequestRecordTrace(std::string_view body, std::string_view& request);

struct DayLogError {
    int line = 0;  // 1-based line of the file
    std::string message;
    std::string Describe(const std::string& file) const;  // "file:line: message"
};

// The exchanges of a day file one console wrote, in order, the texts as the console logged
// them: each request with the reply after it, read by the day-log leaf (src/daylog). The whole
// file or nothing: a record without its time or its separator, a request without its reply or a
// reply without its request, a line end that is not the console's, or another encoding is an
// error with its line.
std::optional<std::vector<ExchangeRecord>> ReadDayLogExchanges(std::string_view text,
                                                               DayLogError& error);

// A scenario of a day file's exchanges: each request sent as it was recorded (`send:`), each
// reply's CmdStatus and TextResponse expected. `name` is the scenario's.
std::optional<std::string> ScenarioFromDayLog(std::string_view text, const std::string& name,
                                              DayLogError& error);
