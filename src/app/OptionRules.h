#pragma once

// What the option boxes of the main window do when the operator clicks them: a "Send" box
// enables or disables its fields, some boxes exclude each other, and "Populate Suggestive
// Tip" fills in a sample. Check marks set from code here run no other box's rule.

#include <string_view>

#include "window/WindowPort.h"

// Filled into the suggested-tips field by "Populate Suggestive Tip".
inline constexpr std::string_view kSuggestedTipsSample = "10%:1.00,15%:1.50,18%:1.80,20%:2.00";

// Runs the rule of a clicked option box or input aid, reading the box's state after the
// click. False, and nothing changed, for any other control ID.
bool OnOptionCommand(IWindowPort& window, int id);
