#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

std::string KeptLogsDirectory() {
    const char* directory = std::getenv("TILLBRIDGE_KEEP_LOGS");
    return directory != nullptr ? directory : "";
}

TempDir::TempDir(std::string keepAs) : m_keepAs(std::move(keepAs)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tillbridge-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    const std::filesystem::path logs = m_path / "HALVORN_LOGS";
    if (!m_keepAs.empty() && !KeptLogsDirectory().empty() &&
        std::filesystem::is_directory(logs, ignored)) {
        const std::filesystem::path kept = std::filesystem::path(KeptLogsDirectory()) / m_keepAs;
        std::filesystem::remove_all(kept, ignored);
        std::filesystem::create_directories(kept, ignored);
        std::filesystem::copy(logs, kept, std::filesystem::copy_options::recursive, ignored);
    }
    std::filesystem::current_path(m_previous, ignored);
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream in(m_path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
