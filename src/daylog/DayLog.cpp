#include "daylog/DayLog.h"

#include <algorithm>
#include <string_view>

namespace daylog {
namespace {

// What the writer puts after every record, once its text mode is undone, and what begins one.
constexpr std::string_view kSeparator = "\n----------\n";
constexpr std::size_t kTimeLength = 10;  // "[HH:MM:SS]"
constexpr std::string_view kTraceMark = "TRACE DATA:";
constexpr std::size_t kTraceDigits = 8;

struct Failure {
    int line;
    std::string message;
};

int LineAt(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Byte order marks and NUL bytes: the console writes 8-bit text without either.
std::optional<Failure> ForeignEncoding(std::string_view bytes) {
    struct Mark {
        std::string_view bytes;
        const char* name;
    };
    static constexpr Mark kMarks[] = {
        {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32"},
        {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32"},
        {"\xEF\xBB\xBF", "UTF-8 with a byte order mark"},
        {"\xFE\xFF", "UTF-16"},
        {"\xFF\xFE", "UTF-16"},
    };
    for (const Mark& mark : kMarks) {
        if (bytes.starts_with(mark.bytes)) {
            return Failure{1, std::string("the file is ") + mark.name +
                                  "; the console writes its day log in 8-bit text"};
        }
    }
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        return Failure{LineAt(bytes, nul),
                       "a NUL byte: not the console's 8-bit text (UTF-16 without its mark?)"};
    }
    return std::nullopt;
}

// Undoes the writer's text mode: every line end on disk is CR LF and becomes LF. A line feed
// without its CR is refused: the file's line ends were converted after the console wrote it.
std::optional<Failure> UndoTextMode(std::string_view bytes, std::string& text) {
    text.clear();
    text.reserve(bytes.size());
    int line = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (c == '\n') {
            if (i == 0 || bytes[i - 1] != '\r') {
                return Failure{line,
                               "a line feed without its CR: the console writes every line end as "
                               "CR LF (text mode), so this file's line ends were converted"};
            }
            ++line;
        }
        text += c;
    }
    return std::nullopt;
}

bool IsTimeStamp(std::string_view record) {
    if (record.size() < kTimeLength || record[0] != '[' || record[9] != ']') return false;
    for (std::size_t i = 1; i < 9; ++i) {
        const bool colon = i == 3 || i == 6;
        if (colon ? record[i] != ':' : (record[i] < '0' || record[i] > '9')) return false;
    }
    return true;
}

struct Pending {
    Exchange exchange;
    bool open = false;
};

// One file's records, paired into `exchanges` (a request still waiting for its reply stays in
// `pending` for the next file).
std::optional<Failure> ReadRecords(std::string_view text, std::size_t file, Pending& pending,
                                   std::vector<Exchange>& exchanges) {
    int line = 1;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find(kSeparator, at);
        if (end == std::string_view::npos) {
            // Blank lines after the last record hold nothing; anything else is a record cut short.
            if (text.find_first_not_of('\n', at) == std::string_view::npos) break;
            return Failure{line,
                           "a record without its separator line (ten hyphens): the file ends "
                           "inside it, or it is not a record of the console's day log"};
        }
        const std::string_view record = text.substr(at, end - at);
        const int recordLine = line;
        line += static_cast<int>(std::count(record.begin(), record.end(), '\n')) + 2;
        at = end + kSeparator.size();
        if (!IsTimeStamp(record)) {
            return Failure{recordLine, "a record without its [HH:MM:SS] time"};
        }
        const std::string_view body = record.substr(kTimeLength);
        if (body.starts_with(kTraceMark)) {
            const std::string_view digits = body.substr(kTraceMark.size(), kTraceDigits);
            const std::size_t head = kTraceMark.size() + kTraceDigits;
            if (digits.size() != kTraceDigits ||
                !std::all_of(digits.begin(), digits.end(),
                             [](char c) { return c >= '0' && c <= '9'; }) ||
                body.size() <= head || body[head] != '\n') {
                return Failure{recordLine,
                               "a broken record: TRACE DATA: is not followed by eight digits and "
                               "a line break"};
            }
            if (pending.open) {
                return Failure{pending.exchange.requestLine,
                               "a request without its reply: the next record (line " +
                                   std::to_string(recordLine) + ") is another request"};
            }
            const std::string_view request = body.substr(head + 1);
            // The console composes requests with CR LF line ends, which text mode stores as
            // CR CR LF; a request line that ends in one CR LF on disk was converted.
            for (std::size_t lf = request.find('\n'); lf != std::string_view::npos;
                 lf = request.find('\n', lf + 1)) {
                if (lf == 0 || request[lf - 1] != '\r') {
                    return Failure{recordLine + 1 +
                                       static_cast<int>(
                                           std::count(request.begin(), request.begin() + lf, '\n')),
                                   "the request's line ends in CR LF on disk where the console's "
                                   "text mode stores CR CR LF: this file's line ends were "
                                   "converted"};
                }
            }
            pending.exchange =
                Exchange{file, recordLine, 0, std::string(digits), std::string(request), {}};
            pending.open = true;
        } else if (body.starts_with('\n')) {
            if (!pending.open) {
                return Failure{recordLine, "a reply without its request"};
            }
            pending.exchange.replyLine = recordLine;
            pending.exchange.reply = std::string(body.substr(1));
            exchanges.push_back(std::move(pending.exchange));
            pending.open = false;
        }
        // Any other record (the start-up line, a note of lost records) is not an exchange.
    }
    return std::nullopt;
}

}  // namespace

std::string ReadError::Describe() const {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::optional<std::vector<Exchange>> ReadExchanges(const std::vector<DayFile>& files,
                                                   ReadError& error) {
    std::vector<Exchange> exchanges;
    Pending pending;
    std::string text;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::optional<Failure> failure = ForeignEncoding(files[i].bytes);
        if (!failure) failure = UndoTextMode(files[i].bytes, text);
        if (!failure) failure = ReadRecords(text, i, pending, exchanges);
        if (failure) {
            error = {files[i].name, failure->line, std::move(failure->message)};
            return std::nullopt;
        }
    }
    if (pending.open) {
        error = {files[pending.exchange.file].name, pending.exchange.requestLine,
                 "a request without its reply: the log ends after it"};
        return std::nullopt;
    }
    return exchanges;
}

}  // namespace daylog
