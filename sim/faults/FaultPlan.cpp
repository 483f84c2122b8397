#include "FaultPlan.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "editdistance/EditDistance.h"

namespace tillgate {
namespace {

// What a target's faults are called and what number each takes.
struct FaultWord {
    std::string_view word;
    FaultKind kind;
    std::string_view unit = {};  // "" when it takes no number
    long min = 0;
    long max = 0;
};

// Each target has its own table, so a word can be valid for one and unknown for another: "drop"
// works for report but not for a request. An entry with a unit requires a number from min to max.
// The minimums are at least 1, because ParseFaultSpec takes an amount of 0 to mean that no number
// was given.
constexpr FaultWord kRequestFaults[] = {
    {"hang", FaultKind::Hang},     {"late", FaultKind::Late, "MS", 1, kMaxLateMs},
    {"cut", FaultKind::Cut},       {"notxml", FaultKind::NotXml},
    {"empty", FaultKind::Empty},   {"twice", FaultKind::Twice},
    {"hangup", FaultKind::Hangup}, {"exit", FaultKind::Exit},
};
constexpr FaultWord kReportFaults[] = {
    {"drop", FaultKind::Drop},
    {"late", FaultKind::Late, "MS", 1, kMaxLateMs},
    {"twice", FaultKind::Twice},
    {"burst", FaultKind::Burst, "N", 2, kMaxBurst},
};
constexpr FaultWord kLineItemFaults[] = {
    {"stuck", FaultKind::Stuck},
};

// Used for suggestions only. ParseFaultSpec compares the target words itself, so a new one has to
// be added there as well.
constexpr std::string_view kTargetWords[] = {"*", "next", "report", "lineitem"};

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Digits only, within [min, max].
bool ReadNumber(std::string_view text, long min, long max, long& value) {
    // Nine digits at most keeps the value within 999999999, which fits even a 32-bit long, so
    // from_chars cannot overflow. Signs, blanks and decimal points are refused. An out-of-range
    // number is still stored in value, so callers must rely on the result.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value >= min && value <= max;
}

std::string UnknownTarget(std::string_view name) {
    std::vector<std::string_view> candidates(std::begin(kTargetWords), std::end(kTargetWords));
    candidates.insert(candidates.end(), FaultCommandNames().begin(), FaultCommandNames().end());
    const auto near = editdistance::Closest(name, candidates, 3, editdistance::Case::Ignored);
    std::string message = "unknown directive or tran code " + Quoted(name);
    if (near.empty()) {
        return message +
               "; a target is *, next, report, lineitem or a directive or tran code "
               "such as Authorization";
    }
    message += "; closest: ";
    for (std::size_t i = 0; i < near.size(); ++i) message += (i ? ", " : "") + Quoted(near[i]);
    return message;
}

template <std::size_t N>
std::string KnownFaults(const FaultWord (&words)[N]) {
    std::string known;
    for (const FaultWord& w : words) {
        known += (known.empty() ? "" : ", ") + std::string(w.word);
        if (!w.unit.empty()) known += " " + std::string(w.unit);
    }
    return known;
}

// Reads the part after the colon into spec.kind and, where the table asks for one, spec.amount.
// The parameter what ends in a blank because it is joined directly to the next word of the
// message. The kind is set before the number is checked, so after a false result spec may be half
// filled and must be dropped, as ParseFaultSpec does.
template <std::size_t N>
bool ReadFault(std::string_view body, const FaultWord (&words)[N], std::string_view what,
               FaultSpec& spec, std::string& error) {
    // The caller has trimmed body, so an empty word means there was nothing after the colon.
    // Everything past the first blank counts as the number: "late 20 00" fails because "20 00" is
    // not all digits.
    const std::size_t gap = body.find_first_of(" \t");
    const std::string_view word = body.substr(0, gap);
    const std::string_view rest =
        gap == std::string_view::npos ? std::string_view() : Trim(body.substr(gap));
    const auto found = std::find_if(std::begin(words), std::end(words),
                                    [word](const FaultWord& w) { return w.word == word; });
    if (word.empty()) {
        error = "no " + std::string(what) + "after \":\"; known: " + KnownFaults(words);
        return false;
    }
    if (found == std::end(words)) {
        error = "unknown " + std::string(what) + Quoted(word) + "; known: " + KnownFaults(words);
        return false;
    }
    spec.kind = found->kind;
    if (found->unit.empty()) {
        if (!rest.empty()) {
            error = std::string(word) + " takes no number (" + Quoted(body) + ")";
            return false;
        }
        return true;
    }
    const std::string_view example = found->unit == "MS" ? " 2000" : " 50";
    if (rest.empty()) {
        error = std::string(word) + " needs " +
                (found->unit == "MS" ? "a number of milliseconds" : "a number of reports") +
                ", e.g. " + Quoted(std::string(word) + std::string(example));
        return false;
    }
    if (!ReadNumber(rest, found->min, found->max, spec.amount)) {
        error = std::string(word) + " takes " + std::to_string(found->min) + " to " +
                std::to_string(found->max) + (found->unit == "MS" ? " ms" : " reports") + ", not " +
                Quoted(rest);
        return false;
    }
    return true;
}

}  // namespace

// The names accepted as targets, matched exactly and with case. "authorization" is therefore
// refused, but UnknownTarget finds it at distance 0 and offers "Authorization" first. The list is
// built once, and the returned reference stays valid afterwards.
const std::vector<std::string_view>& FaultCommandNames() {
    static const std::vector<std::string_view> names = {
        // directives
        "BeginTicket", "LineItemDisplay", "ClearLineItemDisplay", "EndTicket", "CardDataCollection",
        "CardDataCollectionManual", "Authorization", "InitializeEMVDevice", "RebootPinPad",
        "GetSignature", "AcceptTerms", "GetAnswer", "GetPhoneNumber", "GetID", "VerifyCardRemoved",
        // tran codes
        "ServerVersion", "BatchSummary", "BatchClose", "SAF_Statistics", "SAF_ForwardAll",
        "VoidSaleByRecordNo", "VoidReturnByRecordNo"};
    return names;
}

// Splits at the first colon, then splits the head at the first # or %. Blanks around the parts are
// allowed. On failure error holds the reason and nothing is returned. spec.text is rebuilt from
// the parsed values rather than copied.
std::optional<FaultSpec> ParseFaultSpec(std::string_view text, std::string& error) {
    const std::string_view whole = Trim(text);
    const std::size_t colon = whole.find(':');
    if (colon == std::string_view::npos) {
        error = "no \":\" in " + Quoted(whole) +
                "; a fault is written TARGET: FAULT, e.g. \"Authorization#3: cut\"";
        return std::nullopt;
    }
    const std::string_view head = Trim(whole.substr(0, colon));
    const std::string_view body = Trim(whole.substr(colon + 1));
    FaultSpec spec;

    const std::size_t mark = head.find_first_of("#%");
    const std::string_view target = Trim(head.substr(0, mark));
    if (target.empty()) {
        error = "no target before \":\" in " + Quoted(whole) +
                "; a target is *, next, report, lineitem or a directive or tran code";
        return std::nullopt;
    }
    if (mark != std::string_view::npos) {
        const std::string_view count = head.substr(mark);
        // The lower bound of 1 also matters to Take, which divides by n for an "every" rule.
        if (!ReadNumber(Trim(count.substr(1)), 1, kMaxCount, spec.n)) {
            error = "bad count " + Quoted(count) + " in " + Quoted(head) +
                    "; a count is #N (the Nth only) or %N (every Nth), N from 1 to " +
                    std::to_string(kMaxCount);
            return std::nullopt;
        }
        spec.count = count[0] == '#' ? FaultSpec::Count::Nth : FaultSpec::Count::Every;
    }

    if (target == "next") {
        // "next" is itself stored as a count of 1, so a written count would conflict with it.
        if (mark != std::string_view::npos) {
            error = "next takes no count (" + Quoted(head) + "); write *#N for the Nth request";
            return std::nullopt;
        }
        // Fires on the first request and is then spent. The command stays empty, which Take reads
        // as matching whatever command arrives; "*" relies on the same rule.
        spec.count = FaultSpec::Count::Nth;
        spec.n = 1;
    } else if (target == "report") {
        spec.target = FaultTarget::Report;
    } else if (target == "lineitem") {
        spec.target = FaultTarget::LineItem;
    } else if (target != "*") {
        // Checking the name here reports a misspelling at once; otherwise the rule would sit in
        // the plan without ever matching.
        const auto& names = FaultCommandNames();
        if (std::find(names.begin(), names.end(), target) == names.end()) {
            error = UnknownTarget(target);
            return std::nullopt;
        }
        spec.command = std::string(target);
    }

    bool read = false;
    switch (spec.target) {
        case FaultTarget::Request:
            read = ReadFault(body, kRequestFaults, "fault ", spec, error);
            break;
        case FaultTarget::Report:
            read = ReadFault(body, kReportFaults, "report fault ", spec, error);
            break;
        case FaultTarget::LineItem:
            read = ReadFault(body, kLineItemFaults, "line-item fault ", spec, error);
            break;
    }
    if (!read) return std::nullopt;

    // One spelling for each rule, whatever blanks or leading zeros were typed: "Authorization # 03
    // :  late  0200" becomes "Authorization#3: late 200". Rules() lists this text, and a fired
    // fault carries it.
    spec.text = std::string(target);
    if (mark != std::string_view::npos) spec.text += head[mark] + std::to_string(spec.n);
    spec.text += ": " + std::string(body.substr(0, body.find_first_of(" \t")));
    if (spec.amount != 0) spec.text += " " + std::to_string(spec.amount);
    return spec;
}

// All or nothing: the first bad line ends the reading, and its error is prefixed with source and
// line number, counted from 1 with blank and comment lines included. Text without rules gives an
// empty list, not an error.
std::optional<std::vector<FaultSpec>> ParseFaultPlan(std::string_view text,
                                                     const std::string& source,
                                                     std::string& error) {
    std::vector<FaultSpec> specs;
    int number = 0;
    // The end of the text counts as the end of a line. at then becomes size + 1, which stops the
    // loop even when the last line has no line feed.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // A # starts a comment only at the start of a line or after a blank, so the count in
            // "Authorization#3: cut" survives. With a blank before it, "Authorization #3: cut" is
            // cut down to "Authorization" and fails for want of a colon.
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line = line.substr(0, i);
                break;
            }
        }
        if (Trim(line).empty()) continue;
        std::string why;
        auto spec = ParseFaultSpec(line, why);
        if (!spec) {
            error = source + ":" + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        specs.push_back(std::move(*spec));
    }
    return specs;
}

