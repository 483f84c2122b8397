#pragma once

// Whether a lane's requests and replies all reached the console's day log, in order, each
// request under the trace number the console gave it, and those numbers consecutive: one number
// per command, so that a batch close logs both of its requests under one. Records of other
// lanes writing the same day file in between are skipped, a request another lane sent alike
// under another number included; two lanes' records alike in text and number are not told
// apart.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class DayLogCheck {
public:
    // Notes the day files' sizes now: what they hold already is not this lane's.
    DayLogCheck();

    // A request and its reply as the console exchanged them under trace number `trace`, for
    // the `command`-th command of the lane (labelled for messages, "press Authorization").
    void Add(int command, long trace, const std::string& label, const std::string& request,
             const std::string& reply);

    // Checks what was added since the last check that ended. Empty when everything is there;
    // else what is missing or out of order. Unless `last`, a failed check changes nothing, so
    // that it can be tried again once the log's writer has caught up; a check that ends starts
    // the next one after what it read.
    std::vector<std::string> Check(bool last);

private:
    struct Exchange {
        int command;
        long trace;
        std::string label;
        std::string request;  // as the day log holds it after "TRACE DATA:nnnnnnnn" and CR LF
        std::string reply;    // as the day log holds it after the time
    };
    std::map<std::string, std::uintmax_t> m_from;  // day file -> offset this lane starts at
    std::vector<Exchange> m_pending;
    std::optional<long> m_lastTrace;
    int m_lastCommand = 0;
};
