#pragma once

// The names the simulator's rules speak in, and the simulator with them: the elements of a
// TStream request it knows, the test card each payment type reads, the card brands and the
// entry methods a simulated card may have, and the CmdStatus and ResponseOrigin a reply may say.

#include <span>
#include <string_view>

namespace tillgate {

// Every element name the console sends, and the envelope's.
std::span<const std::string_view> KnownRequestElements();
bool IsKnownElement(std::string_view name);

// The card a payment type reads at the pad; only its last four digits ever leave the table.
struct TestCard {
    std::string_view paymentType;
    std::string_view brand;
    std::string_view lastFour;
    bool debit;  // asks for a PIN and is batched as debit
};
// One per payment type the console offers, Credit first (the card of every other type).
std::span<const TestCard> TestCards();
const TestCard& TestCardFor(std::string_view paymentType);

std::span<const std::string_view> CardBrands();
std::span<const std::string_view> EntryMethods();
std::span<const std::string_view> ReplyStatuses();
std::span<const std::string_view> ReplyOrigins();

}  // namespace tillgate