// A rule starts with nothing seen, so its count runs from the moment it is added, not from earlier
// traffic.
void FaultPlan::Add(FaultSpec spec) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_rules.push_back({std::move(spec), 0});
}

void FaultPlan::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_rules.clear();
    // Counts calls, even those that found no rules, so comparing two readings of Clears() shows
    // whether the plan was cleared in between.
    ++m_clears;
}

unsigned long FaultPlan::Clears() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_clears;
}

std::vector<std::string> FaultPlan::Rules() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> rules;
    for (const Rule& rule : m_rules) rules.push_back(rule.spec.text);
    return rules;
}

// Replaces the previous observer. An empty function switches notification off.
void FaultPlan::OnFired(std::function<void(const Fault&)> observer) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_observer = std::move(observer);
}

std::optional<Fault> FaultPlan::ForRequest(std::string_view command) {
    return Take(FaultTarget::Request, command);
}

std::optional<Fault> FaultPlan::ForReport() { return Take(FaultTarget::Report, {}); }

std::optional<Fault> FaultPlan::ForLineItem() { return Take(FaultTarget::LineItem, {}); }

// Counts one event against each matching rule and returns the first fault that fires. With "*#2:
// cut" before "Authorization%1: hang", three Authorization requests get hang, cut and hang: on the
// second both rules fire, the earlier one wins and is then removed.
std::optional<Fault> FaultPlan::Take(FaultTarget target, std::string_view command) {
    std::optional<Fault> fault;
    std::function<void(const Fault&)> observer;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_rules.begin(); it != m_rules.end();) {
            const FaultSpec& spec = it->spec;
            if (spec.target != target || (!spec.command.empty() && spec.command != command)) {
                ++it;
                continue;
            }
            // Runs for each matching rule, even after a fault has been found. Stopping at the
            // first hit would make the later rules lose count.
            const long seen = ++it->seen;
            const bool fires = spec.count == FaultSpec::Count::Always ||
                               (spec.count == FaultSpec::Count::Nth && seen == spec.n) ||
                               (spec.count == FaultSpec::Count::Every && seen % spec.n == 0);
            // Must come before the erase below, which destroys the rule that spec refers to.
            if (fires && !fault) fault = Fault{target, spec.kind, spec.amount, spec.text};
            // The Nth has come: the rule is spent, whichever rule gave this one its fault.
            if (spec.count == FaultSpec::Count::Nth && seen >= spec.n) {
                it = m_rules.erase(it);
            } else {
                ++it;
            }
        }
        // The observer is copied under the lock but called after it is released, so it may call
        // back into the plan without deadlocking. Without a fault the copy stays empty, which also
        // keeps *fault from being read when there is none.
        if (fault) observer = m_observer;
    }
    if (observer) observer(*fault);
    return fault;
}

