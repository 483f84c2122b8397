#include "gui/DialogUnits.h"

#include <QFontMetrics>

DialogBaseUnits BaseUnitsFor(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = metrics.horizontalAdvance(letters);
    return {(width / 26 + 1) / 2, metrics.height()};
}

int DluToPixelsX(const DialogBaseUnits& units, int dlu) { return dlu * units.charWidth / 4; }
int DluToPixelsY(const DialogBaseUnits& units, int dlu) { return dlu * units.charHeight / 8; }

QSize DluToPixels(const QFont& font, int widthDlu, int heightDlu) {
    const DialogBaseUnits units = BaseUnitsFor(font);
    return {DluToPixelsX(units, widthDlu), DluToPixelsY(units, heightDlu)};
}
