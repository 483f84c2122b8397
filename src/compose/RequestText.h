#pragma once

// Building blocks of the TStream request text shared by both composers: CR LF line ends, tab
// indentation, values inserted verbatim (no trimming, no escaping, no length limit).

#include <string>
#include <string_view>

class IWindowPort;

// Sent as the SequenceNo of every transaction and admin request; never changes.
extern const std::string g_sequenceNo;
// Sent as the POSPackageID of every transaction and admin request.
inline constexpr std::string_view kPosPackageId = "EMVTillbridgeClient:1.27";

// The login name of the user running the console as the 100-byte lookup gives it; "" when the
// lookup fails or the name does not fit.
std::string GetUserTrace();

// "<?xml version="1.0"?>", "<TStream>" and the opening section line.
void AppendEnvelopeStart(std::string& out, std::string_view section);
// The closing section line and "</TStream>".
void AppendEnvelopeEnd(std::string& out, std::string_view section);
// One element line: `tabs` tabs, <name>value</name>, CR LF.
void AppendElement(std::string& out, std::string_view name, std::string_view value, int tabs = 2);

// An element with the text of field `id`, sent only when that text is not empty.
void AppendFieldElement(std::string& out, const IWindowPort& window, std::string_view name,
                        int id);

// True when the text, read as a decimal integer from its leading digits (after blanks and an
// optional sign), is above zero. No digits reads as 0; any length is read without overflow.
bool LeadingNumberIsPositive(std::string_view text);
