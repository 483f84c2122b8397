// The masking of card numbers in everything the simulator sends: reply element texts and
// report texts alike, by the one rule every checker of our files holds to.

#include <gtest/gtest.h>

#include <string>

#include "CardNumberCases.h"
#include "sim/Texts.h"

namespace tillgate {
namespace {

class Masking : public ::testing::TestWithParam<CardNumberCase> {};

TEST_P(Masking, EveryTextSent) {
    const CardNumberCase& c = GetParam();
    // A reply's element text and a report's JSON text: the table's texts need no escaping.
    EXPECT_EQ(XmlText(c.text), c.masked);
    EXPECT_EQ(JsonText(c.text), c.masked);
}

INSTANTIATE_TEST_SUITE_P(Table, Masking, ::testing::ValuesIn(CardNumberCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tillgate
