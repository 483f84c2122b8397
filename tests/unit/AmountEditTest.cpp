/*
 * Tests the amount field, which shows whatever it is given as an amount with two decimals.
 * FormatAmountTest checks the rule as a plain text-to-text function. The AmountFieldTest cases
 * type, cut and set text in a MemoryWindow and compare two things after each act: what the window
 * shows and what the logic holds. SubclassAmountEdit has to bind the two first; the closing tests
 * cover a logic that was not bound and a window or logic that ends before the other.
 */
#include <gtest/gtest.h>

#include "MemoryWindow.h"
#include "window/AmountEdit.h"
#include "window/ControlIds.h"

namespace {

struct FormatCase {
    const char* input;
    const char* expected;
};

class FormatAmountTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatAmountTest, FollowsTheFormattingRule) {
    CAmountEdit edit;
    EXPECT_EQ(edit.FormatAmount(GetParam().input), GetParam().expected);
}

// The rule drops points and leading zeros, fills up with zeros to three characters and puts a
// point before the last two. So 10.5 becomes 105 and then 1.05, and 0.0.7 becomes 7, 007 and then
// 0.07. Other characters are not filtered here: -1 is filled up to 0-1 and comes out as 0.-1.
INSTANTIATE_TEST_SUITE_P(Table, FormatAmountTest,
                         testing::Values(FormatCase{"", "0.00"}, FormatCase{"0", "0.00"},
                                         FormatCase{"000", "0.00"}, FormatCase{"5", "0.05"},
                                         FormatCase{"12", "0.12"}, FormatCase{"125", "1.25"},
                                         FormatCase{"1.25", "1.25"}, FormatCase{"10.5", "1.05"},
                                         FormatCase{"10.50", "10.50"}, FormatCase{"0.0.7", "0.07"},
                                         FormatCase{"abc", "a.bc"}, FormatCase{"-1", "0.-1"},
                                         FormatCase{"00100", "1.00"},
                                         FormatCase{"12345678", "123456.78"}));

// Drives one amount field of the in-memory window, which runs the update handling on every
// change of the text as the real control does.
class AmountFieldTest : public testing::Test {
protected:
    // Binding comes before SetAmount, because an amount set on an unbound logic is not kept (see
    // UnboundFieldShowsNothing).
    void SetUp() override {
        window.SubclassAmountEdit(IDC_AMOUNT, edit);
        edit.SetAmount(0);
    }
    std::string Shown() const { return window.GetDlgItemText(IDC_AMOUNT); }

    MemoryWindow window;
    CAmountEdit edit;
};

TEST_F(AmountFieldTest, DigitsEnterFromTheRightAndBackspaceRemovesTheLast) {
    ASSERT_EQ(Shown(), "0.00");
    // A digit is appended to the shown text and the whole is formatted again: 0.00 and 1 give
    // 0.001, so 0.01; then 0.012 gives 0.12 and 0.125 gives 1.25.
    const char* expected[] = {"0.01", "0.12", "1.25"};
    const char digits[] = "125";
    for (int i = 0; i < 3; ++i) {
        window.Type(IDC_AMOUNT, std::string(1, digits[i]));
        EXPECT_EQ(Shown(), expected[i]);
        EXPECT_EQ(edit.GetAmountText(), expected[i]);
    }
    // Removing the last character leaves 1.2, whose digits 12 are shown as 0.12.
    window.Backspace(IDC_AMOUNT);
    EXPECT_EQ(Shown(), "0.12");
    EXPECT_EQ(edit.GetAmountText(), "0.12");
}

TEST_F(AmountFieldTest, TenthCharacterIsRefusedWithABeep) {
    window.Type(IDC_AMOUNT, "12345678");
    ASSERT_EQ(Shown(), "123456.78");
    // The field holds nine characters, point included; a tenth is refused whole, so neither the
    // window nor the logic changes.
    window.Type(IDC_AMOUNT, "9");
    EXPECT_EQ(Shown(), "123456.78");
    EXPECT_EQ(edit.GetAmountText(), "123456.78");
    EXPECT_EQ(window.beeps, 1);
    // The field still works after a refusal.
    window.Backspace(IDC_AMOUNT);
    // 123456.7 is formatted again to 12345.67, eight characters, which leaves room for one more
    // digit.
    EXPECT_EQ(Shown(), "12345.67");
    window.Type(IDC_AMOUNT, "9");
    EXPECT_EQ(Shown(), "123456.79");
    EXPECT_EQ(window.beeps, 1);
}

TEST_F(AmountFieldTest, TextSetFromCodeIsNormalised) {
    struct Case {
        const char* set;
        const char* shown;
    } cases[] = {{"10.5", "1.05"}, {"10.50", "10.50"}, {"abc", "a.bc"},
                 {"", "0.00"},     {"007", "0.07"},    {"999999.99", "999999.99"}};
    for (const Case& c : cases) {
        window.SetDlgItemText(IDC_AMOUNT, c.set);
        EXPECT_EQ(Shown(), c.shown) << c.set;
        EXPECT_EQ(edit.GetAmountText(), c.shown) << c.set;
    }
    window.SetDlgItemText(IDC_AMOUNT, "1234567.89");  // ten characters: refused
    // The last row's amount stays. One beep in all also shows that no row of the table was
    // refused, not even 999999.99 with its nine characters.
    EXPECT_EQ(Shown(), "999999.99");
    EXPECT_EQ(window.beeps, 1);
}

