// A reply as the console reads it: the XML reader's lookups, the fields copied into the window,
// the receipt lines and the Receipt window's text. Never a crash or a hang, whatever the bytes;
// a reply that does not load is read as empty, and loads exactly when the history's and the
// pretty printer's check finds it well-formed; and the one walk of interpretation reads what a
// lookup of each name reads.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "log/TraceLog.h"
#include "reply/Receipt.h"
#include "reply/ReplyFields.h"
#include "reply/XmlReader.h"
#include "window/ControlIds.h"
#include "window/MemoryWindow.h"
#include "xml/Document.h"

namespace {

// Receipt entries go nowhere: the harness measures the reading, not the disk.
class NoFile : public ITraceFile {
public:
    bool Write(std::string_view) override { return true; }
};

CTraceLog& Log() {
    static CTraceLog log(platform::LocalTimeNow,
                         [](const std::string&) { return std::make_unique<NoFile>(); });
    return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    static MemoryWindow window;
    window.receipts.clear();
    window.journal.clear();
    InterpretReply(window, Log(), reply);

    CXmlReader reader;
    const bool loaded = reader.Load(reply);
    if (loaded != xml::CheckWellFormed(reply)) std::abort();
    std::string value = "unchanged";
    for (const char* name : {"RStream", "TextResponse", "Line1", "RefNo"}) {
        const bool found = reader.GetValue(name, value);
        if (!loaded && found) std::abort();  // a failed parse leaves an empty document
        if (!found && !value.empty()) std::abort();
    }
    ReadReceiptLines(reply, 1);

    // The same reply read by a lookup per name: the fields, then Line1, Line2, ... to the first
    // gap, each without its leading dots and a line left empty as one blank.
    const ReplyValues values = ReadReplyValues(reply);
    if (values.parsed != loaded) std::abort();
    for (std::size_t i = 0; i < kReplyFieldCount; ++i) {
        const bool found = reader.GetValue(ReplyFields()[i].element, value);
        if (found != values.fields[i].has_value() || (found && value != *values.fields[i])) {
            std::abort();
        }
    }
    std::string receipt;
    for (int n = 1; reader.GetValue("Line" + std::to_string(n), value); ++n) {
        value.erase(0, std::min(value.find_first_not_of('.'), value.size()));
        receipt += (n == 1 ? "" : "\r\n") + (value.empty() ? std::string(" ") : value);
    }
    if (receipt != values.receipt) std::abort();
    return 0;
}
