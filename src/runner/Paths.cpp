/*
 * Converts between UTF-8 text and paths, and reads or writes whole files in binary mode so that
 * line ends stay untouched.
 */
#include "runner/Paths.h"

#include <fstream>
#include <iterator>

std::filesystem::path Utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty string, not nullopt.
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes, bool makeFolders) {
    if (makeFolders && path.has_parent_path()) {
        // A folder that could not be made shows up as a failed open below.
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out errors of bytes still buffered.
    return static_cast<bool>(out.flush());
}
