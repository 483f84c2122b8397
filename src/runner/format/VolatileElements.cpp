/*
 * Supplies the default set of volatile element names, built on first use and returned by
 * reference.
 */
#include "runner/format/VolatileElements.h"

const std::set<std::string>& DefaultVolatileElements() {
    static const std::set<std::string> names = {
        "RefNo",    "AuthCode", "AcqRefData", "ProcessData", "RecordNo",   "Date",   "Time",
        "TranDate", "TranTime", "DateTime",   "UserTrace",   "WindowHWND", "CardID",
    };
    return names;
}
