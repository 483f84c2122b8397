#pragma once

// The Qt views of the two prompt dialogs, Accept Terms (template 146) and Answer Setup
// (template 145), each from its table. They only show and return texts; the dialogs' logic
// lives in dialogs/.

#include <QDialog>
#include <memory>
#include <string>

#include "window/DialogTables.h"
#include "window/WindowPort.h"

class DialogWidgets;
class QPushButton;

// A prompt dialog whose edits are addressed by control ID, like the main window's controls.
class PromptDialog : public QDialog {
    Q_OBJECT
public:
    ~PromptDialog() override;

    // The widget of a control of the template, or nullptr; an edit and its up-down share one.
    QWidget* Control(int id) const;
    QPushButton* OkButton() const;

    // Texts as the logic sees them: a multi-line edit's line breaks are CR LF.
    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    void SetSpinRange(int id, int minimum, int maximum);

protected:
    PromptDialog(QWidget* parent, const DialogSpec& spec, const char* objectName);

private:
    std::unique_ptr<DialogWidgets> m_widgets;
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
