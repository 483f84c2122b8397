/*
 * Resolves control names written in scenarios to control IDs and turns IDs back into names. Each
 * name lookup goes through Normalise, so a scenario's spelling and the window's caption meet in
 * one folded form. Main window names come from the control table through two cached maps, one for
 * fields and one for buttons; prompt dialog names come from a fixed table keyed by the button.
 * ScenarioName relies on FindControlByName to prove that a name leads back to its control before
 * offering it, and falls back to "#<id>".
 */
#include "runner/format/ControlNames.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "editdistance/EditDistance.h"
#include "runner/format/WindowValues.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

// Drops each "&", folds ASCII case, turns a run of blanks or line breaks into one blank and strips
// trailing colons and blanks. For example "&Amount :\n" becomes "amount".
std::string Normalise(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == '&') continue;
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            // A blank is only noted here and written before the next kept character, so leading
            // and trailing runs leave nothing.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        // The cast to unsigned char is needed because std::tolower is undefined for negative char
        // values, which UTF-8 bytes can be.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    while (!out.empty() && (out.back() == ':' || out.back() == ' ')) out.pop_back();
    return out;
}

bool IsButton(const ControlSpec& spec) { return spec.kind == ControlKind::PushButton; }

// What a field check or a set names: whatever holds a value, the console's own texts too.
bool IsField(const ControlSpec& spec) {
    return IsValueKind(spec.kind) || spec.kind == ControlKind::Static ||
           spec.kind == ControlKind::SunkenStatic;
}

// The label wins; without one, buttons and check boxes show their own caption and other kinds fall
// back to the accessible name. The result may be empty, which callers treat as having no name.
std::string_view ShownName(const ControlSpec& spec) {
    if (!spec.label.empty()) return spec.label;
    if (spec.kind == ControlKind::PushButton || spec.kind == ControlKind::CheckBox)
        return spec.text;
    return spec.accessibleName;
}

// Normalised name -> ID, 0 for a name two controls share.
const std::map<std::string, int>& Names(NameUse use) {
    static const auto build = [](NameUse u) {
        std::map<std::string, int> names;
        for (const ControlSpec& spec : ConsoleControls()) {
            if (u == NameUse::Button ? !IsButton(spec) : !IsField(spec)) continue;
            const std::string name = Normalise(ShownName(spec));
            if (name.empty()) continue;
            auto [it, fresh] = names.emplace(name, spec.id);
            // emplace leaves the first entry in place on a duplicate, so it is overwritten with 0;
            // a third control of that name keeps it at 0.
            if (!fresh) it->second = 0;
        }
        return names;
    };
    // Both maps are built on the first call and kept, so the returned reference stays valid for
    // the rest of the run.
    static const std::map<std::string, int> fields = build(NameUse::Field);
    static const std::map<std::string, int> buttons = build(NameUse::Button);
    return use == NameUse::Button ? buttons : fields;
}

}  // namespace

int FindControlByName(const std::string& name, NameUse use) {
    if (name.size() > 1 && name[0] == '#') {
        const std::string digits = name.substr(1);
        // At most six digits are accepted, so std::stoi gets 999999 at the largest and cannot
        // overflow.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) {
            return 0;
        }
        const ControlSpec* spec = FindControl(std::stoi(digits));
        if (spec == nullptr) return 0;
        // An ID of the wrong use is refused like an unknown one: a button's "#<id>" gives 0 where
        // a field is wanted.
        return (use == NameUse::Button ? IsButton(*spec) : IsField(*spec)) ? spec->id : 0;
    }
    const auto& names = Names(use);
    const auto found = names.find(Normalise(name));
    return found == names.end() ? 0 : found->second;
}

