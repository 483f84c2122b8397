#pragma once

// Reading a reply back into the main window: its reference values, its amount and its text
// response go into their fields, and its receipt lines become a receipt. One interpretation
// for every reply; nothing about the outcome (approved, declined, an error) is looked at.

#include <span>
#include <string>

class CTraceLog;
class IWindowPort;

struct ReplyField {
    const char* element;
    int controlId;
};

// The reply elements copied into the window, in the order they are copied.
std::span<const ReplyField> ReplyFields();

// Copies each element of ReplyFields() that the reply holds into its control (an empty one
// empties it; a missing one leaves it), then shows the receipt when there is a Line1. False,
// with the window untouched, when the reply does not parse.
bool InterpretReply(IWindowPort& window, CTraceLog& log, const std::string& reply);
