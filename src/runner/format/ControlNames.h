#pragma once

// The names a tester sees in the main window, as a scenario uses them: fields by their label,
// check boxes and buttons by their caption ("&" and line breaks dropped, blanks collapsed, a
// trailing colon ignored, case ignored). Any control may also be named "#<id>".

#include <string>
#include <vector>

enum class NameUse { Field, Button };

// The control ID of a name, or 0. Fields are edits, amount fields, lists and check boxes;
// buttons are push buttons. A name two controls share resolves to neither.
int FindControlByName(const std::string& name, NameUse use);

// Up to three names of that use closest to `name`, for an error message.
std::vector<std::string> ClosestControlNames(const std::string& name, NameUse use);

// A prompt dialog's field by the label it shows ("Terms", "Timeout", "Question", "Answer1"...);
// 0 when the button opens no prompt or the prompt has no such field.
int FindPromptField(int button, const std::string& label);

// The name under which a control's value is reported.
std::string ControlName(int id);

// The name a scenario written for a control uses: what the window shows, "&" dropped, when
// FindControlByName gives that control back for it; else "#<id>".
std::string ScenarioName(int id, NameUse use);

// The fields of the prompt a button opens, in the dialog's order, and the label a scenario's
// answer gives each; "" for another ID.
std::vector<int> PromptFields(int button);
std::string PromptFieldName(int button, int id);
