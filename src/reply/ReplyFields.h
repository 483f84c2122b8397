#pragma once

// Reading a reply back into the main window: its reference values, its amount and its text
// response go into their fields, and its receipt lines become a receipt. One interpretation
// for every reply; nothing about the outcome (approved, declined, an error) is looked at.

#include <array>
#include <optional>
#include <span>
#include <string>

class CTraceLog;
class IWindowPort;

struct ReplyField {
    const char* element;
    int controlId;
};

inline constexpr std::size_t kReplyFieldCount = 7;

// The reply elements copied into the window, in the order they are copied.
std::span<const ReplyField, kReplyFieldCount> ReplyFields();

// What interpretation takes from a reply, read in one walk of its document.
struct ReplyValues {
    bool parsed = false;  // false: the reply is not one XML document, and nothing was read
    // The text of each element of ReplyFields(), in its order; nullopt when the reply lacks it.
    std::array<std::optional<std::string>, kReplyFieldCount> fields;
    std::string receipt;  // as ReadReceiptLines gives it from line 1
};
ReplyValues ReadReplyValues(const std::string& reply);

// Copies each element of ReplyFields() that the reply holds into its control (an empty one
// empties it; a missing one leaves it), then shows the receipt when there is a Line1. False,
// with the window untouched, when the reply does not parse.
bool InterpretReply(IWindowPort& window, CTraceLog& log, const std::string& reply);
