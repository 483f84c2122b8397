#pragma once

// The request buttons of the main window: what each press does, one row per button.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/ConsoleDlg.h"
#include "bridge/PleaseWaitDlg.h"
#include "compose/Composers.h"

// Advanced once per command that reaches composition, printed "%08d". User-interface thread
// only; never reset.
extern std::int32_t g_traceCounter;

// One request button: everything its press does. The columns after the section are empty for
// most buttons.
struct CommandSpec {
    // The extra element lines, and the texts confirmed by control ID.
    using Prompt = std::optional<std::string> (*)(IWindowPort& window,
                                                  std::map<int, std::string>* confirmed);
    using WindowChange = void (*)(IWindowPort& window);

    int id;
    std::string_view label;  // shown in the Please Wait window
    bool cancelAllowed;
    RequestComposer composer;
    std::string_view code;
    std::string_view section;
    // Not empty: the press needs a Record Number, and without one shows this text and ends.
    std::string_view missingRecordText = {};
    // Asked first: not confirmed ends the press; confirmed gives the extra element lines.
    Prompt prompt = nullptr;
    // The change to the window just before the request is composed.
    WindowChange beforeComposing = nullptr;
};

// Every button that runs one request, in the order of the main window's command table.
std::span<const CommandSpec> RequestCommands();
const CommandSpec* FindRequestCommand(int id);
// The button whose request carries this directive or tran code, or nullptr.
const CommandSpec* FindRequestCommandByCode(std::string_view code);

// The command running on a CConsoleDlg: see CConsoleDlg::CommandScope.
class CConsoleDlg::CommandScope {
public:
    // `button` is the one pressed (0 for a request sent again) and `answer` its prompt's
    // texts, which the history keeps with the window's values before and after.
    CommandScope(CConsoleDlg& dlg, const std::string& label, bool cancelAllowed, int button,
                 std::map<int, std::string> answer = {});
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    CPleaseWaitDlg pleaseWait;
    const std::chrono::system_clock::time_point pressed = std::chrono::system_clock::now();
    const std::string label;

private:
    CConsoleDlg& m_dlg;
    bool m_disabledByHand = false;
};
