#include "gui/AmountLineEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <algorithm>
#include <functional>

#include "gui/WidgetText.h"

namespace {

bool CanDrop(const QDropEvent* event) {
    return event->mimeData()->hasText() && (event->possibleActions() & Qt::CopyAction);
}

}  // namespace

AmountLineEdit::AmountLineEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_edit != nullptr) m_edit->OnUpdate();
    });
}

AmountLineEdit::~AmountLineEdit() { Bind(nullptr); }

void AmountLineEdit::Bind(CAmountEdit* edit) {
    if (m_edit != nullptr && m_edit->Host() == this) m_edit->Attach(nullptr);
    m_edit = edit;
    if (m_edit != nullptr) m_edit->Attach(this);
}

std::string AmountLineEdit::GetWindowText() const { return ToLocal(text()); }

void AmountLineEdit::SetWindowText(const std::string& text) { setText(FromLocal(text)); }

void AmountLineEdit::MessageBeep() { QApplication::beep(); }

void AmountLineEdit::MoveCaretToEnd() {
    selectAll();
    setCursorPosition(static_cast<int>(text().size()));
}

void AmountLineEdit::ReplaceSelection(const std::string& text) { insert(FromLocal(text)); }

void AmountLineEdit::Type(const QString& text) {
    if (m_edit != nullptr) m_edit->Type(ToLocal(text));
}

void AmountLineEdit::TypeBackspace(int count) {
    if (m_edit != nullptr) m_edit->Backspace(count);
}

void AmountLineEdit::Cut() {
    if (m_edit != nullptr) m_edit->Cut();
}

void AmountLineEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Left to the window: Enter and Escape are the window's OK and cancel commands.
            event->ignore();
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // Delete acts as Backspace; with any modifiers neither deletes a word, nor cuts.
            // Once for every repeat the key event stands for.
            TypeBackspace(std::max(1, event->count()));
            event->accept();
            return;
        default:
            break;
    }
    if (event->matches(QKeySequence::Paste)) {
        Type(QGuiApplication::clipboard()->text());
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Digits are taken whichever keys produced them, main keyboard or keypad; everything
        // else (arrows, Home, End, letters, the point, Ctrl+A, undo, control characters) is
        // swallowed.
        Type(event->text());
    }
    event->accept();
}

void AmountLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    // A composition is neither shown nor kept; the text it commits is typed.
    Type(event->commitString());
    event->accept();
}

void AmountLineEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // A right click keeps the selection for its context menu.
    if (event->button() != Qt::RightButton && m_edit != nullptr) m_edit->OnClick();
}

void AmountLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        // The X11 selection is pasted the way the clipboard is.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) Type(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void AmountLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    // An edit's usual entries, each following the rule; Undo and Redo are there but greyed,
    // since the field keeps no history, and no entry inserts Unicode control characters.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("amountContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool shortcutsShown = QGuiApplication::styleHints()->showShortcutsInContextMenus();
    auto add = [this, menu, shortcutsShown](const char* name, const QString& text,
                                            QKeySequence::StandardKey key, bool enabled,
                                            std::function<void()> effect) {
        QString label = text;
        if (shortcutsShown && key != QKeySequence::UnknownKey) {
            label += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        }
        QAction* action = menu->addAction(QIcon::fromTheme(QLatin1String(name)), label);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        if (effect) connect(action, &QAction::triggered, this, std::move(effect));
    };
    const bool selected = hasSelectedText();
    const QString clipboard = QGuiApplication::clipboard()->text();
    add("edit-undo", QLineEdit::tr("&Undo"), QKeySequence::Undo, false, {});
    add("edit-redo", QLineEdit::tr("&Redo"), QKeySequence::Redo, false, {});
    menu->addSeparator();
    add("edit-cut", QLineEdit::tr("Cu&t"), QKeySequence::Cut, selected, [this] { Cut(); });
    add("edit-copy", QLineEdit::tr("&Copy"), QKeySequence::Copy, selected, [this] { copy(); });
    add("edit-paste", QLineEdit::tr("&Paste"), QKeySequence::Paste, !clipboard.isEmpty(),
        [this] { Type(QGuiApplication::clipboard()->text()); });
    add("edit-delete", QLineEdit::tr("Delete"), QKeySequence::UnknownKey, selected,
        [this] { TypeBackspace(); });
    menu->addSeparator();
    add("select-all", QLineEdit::tr("Select All"), QKeySequence::SelectAll,
        selectedText().size() < text().size(), [this] { selectAll(); });
    menu->popup(event->globalPos());
}

void AmountLineEdit::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void AmountLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    // The caret does not follow the pointer: a drop is typed at the end.
    if (CanDrop(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void AmountLineEdit::dropEvent(QDropEvent* event) {
    if (!CanDrop(event)) {
        event->ignore();
        return;
    }
    // Copied, never moved, so the text stays in its source.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Type(event->mimeData()->text());
}
