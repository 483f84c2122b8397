#include "platform/TextEncoding.h"

// The locale's encoding is UTF-8 (the design's one), so the process's text is UTF-8 already.

namespace platform {

bool ProcessTextIsUtf8() { return true; }

std::string_view ProcessTextToUtf8(std::string_view text, std::string&) { return text; }

void AppendUtf8AsProcessText(std::string& out, std::string_view text) { out.append(text); }

std::string_view ProcessTextToMachineText(std::string_view text, std::string&) { return text; }

std::string_view MachineTextToProcessText(std::string_view text, std::string&) { return text; }

}  // namespace platform