std::vector<std::string> ClosestControlNames(const std::string& name, NameUse use) {
    const std::string wanted = Normalise(name);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (const ControlSpec& spec : ConsoleControls()) {
        if (use == NameUse::Button ? !IsButton(spec) : !IsField(spec)) continue;
        const std::string shown = Normalise(ShownName(spec));
        if (shown.empty()) continue;
        // at() finds each name because Names filters and normalises the same table in the same
        // way.
        const bool unique = Names(use).at(shown) != 0;
        // Both names are folded to lower case already.
        ranked.emplace_back(editdistance::Distance(wanted, shown, editdistance::Case::Sensitive),
                            unique ? shown : "#" + std::to_string(spec.id) + " (" + shown + ")");
    }
    // Pairs sort by distance first and then by text, so equal distances come out in a stable
    // alphabetical order.
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> closest;
    for (std::size_t i = 0; i < ranked.size() && closest.size() < 3; ++i) {
        closest.push_back(ranked[i].second);
    }
    return closest;
}

namespace {

struct PromptField {
    int button;
    const char* label;  // the first label of an ID is the one a written scenario uses
    int id;
};
// "Timeout" stands before "Timeout (sec)" for the same ID: FindPromptField accepts both, and
// PromptFieldName returns the first.
constexpr PromptField kPromptFields[] = {
    {IDC_ACCEPT_TERMS, "Terms", IDC_ACCEPT_TERMS_TEXT},
    {IDC_ACCEPT_TERMS, "Timeout", IDC_ACCEPT_TERMS_TIMEOUT},
    {IDC_ACCEPT_TERMS, "Timeout (sec)", IDC_ACCEPT_TERMS_TIMEOUT},
    {IDC_GET_ANSWER, "Question", IDC_ANSWER_SETUP_QUESTION},
    {IDC_GET_ANSWER, "Timeout", IDC_ANSWER_SETUP_TIMEOUT},
    {IDC_GET_ANSWER, "Answer1", IDC_ANSWER_SETUP_ANSWER1},
    {IDC_GET_ANSWER, "Answer2", IDC_ANSWER_SETUP_ANSWER2},
};

}  // namespace

int FindPromptField(int button, const std::string& label) {
    const std::string name = Normalise(label);
    for (const PromptField& f : kPromptFields) {
        // The button has to match too, since "Timeout" names a different control in each prompt.
        if (f.button == button && name == Normalise(f.label)) return f.id;
    }
    return 0;
}

std::vector<int> PromptFields(int button) {
    std::vector<int> ids;
    for (const PromptField& f : kPromptFields) {
        // Two labels may share an ID, so a repeated one is skipped and the order of first
        // appearance kept.
        if (f.button == button && std::find(ids.begin(), ids.end(), f.id) == ids.end()) {
            ids.push_back(f.id);
        }
    }
    return ids;
}

std::string PromptFieldName(int button, int id) {
    for (const PromptField& f : kPromptFields) {
        if (f.button == button && f.id == id) return f.label;
    }
    return {};
}

std::string ScenarioName(int id, NameUse use) {
    const ControlSpec* spec = FindControl(id);
    // The round trip fails for an empty name, a shared one or a control of the other use; each of
    // these gets "#<id>".
    if (spec != nullptr && FindControlByName(std::string(ShownName(*spec)), use) == id) {
        // The name as the window draws it: "&&" is one "&", a lone "&" marks the mnemonic and
        // is not drawn, a line break is a blank. The loader drops every "&" alike.
        std::string name;
        const std::string_view shown = ShownName(*spec);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const char c = shown[i];
            if (c == '&') {
                // The pre-increment consumes the second "&", so "Save && &Exit" gives "Save &
                // Exit".
                if (i + 1 < shown.size() && shown[i + 1] == '&') name += shown[++i];
                continue;
            }
            const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
            if (blank && (name.empty() || name.back() == ' ')) continue;
            name += blank ? ' ' : c;
        }
        while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
        return name;
    }
    return "#" + std::to_string(id);
}

// Unlike ScenarioName this keeps "&" and a trailing colon, and does not check that the name
// resolves back to the control.
std::string ControlName(int id) {
    const ControlSpec* spec = FindControl(id);
    if (spec == nullptr) return "#" + std::to_string(id);
    std::string name(ShownName(*spec));
    std::replace(name.begin(), name.end(), '\n', ' ');
    return name.empty() ? "#" + std::to_string(id) : name;
}
