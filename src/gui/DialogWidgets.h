#pragma once

// A secondary window's widgets built from its table (window/DialogTables.h): one widget per row,
// named by the row (okPushButton, or control1041PlainTextEdit for a row with no name), placed
// at the row's rectangle in dialog units of the window's font, and placed again by each row's
// growth when the window is larger than its template.

#include <QSize>
#include <vector>

#include "gui/DialogUnits.h"
#include "window/DialogTables.h"

class QWidget;

class DialogWidgets {
public:
    // Builds the widgets as children of `window`, in tab order, and sizes the window to its
    // template: fixed, unless its frame is resizable. Labels with a mnemonic are the buddy of
    // the widget after them; a time-out edit stands for its up-down too.
    DialogWidgets(const DialogSpec& spec, QWidget* window);

    // The widget of a row's control ID (the last row of an ID), or nullptr.
    QWidget* ById(int id) const;
    template <typename T>
    T* As(int id) const {
        return qobject_cast<T*>(ById(id));
    }
    // The widget of each row, in the table's order; an up-down's is its edit's.
    const std::vector<QWidget*>& Widgets() const { return m_widgets; }
    const DialogBaseUnits& Units() const { return m_units; }
    QSize TemplateSize() const;

    // Places every widget for the window's new size.
    void Relayout(QSize size);

private:
    const DialogSpec& m_spec;
    DialogBaseUnits m_units{};
    std::vector<QWidget*> m_widgets;
};

// The font of a table's DialogFont: the window's own for Dialog, a fixed-pitch font metric-
// compatible with Courier New (Liberation Mono) at the table's size for Fixed.
QFont DialogTableFont(DialogFont font, const QFont& windowFont);
