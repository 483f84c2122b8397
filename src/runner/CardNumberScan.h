#pragma once

// Finds full card numbers in evidence before it leaves the machine: a run of 13 to 19 digits,
// with no digit just before or after it, that passes the Luhn check.

#include <cstddef>
#include <optional>
#include <string_view>

// True when the digits pass the Luhn check (every second digit from the right doubled).
bool PassesLuhn(std::string_view digits);

// Offset of the first such run in `bytes`, or nothing.
std::optional<std::size_t> FindCardNumber(std::string_view bytes);
