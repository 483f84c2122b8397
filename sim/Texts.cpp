/*
 * Converts amounts between decimal text and whole cents, and prepares text for XML or JSON output.
 * Both escapers pass their input through the masking step first, so a card number is looked for in
 * the raw text, before escapes are inserted. The functions share no state.
 */
#include "Texts.h"

#include <cstdio>

#include "cardnumber/CardNumber.h"

namespace tillgate {

// Accepts unsigned digits with at most two decimals: "12.5" gives 1250, ".5" gives 50 and "5."
// gives 500, while "." and "-1" give nullopt.
std::optional<std::int64_t> ParseAmount(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // Eleven whole digits keep the result, even times 100, far inside int64 range.
    if (whole.size() > 11 || fraction.size() > 2) return std::nullopt;
    std::int64_t cents = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        cents = cents * 10 + (c - '0');
    }
    std::int64_t hundredths = 0;
    // Runs twice even for a shorter fraction, so a missing digit counts as zero: "5" becomes 50
    // hundredths.
    for (std::size_t i = 0; i < 2; ++i) {
        hundredths *= 10;
        if (i < fraction.size()) {
            if (fraction[i] < '0' || fraction[i] > '9') return std::nullopt;
            hundredths += fraction[i] - '0';
        }
    }
    return cents * 100 + hundredths;
}

std::string FormatAmount(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating as unsigned keeps the most negative int64 from overflowing; -5 prints as "-0.05".
    const std::uint64_t value =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(value / 100),
                  static_cast<unsigned long long>(value % 100));
    return buffer;
}

std::string Masked(std::string_view text) { return cardnumber::Mask(text); }

std::string XmlText(std::string_view text) {
    std::string out;
    for (char c : Masked(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string JsonText(std::string_view text) {
    std::string out;
    for (char c : Masked(text)) {
        // Unsigned, so UTF-8 bytes from 0x80 up don't compare as negative and get escaped as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tillgate
