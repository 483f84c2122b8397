#include "runner/EvidencePack.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "cardnumber/CardNumber.h"

namespace {

constexpr const char* kManifestName = "MANIFEST.sha256";

bool IsPlainRelativeName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::string part =
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// A name as a file system that ignores letter case compares it.
std::string Folded(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return name;
}

struct ArchiveWriter {
    archive* a = archive_write_new();
    ~ArchiveWriter() { archive_write_free(a); }
};
struct ArchiveReader {
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

bool AddEntry(archive* a, const std::string& name, const std::string& bytes) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) return false;
    return bytes.empty() || archive_write_data(a, bytes.data(), bytes.size()) ==
                                static_cast<la_ssize_t>(bytes.size());
}

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string ManifestText(const std::vector<EvidenceFile>& files) {
    std::string text;
    for (const EvidenceFile& file : files) text += Sha256Hex(file.bytes) + "  " + file.name + "\n";
    return text;
}

std::vector<std::string> EvidenceStems(const std::vector<std::string>& files) {
    std::vector<std::string> stems;
    std::set<std::string> taken;
    for (const std::string& file : files) {
        const std::string stem = std::filesystem::path(file).stem().string();
        std::string unique = stem;
        for (int n = 2; !taken.insert(Folded(unique)).second; ++n) {
            unique = stem + "-" + std::to_string(n);
        }
        stems.push_back(std::move(unique));
    }
    return stems;
}

bool WriteEvidencePack(const std::string& path, const std::vector<EvidenceFile>& files,
                       std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    std::set<std::string> names = {Folded(kManifestName)};
    for (const EvidenceFile& file : files) {
        if (!IsPlainRelativeName(file.name)) {
            return fail("refused file name \"" + file.name + "\"");
        }
        // Extraction would keep one of two members of a name, and the manifest would not verify.
        if (!names.insert(Folded(file.name)).second) {
            return fail("refused file name \"" + file.name + "\": another file has it");
        }
        if (auto offset = cardnumber::Find(file.bytes)) {
            return fail("refused " + file.name + ": a full card number at offset " +
                        std::to_string(*offset));
        }
    }

    // Written beside the target and renamed over it, so a failed pack never replaces a good one.
    const std::string partial = path + ".partial";
    ArchiveWriter writer;
    archive_write_add_filter_gzip(writer.a);
    archive_write_set_format_pax_restricted(writer.a);
    if (archive_write_open_filename(writer.a, partial.c_str()) != ARCHIVE_OK) {
        return fail("cannot write " + path + ": " + archive_error_string(writer.a));
    }
    bool ok = true;
    for (const EvidenceFile& file : files) ok = ok && AddEntry(writer.a, file.name, file.bytes);
    ok = ok && AddEntry(writer.a, kManifestName, ManifestText(files));
    ok = archive_write_close(writer.a) == ARCHIVE_OK && ok;
    std::error_code ignored;
    if (!ok) {
        const char* why = archive_error_string(writer.a);
        std::filesystem::remove(partial, ignored);
        return fail("cannot write " + path + ": " + (why != nullptr ? why : "write failed"));
    }
    std::filesystem::rename(partial, path, ignored);
    if (ignored) {
        std::filesystem::remove(partial, ignored);
        return fail("cannot write " + path);
    }
    return true;
}

bool ReadEvidencePack(const std::string& path, std::vector<EvidenceFile>& files,
                      std::string* error) {
    ArchiveReader reader;
    archive_read_support_filter_gzip(reader.a);
    archive_read_support_format_tar(reader.a);
    if (archive_read_open_filename(reader.a, path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        if (error != nullptr)
            *error = "cannot read " + path + ": " + archive_error_string(reader.a);
        return false;
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.a, &entry)) == ARCHIVE_OK) {
        EvidenceFile file{archive_entry_pathname(entry), {}};
        char buffer[64 * 1024];
        la_ssize_t n = 0;
        while ((n = archive_read_data(reader.a, buffer, sizeof buffer)) > 0) {
            file.bytes.append(buffer, static_cast<std::size_t>(n));
        }
        if (n < 0) break;
        files.push_back(std::move(file));
    }
    if (status != ARCHIVE_EOF) {
        if (error != nullptr)
            *error = "cannot read " + path + ": " + archive_error_string(reader.a);
        return false;
    }
    return true;
}

bool VerifyEvidencePack(const std::vector<EvidenceFile>& files, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    std::map<std::string, const EvidenceFile*> byName;
    const EvidenceFile* manifest = nullptr;
    for (const EvidenceFile& file : files) {
        if (file.name == kManifestName ? manifest != nullptr : byName.count(file.name) != 0) {
            return fail("two members named " + file.name);
        }
        if (file.name == kManifestName) {
            manifest = &file;
        } else {
            byName[file.name] = &file;
        }
    }
    if (manifest == nullptr) return fail("no manifest");
    std::istringstream lines(manifest->bytes);
    std::string line;
    std::size_t listed = 0;
    while (std::getline(lines, line)) {
        const std::size_t gap = line.find("  ");
        if (gap != 64) return fail("malformed manifest line: " + line);
        const std::string name = line.substr(gap + 2);
        const auto found = byName.find(name);
        if (found == byName.end()) return fail("listed but missing: " + name);
        if (Sha256Hex(found->second->bytes) != line.substr(0, gap)) {
            return fail("hash differs: " + name);
        }
        ++listed;
    }
    if (listed != byName.size()) return fail("a file is not in the manifest");
    return true;
}
