#pragma once

// A day file of the trace log read back: the records as the console's writer puts them on disk
// (text mode, so each "\n" of a record reaches the disk as CR LF and a CR of the text stays, a
// request's own CR LF being stored as CR CR LF), and the exchanges among them: each request
// under its trace number with the reply logged after it. A leaf, like the card-number rule: the
// simulator's replay and the runner's --from-day-log read day files with it.
//
// A file that does not hold is refused whole with the line that breaks it: another encoding (a
// byte order mark, a NUL byte), a line end that is not CR LF, a request whose line ends lost
// the CR that text mode keeps (the file went through a line-end conversion), a record that does
// not begin with its time or ends without its separator line, a request without its reply and a
// reply without its request.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace daylog {

struct DayFile {
    std::string name;   // for messages
    std::string bytes;  // the file as it is on disk
};

struct Exchange {
    std::size_t file = 0;  // index into the files read
    int requestLine = 0;   // 1-based line of the request's record
    int replyLine = 0;
    std::string trace;    // the eight digits after "TRACE DATA:"
    std::string request;  // the bytes the console sent
    std::string reply;    // the bytes it got back
};

struct ReadError {
    std::string file;
    int line = 0;
    std::string message;
    std::string Describe() const;  // "file:line: message"
};

// Reads the files in the order given as one log: a request at the end of one file may have its
// reply at the start of the next, since the writer names each file by the day it writes on.
// Records that are neither a request nor a reply (the start-up line, a note of lost records)
// are passed over. Nothing, with `error`, when a file does not hold.
std::optional<std::vector<Exchange>> ReadExchanges(const std::vector<DayFile>& files,
                                                   ReadError& error);

}  // namespace daylog
