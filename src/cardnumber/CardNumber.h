#pragma once

// What a card number looks like in text, for every piece that keeps one out of what it sends
// or stores: the simulator masks them, the checkers that guard logs, receipts and evidence
// packs refuse them.
//
// A card-number-shaped run is 13 to 19 digits made of whole digit groups, where a group is an
// unbroken run of digits and neighbouring groups are joined by one blank or one hyphen
// ("4111111111111111", "4111 1111 1111 1111", "4111-1111-1111-1111"). A group is never split:
// a 20-digit run holds no card number, and "1234 4111111111111111" holds one (the second group).
// A full card number is such a run whose digits pass the Luhn check.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cardnumber {

// True when the digits pass the Luhn check (every second digit from the right doubled).
bool PassesLuhn(std::string_view digits);

// Offset of the first full card number in `text`, or nothing.
std::optional<std::size_t> Find(std::string_view text);

// `text` with every card-number-shaped run masked, whether or not it passes the Luhn check (a
// mistyped card number is still one): its digits become '*' but for its last four; blanks,
// hyphens and everything else stay as they are.
std::string Mask(std::string_view text);

}  // namespace cardnumber
