#pragma once

// Test receipts: the reply's numbered lines as one receipt text, the cardholder and merchant
// copies written to the trace log's alternate file (named after the test case), and the
// Receipt window that shows the receipt under the store header.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reply/XmlReader.h"

class CTraceLog;
class IWindowPort;

// The width every centred line is given and the Receipt window's rulers mark.
inline constexpr int kReceiptWidth = 40;

// The elements Line<first>, Line<first+1>, ... up to the first missing number, joined by
// CR LF. Leading dots of each line are removed; a line left empty becomes one blank. "" when
// the reply does not parse or has no Line<first>.
std::string ReadReceiptLines(const std::string& reply, int firstLine);
// The same on a reply the caller has loaded already.
std::string ReadReceiptLines(CXmlReader& reader, int firstLine);

// The receipt lines gathered during one walk of a reply's elements (CXmlReader::ForEachElement),
// for a reader that wants other names from the same walk.
class CReceiptLines {
public:
    explicit CReceiptLines(int firstLine);
    // True when `element`, named `name`, is Line<n> for an n from the first line on, n written
    // as std::to_string writes it; the first element of each such name is the line.
    bool Offer(std::string_view name, const CXmlElement& element);
    // The text ReadReceiptLines gives for the elements offered.
    std::string Text() const;

private:
    long long m_first;
    // Each offered line's number less the first, with its element, in document order.
    std::vector<std::pair<unsigned long long, CXmlElement>> m_offered;
};

// Exactly `width` characters: the text with blanks on both sides (the odd blank on the left),
// or its first `width` characters when it is longer.
std::string CenterText(const std::string& text, int width);

// The alternate file's name for a test case: the test case itself when a file of that name
// and its fall-back can be made in the log directory, else "Receipt". Unusable are the empty
// name, names holding one of \/:*?"<>| or a control character (a line break of the multi-line
// field), names too long for a file name, and names whose file would be a directory.
std::string ReceiptLogName(const std::string& testCase);

// What the Receipt window shows: an empty line, the test case, the four store header lines
// centred, an empty line, then the receipt, with no line break after its last line.
std::string ReceiptWindowText(const std::string& testCase, const std::string& receiptText);

// Names the alternate file after the window's "Test Case Info", queues the 24 entries of the
// cardholder and merchant copies to it, then shows the Receipt window and returns when the
// operator has closed it. Every entry is written as given ("%" included).
void ShowReceipt(IWindowPort& window, CTraceLog& log, const std::string& receiptText);
