#pragma once

// Small text helpers of the simulator: amounts in cents, XML and JSON escaping, and the
// masking that keeps card numbers out of everything the simulator sends.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tillgate {

// "12.34", "12.3", "12" or ".5" in cents; nothing for any other text (signs, blanks, more than
// two decimals, more than 11 whole digits).
std::optional<std::int64_t> ParseAmount(std::string_view text);
// Cents as "12.34"; negative amounts with a leading "-".
std::string FormatAmount(std::int64_t cents);

// Every run of 13 to 19 digits (also one broken by blanks or hyphens) masked to its last four:
// the rule for everything the simulator sends (cardnumber::Mask).
std::string Masked(std::string_view text);
// Element text: &, <, > and " escaped, card numbers masked.
std::string XmlText(std::string_view text);
// A JSON string's contents: quote, backslash and control bytes escaped, card numbers masked.
std::string JsonText(std::string_view text);

}  // namespace tillgate
