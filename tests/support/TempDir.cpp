/*
 * Gives a test its own working directory by changing the current directory of the whole process.
 * The constructor remembers the old directory, and the destructor copies the logs out if asked,
 * goes back and then deletes the tree.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

std::string KeptLogsDirectory() {
    const char* directory = std::getenv("TILLBRIDGE_KEEP_LOGS");
    return directory != nullptr ? directory : "";
}

TempDir::TempDir(std::string keepAs) : m_keepAs(std::move(keepAs)) {
    // A name nobody has yet, made by this call: create_directory fails on an existing one.
    static thread_local std::mt19937_64 names{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // m_path stays empty until a directory has been made, so it doubles as the loop condition.
    for (int attempt = 0; m_path.empty(); ++attempt) {
        if (attempt == 100) throw std::runtime_error("no temporary directory could be made");
        const std::filesystem::path candidate = base / ("tillbridge-" + std::to_string(names()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) m_path = candidate;
    }
    // Replacing the mode leaves access to the owner alone, whatever the umask allowed.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_path);
}

TempDir::~TempDir() {
    // Passing an error_code keeps a failed file operation from throwing out of the destructor.
    std::error_code ignored;
    const std::filesystem::path logs = m_path / "HALVORN_LOGS";
    if (!m_keepAs.empty() && !KeptLogsDirectory().empty() &&
        std::filesystem::is_directory(logs, ignored)) {
        const std::filesystem::path kept = std::filesystem::path(KeptLogsDirectory()) / m_keepAs;
        // The old copy goes first, so files that only an earlier run wrote do not linger among the
        // new ones.
        std::filesystem::remove_all(kept, ignored);
        std::filesystem::create_directories(kept, ignored);
        std::filesystem::copy(logs, kept, std::filesystem::copy_options::recursive, ignored);
    }
    // Leave the directory before deleting it: Windows refuses to remove a current directory.
    std::filesystem::current_path(m_previous, ignored);
    // Gives the owner back any rights a test took away, without which remove_all could not empty
    // the directory.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

// A file that cannot be opened reads as "", the same as an empty one. Binary mode keeps CR LF
// pairs as they are.
std::string TempDir::Read(const std::string& name) const {
    std::ifstream in(m_path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
