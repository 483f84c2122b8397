#include "gui/PromptDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <limits>
#include <memory>

#include "window/ControlIds.h"
#include "gui/WidgetText.h"
#include "gui/TimeoutSpinBox.h"

PromptDialog::PromptDialog(QWidget* parent, const QString& title, int widthDlu, int heightDlu)
    : QDialog(parent), m_units(BaseUnitsFor(font())) {
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(DluToPixelsX(m_units, widthDlu), DluToPixelsY(m_units, heightDlu));
}

void PromptDialog::AddLabel(const QString& text, int x, int y, int width, int height,
                            const QString& objectName) {
    auto* label = new QLabel(text, this);
    label->setObjectName(objectName);
    Place(label, m_units, x, y, width, height);
    // A font wider than the template's may need more room; a label never cuts its text.
    label->resize(label->size().expandedTo(label->sizeHint()));
}

QPushButton* PromptDialog::AddButton(int id, const QString& text, int x, int y,
                                     const QString& objectName) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    Place(button, m_units, x, y, 50, 14);
    Register(id, button);
    if (id == IDOK) {
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
        m_ok = button;
    } else {
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
    return button;
}

std::string PromptDialog::Text(int id) const { return WidgetText(Control(id)); }

void PromptDialog::SetText(int id, const std::string& text) { SetWidgetText(Control(id), text); }

void PromptDialog::SetSpinRange(int id, int minimum, int maximum) {
    if (auto* spin = qobject_cast<TimeoutSpinBox*>(Control(id))) spin->SetRange(minimum, maximum);
}

namespace {

// An edit of unlimited length: values go into the request as typed.
QLineEdit* MakeLineEdit(QWidget* parent, const QString& objectName) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

}  // namespace

void PromptDialog::AddTimeout(int editId, int spinId, int x, int y) {
    // The up-down sits at the right edge of its edit, inside the edit's rectangle.
    auto* timeout = new TimeoutSpinBox(this);
    timeout->setObjectName(QStringLiteral("timeoutSpinBox"));
    Place(timeout, m_units, x, y, 40, 14);
    Register(editId, timeout);
    Register(spinId, timeout);
}

AcceptTermsDialog::AcceptTermsDialog(QWidget* parent)
    : PromptDialog(parent, QStringLiteral("Accept Terms"), 312, 176) {
    setObjectName(QStringLiteral("acceptTermsDialog"));

    auto* terms = new QPlainTextEdit(this);
    terms->setObjectName(QStringLiteral("termsPlainTextEdit"));
    terms->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    terms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    terms->setTabChangesFocus(true);
    new EnterIsOkFilter(terms, [this] { m_ok->click(); });
    Place(terms, m_units, 29, 21, 253, 58);
    Register(IDC_ACCEPT_TERMS_TEXT, terms);

    AddLabel(QStringLiteral("Timeout (sec)"), 69, 92, 46, 8, QStringLiteral("timeoutLabel"));
    AddTimeout(IDC_ACCEPT_TERMS_TIMEOUT, IDC_ACCEPT_TERMS_SPIN, 122, 90);

    AddButton(IDOK, QStringLiteral("OK"), 75, 137, QStringLiteral("okPushButton"));
    AddButton(IDCANCEL, QStringLiteral("Cancel"), 195, 137, QStringLiteral("cancelPushButton"));
}

AnswerSetupDialog::AnswerSetupDialog(QWidget* parent)
    : PromptDialog(parent, QStringLiteral("Answer Setup"), 170, 126) {
    setObjectName(QStringLiteral("answerSetupDialog"));

    // Created in template order, which is also the tab order.
    AddLabel(QStringLiteral("Question"), 13, 11, 73, 8, QStringLiteral("questionLabel"));
    QLineEdit* question = MakeLineEdit(this, QStringLiteral("questionLineEdit"));
    Place(question, m_units, 91, 7, 66, 17);
    Register(IDC_ANSWER_SETUP_QUESTION, question);
    AddLabel(QStringLiteral("Answer1"), 13, 34, 73, 8, QStringLiteral("answer1Label"));
    QLineEdit* answer1 = MakeLineEdit(this, QStringLiteral("answer1LineEdit"));
    Place(answer1, m_units, 91, 28, 66, 17);
    Register(IDC_ANSWER_SETUP_ANSWER1, answer1);
    AddLabel(QStringLiteral("Answer2"), 13, 54, 73, 8, QStringLiteral("answer2Label"));
    QLineEdit* answer2 = MakeLineEdit(this, QStringLiteral("answer2LineEdit"));
    Place(answer2, m_units, 91, 49, 66, 17);
    Register(IDC_ANSWER_SETUP_ANSWER2, answer2);
    AddButton(IDOK, QStringLiteral("OK"), 60, 98, QStringLiteral("okPushButton"));
    AddLabel(QStringLiteral("Timeout"), 13, 72, 64, 8, QStringLiteral("timeoutLabel"));
    AddTimeout(IDC_ANSWER_SETUP_TIMEOUT, IDC_ANSWER_SETUP_SPIN, 91, 69);
}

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
    if (dialog->exec() != QDialog::Accepted) return IDCANCEL;
    for (auto& [id, text] : data.texts) text = dialog->Text(id);
    return IDOK;
}
