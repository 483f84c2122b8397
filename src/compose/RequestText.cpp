/*
 * Appends pieces of a request to a string that the caller owns. A composer opens the envelope,
 * adds elements in the order it wants them sent, then closes the envelope.
 */
#include "compose/RequestText.h"

#include "window/WindowPort.h"
#include "platform/Process.h"

const std::string g_sequenceNo = "0010010010";

std::string GetUserTrace() { return platform::UserName(100); }

void AppendEnvelopeStart(std::string& out, std::string_view section) {
    out += "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<";
    out += section;
    out += ">\r\n";
}

void AppendEnvelopeEnd(std::string& out, std::string_view section) {
    // Must be the name given to AppendEnvelopeStart, or the tags will not match; nothing here
    // checks it.
    out += "\t</";
    out += section;
    out += ">\r\n</TStream>\r\n";
}

void AppendElement(std::string& out, std::string_view name, std::string_view value, int tabs) {
    out.append(static_cast<std::size_t>(tabs), '\t');
    out += '<';
    out += name;
    out += '>';
    out += value;
    out += "</";
    out += name;
    out += ">\r\n";
}

bool LeadingNumberIsPositive(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool nonZero = false;
    // Records only whether a nonzero digit was seen, so there is no value to overflow. "007x"
    // stops at the x and counts as positive; "0.5" stops at the point and does not.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) nonZero |= text[i] != '0';
    return nonZero && !negative;
}

void AppendFieldElement(std::string& out, const IWindowPort& window, std::string_view name,
                        int id) {
    const std::string value = window.GetDlgItemText(id);
    if (!value.empty()) AppendElement(out, name, value);
}
