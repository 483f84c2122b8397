#pragma once

// The main window's values as a scenario's `set:` step gives them: every field and option box
// of the control table (edits, amount fields, lists, check boxes), in the table's order, with
// the text a scenario would set and whether the control takes input.

#include <string>
#include <vector>

#include "window/ControlTable.h"

class IWindowPort;

struct FieldValue {
    int id = 0;
    // An edit's text, an amount field's amount, a list's selected item, "true" or "false" for a
    // check box.
    std::string text;
    bool enabled = true;

    bool operator==(const FieldValue&) const = default;
};

// The values of every field and box of the control table, in its order.
std::vector<FieldValue> ReadWindowValues(const IWindowPort& window);
// The value of one control of the table, as ReadWindowValues reads it.
FieldValue ReadWindowValue(const IWindowPort& window, const ControlSpec& spec);

// Whether a control of this kind holds what an operator sets (edits, amount fields, lists,
// boxes), which ReadWindowValues reads; statics and the progress list are the console's own.
bool IsValueKind(ControlKind kind);
