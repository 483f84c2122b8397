#pragma once

// What the views share about texts: the logic's 8-bit texts against Qt's strings, and the
// multi-line edits that behave like a dialog's (CR LF line breaks, Enter is the window's OK).

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QWidget;

QString FromLocal(const std::string& text);
std::string ToLocal(const QString& text);
// A text of our own tables and of the core's views (captions, columns, headings), in UTF-8.
QString FromUtf8(std::string_view text);

// A control's text as the logic reads it, by the control's kind: an edit's or a time-out
// edit's, a multi-line edit's with CR LF line breaks, a label's, a drop-down list's selected
// item, a button's caption; "" for another widget or none.
std::string WidgetText(const QWidget* widget);
// Sets it the same way; a value display announces its new text, and a drop-down list or a
// plain label takes none.
void SetWidgetText(QWidget* widget, const std::string& text);

// A multi-line edit's text with its lines separated by CR LF, and the reverse.
std::string MultiLineText(const QPlainTextEdit* edit);
void SetMultiLineText(QPlainTextEdit* edit, const std::string& text);

// Installed on a multi-line edit: Enter runs `onEnter` (the window's OK) and Ctrl+Enter
// starts a new line, so the edit never takes Enter for itself.
class EnterIsOkFilter : public QObject {
public:
    EnterIsOkFilter(QPlainTextEdit* edit, std::function<void()> onEnter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onEnter;
};
