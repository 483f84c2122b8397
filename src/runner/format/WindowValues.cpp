/*
 * Turns the window's current state into FieldValue records. ReadWindowValues walks the control
 * table, and each control whose kind IsValueKind accepts is read through ReadWindowValue, so the
 * records follow the table's order.
 */
#include "runner/format/WindowValues.h"

#include "window/WindowPort.h"

bool IsValueKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::CheckBox:
        case ControlKind::DropDownList:
        case ControlKind::Edit:
        case ControlKind::DigitsEdit:
        case ControlKind::MultiLineEdit:
        case ControlKind::AmountEdit:
            return true;
        default:
            return false;
    }
}

FieldValue ReadWindowValue(const IWindowPort& window, const ControlSpec& spec) {
    FieldValue value;
    value.id = spec.id;
    value.text = spec.kind == ControlKind::CheckBox
                     ? (window.IsDlgButtonChecked(spec.id) ? "true" : "false")
                     : window.GetDlgItemText(spec.id);
    // The enabled state travels with the text because the scenario writer holds back a disabled
    // field's value.
    value.enabled = window.IsDlgItemEnabled(spec.id);
    return value;
}

std::vector<FieldValue> ReadWindowValues(const IWindowPort& window) {
    std::vector<FieldValue> values;
    for (const ControlSpec& spec : ConsoleControls()) {
        if (IsValueKind(spec.kind)) values.push_back(ReadWindowValue(window, spec));
    }
    return values;
}
