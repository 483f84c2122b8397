#pragma once

// Where each control of the main window's table sits, in dialog units: the table gives every
// control a cell of its frame's grid; this turns the grid into rectangles within the
// template's 606 by 700 units, two columns of frames as in the other views.

#include <vector>

#include "win32/DialogTemplate.h"
#include "window/ControlTable.h"

struct PlacedControl {
    const ControlSpec* spec;
    DialogRect rect;
    DialogRect labelRect;  // only for a control with a label
};

struct PlacedFrame {
    const FrameSpec* spec;
    DialogRect rect;
};

struct ConsoleLayout {
    std::vector<PlacedFrame> frames;
    std::vector<PlacedControl> controls;  // in table order
};

ConsoleLayout LayOutConsole();

// The main window's template, from the control table, not yet visible: the frames' group boxes
// first (they paint only their border and let clicks through), then each control after its
// label, which gives the tab order and the labels' mnemonics.
DialogTemplate ConsoleTemplate();
