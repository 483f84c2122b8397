// What the simulator reads from an Authorization's amount texts and the other values its
// amount rules look at: one row per text, read in-process from a TStream request.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/AmountRules.h"
#include "sim/Request.h"

namespace tillgate {

// It stands in tillgate itself, outside the unnamed namespace, because GoogleTest finds a printer
// by argument-dependent lookup in the namespace of AmountFacts. Without it a failed comparison
// would show raw bytes. An absent optional prints as "-", so a maximum of 0 and no maximum stay
// distinct in the message.
void PrintTo(const AmountFacts& f, std::ostream* os) {
    *os << "{purchase " << f.purchase << ", others " << f.others << ", donation "
        << static_cast<int>(f.donation) << ", offline " << f.offline << ", max "
        << (f.maxStored ? std::to_string(*f.maxStored) : "-") << ", limit "
        << (f.offlineLimit ? std::to_string(*f.offlineLimit) : "-") << ", response timeout "
        << f.responseTimeout << "}";
}

namespace {

// A row is either read or refused. With an empty refusal the facts are compared, and with a
// refusal text the facts are left as {} and not looked at. Fields a row does not name keep their
// defaults, so the row also expects those to be untouched.
struct ReadCase {
    const char* name;
    std::string elements;  // inside the request's Transaction section
    // Passed straight to ReadAmounts. It decides the fate of a zero purchase: 0.00 is refused when
    // true and read as 0 when false.
    bool batched;          // a sale or a return
    const char* refusal;   // "" when the amounts are read
    AmountFacts facts;     // what is read, when not refused
    // GoogleTest prints the parameter beside a failing test, and this shortens it to the row's
    // name.
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// The text goes into the XML unescaped, blanks included, so that " 1.00" reaches the reader as
// written. A row must therefore not use characters that are markup in XML.
std::string Purchase(const std::string& text) {
    return "<Amount><Purchase>" + text + "</Purchase></Amount>";
}
// A purchase of 1.00 and one further amount.
std::string With(const std::string& element, const std::string& text) {
    return "<Amount><Purchase>1.00</Purchase><" + element + ">" + text + "</" + element +
           "></Amount>";
}
// A purchase of 1.00 and further elements beside the amounts.
std::string Beside(const std::string& elements) { return Purchase("1.00") + elements; }

// Amounts become whole cents without rounding: "12.3" gives 1230, ".5" gives 50, and a third
// decimal is refused. Up to eleven whole digits are read, so 12345678901.99 becomes 1234567890199,
// which needs a 64-bit integer. Amount texts are strict, while the values beside them are lenient:
// MaxTransactions "abc" reads as 0 and "7x" as 7, an empty one means no maximum, a junk offline
// limit is dropped, and a ResponseTimeout of 90000000000 is held to 60.
const ReadCase kReads[] = {
    {"Plain", Purchase("12.34"), true, "", {.purchase = 1234}},
    {"NoDecimalPoint", Purchase("12"), true, "", {.purchase = 1200}},
    {"NoWholeDigits", Purchase(".5"), true, "", {.purchase = 50}},
    {"NoDecimals", Purchase("1."), true, "", {.purchase = 100}},
    {"OneDecimal", Purchase("12.3"), true, "", {.purchase = 1230}},
    {"ElevenWholeDigits", Purchase("12345678901.99"), true, "", {.purchase = 1234567890199}},
    {"TwelveWholeDigits", Purchase("123456789012.00"), true, "Invalid amount in Purchase", {}},
    {"ThreeDecimals", Purchase("1.234"), true, "Invalid amount in Purchase", {}},
    {"Empty", Purchase(""), true, "Invalid amount in Purchase", {}},
    {"PointAlone", Purchase("."), true, "Invalid amount in Purchase", {}},
    {"TwoPoints", Purchase("1.2.3"), true, "Invalid amount in Purchase", {}},
    {"MinusSign", Purchase("-1.00"), true, "Invalid amount in Purchase", {}},
    {"PlusSign", Purchase("+1.00"), true, "Invalid amount in Purchase", {}},
    {"LeadingBlank", Purchase(" 1.00"), true, "Invalid amount in Purchase", {}},
    {"TrailingBlank", Purchase("1.00 "), true, "Invalid amount in Purchase", {}},
    {"DecimalComma", Purchase("1,00"), true, "Invalid amount in Purchase", {}},
    {"CurrencySign", Purchase("$1.00"), true, "Invalid amount in Purchase", {}},
    {"Exponent", Purchase("1e3"), true, "Invalid amount in Purchase", {}},
    {"Letters", Purchase("abc"), true, "Invalid amount in Purchase", {}},
    {"ZeroSale", Purchase("0.00"), true, "Purchase must be above 0.00", {}},
    {"ZeroWithoutPointSale", Purchase("0"), true, "Purchase must be above 0.00", {}},
    {"ZeroOfAnotherType", Purchase("0.00"), false, "", {.purchase = 0}},
    {"PurchaseMissing",
     "<Amount><CashBack>1.00</CashBack></Amount>",
     true,
     "Purchase amount missing",
     {}},
    // The further amounts: signed into the total, or parts of the purchase.
    {"CashBackAdds", With("CashBack", "5.00"), true, "", {.purchase = 100, .others = 500}},
    {"GratuityAdds", With("Gratuity", "1"), true, "", {.purchase = 100, .others = 100}},
    {"SurchargeAdds",
     With("SurchargeWithLookup", "0.30"),
     true,
     "",
     {.purchase = 100, .others = 30}},
    {"PaymentFeeAdds", With("PaymentFee", ".25"), true, "", {.purchase = 100, .others = 25}},
    {"DiscountTakesOff", With("Discount", "0.50"), true, "", {.purchase = 100, .others = -50}},
    {"TaxIsPartOfThePurchase", With("Tax", "1.00"), true, "", {.purchase = 100}},
    {"FsaIsPartOfThePurchase", With("FSAAmount", "2.00"), true, "", {.purchase = 100}},
    {"FoodstampZeroRead", With("FoodstampAmount", "0.00"), true, "", {.purchase = 100}},
    {"CashBackJunk", With("CashBack", "x"), true, "Invalid amount in CashBack", {}},
    {"DiscountEmpty", With("Discount", ""), true, "Invalid amount in Discount", {}},
    {"TaxSigned", With("Tax", "-1"), true, "Invalid amount in Tax", {}},
    {"FurtherAmountsTogether",
     "<Amount><Purchase>1.00</Purchase><CashBack>5.00</CashBack><Gratuity>1.00</Gratuity>"
     "<Discount>0.50</Discount></Amount><Donation>AllowRoundUp</Donation>",
     true,
     "",
     {.purchase = 100, .others = 550, .donation = Donation::RoundUp}},
    {"JunkBeforeZeroSale",
     "<Amount><Purchase>0.00</Purchase><CashBack>x</CashBack></Amount>",
     true,
     "Invalid amount in CashBack",
     {}},
    // The other values the rules look at.
    {"RoundUp",
     Beside("<Donation>AllowRoundUp</Donation>"),
     true,
     "",
     {.purchase = 100, .donation = Donation::RoundUp}},
    {"Suggestive",
     Beside("<Donation>AllowSuggestive</Donation>"),
     true,
     "",
     {.purchase = 100, .donation = Donation::Suggestive}},
    {"OtherDonation", Beside("<Donation>Maybe</Donation>"), true, "", {.purchase = 100}},
    {"ForcedOffline",
     Beside("<ForceOffline>Y</ForceOffline><MaxTransactions>2</MaxTransactions>"
            "<OfflineTransactionPurchaseLimit>50.00</OfflineTransactionPurchaseLimit>"),
     true,
     "",
     {.purchase = 100, .offline = true, .maxStored = 2, .offlineLimit = 5000}},
    {"OfflineOnlyByY", Beside("<ForceOffline>y</ForceOffline>"), true, "", {.purchase = 100}},
    {"MaxTransactionsEmpty",
     Beside("<MaxTransactions></MaxTransactions>"),
     true,
     "",
     {.purchase = 100}},
    {"MaxTransactionsJunk",
     Beside("<MaxTransactions>abc</MaxTransactions>"),
     true,
     "",
     {.purchase = 100, .maxStored = 0}},
    {"MaxTransactionsLeadingDigits",
     Beside("<MaxTransactions>7x</MaxTransactions>"),
     true,
     "",
     {.purchase = 100, .maxStored = 7}},
    {"OfflineLimitJunk",
     Beside("<OfflineTransactionPurchaseLimit>junk</OfflineTransactionPurchaseLimit>"),
     true,
     "",
     {.purchase = 100}},
    {"ResponseTimeout",
     Beside("<ResponseTimeout>10</ResponseTimeout>"),
     true,
     "",
     {.purchase = 100, .responseTimeout = 10}},
    {"ResponseTimeoutCapped",
     Beside("<ResponseTimeout>90000000000</ResponseTimeout>"),
     true,
     "",
     {.purchase = 100, .responseTimeout = 60}},
    {"ResponseTimeoutJunk",
     Beside("<ResponseTimeout>x</ResponseTimeout>"),
     true,
     "",
     {.purchase = 100}},
};

class AmountReading : public ::testing::TestWithParam<ReadCase> {};

// Each row is wrapped in a whole request, so the texts pass through the real XML parser before
// ReadAmounts sees them. A parse failure ends the test at once, since the amounts of an unparsed
// request would say nothing about the reading rules.
TEST_P(AmountReading, Read) {
    const ReadCase& c = GetParam();
    Request request;
    std::string problem;
    ASSERT_TRUE(request.Parse("<TStream><Transaction><Directive>Authorization</Directive>" +
                                  c.elements + "</Transaction></TStream>",
                              problem))
        << problem;
    const AuthorizationAmounts read = ReadAmounts(request, c.batched);
    // The exact text is compared, which also pins the order of the checks. JunkBeforeZeroSale has
    // a zero purchase and a junk cash back, and must report the cash back, so the zero check comes
    // after the texts are read.
    EXPECT_EQ(read.refusal, c.refusal);
    // When a refusal was expected but none came, this compares against empty facts too, and the
    // message then shows what was read instead.
    if (read.refusal.empty()) {
        EXPECT_EQ(read.facts, c.facts);
    }
}

// The generator makes the row name part of the test name, as in Table/AmountReading.Read/Plain.
// GoogleTest accepts only letters, digits and underscores there and needs the names to be unique,
// so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(Table, AmountReading, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

// A name echoed in a reply is cut between characters, so the reply stays well-formed UTF-8.
TEST(ClipTest, CutsBetweenCharacters) {
    // Written as bytes so that the source file's encoding does not matter: the first character
    // takes two bytes in UTF-8, the second three.
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC";
    std::string accents;
    for (int i = 0; i < 40; ++i) accents += e;
    // The limit is 64 bytes, not characters. The accents take 80 bytes, and their cut at 64 falls
    // between two of them. One "a" in front shifts them by a byte, so the cut has to step back to
    // 1 + 62 = 63. A three-byte character after 62 letters would end at 65 and is dropped whole;
    // after 61 letters it ends at exactly 64 and stays, and the "z" goes.
    const struct {
        std::string text;
        std::string clipped;
    } cases[] = {
        {"Short", "Short"},
        {std::string(70, 'A'), std::string(64, 'A')},
        {accents, accents.substr(0, 64)},
        {"a" + accents, "a" + accents.substr(0, 62)},
        {std::string(62, 'a') + euro, std::string(62, 'a')},
        {std::string(61, 'a') + euro + "z", std::string(61, 'a') + euro},
    };
    for (const auto& c : cases) EXPECT_EQ(Clip(c.text), c.clipped) << c.text;
}

}  // namespace
}  // namespace tillgate
