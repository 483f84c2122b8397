/*
 * Turns day logs into a list of recorded exchanges and hands each one out once to a matching
 * request. Load reads the bytes, FromText has them split into exchanges, Record reduces each to a
 * key and the reply's fields, and the constructor indexes the list by command and by command plus
 * key. Take builds the same kind of key for a new request and advances that entry's position under
 * the lock; when nothing is left, Closest explains the miss by comparing sorted lines. The list
 * never changes after construction, so stored indices and returned pointers hold as long as the
 * book lives.
 */
#include "Replay.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Request.h"
#include "Texts.h"
#include "daylog/DayLog.h"
#include "editdistance/EditDistance.h"
#include "xml/Document.h"

namespace tillgate {
namespace {

bool IsVolatile(std::string_view name) {
    const auto& names = ReplayVolatileElements();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Where `</name>` starts after `from`; npos when it does not.
std::size_t ClosingTag(std::string_view text, std::string_view name, std::size_t from) {
    for (std::size_t at = text.find("</", from); at != std::string_view::npos;
         at = text.find("</", at + 2)) {
        // The order of the two tests matters: only once the whole name has matched is the second
        // position sure to lie within the text, and substr throws beyond it. The test for the
        // bracket keeps Date from matching the closing tag of DateTime.
        if (text.substr(at + 2, name.size()) == name && text.substr(at + 2 + name.size(), 1) == ">")
            return at;
    }
    return std::string_view::npos;
}

// The lines are views into `text`, which must outlive them. Sorting is what
// set_symmetric_difference needs in Closest. An empty text gives one empty line, and a text ending
// in a line feed gives an empty last one.
std::vector<std::string_view> SortedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The element a request line holds ("\t\t<Purchase>1.00</Purchase>\r" is Purchase).
std::string_view ElementOfLine(std::string_view line) {
    const std::size_t open = line.find('<');
    if (open == std::string_view::npos) return "(text)";
    std::size_t start = open + 1;
    // Skipping the slash gives a block's opening and closing lines the same name, so Closest lists
    // that element once.
    if (start < line.size() && line[start] == '/') ++start;
    const std::size_t end = line.find_first_of("> /", start);
    return line.substr(start, end == std::string_view::npos ? end : end - start);
}

std::string Text(const xml::Document& doc, std::string_view name) {
    const std::size_t found = doc.Find(name);
    return found == xml::Document::npos ? std::string() : std::string(doc.Text(found));
}

RecordedExchange Record(const daylog::Exchange& exchange, const std::string& file) {
    RecordedExchange recorded;
    recorded.where = file + ":" + std::to_string(exchange.requestLine);
    recorded.trace = exchange.trace;
    Request request;
    std::string problem;
    // A request that does not parse stays in the book under the empty command, still with its key.
    if (request.Parse(exchange.request, problem)) recorded.command = CommandName(request);
    recorded.key = ReplayKey(exchange.request);
    // Masking comes before parsing, so the fields below, the last four digits included, are read
    // from the masked text.
    recorded.reply = Masked(exchange.reply);
    xml::Document reply;
    if (reply.Parse(recorded.reply)) {
        recorded.status = Text(reply, "CmdStatus");
        recorded.code = Text(reply, "HLVXReturnCode");
        recorded.text = Text(reply, "TextResponse");
        recorded.brand = Text(reply, "CardType");
        const std::string account = Text(reply, "AcctNo");
        // An account shorter than four characters is taken whole; the subtraction would wrap
        // otherwise.
        recorded.lastFour = account.size() >= 4 ? account.substr(account.size() - 4) : account;
        recorded.entry = Text(reply, "EntryMethod");
        recorded.paymentType = Text(reply, "PaymentType");
        recorded.cardId = Text(reply, "CardID");
        recorded.authorize = Text(reply, "Authorize");
        recorded.purchase = Text(reply, "Purchase");
    }
    return recorded;
}

std::unique_ptr<ReplayBook> NoBook(std::string& error, std::string why) {
    error = std::move(why);
    return nullptr;
}

}  // namespace

const std::vector<std::string_view>& ReplayVolatileElements() {
    static const std::vector<std::string_view> names = {
        "UserTrace",  "SequenceNo",  "WindowHWND", "Date",         "Time",
        "TranDate",   "TranTime",    "DateTime",   "RefNo",        "AuthCode",
        "AcqRefData", "ProcessData", "RecordNo",   "UseLastCardID"};
    return names;
}

// Copies the request tag by tag and, after a volatile opening tag, jumps to its closing tag. A
// RefNo element holding 12 followed by a Tax element holding 1 keeps all four tags and the 1, but
// loses the 12. Recorded and new requests must both pass through here, or their keys would not
// compare.
std::string ReplayKey(std::string_view request) {
    std::string key;
    key.reserve(request.size());
    for (std::size_t at = 0; at < request.size();) {
        const std::size_t open = request.find('<', at);
        const std::size_t close = open == std::string_view::npos ? open : request.find('>', open);
        // With no complete tag ahead, the rest is copied unchanged. This also covers a missing
        // opening bracket, since `close` is then npos too.
        if (close == std::string_view::npos) {
            key.append(request.substr(at));
            break;
        }
        key.append(request.substr(at, close + 1 - at));
        at = close + 1;
        const std::string_view name = request.substr(open + 1, close - open - 1);
        if (IsVolatile(name)) {
            // Without a closing tag the value stays in the key, because there is no telling where
            // it ends.
            const std::size_t end = ClosingTag(request, name, at);
            if (end != std::string_view::npos) at = end;
        }
    }
    return key;
}

ReplayBook::ReplayBook(std::vector<RecordedExchange> recorded) : m_recorded(std::move(recorded)) {
    for (std::size_t i = 0; i < m_recorded.size(); ++i) {
        const RecordedExchange& r = m_recorded[i];
        m_byCommand[r.command].push_back(i);
        // The zero character keeps command and key apart, so that A with BC and AB with C give
        // different entries. Take must build the same string. Indices are added in ascending
        // order, which makes alike requests answer in recorded order.
        m_alike[r.command + '\0' + r.key].recorded.push_back(i);
    }
}

std::unique_ptr<ReplayBook> ReplayBook::Load(const std::vector<std::string>& files,
                                             std::string& error) {
    std::vector<std::string> texts;
    for (const std::string& file : files) {
        // Binary mode keeps the CR LF line ends, which are part of the byte-for-byte comparison.
        std::ifstream in(file, std::ios::binary);
        if (!in) return NoBook(error, file + ": cannot read the day log");
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return FromText(files, texts, error);
}

std::unique_ptr<ReplayBook> ReplayBook::FromText(const std::vector<std::string>& names,
                                                 const std::vector<std::string>& texts,
                                                 std::string& error) {
    std::vector<daylog::DayFile> files;
    for (std::size_t i = 0; i < names.size() && i < texts.size(); ++i) {
        files.push_back({names[i], texts[i]});
    }
    daylog::ReadError unread;
    const auto exchanges = daylog::ReadExchanges(files, unread);
    if (!exchanges) return NoBook(error, unread.Describe());
    if (exchanges->empty()) {
        std::string all;
        for (const std::string& name : names) all += (all.empty() ? "" : ", ") + name;
        return NoBook(error, all + ": no request with its reply to replay");
    }
    std::vector<RecordedExchange> recorded;
    recorded.reserve(exchanges->size());
    for (const daylog::Exchange& exchange : *exchanges) {
        // exchange.file indexes `names` because the files were added in the same order.
        recorded.push_back(Record(exchange, names[exchange.file]));
    }
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<ReplayBook>(new ReplayBook(std::move(recorded)));
}

const RecordedExchange* ReplayBook::Take(std::string_view command, std::string_view request,
                                         std::string& miss) {
    const std::string key = ReplayKey(request);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_alike.find(std::string(command) + '\0' + key);
        // `next` equal to the size means every alike exchange is used up. With two recorded, the
        // first two calls return them and the third falls through to the miss. The lookup and the
        // increment share one lock, so two threads cannot take the same exchange.
        if (found != m_alike.end() && found->second.next < found->second.recorded.size()) {
            return &m_recorded[found->second.recorded[found->second.next++]];
        }
    }
    miss = Closest(command, key);
    return nullptr;
}

std::string ReplayBook::Closest(std::string_view command, const std::string& key) const {
    const std::string name = command.empty() ? "(no command)" : std::string(command);
    const auto same = m_byCommand.find(command);
    if (same == m_byCommand.end()) {
        std::vector<std::string_view> recorded;
        for (const auto& [other, indices] : m_byCommand) recorded.push_back(other);
        const auto near = editdistance::Closest(command, recorded, 1, editdistance::Case::Ignored);
        return "the day log holds no " + name + " request" +
               (near.empty() ? "" : "; closest: " + std::string(near.front()));
    }
    // The recorded request with the fewest lines unlike this one's; the first of equals.
    const std::vector<std::string_view> lines = SortedLines(key);
    const RecordedExchange* best = nullptr;
    std::vector<std::string_view> bestUnlike;
    for (const std::size_t index : same->second) {
        const RecordedExchange& candidate = m_recorded[index];
        const std::vector<std::string_view> theirs = SortedLines(candidate.key);
        std::vector<std::string_view> unlike;
        // A changed value counts twice, once from each side: Tax 1 against Tax 2 leaves two lines.
        // A line present on one side only counts once.
        std::set_symmetric_difference(lines.begin(), lines.end(), theirs.begin(), theirs.end(),
                                      std::back_inserter(unlike));
        // The test of `best` lets the first candidate in, as no size is below that of the still
        // empty bestUnlike. The strict comparison keeps the earliest of equals.
        if (!best || unlike.size() < bestUnlike.size()) {
            best = &candidate;
            bestUnlike = std::move(unlike);
        }
    }
    if (bestUnlike.empty()) {
        // Only `next` of an entry changes after the book is made, and only under the lock.
        const std::vector<std::size_t>& alike =
            m_alike.at(std::string(command) + '\0' + key).recorded;
        return "the " + std::to_string(alike.size()) + " recorded " + name +
               " request(s) like it were answered already (the last at " +
               m_recorded[alike.back()].where + ")";
    }
    std::vector<std::string_view> elements;
    for (std::string_view line : bestUnlike) {
        const std::string_view element = ElementOfLine(line);
        // Names appear in the order of the sorted lines, not of the request, and the two lines of
        // a changed value give one name.
        if (std::find(elements.begin(), elements.end(), element) == elements.end()) {
            elements.push_back(element);
        }
    }
    std::string differs;
    for (std::size_t i = 0; i < elements.size() && i < 5; ++i) {
        differs += (i ? ", " : "") + std::string(elements[i]);
    }
    // Seven differing elements give five names and "and 2 more".
    if (elements.size() > 5) differs += " and " + std::to_string(elements.size() - 5) + " more";
    return "the closest recorded " + name + " is at " + best->where +
           " (TRACE DATA:" + best->trace + "), which differs in " + differs;
}

}  // namespace tillgate
