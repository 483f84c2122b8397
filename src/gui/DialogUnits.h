#pragma once

// Dialog units to pixels: a horizontal unit is a quarter of the font's average character
// width and a vertical unit an eighth of its height, so a window keeps its proportions in
// whatever font the desktop uses.

#include <QFont>
#include <QSize>

class QWidget;

struct DialogBaseUnits {
    int charWidth;   // average width of the 52 letters, rounded
    int charHeight;  // line height of the font
};

DialogBaseUnits BaseUnitsFor(const QFont& font);
int DluToPixelsX(const DialogBaseUnits& units, int dlu);
int DluToPixelsY(const DialogBaseUnits& units, int dlu);
QSize DluToPixels(const QFont& font, int widthDlu, int heightDlu);
// Places a widget at a rectangle of its window's template, given in dialog units.
void Place(QWidget* widget, const DialogBaseUnits& units, int x, int y, int width, int height);

// A width the template gives in pixels (a list column), laid out for its 8-point font whose
// average character is 6 pixels wide, in the font of `units`.
int TemplatePixelsToPixels(const DialogBaseUnits& units, int pixels);
