/*
 * A selectable plain-text label that tells assistive technology when its value changes. The first
 * label built installs a factory, through which Qt obtains the accessible interface that reads
 * straight from the label. SetValue sends each real change to the announcer if one is set, and to
 * Qt otherwise.
 */
#include "gui/ValueLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Null means that Qt's own update call is used.
AccessibilityAnnouncer g_announcer = nullptr;

// The label's interface: role static text, name from the widget's accessible name, value and
// text from what it shows. The only selection is the one made with the mouse.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValueLabelAccessible(ValueLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt finds the text functions only through this cast; without it the label would offer no
        // text interface.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        // The value is the shown text; the name and the other kinds come from the base class.
        return type == QAccessible::Value ? Shown() : QAccessibleWidget::text(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !Label()->hasSelectedText()) return;
        *start = Label()->selectionStart();
        *end = *start + static_cast<int>(Label()->selectedText().size());
    }
    int selectionCount() const override { return Label()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int /*index*/) override { Label()->setSelection(0, 0); }
    // The interface gives an end offset but QLabel wants a length: 3 to 7 selects 4 characters
    // from position 3.
    void setSelection(int /*index*/, int start, int end) override {
        Label()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    QString text(int start, int end) const override { return Shown().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Shown().size()); }
    // No character geometry: a word-wrapped label lays its text out privately.
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int /*start*/, int /*end*/) override {}
    // The whole text is reported as a single run without attributes.
    QString attributes(int /*offset*/, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QLabel* Label() const { return static_cast<QLabel*>(widget()); }
    QString Shown() const { return Label()->text(); }
};

QAccessibleInterface* ValueLabelFactory(const QString& className, QObject* object) {
    // Qt asks installed factories about other widget classes too; a null answer leaves those to
    // the next factory.
    if (className != QLatin1String("ValueLabel")) return nullptr;
    auto* label = qobject_cast<ValueLabel*>(object);
    return label != nullptr ? new ValueLabelAccessible(label) : nullptr;
}

}  // namespace

ValueLabel::ValueLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // The static initialiser runs once however many labels are built, so the factory is not
    // installed again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(ValueLabelFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ValueLabel::SetValue(const QString& text) {
    // The old text is copied before setText, since the event reports both; an unchanged text is
    // not announced.
    const QString old = this->text();
    if (text == old) return;
    setText(text);
    QAccessibleTextUpdateEvent event(this, 0, old, text);
    if (g_announcer != nullptr) {
        // The event lives on the stack, so an announcer must not keep the pointer after it
        // returns.
        g_announcer(&event);
    } else {
        QAccessible::updateAccessibility(&event);
    }
}

void SetAccessibilityAnnouncer(AccessibilityAnnouncer announcer) { g_announcer = announcer; }
