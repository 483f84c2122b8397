#pragma once

// A read-only value display of the main window (Text Response, My HWND, the cancel event's
// result). Assistive technology hears its caption as its name (the accessible name the window
// gives it) and what it shows as its value and its text, and each new text is announced to it
// as a text update.

#include <QLabel>

class QAccessibleEvent;

class ValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit ValueLabel(const QString& text, QWidget* parent = nullptr);

    // Shows `text`; a change is announced.
    void SetValue(const QString& text);
};

// Where announcements go: Qt's delivery to assistive technology, unless a test records them
// (Qt delivers nothing while no assistive technology has switched accessibility on). nullptr
// restores Qt's delivery.
using AccessibilityAnnouncer = void (*)(QAccessibleEvent* event);
void SetAccessibilityAnnouncer(AccessibilityAnnouncer announcer);
