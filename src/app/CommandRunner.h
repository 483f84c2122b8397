#pragma once

// The request buttons of the main window: what each passes to the command sequence.

#include <cstdint>
#include <span>
#include <string_view>

#include "app/ConsoleDlg.h"

// Advanced once per command that reaches composition, printed "%08d". User-interface thread
// only; never reset.
extern std::int32_t g_traceCounter;

struct CommandSpec {
    int id;
    std::string_view label;  // shown in the Please Wait window
    bool cancelAllowed;
    CConsoleDlg::Composer composer;
    std::string_view code;
    std::string_view section;
};

// Every button that runs one request, in the order of the main window's command table.
std::span<const CommandSpec> RequestCommands();
const CommandSpec* FindRequestCommand(int id);
