/*
 * Checks finding and masking card numbers against a shared table of cases, and the Luhn checksum
 * by itself.
 */
#include <gtest/gtest.h>

#include "CardNumberCases.h"
#include "cardnumber/CardNumber.h"

namespace {

class CardNumberTest : public testing::TestWithParam<CardNumberCase> {};

TEST_P(CardNumberTest, FindsFullNumbersAndMasksEveryCardShapedRun) {
    const CardNumberCase& c = GetParam();
    const auto found = cardnumber::Find(c.text);
    // Find gives an offset or nothing; the table writes nothing as -1.
    EXPECT_EQ(found ? static_cast<std::ptrdiff_t>(*found) : -1, c.found);
    EXPECT_EQ(cardnumber::Mask(c.text), c.masked);
    // What masking leaves is never a full card number.
    EXPECT_EQ(cardnumber::Find(cardnumber::Mask(c.text)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, CardNumberTest, testing::ValuesIn(CardNumberCases()),
                         [](const testing::TestParamInfo<CardNumberCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LuhnTest, DoublesEverySecondDigitFromTheRight) {
    // Doubling gives 8 for the 4 and 14 for seven ones; the other eight ones make 30, a multiple
    // of ten.
    EXPECT_TRUE(cardnumber::PassesLuhn("4111111111111111"));
    EXPECT_FALSE(cardnumber::PassesLuhn("4111111111111112"));
    EXPECT_TRUE(cardnumber::PassesLuhn("0"));
    // Its sum would be zero too, so empty text needs its own refusal.
    EXPECT_FALSE(cardnumber::PassesLuhn(""));
}

}  // namespace
