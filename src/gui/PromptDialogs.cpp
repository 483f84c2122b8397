/*
 * Builds the two prompt dialogs from their tables and runs them modally. RunPromptDialog picks the
 * class by template ID, puts the caller's texts and ranges in, and after OK reads the texts back
 * into the same entries. PromptDialog reaches each widget by its control ID.
 */
#include "gui/PromptDialogs.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/DialogWidgets.h"
#include "gui/TimeoutSpinBox.h"
#include "gui/WidgetText.h"
#include "window/ControlIds.h"

PromptDialog::PromptDialog(QWidget* parent, const DialogSpec& spec, const char* objectName)
    : QDialog(parent) {
    setObjectName(QLatin1String(objectName));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    m_widgets = std::make_unique<DialogWidgets>(spec, this);
    // An OK button is required and a Cancel button optional: Answer Setup has none, and there
    // Escape or the close box rejects.
    connect(OkButton(), &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = m_widgets->As<QPushButton>(IDCANCEL)) {
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // A multi-line edit takes no Enter of its own: Enter is OK, as in a dialog's edit.
    for (QWidget* widget : m_widgets->Widgets()) {
        if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
            new EnterIsOkFilter(text, [this] { OkButton()->click(); });
        }
    }
}

// Defined here, where DialogWidgets is a complete type, as the unique_ptr's deleter needs.
PromptDialog::~PromptDialog() = default;

QWidget* PromptDialog::Control(int id) const { return m_widgets->ById(id); }

QPushButton* PromptDialog::OkButton() const { return m_widgets->As<QPushButton>(IDOK); }

std::string PromptDialog::Text(int id) const { return WidgetText(Control(id)); }

void PromptDialog::SetText(int id, const std::string& text) { SetWidgetText(Control(id), text); }

void PromptDialog::SetSpinRange(int id, int minimum, int maximum) {
    // An ID whose widget is not a time-out spin box is passed over.
    if (auto* spin = qobject_cast<TimeoutSpinBox*>(Control(id))) spin->SetRange(minimum, maximum);
}

AcceptTermsDialog::AcceptTermsDialog(QWidget* parent)
    : PromptDialog(parent, AcceptTermsTable(), "acceptTermsDialog") {}

AnswerSetupDialog::AnswerSetupDialog(QWidget* parent)
    : PromptDialog(parent, AnswerSetupTable(), "answerSetupDialog") {}

int RunPromptDialog(QWidget* owner, PromptDialogData& data) {
    std::unique_ptr<PromptDialog> dialog;
    if (data.templateId == IDD_ACCEPT_TERMS) {
        dialog = std::make_unique<AcceptTermsDialog>(owner);
    } else if (data.templateId == IDD_ANSWER_SETUP) {
        dialog = std::make_unique<AnswerSetupDialog>(owner);
    } else {
        return IDCANCEL;
    }
    for (const auto& [id, text] : data.texts) dialog->SetText(id, text);
    for (const auto& [id, range] : data.spinRanges) {
        dialog->SetSpinRange(id, range.first, range.second);
    }
    // Any way out but OK leaves data.texts as the caller gave it. After OK, only the IDs already
    // in data.texts are read back.
    if (dialog->exec() != QDialog::Accepted) return IDCANCEL;
    for (auto& [id, text] : data.texts) text = dialog->Text(id);
    return IDOK;
}
