/*
 * Draws the console's icon in code instead of loading an image. ConsoleIcon asks DrawPad for two
 * sizes, and Qt picks the nearer one for each use.
 */
#include "gui/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawPad(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are laid out on a 16-unit square. At 32 pixels u is 2, so the body is 22 by 29
    // pixels.
    const qreal u = size / 16.0;
    // Body of the pad.
    p.setPen(QPen(QColor(0x1f, 0x3a, 0x4d), u * 0.75));
    p.setBrush(QColor(0x2e, 0x86, 0x8c));
    p.drawRoundedRect(QRectF(u * 2.5, u * 0.75, u * 11, u * 14.5), u * 2, u * 2);
    // Display.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0xf6, 0xd0));
    p.drawRect(QRectF(u * 4.25, u * 2.5, u * 7.5, u * 3.5));
    // Keys: a 3 by 3 grid, the last row green, amber and red like a real pad.
    const QColor keys[3][3] = {{Qt::white, Qt::white, Qt::white},
                               {Qt::white, Qt::white, Qt::white},
                               {QColor(0xd3, 0x3b, 0x2f), QColor(0xf2, 0xb1, 0x34),
                                QColor(0x3f, 0xa3, 0x4d)}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            p.setBrush(keys[row][col]);
            // The third column starts at 4.25 + 5.5 = 9.75 and ends at 11.75, level with the
            // display's right edge.
            p.drawRect(QRectF(u * (4.25 + col * 2.75), u * (7.25 + row * 2.5), u * 2, u * 1.6));
        }
    }
    return pixmap;
}

}  // namespace

QIcon ConsoleIcon() {
    QIcon icon;
    icon.addPixmap(DrawPad(32));
    icon.addPixmap(DrawPad(16));
    return icon;
}
