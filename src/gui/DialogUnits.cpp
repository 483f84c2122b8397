#include "gui/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

DialogBaseUnits BaseUnitsFor(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = metrics.horizontalAdvance(letters);
    // Halves the width of a letter pair, rounding up: 390 pixels give 15, then 8.
    return {(width / 26 + 1) / 2, metrics.height()};
}

int DluToPixelsX(const DialogBaseUnits& units, int dlu) { return dlu * units.charWidth / 4; }
int DluToPixelsY(const DialogBaseUnits& units, int dlu) { return dlu * units.charHeight / 8; }

int TemplatePixelsToPixels(const DialogBaseUnits& units, int pixels) {
    constexpr int kTemplateCharWidth = 6;
    return pixels * units.charWidth / kTemplateCharWidth;
}

QSize DluToPixels(const QFont& font, int widthDlu, int heightDlu) {
    const DialogBaseUnits units = BaseUnitsFor(font);
    return {DluToPixelsX(units, widthDlu), DluToPixelsY(units, heightDlu)};
}

void Place(QWidget* widget, const DialogBaseUnits& units, int x, int y, int width, int height) {
    widget->setGeometry(DluToPixelsX(units, x), DluToPixelsY(units, y), DluToPixelsX(units, width),
                        DluToPixelsY(units, height));
}