TEST_F(AmountFieldTest, SetAmountTakesCents) {
    edit.SetAmount(100);
    EXPECT_EQ(Shown(), "1.00");
    edit.SetAmount(0);
    EXPECT_EQ(edit.GetAmountText(), "0.00");
    edit.SetAmount(12345);
    EXPECT_EQ(edit.GetAmountText(), "123.45");
}

// The operator's acts on a field showing 1.25, with a selection (in bytes) or none: digits
// replace the selection or go in at the end, Backspace takes the selection or the last digit.
struct ActCase {
    const char* name;
    // Byte offsets, the end excluded: in 1.25, 2 to 4 covers "25", and equal offsets are a bare
    // caret.
    std::size_t start, end;  // the selection before the act
    void (*act)(MemoryWindow&);
    const char* shown;
    const char* clipboard;
};

class AmountActTest : public AmountFieldTest, public testing::WithParamInterface<ActCase> {};

TEST_P(AmountActTest, SelectionAndCaretFollowTheRule) {
    const ActCase& c = GetParam();
    window.SetDlgItemText(IDC_AMOUNT, "1.25");
    window.Select(IDC_AMOUNT, c.start, c.end);
    // A marker that tells an untouched clipboard from one that Cut has filled.
    window.clipboard = "none";
    c.act(window);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(edit.GetAmountText(), c.shown);
    EXPECT_EQ(window.clipboard, c.clipboard);
    // The next digit goes in at the end.
    window.Type(IDC_AMOUNT, "0");
    // Had the caret stayed inside the text, the digit would land elsewhere: 12.55 must become
    // 125.50.
    EXPECT_EQ(Shown(), edit.FormatAmount(std::string(c.shown) + "0"));
}

// Replacing "25" by 9 leaves 1.9, shown as 0.19. In "5x00" the letter is swallowed and the digits
// 500 give 5.00. A caret at 1 makes no difference to typing or Backspace, which work at the end
// when nothing is selected.
INSTANTIATE_TEST_SUITE_P(
    Table, AmountActTest,
    testing::Values(
        ActCase{"DigitAtTheEnd", 4, 4, [](MemoryWindow& w) { w.Type(IDC_AMOUNT, "5"); }, "12.55",
                "none"},
        ActCase{"DigitAtTheEndFromACaretInside", 1, 1,
                [](MemoryWindow& w) { w.Type(IDC_AMOUNT, "5"); }, "12.55", "none"},
        ActCase{"DigitsOverTheWholeAmount", 0, 4,
                [](MemoryWindow& w) { w.Type(IDC_AMOUNT, "5x00"); }, "5.00", "none"},
        ActCase{"DigitOverPartOfTheAmount", 2, 4, [](MemoryWindow& w) { w.Type(IDC_AMOUNT, "9"); },
                "0.19", "none"},
        ActCase{"LettersAreSwallowed", 1, 1, [](MemoryWindow& w) { w.Type(IDC_AMOUNT, "a.-"); },
                "1.25", "none"},
        ActCase{"BackspaceTakesTheLastDigit", 1, 1, [](MemoryWindow& w) { w.Backspace(IDC_AMOUNT); },
                "0.12", "none"},
        ActCase{"BackspaceTakesTheSelection", 0, 4, [](MemoryWindow& w) { w.Backspace(IDC_AMOUNT); },
                "0.00", "none"},
        ActCase{"CutTakesTheSelection", 0, 4, [](MemoryWindow& w) { w.Cut(IDC_AMOUNT); }, "0.00",
                "1.25"},
        ActCase{"CutWithoutASelectionDoesNothing", 4, 4, [](MemoryWindow& w) { w.Cut(IDC_AMOUNT); },
                "1.25", "none"}),
    [](const testing::TestParamInfo<ActCase>& info) { return info.param.name; });

TEST(AmountEditTest, UnboundFieldShowsNothing) {
    CAmountEdit edit;
    // With no field bound there is nowhere to put the amount, and OnUpdate must cope with that
    // too.
    edit.SetAmount(100);
    edit.OnUpdate();
    EXPECT_EQ(edit.GetAmountText(), "");
}

// The window and the console's logic end in either order, and neither reaches the other after:
// a field that outlives its logic takes text as a plain field, a logic that outlives its field
// has no host.
TEST(AmountBindingTest, FieldAndLogicMayEndInEitherOrder) {
    {
        MemoryWindow window;
        {
            // The inner block ends the logic while its field lives on. The field then takes the 7
            // without formatting, so 0.05 becomes 0.057.
            CAmountEdit edit;
            window.SubclassAmountEdit(IDC_AMOUNT, edit);
            edit.SetAmount(5);
        }
        window.Type(IDC_AMOUNT, "7");
        EXPECT_EQ(window.GetDlgItemText(IDC_AMOUNT), "0.057");
    }
    CAmountEdit edit;
    {
        MemoryWindow window;
        window.SubclassAmountEdit(IDC_AMOUNT, edit);
        edit.SetAmount(5);
    }
    EXPECT_EQ(edit.Host(), nullptr);
    // Without a host the call changes nothing, and the text held from before the window ended can
    // still be read.
    edit.SetAmount(7);
    EXPECT_EQ(edit.GetAmountText(), "0.05");
}

}  // namespace
