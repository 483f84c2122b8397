#include "cardnumber/CardNumber.h"

#include <vector>

namespace cardnumber {

namespace {

constexpr std::size_t kShortest = 13;
constexpr std::size_t kLongest = 19;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An unbroken run of digits, [begin, end).
struct Group {
    std::size_t begin;
    std::size_t end;
};

// Calls `visit(groups, first, last)` for every card-number-shaped run: the groups first..last
// (inclusive) of one chain of joined groups, holding 13 to 19 digits in all. Runs are visited
// by their first group in text order, the shorter first.
template <typename Visit>
void ForEachRun(std::string_view text, Visit visit) {
    std::vector<Group> chain;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        chain.clear();
        for (;;) {
            Group group{i, i};
            while (group.end < text.size() && IsDigit(text[group.end])) ++group.end;
            chain.push_back(group);
            i = group.end;
            const bool joined =
                i + 1 < text.size() && (text[i] == ' ' || text[i] == '-') && IsDigit(text[i + 1]);
            if (!joined) break;
            ++i;
        }
        for (std::size_t first = 0; first < chain.size(); ++first) {
            std::size_t digits = 0;
            for (std::size_t last = first; last < chain.size(); ++last) {
                digits += chain[last].end - chain[last].begin;
                if (digits > kLongest) break;
                if (digits >= kShortest && visit(chain, first, last)) return;
            }
        }
    }
}

std::string DigitsOf(std::string_view text, const std::vector<Group>& chain, std::size_t first,
                     std::size_t last) {
    std::string digits;
    for (std::size_t g = first; g <= last; ++g) {
        digits.append(text.substr(chain[g].begin, chain[g].end - chain[g].begin));
    }
    return digits;
}

}  // namespace

bool PassesLuhn(std::string_view digits) {
    int sum = 0;
    bool doubled = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it - '0';
        if (doubled) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
        doubled = !doubled;
    }
    return !digits.empty() && sum % 10 == 0;
}

std::optional<std::size_t> Find(std::string_view text) {
    std::optional<std::size_t> found;
    ForEachRun(text, [&](const std::vector<Group>& chain, std::size_t first, std::size_t last) {
        if (!PassesLuhn(DigitsOf(text, chain, first, last))) return false;
        found = chain[first].begin;
        return true;
    });
    return found;
}

std::string Mask(std::string_view text) {
    std::string out(text);
    ForEachRun(text, [&](const std::vector<Group>& chain, std::size_t first, std::size_t last) {
        // Every digit of the run but its last four; a digit kept by one run may be masked by
        // an overlapping one, never the other way round.
        std::size_t keep = 4;
        for (std::size_t g = last + 1; g-- > first;) {
            for (std::size_t k = chain[g].end; k-- > chain[g].begin;) {
                if (keep > 0) {
                    --keep;
                } else {
                    out[k] = '*';
                }
            }
        }
        return false;
    });
    return out;
}

}  // namespace cardnumber
