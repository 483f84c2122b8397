#pragma once

// What counts as a card number in text: where the checkers find a full one, and what masking
// leaves of it. Shared by every test of a checker and of the simulator's masking, so all of
// them hold to one rule.

#include <cstddef>
#include <string>
#include <vector>

struct CardNumberCase {
    const char* name;
    std::string text;
    std::ptrdiff_t found;  // offset of the first full card number, -1 for none
    std::string masked;    // the text with every card-number-shaped run masked
};

// clang-format off
inline const std::vector<CardNumberCase>& CardNumberCases() {
    static const std::vector<CardNumberCase> cases = {
        {"Plain",            "card 4111111111111111 end",     5,  "card ************1111 end"},
        {"Spaced",           "4111 1111 1111 1111",            0,  "**** **** **** 1111"},
        {"Hyphenated",       "PAN:4111-1111-1111-1111.",       4,  "PAN:****-****-****-1111."},
        {"Amex",             "378282246310005",                0,  "***********0005"},
        {"Thirteen",         "4222222222222",                  0,  "*********2222"},
        {"ThirteenZeros",    "0000000000000",                  0,  "*********0000"},
        {"Nineteen",         "x4111111111111111110",           1,  "x***************1110"},
        {"TwelveDigits",     "411111111117",                   -1, "411111111117"},
        {"TwentyDigits",     "41111111111111111115",           -1, "41111111111111111115"},
        {"TwentyThree",      "24111111111111111111111",        -1, "24111111111111111111111"},
        {"FailsLuhn",        "4111111111111112",               -1, "************1112"},
        {"FailsLuhnSpaced",  "4111 1111 1111 1112",            -1, "**** **** **** 1112"},
        {"AlreadyMasked",    "masked ************1111",        -1, "masked ************1111"},
        {"AfterAnotherNumber", "00000012 4111111111111111",    9,  "00000012 ************1111"},
        {"TwoBlanksSplit",   "4111 1111  1111 1111",           -1, "4111 1111  1111 1111"},
        {"MixedSeparators",  "4111-1111 1111-1111",            0,  "****-**** ****-1111"},
        {"SeparatorAtEnd",   "4111111111111111-",              0,  "************1111-"},
        {"ShortRecordNo",    "RecordNo 123456789012",          -1, "RecordNo 123456789012"},
        {"AmountsAndTimes",  "12.34 [08:10:05] 2026-12-16",    -1, "12.34 [08:10:05] 2026-12-16"},
        {"NineteenFailsLuhn", "6011000990139424123",          -1, "***************4123"},
        {"NextToLetters",    "card4111111111111111end",        4,  "card************1111end"},
        {"AfterALabel",      "AcctNo:4111111111111111;",       7,  "AcctNo:************1111;"},
        {"TwoRunsInOneText", "a 4111111111111111 b 5555555555554444", 2,
                             "a ************1111 b ************4444"},
        {"TrailingSeparator", "4111-1111-1111-1111- ok",       0,  "****-****-****-1111- ok"},
        {"DotsEndARun",      "4111.1111.1111.1111",            -1, "4111.1111.1111.1111"},
        {"LongPhoneNumber",  "1-800-555-0123-4567",            0,  "*-***-***-****-4567"},
        {"PhoneNumber",      "555-555-0123",                   -1, "555-555-0123"},
        {"Amount",           "Amount $1234567.89",             -1, "Amount $1234567.89"},
        {"Empty",            "",                               -1, ""},
    };
    return cases;
}
// clang-format on
