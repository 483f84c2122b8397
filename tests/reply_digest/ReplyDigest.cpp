// Reads every file of a directory of replies (the fuzz corpus) the way the console reads a
// reply, and prints one line per file: its name, whether it parsed, and a digest (64-bit FNV-1a)
// of what was read: the error text, each reply field, the receipt and a few lookups. Given an
// expected file, compares the lines with it and fails on any difference, so the Windows build
// proves that it reads replies exactly as the Linux build does. A replies file names the lines
// that differ for a platform whose process text is not UTF-8 ("#" starts a comment giving the
// reason): each must name a file of the expected one and give another line for it.
//
//   reply_digest CORPUS_DIR [EXPECTED_FILE [REPLACED_LINES_FILE]]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "reply/ReplyFields.h"
#include "reply/XmlReader.h"

namespace {

class Digest {
public:
    // Each part with its length first, so that moving bytes between parts changes the digest.
    void Add(const std::string& part) {
        AddBytes(std::to_string(part.size()) + ":");
        AddBytes(part);
    }
    std::uint64_t Value() const { return m_value; }

private:
    void AddBytes(const std::string& bytes) {
        for (unsigned char c : bytes) {
            m_value ^= c;
            m_value *= 0x100000001b3ull;
        }
    }
    std::uint64_t m_value = 0xcbf29ce484222325ull;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string DigestLine(const std::string& name, const std::string& reply) {
    Digest digest;
    CXmlReader reader;
    const bool loaded = reader.Load(reply);
    digest.Add(reader.GetErrorText());
    for (const char* element : {"ResponseOrigin", "CmdStatus", "TextResponse", "Line1"}) {
        std::string value;
        digest.Add(reader.GetValue(element, value) ? "+" + value : "-");
    }
    const ReplyValues values = ReadReplyValues(reply);
    for (const auto& field : values.fields) digest.Add(field ? "+" + *field : "-");
    digest.Add(values.receipt);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest.Value()));
    return name + (loaded ? " parsed " : " failed ") + hex;
}

// The lines of `text`, CRs dropped.
std::vector<std::string> Lines(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// The expected lines with those of `replaced` put in, in the expected text's layout; "" with
// `why` for a replacement that names no expected file or repeats its line.
std::string Replace(const std::string& expected, const std::string& replaced, std::string& why) {
    std::vector<std::string> lines = Lines(expected);
    for (const std::string& line : Lines(replaced)) {
        if (line.empty() || line[0] == '#') continue;
        const auto it = std::find_if(lines.begin(), lines.end(), [&line](const std::string& l) {
            return NameOf(l) == NameOf(line);
        });
        if (it == lines.end() || *it == line) {
            why = "the replacement \"" + line + "\" " +
                  (it == lines.end() ? "names no expected file" : "is the expected line itself");
            return {};
        }
        *it = line;
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr,
                     "usage: reply_digest CORPUS_DIR [EXPECTED_FILE [REPLACED_LINES_FILE]]\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    });
    std::ostringstream lines;
    for (const auto& file : files) {
        lines << DigestLine(file.filename().string(), ReadFile(file)) << "\n";
    }
    const std::string actual = lines.str();
    std::fwrite(actual.data(), 1, actual.size(), stdout);
    if (argc == 2) return 0;
    std::string expected = ReadFile(argv[2]);
    expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    if (argc == 4) {
        std::string why;
        expected = Replace(expected, ReadFile(argv[3]), why);
        if (expected.empty()) {
            std::fprintf(stderr, "%s: %s\n", argv[3], why.c_str());
            return 1;
        }
    }
    if (files.empty() || actual != expected) {
        std::fprintf(stderr, "the digests differ from %s (%zu files read)\n", argv[2],
                     files.size());
        return 1;
    }
    std::printf("%zu replies read as expected\n", files.size());
    return 0;
}
