#pragma once

// The Qt views of the two prompt dialogs, Accept Terms (template 146) and Answer Setup
// (template 145). They only show and return texts; the dialogs' logic lives in dialogs/.

#include <QDialog>
#include <QHash>
#include <string>

#include "window/WindowPort.h"
#include "gui/DialogUnits.h"

class QPushButton;

// A prompt dialog whose edits are addressed by control ID, like the main window's controls.
class PromptDialog : public QDialog {
    Q_OBJECT
public:
    // The widget of a control of the template, or nullptr; an edit and its up-down share one.
    QWidget* Control(int id) const { return m_controls.value(id, nullptr); }
    QPushButton* OkButton() const { return m_ok; }

    // Texts as the logic sees them: a multi-line edit's line breaks are CR LF.
    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    void SetSpinRange(int id, int minimum, int maximum);

protected:
    PromptDialog(QWidget* parent, const QString& title, int widthDlu, int heightDlu);
    void AddLabel(const QString& text, int x, int y, int width, int height,
                  const QString& objectName);
    QPushButton* AddButton(int id, const QString& text, int x, int y, const QString& objectName);
    void Register(int id, QWidget* widget) { m_controls.insert(id, widget); }
    // The digits-only time-out edit and its up-down, reached by `editId` and `spinId`.
    void AddTimeout(int editId, int spinId, int x, int y);

    DialogBaseUnits m_units;
    QPushButton* m_ok = nullptr;

private:
    QHash<int, QWidget*> m_controls;
};

// "Accept Terms": the terms (multi-line: Enter presses OK, Ctrl+Enter starts a new line), the
// time-out with its up-down, OK and Cancel.
class AcceptTermsDialog : public PromptDialog {
    Q_OBJECT
public:
    explicit AcceptTermsDialog(QWidget* parent = nullptr);
};

// "Answer Setup": question, two answers and the time-out with its up-down; OK only, Escape
// and the close box cancel.
class AnswerSetupDialog : public PromptDialog {
    Q_OBJECT
public:
    explicit AnswerSetupDialog(QWidget* parent = nullptr);
};

// Runs the prompt dialog of data.templateId modally over `owner`, as IWindowPort::DoModalPrompt
// describes. An unknown template returns IDCANCEL without showing anything.
int RunPromptDialog(QWidget* owner, PromptDialogData& data);
