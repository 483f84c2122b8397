/*
 * Gathers a reply's numbered lines into one receipt text, logs it in two copies and shows it in a
 * window. Lines are collected while the reply's elements are walked and sorted by number only when
 * the text is asked for, so their order in the document matters only between duplicates. The
 * alternate log is named before the first entry is queued, and the modal window comes last, so the
 * entries do not wait for the operator to close it.
 */
#include "reply/Receipt.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "log/TraceLog.h"
#include "reply/ReceiptDlg.h"
#include "window/ControlIds.h"
#include "window/WindowPort.h"

namespace {

constexpr const char* kHeaderLines[] = {"MERCHANT NAME", "MERCHANT STREET", "CITY, STATE ZIP",
                                        "123-456-7890"};
constexpr std::string_view kForbiddenInName = "\\/:*?\"<>|";
constexpr const char* kDefaultLogName = "Receipt";
// The longest file name the file system takes, in bytes; the fall-back adds "ALT".
constexpr std::size_t kMaxFileNameBytes = 255;
// sizeof counts the terminating zero, hence each "- 1": 3 + 4 = 7 bytes, which leaves 248 for the
// test case.
constexpr std::size_t kNameOverhead = sizeof("ALT") - 1 + sizeof(".log") - 1;
// Room for the lines of a usual receipt, so that gathering them allocates once, and for the
// text of a usual line (a 40-column line and CR LF), so that the receipt is allocated once.
constexpr std::size_t kUsualLines = 128;
constexpr std::size_t kUsualLineBytes = kReceiptWidth + 8;

// The number that std::to_string writes as `digits`: no sign but a leading "-" of a number
// other than 0, no leading zero, nothing else. nullopt for any other text.
std::optional<long long> NumberWrittenAs(std::string_view digits) {
    const bool negative = digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    // At most 18 digits keep the sum below within a long long. "0" passes; "-0" and "07" do not.
    if (digits.empty() || digits.size() > 18 ||
        (digits[0] == '0' && (digits.size() > 1 || negative))) {
        return std::nullopt;
    }
    long long number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return negative ? -number : number;
}

}  // namespace

std::string ReadReceiptLines(const std::string& reply, int firstLine) {
    CXmlReader reader;
    if (!reader.Load(reply)) return {};
    return ReadReceiptLines(reader, firstLine);
}

std::string ReadReceiptLines(CXmlReader& reader, int firstLine) {
    CReceiptLines lines(firstLine);
    // A walk that reports failure discards the lines already gathered, so no partial receipt is
    // returned.
    if (!reader.ForEachElement([&lines](std::string_view name, const CXmlElement& line) {
            lines.Offer(name, line);
        })) {
        return {};
    }
    return lines.Text();
}

CReceiptLines::CReceiptLines(int firstLine) : m_first(firstLine) { m_offered.reserve(kUsualLines); }

bool CReceiptLines::Offer(std::string_view name, const CXmlElement& element) {
    if (!name.starts_with("Line")) return false;
    // "Line" alone leaves no digits and is refused, as are "Line01" and "LineItem".
    const std::optional<long long> number = NumberWrittenAs(name.substr(4));
    if (!number || *number < m_first) return false;
    // The check above keeps the difference from being negative, so the cast is exact: with a first
    // line of 5, Line7 is stored as 2.
    m_offered.emplace_back(static_cast<unsigned long long>(*number - m_first), element);
    return true;
}

std::string CReceiptLines::Text() const {
    // The lines run from the first up to the first gap, so only the first m_offered.size()
    // numbers can be among them.
    std::vector<CXmlElement> byNumber(m_offered.size());
    for (const auto& [index, element] : m_offered) {
        if (index < byNumber.size() && !byNumber[index]) byNumber[index] = element;
    }
    const auto gap = std::find_if(byNumber.begin(), byNumber.end(),
                                  [](const CXmlElement& line) { return !line; });
    std::string receipt;
    receipt.reserve(static_cast<std::size_t>(gap - byNumber.begin()) * kUsualLineBytes);
    for (auto line = byNumber.begin(); line != gap; ++line) {
        // This test works as "not the first line" only because an empty line is turned into a
        // blank below; the receipt is never empty after one line.
        if (!receipt.empty()) receipt += "\r\n";
        const std::size_t start = receipt.size();
        // The text goes straight onto the receipt; `start` marks where this line begins, so the
        // dots of earlier lines are left alone.
        line->AppendText(receipt);
        // Leading dots are removed; a line left empty is one blank.
        const std::size_t text = receipt.find_first_not_of('.', start);
        // "..TOTAL" loses two characters; a line of nothing but dots loses all of them.
        receipt.erase(start, (text == std::string::npos ? receipt.size() : text) - start);
        if (receipt.size() == start) receipt += ' ';
    }
    return receipt;
}

