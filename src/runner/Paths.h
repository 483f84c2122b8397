#pragma once

// The runner's file names are UTF-8 text on both platforms (tillbridge-run.exe runs with UTF-8 as
// its code page). These turn such a name into a path and back through std::filesystem's UTF-8
// forms, since its plain narrow conversions do not read UTF-8 on Windows.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

std::filesystem::path Utf8Path(std::string_view text);
std::string Utf8Text(const std::filesystem::path& path);

// A file's bytes; nothing when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes the file, replacing it; with `makeFolders` its folders are made first. False when a
// byte did not reach it.
bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes,
                    bool makeFolders = false);
