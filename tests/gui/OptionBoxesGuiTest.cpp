// The Qt check boxes of the main window obey the same option rules as the in-memory window
// when the operator clicks them.

#include <QCheckBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QtTest>
#include <algorithm>

#include "OptionRuleCases.h"
#include "QtConsole.h"
#include "gui/ConsoleWindow.h"

// QFETCH and addColumn carry values through QVariant, which needs the type registered.
Q_DECLARE_METATYPE(OptionRuleCase)

namespace {

// A click where the operator aims: a check box's indicator, a push button's middle.
void ClickControl(QWidget* control) {
    QPoint at = control->rect().center();
    // A check box reacts to clicks on its indicator and label alone, so the middle of a wide one
    // can miss. The style is asked where it draws the indicator.
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, at);
}

bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The cases come from a table, and each is run on a new console: set the starting state, click,
// compare.
class OptionBoxesGuiTest : public QObject {
    Q_OBJECT
private slots:
    void clicksFollowTheRules_data() {
        QTest::addColumn<OptionRuleCase>("rule");
        for (const OptionRuleCase& c : OptionRuleCases()) QTest::newRow(c.name) << c;
    }

    void clicksFollowTheRules() {
        QFETCH(OptionRuleCase, rule);
        QtConsole console;
        QVERIFY(console.Opened());
        ConsoleWindow& w = console.Window();
        // The starting state is set by calls and not by clicks, so the clicks under test are the
        // ones listed in the case.
        for (int id : rule.checkedBefore) w.CheckDlgButton(id, true);
        for (int id : rule.enabledBefore) w.EnableDlgItem(id, true);

        for (int id : rule.clicks) ClickControl(w.Control(id));

        // All the option boxes are compared, not just the clicked ones, so a box that changes as a
        // side effect fails the case as well. The gated fields are treated likewise.
        for (int id : OptionBoxes()) {
            auto* box = qobject_cast<QCheckBox*>(w.Control(id));
            QVERIFY2(box != nullptr, qPrintable(QString::number(id)));
            QVERIFY2(box->isChecked() == Contains(rule.checkedAfter, id),
                     qPrintable(QStringLiteral("box %1").arg(id)));
        }
        for (int id : GatedFields()) {
            QVERIFY2(w.Control(id)->isEnabled() == Contains(rule.enabledAfter, id),
                     qPrintable(QStringLiteral("field %1").arg(id)));
        }
        QCOMPARE(w.GetDlgItemText(IDC_SUGGESTED_TIPS), std::string(rule.suggestedTipsAfter));
    }
};

QTEST_MAIN(OptionBoxesGuiTest)
#include "OptionBoxesGuiTest.moc"
