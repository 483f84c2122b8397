#pragma once

// What the views share about texts: the logic's 8-bit texts against Qt's strings, and the
// multi-line edits that behave like a dialog's (CR LF line breaks, Enter is the window's OK).

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QPlainTextEdit;

QString FromLocal(const std::string& text);
std::string ToLocal(const QString& text);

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
