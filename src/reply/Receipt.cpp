#include "reply/Receipt.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "log/TraceLog.h"
#include "reply/ReceiptDlg.h"
#include "reply/XmlReader.h"
#include "window/ControlIds.h"
#include "window/WindowPort.h"

namespace {

constexpr const char* kHeaderLines[] = {"MERCHANT NAME", "MERCHANT STREET", "CITY, STATE ZIP",
                                        "123-456-7890"};
constexpr std::string_view kForbiddenInName = "\\/:*?\"<>|";
constexpr const char* kDefaultLogName = "Receipt";
// The longest file name the file system takes, in bytes; the fall-back adds "ALT".
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::size_t kNameOverhead = sizeof("ALT") - 1 + sizeof(".log") - 1;

}  // namespace

std::string ReadReceiptLines(const std::string& reply, int firstLine) {
    CXmlReader reader;
    if (!reader.Load(reply)) return {};
    return ReadReceiptLines(reader, firstLine);
}

std::string ReadReceiptLines(CXmlReader& reader, int firstLine) {
    std::string receipt;
    std::string value;
    for (long long n = firstLine;; ++n) {
        if (!reader.GetValue("Line" + std::to_string(n), value)) break;
        const std::size_t text = value.find_first_not_of('.');
        value.erase(0, text == std::string::npos ? value.size() : text);
        if (!receipt.empty()) receipt += "\r\n";
        receipt += value.empty() ? std::string(" ") : value;
    }
    return receipt;
}

std::string CenterText(const std::string& text, int width) {
    if (width <= 0) return {};
    const long long spare = static_cast<long long>(width) - static_cast<long long>(text.size());
    const std::size_t left = spare > 0 ? static_cast<std::size_t>((spare + 1) / 2) : 0;
    std::string line(left, ' ');
    line.append(text, 0, static_cast<std::size_t>(width) - left);
    line.resize(static_cast<std::size_t>(width), ' ');
    return line;
}

std::string ReceiptLogName(const std::string& testCase) {
    if (testCase.empty() || testCase.size() + kNameOverhead > kMaxFileNameBytes) {
        return kDefaultLogName;
    }
    for (const char c : testCase) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || kForbiddenInName.find(c) != std::string_view::npos) {
            return kDefaultLogName;
        }
    }
    std::error_code ignored;
    const std::filesystem::path file =
        std::filesystem::path(kTraceLogDirectory) / (testCase + ".log");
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

    auto entry = [&log](const std::string& text) { log.LogAlt("%s", text.c_str()); };
    auto centred = [&entry](const char* text) { entry(CenterText(text, kReceiptWidth)); };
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

void CReceiptDlg::DoModal(IWindowPort& owner) { owner.DoModalReceipt(m_receiptText); }
