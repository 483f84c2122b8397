#pragma once

#include <QDialog>

// The About box (template 100): the icon, the version line, a second line and a default OK
// button, from its table.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
