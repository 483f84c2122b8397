/*
 * Splits the bytes into runs of digits and returns the start of the first one whose length and
 * Luhn sum both fit.
 */
#include "runner/CardNumberScan.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool PassesLuhn(std::string_view digits) {
    int sum = 0;
    bool doubled = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // Doubling starts at the second digit from the right: "18" gives 8 + 2 = 10 and passes.
        int d = *it - '0';
        if (doubled) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
        doubled = !doubled;
    }
    return !digits.empty() && sum % 10 == 0;
}

std::optional<std::size_t> FindCardNumber(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (!IsDigit(bytes[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < bytes.size() && IsDigit(bytes[end])) ++end;
        const std::size_t length = end - i;
        if (length >= 13 && length <= 19 && PassesLuhn(bytes.substr(i, length))) return i;
        // Skips the whole run, so no part of a longer one is tried.
        i = end;
    }
    return std::nullopt;
}
