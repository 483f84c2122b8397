/*
 * Clicks through the console dialog's option boxes and compares the checked boxes, the enabled
 * fields and the suggested tips text with a table of cases. Each case gets its own in-memory
 * window and initialised dialog, lays its starting states over that and then clicks in order. A
 * separate test clicks one box twice to show that field texts survive.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "MemoryWindow.h"
#include "OptionRuleCases.h"
#include "TempDir.h"
#include "app/ConsoleDlg.h"
#include "window/ControlIds.h"

namespace {

bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class OptionRulesTest : public testing::TestWithParam<OptionRuleCase> {
protected:
    void SetUp() override { dlg.OnInitDialog(); }

    TempDir dir;
    MemoryWindow window;
    CConsoleDlg dlg{window};
};

TEST_P(OptionRulesTest, ClicksLeaveTheirCheckAndEnableStates) {
    const OptionRuleCase& c = GetParam();
    // The starting states go straight to the window; only the clicks are handed the dialog.
    for (int id : c.checkedBefore) window.CheckDlgButton(id, true);
    for (int id : c.enabledBefore) window.EnableDlgItem(id, true);
    for (int id : c.clicks) window.Click(dlg, id);
    // Boxes the case does not list are compared too, so a click that checks one too many fails.
    for (int id : OptionBoxes()) {
        EXPECT_EQ(window.IsDlgButtonChecked(id), Contains(c.checkedAfter, id)) << "box " << id;
    }
    for (int id : GatedFields()) {
        EXPECT_EQ(window.IsDlgItemEnabled(id), Contains(c.enabledAfter, id)) << "field " << id;
    }
    EXPECT_EQ(window.GetDlgItemText(IDC_SUGGESTED_TIPS), c.suggestedTipsAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionRulesTest, testing::ValuesIn(OptionRuleCases()),
                         [](const testing::TestParamInfo<OptionRuleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(OptionRulesFieldsTest, EnablingAndDisablingKeepTheFieldsText) {
    TempDir dir;
    MemoryWindow window;
    CConsoleDlg dlg(window);
    dlg.OnInitDialog();
    window.Click(dlg, IDC_SEND_TAX);
    window.SetDlgItemText(IDC_TAX_AMOUNT, "125");
    window.SetDlgItemText(IDC_CUSTOMER_CODE, "C-1");
    window.Click(dlg, IDC_SEND_TAX);
    EXPECT_FALSE(window.IsDlgItemEnabled(IDC_TAX_AMOUNT));
    // 125 reads back as 1.25, its last two digits being the decimals, and stays so while the field
    // is disabled.
    EXPECT_EQ(window.GetDlgItemText(IDC_TAX_AMOUNT), "1.25");
    EXPECT_EQ(dlg.AmountField(IDC_TAX_AMOUNT)->GetAmountText(), "1.25");
    EXPECT_EQ(window.GetDlgItemText(IDC_CUSTOMER_CODE), "C-1");
}

}  // namespace
