#pragma once

// The Receipt window on Qt: the template's layout in dialog units of a fixed-pitch font that
// is metric-compatible with Courier New (Liberation Mono, 10 pt), so the 40-column rulers line
// up with the receipt's columns.

#include <QDialog>
#include <string>

class QPlainTextEdit;

class ReceiptDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptDialog(QWidget* parent = nullptr);

    // The text shown, lines separated by CR LF; the operator can select and copy it only.
    void SetText(const std::string& text);
    QPlainTextEdit* Edit() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_edit = nullptr;
};

// The font of the window and its edit.
QFont ReceiptFont();