std::string CenterText(const std::string& text, int width) {
    // A negative width would become a huge size in the casts below.
    if (width <= 0) return {};
    // Signed, because text longer than the width makes this negative.
    const long long spare = static_cast<long long>(width) - static_cast<long long>(text.size());
    // Rounding up puts the odd blank on the left: "AB" in a width of 5 has 3 to spare, 2 left and
    // 1 right.
    const std::size_t left = spare > 0 ? static_cast<std::size_t>((spare + 1) / 2) : 0;
    std::string line(left, ' ');
    // Copies no more than fits, which cuts long text; the resize then fills the right side.
    line.append(text, 0, static_cast<std::size_t>(width) - left);
    line.resize(static_cast<std::size_t>(width), ' ');
    return line;
}

std::string ReceiptLogName(const std::string& testCase) {
    if (testCase.empty() || testCase.size() + kNameOverhead > kMaxFileNameBytes) {
        return kDefaultLogName;
    }
    for (const char c : testCase) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || kForbiddenInName.find(c) != std::string_view::npos) {
            return kDefaultLogName;
        }
    }
    std::error_code ignored;
    const std::filesystem::path file =
        std::filesystem::path(kTraceLogDirectory) / (testCase + ".log");
    // An error while asking counts as "not a directory", so the test case name is then kept.
    if (std::filesystem::is_directory(file, ignored)) return kDefaultLogName;
    return testCase;
}

std::string ReceiptWindowText(const std::string& testCase, const std::string& receiptText) {
    std::string text = "\r\n" + testCase + "\r\n";
    for (const char* header : kHeaderLines) text += CenterText(header, kReceiptWidth) + "\r\n";
    text += "\r\n";
    text += receiptText;
    return text;
}

void ShowReceipt(IWindowPort& window, CTraceLog& log, const std::string& receiptText) {
    const std::string testCase = window.GetDlgItemText(IDC_TEST_CASE_INFO);
    log.SetAltLogName(ReceiptLogName(testCase));

    // The text is passed as an argument, not as the format, so a "%" in it is not interpreted.
    auto entry = [&log](const std::string& text) { log.LogAlt("%s", text.c_str()); };
    auto centred = [&entry](const char* text) { entry(CenterText(text, kReceiptWidth)); };
    // One copy is four header lines, the receipt as a single entry between two empty ones, and the
    // labels: 10 entries with three labels, 8 with one. The six entries written around the copies
    // make 24.
    auto copy = [&](const char* const* labels, std::size_t labelCount) {
        for (const char* header : kHeaderLines) centred(header);
        entry("");
        entry(receiptText);
        entry("");
        for (std::size_t i = 0; i < labelCount; ++i) centred(labels[i]);
    };

    entry("");
    entry(testCase);
    entry("");
    constexpr const char* kCardholderLabels[] = {"CardHolder Copy", "Retain this copy for",
                                                 "statement verification"};
    copy(kCardholderLabels, std::size(kCardholderLabels));
    entry("");
    entry("");
    constexpr const char* kMerchantLabels[] = {"Merchant Copy"};
    copy(kMerchantLabels, std::size(kMerchantLabels));
    entry("");

    CReceiptDlg dlg;
    dlg.m_receiptText = ReceiptWindowText(testCase, receiptText);
    dlg.DoModal(window);
}

// The port receives the text as it stands now, so m_receiptText has to be set before the call.
void CReceiptDlg::DoModal(IWindowPort& owner) { owner.DoModalReceipt(m_receiptText); }
