/*
 * Packs a run's files into a gzip-compressed tar with a SHA-256 manifest, reads such a pack back
 * and checks it. WriteEvidencePack vets names and contents, builds the manifest, then writes the
 * entries and the manifest to a temporary file that is renamed at the end. ReadEvidencePack only
 * unpacks into memory; VerifyEvidencePack hashes what it read again and compares it with the
 * manifest's lines. Writer and verifier share the manifest's name and line layout, so the two must
 * change together.
 */
#include "runner/EvidencePack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "cardnumber/CardNumber.h"
#include "platform/Digest.h"
#include "runner/Paths.h"

namespace {

constexpr const char* kManifestName = "MANIFEST.sha256";

// Splits the name at each '/' and refuses an empty, "." or ".." part, so "status/a/1.xml" passes
// while "/a", "a//b", "a/" and "../a" do not.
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
    // A line feed in a name would break its manifest line in two; bytes from 0x80 up pass, so
    // UTF-8 names are allowed.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// A name as a file system that ignores letter case compares it.
std::string Folded(std::string name) {
    // Only A to Z change, without the locale: the bytes of a letter beyond ASCII stay as they are,
    // so two names that differ in the case of such a letter count as different.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return name;
}

// Frees the libarchive handle on whichever return path is taken. The struct must not be copied,
// since both copies would free the same handle.
struct ArchiveWriter {
    archive* a = archive_write_new();
    ~ArchiveWriter() { archive_write_free(a); }
};
struct ArchiveReader {
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

// A pack's file by the system's own form of its name (UTF-16 on Windows), so any name opens.
[[maybe_unused]] int OpenForWriting(archive* a, const wchar_t* name) {
    return archive_write_open_filename_w(a, name);
}
// path::c_str() gives wchar_t on Windows and char elsewhere, and overload resolution picks the
// match; the other of each pair goes uncalled there, hence maybe_unused.
[[maybe_unused]] int OpenForWriting(archive* a, const char* name) {
    return archive_write_open_filename(a, name);
}
[[maybe_unused]] int OpenForReading(archive* a, const wchar_t* name) {
    return archive_read_open_filename_w(a, name, 64 * 1024);
}
[[maybe_unused]] int OpenForReading(archive* a, const char* name) {
    return archive_read_open_filename(a, name, 64 * 1024);
}

bool AddEntry(archive* a, const std::string& name, const std::string& bytes) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.c_str());
    // Tar stores the size in the header ahead of the data, so it has to be set before
    // archive_write_header.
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
    const auto digest = platform::Sha256(bytes);
    if (!digest) throw std::runtime_error("no SHA-256 from the system");
    std::string hex;
    char pair[3];
    for (const std::uint8_t byte : *digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

std::string ManifestText(const std::vector<EvidenceFile>& files) {
    std::string text;
    // The hash takes columns 0 to 63 and the two spaces 64 and 65; VerifyEvidencePack cuts its
    // lines at exactly these places.
    for (const EvidenceFile& file : files) text += Sha256Hex(file.bytes) + "  " + file.name + "\n";
    return text;
}

std::vector<std::string> EvidenceStems(const std::vector<std::string>& files) {
    std::vector<std::string> stems;
    std::set<std::string> taken;
    for (const std::string& file : files) {
        const std::string stem = Utf8Text(Utf8Path(file).stem());
        std::string unique = stem;
        // insert both tests and reserves the folded name. For a/pay.yaml, b/Pay.yaml and
        // c/pay.yaml the results are "pay", "Pay-2" and "pay-3": the third tries "pay" and "pay-2"
        // first, and "Pay-2" has taken the latter.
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
    // Starts with the manifest's own name, so a caller's file called "manifest.sha256" in any
    // letter case is refused as a duplicate.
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

    std::string manifest;
    // Sha256Hex throws when the system gives no digest; hashing before the output is opened turns
    // that into a plain failure with no partial file left.
    try {
        manifest = ManifestText(files);
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    // Written beside the target and renamed over it, so a failed pack never replaces a good one.
    const std::filesystem::path partial = Utf8Path(path + ".partial");
    ArchiveWriter writer;
    archive_write_add_filter_gzip(writer.a);
    archive_write_set_format_pax_restricted(writer.a);
    // A name beyond ASCII goes in as its bytes (UTF-8), never through the process's locale, so
    // it survives in any script and a pack is the same on both platforms.
    const bool pastAscii = std::any_of(files.begin(), files.end(), [](const EvidenceFile& file) {
        return std::any_of(file.name.begin(), file.name.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });
    if (pastAscii) archive_write_set_format_option(writer.a, "pax", "hdrcharset", "BINARY");
    if (OpenForWriting(writer.a, partial.c_str()) != ARCHIVE_OK) {
        return fail("cannot write " + path + ": " + archive_error_string(writer.a));
    }
    bool ok = true;
    for (const EvidenceFile& file : files) ok = ok && AddEntry(writer.a, file.name, file.bytes);
    ok = ok && AddEntry(writer.a, kManifestName, manifest);
    // The close stands first in the expression so that it runs even after a failure: it flushes
    // the last data and lets go of the file, which has to happen before the remove or rename
    // below.
    ok = archive_write_close(writer.a) == ARCHIVE_OK && ok;
    std::error_code ignored;
    if (!ok) {
        const char* why = archive_error_string(writer.a);
        std::filesystem::remove(partial, ignored);
        return fail("cannot write " + path + ": " + (why != nullptr ? why : "write failed"));
    }
    std::filesystem::rename(partial, Utf8Path(path), ignored);
    if (ignored) {
        std::filesystem::remove(partial, ignored);
        return fail("cannot write " + path);
    }
    return true;
}

bool ReadEvidencePack(const std::string& path, std::vector<EvidenceFile>& files,
                      std::string* error) {
    // Entries are appended to `files` without clearing it; after a failure those read up to then
    // are still in it, so go by the return value.
    ArchiveReader reader;
    archive_read_support_filter_gzip(reader.a);
    archive_read_support_format_tar(reader.a);
    if (OpenForReading(reader.a, Utf8Path(path).c_str()) != ARCHIVE_OK) {
        if (error != nullptr)
            *error = "cannot read " + path + ": " + archive_error_string(reader.a);
        return false;
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.a, &entry)) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        EvidenceFile file{name != nullptr ? name : "", {}};
        char buffer[64 * 1024];
        la_ssize_t n = 0;
        while ((n = archive_read_data(reader.a, buffer, sizeof buffer)) > 0) {
            file.bytes.append(buffer, static_cast<std::size_t>(n));
        }
        // status is still ARCHIVE_OK here, so the test after the loop reports the data error as a
        // failed read.
        if (n < 0) break;
        files.push_back(std::move(file));
    }
    // Only the end of the archive counts as success; a header that comes with a mere warning ends
    // the loop too and is reported.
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
        // Names are compared exactly here, not folded. The manifest is kept out of byName, so a
        // second one has to be caught through the pointer.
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
        // find gives the first double space, so a name may hold further ones; no gap at all gives
        // npos, which fails this test too.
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
