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

std::vector<FieldValue> ReadWindowValues(const IWindowPort& window) {
    std::vector<FieldValue> values;
    for (const ControlSpec& spec : ConsoleControls()) {
        if (!IsValueKind(spec.kind)) continue;
        FieldValue& value = values.emplace_back();
        value.id = spec.id;
        value.text = spec.kind == ControlKind::CheckBox
                         ? (window.IsDlgButtonChecked(spec.id) ? "true" : "false")
                         : window.GetDlgItemText(spec.id);
        value.enabled = window.IsDlgItemEnabled(spec.id);
    }
    return values;
}
