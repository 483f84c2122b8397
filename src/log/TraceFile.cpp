#include "log/TraceFile.h"

#include <algorithm>
#include <utility>

#include "platform/AppendFile.h"

namespace {

constexpr std::string_view kAdministrativeMarker = "TranType=Administrative";
constexpr std::size_t kAdministrativeCut = 24;  // the marker and the one character after it
// What follows each line: "\n" and the ten-hyphen separator line, as text mode stores them.
constexpr std::string_view kDayRecordEnd = "\r\n----------\r\n";
constexpr std::string_view kAltRecordEnd = "\r\n";
// Records are handed to the file in blocks of about this size, a record never split across two.
constexpr std::size_t kBlockSize = 64 * 1024;
// A block keeps a buffer up to this size for the next pass; a larger one left by a burst goes.
constexpr std::size_t kKeptBlockBytes = 1024 * 1024;

// Each block lands whole at the end of the file, whichever process's writer appends at the same
// time (the runner's lanes, two consoles on one machine share the day file).
class CAppendTraceFile final : public ITraceFile {
public:
    explicit CAppendTraceFile(std::unique_ptr<platform::AppendFile> file)
        : m_file(std::move(file)) {}

    bool Write(std::string_view bytes) override { return m_file->Write(bytes); }

private:
    std::unique_ptr<platform::AppendFile> m_file;
};

// What the administrative filter keeps of a line: the text before the first marker and the
// text after the 24 characters that start there.
std::pair<std::string_view, std::string_view> AdministrativeFilterParts(std::string_view line) {
    const std::size_t at = line.find(kAdministrativeMarker);
    if (at == std::string_view::npos) return {line, {}};
    return {line.substr(0, at), line.substr(std::min(line.size(), at + kAdministrativeCut))};
}

// Appends `text` as a text-mode file stores it: every "\n" becomes CR LF.
void AppendTextMode(std::string& out, std::string_view text) {
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            out.append(text.substr(start));
            return;
        }
        out.append(text.substr(start, end - start));
        out.append("\r\n");
        start = end + 1;
    }
}

}  // namespace

std::unique_ptr<ITraceFile> OpenTraceFile(const std::string& path) {
    // Each Write is one write call of whole records; the writer does the batching.
    auto file = platform::AppendFile::Open(path);
    if (!file) return nullptr;
    return std::make_unique<CAppendTraceFile>(std::move(file));
}

std::string ApplyAdministrativeFilter(std::string_view line) {
    const auto [before, after] = AdministrativeFilterParts(line);
    std::string filtered(before);
    filtered.append(after);
    return filtered;
}

void CTraceRecordBlock::Add(std::string_view line, Kind kind) {
    if (kind == Kind::Day) {
        const auto [before, after] = AdministrativeFilterParts(line);
        AppendTextMode(m_bytes, before);
        AppendTextMode(m_bytes, after);
        m_bytes.append(kDayRecordEnd);
    } else {
        AppendTextMode(m_bytes, line);
        m_bytes.append(kAltRecordEnd);
    }
}

bool CTraceRecordBlock::Full() const { return m_bytes.size() >= kBlockSize; }

bool CTraceRecordBlock::WriteTo(ITraceFile& file) {
    const bool written = file.Write(m_bytes);
    m_bytes.clear();
    return written;
}

void CTraceRecordBlock::Clear() {
    m_bytes.clear();
    if (m_bytes.capacity() > kKeptBlockBytes) std::string().swap(m_bytes);
}
