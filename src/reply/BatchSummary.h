#pragma once

// The batch close's second request carries the totals of the first reply: either the reply's
// <BatchSummary> block as it stands, or the totals found one by one.

#include <span>
#include <string>
#include <string_view>

// The totals carried into the BatchClose request, in the order they are written.
std::span<const std::string_view> BatchSummaryFields();

// The text between the first "<name>" and the first "</name>" after it; "" when either is
// missing. Plain, case-sensitive text matching: no XML parsing, no entity decoding.
std::string ExtractTagText(const std::string& text, const std::string& name);

// The extra element lines of the BatchClose request: the reply's block from the first
// "<BatchSummary>" through the first "</BatchSummary>" after it, character for character, when
// both are there; otherwise "\t\t<name>value</name>\r\n" for each total with a non-empty value.
std::string BatchCloseSummaryText(const std::string& reply);
