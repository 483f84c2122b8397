#pragma once

#include <QIcon>

// The console's window icon: a PIN pad with its display and keys, drawn at 32 and 16 pixels.
QIcon ConsoleIcon();
