#pragma once

// A fresh temporary directory that the test works in: the fixture makes it the current
// directory (where the console keeps settings.dat and HALVORN_LOGS) and removes it after.
// Given a name, and with TILLBRIDGE_KEEP_LOGS naming a directory, the logs and receipts the
// test left in HALVORN_LOGS are first copied to TILLBRIDGE_KEEP_LOGS/<name>, replacing an
// earlier run's, so that they can be scanned after the test.

#include <filesystem>
#include <string>

class TempDir {
public:
    explicit TempDir(std::string keepAs = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
    std::string m_keepAs;
};

// Where kept logs go (TILLBRIDGE_KEEP_LOGS), or "" when they are not kept.
std::string KeptLogsDirectory();