namespace {
// The length is given because the text starts with a NUL, at which a plain conversion from the
// literal would stop and give an empty view. It counts that NUL and six letters.
constexpr std::string_view kCommandMark("\0faults", 7);
constexpr std::string_view kAccepted = "accepted";
constexpr std::string_view kRefused = "refused";
}  // namespace

// Puts a line feed before each line, so no lines gives the bare mark. A line that contains a line
// feed itself would be read back as two.
std::string FaultCommandFrame(const std::vector<std::string>& lines) {
    std::string frame(kCommandMark);
    for (const std::string& line : lines) frame += "\n" + line;
    return frame;
}

// False means the frame is not a fault command, and lines is then left as it was. The mark must be
// followed by a line feed or the end, so a longer word with the same beginning does not match. The
// bare mark is a valid command with no lines.
bool ReadFaultCommandFrame(std::string_view frame, std::vector<std::string>& lines) {
    if (frame.substr(0, kCommandMark.size()) != kCommandMark) return false;
    if (frame.size() > kCommandMark.size() && frame[kCommandMark.size()] != '\n') return false;
    lines.clear();
    std::string_view rest = frame.substr(kCommandMark.size());
    // At the top of each round rest starts with a line feed, first by the check above and then
    // because end stops at the next one. Removing one character is therefore safe for the parse,
    // and blank lines are skipped.
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the line feed before each line
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = Trim(rest.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        rest.remove_prefix(end);
    }
    return true;
}

std::string FaultAnswerFrame(const FaultCommandAnswer& answer) {
    return std::string(answer.accepted ? kAccepted : kRefused) + "\n" + answer.text;
}

// Only the first line feed separates, so the text may span several lines. A bare "accepted" gives
// an empty text, and another first word gives no answer at all.
std::optional<FaultCommandAnswer> ReadFaultAnswerFrame(std::string_view frame) {
    const std::size_t end = frame.find('\n');
    const std::string_view word = frame.substr(0, end);
    if (word != kAccepted && word != kRefused) return std::nullopt;
    return FaultCommandAnswer{
        word == kAccepted, end == std::string_view::npos ? "" : std::string(frame.substr(end + 1))};
}

}  // namespace tillgate
