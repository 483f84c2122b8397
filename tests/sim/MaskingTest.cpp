// The masking of card numbers in everything the simulator sends: reply element texts and
// report texts alike keep only the last four digits of a run of 13 to 19 digits.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Texts.h"

namespace tillgate {
namespace {

struct MaskCase {
    const char* name;
    const char* text;
    const char* sent;
    friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
};

const MaskCase kMasks[] = {
    {"Plain", "4111111111111111", "************1111"},
    {"Spaced", "4111 1111 1111 1111", "**** **** **** 1111"},
    {"Hyphenated", "4111-1111-1111-1111", "****-****-****-1111"},
    {"MixedSeparators", "4111 1111-1111 1111", "**** ****-**** 1111"},
    {"TwelveDigitsStay", "411111111111", "411111111111"},
    {"ThirteenDigits", "4222222222222", "*********2222"},
    {"NineteenDigits", "6011000990139424123", "***************4123"},
    {"TwentyDigitsStay", "41111111111111111111", "41111111111111111111"},
    {"FailingLuhnMaskedToo", "4111111111111112", "************1112"},
    {"NextToLetters", "card4111111111111111end", "card************1111end"},
    {"AfterALabel", "AcctNo:4111111111111111;", "AcctNo:************1111;"},
    {"TwoRunsInOneText", "a 4111111111111111 b 5555555555554444",
     "a ************1111 b ************4444"},
    {"TrailingSeparatorStays", "4111-1111-1111-1111- ok", "****-****-****-1111- ok"},
    {"TwoBlanksEndARun", "4111  1111 1111 1111", "4111  1111 1111 1111"},
    {"DotsEndARun", "4111.1111.1111.1111", "4111.1111.1111.1111"},
    {"LongPhoneNumberMasked", "1-800-555-0123-4567", "*-***-***-****-4567"},
    {"PhoneNumberStays", "555-555-0123", "555-555-0123"},
    {"AmountStays", "Amount $1234567.89", "Amount $1234567.89"},
    {"Empty", "", ""},
};

class Masking : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Masking, EveryTextSent) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(MaskCardNumbers(c.text), c.sent);
    // A reply's element text and a report's JSON text: the table's texts need no escaping.
    EXPECT_EQ(XmlText(c.text), c.sent);
    EXPECT_EQ(JsonText(c.text), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Table, Masking, ::testing::ValuesIn(kMasks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tillgate
