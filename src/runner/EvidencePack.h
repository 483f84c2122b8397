#pragma once

// The evidence pack of a run: one .tar.gz holding the run's files and MANIFEST.sha256, a line
// "<sha-256 in hex>  <name>" per file, so a reviewer can tell that nothing was edited after.
// No full card number enters a pack.

#include <string>
#include <vector>

struct EvidenceFile {
    std::string name;  // path inside the pack, '/'-separated, relative
    std::string bytes;
};

// The SHA-256 of `bytes` as 64 lower-case hex digits.
std::string Sha256Hex(const std::string& bytes);

// The manifest's text for `files`, in their order.
std::string ManifestText(const std::vector<EvidenceFile>& files);

// The stem each scenario file's members go under in a pack (scenarios/<stem>.yaml,
// status/<stem>/..., receipts/<stem>/...): the file's own stem, with "-2", "-3", ... added to a
// stem that an earlier file has taken, letter case aside (as a Windows file system compares
// names), so two files of one name in two folders never share a member.
std::vector<std::string> EvidenceStems(const std::vector<std::string>& files);

// Writes the pack to `path` (replacing it). Refuses, writing nothing, when a file's name is
// not a plain relative path, is another file's name too (letter case aside), or its bytes hold
// a full card number; `error` then names the file and the offset. False with `error` on any
// write failure too.
bool WriteEvidencePack(const std::string& path, const std::vector<EvidenceFile>& files,
                       std::string* error);

// Reads every entry of a pack in order; false with `error` when it cannot be read.
bool ReadEvidencePack(const std::string& path, std::vector<EvidenceFile>& files,
                      std::string* error);

// Re-hashes every file of a pack read back against its MANIFEST.sha256: true when each listed
// file is present once with its hash and no file is missing from the list.
bool VerifyEvidencePack(const std::vector<EvidenceFile>& files, std::string* error);
