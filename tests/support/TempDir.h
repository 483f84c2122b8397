#pragma once

// A fresh temporary directory that the test works in: the fixture makes it the current
// directory (where the console keeps settings.dat and HALVORN_LOGS) and removes it after.

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};
