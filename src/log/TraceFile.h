#pragma once

// The trace log's files: a file opened for appending, the records in the bytes a text-mode
// file stores (each "\n" as CR LF), and the administrative filter of the day file's records.
// Nothing here knows of threads or queues.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

inline constexpr const char* kTraceLogDirectory = "HALVORN_LOGS";

// One log file open for appending. Write hands the bytes to the file in one call (continuing
// only after a short write) and returns false when they could not all be written; the file
// then holds none of them.
class ITraceFile {
public:
    virtual ~ITraceFile() = default;
    virtual bool Write(std::string_view bytes) = 0;
};

// Opens `path` for appending, creating it if missing and never truncating it; nullptr when it
// cannot be opened. Parent directories are never created.
std::unique_ptr<ITraceFile> OpenTraceFile(const std::string& path);

// The day file's copy of a line: the first "TranType=Administrative" is removed together with
// the one character after it (24 characters, or up to the end when fewer remain).
std::string ApplyAdministrativeFilter(std::string_view line);

// Records gathered into one block of whole records, in the bytes the file stores.
class CTraceRecordBlock {
public:
    enum class Kind {
        Day,        // the line filtered, "\n", and the ten-hyphen separator line
        Alternate,  // the line as given and "\n"
    };

    // Appends the record of one line.
    void Add(std::string_view line, Kind kind);
    // True once the block is large enough to be handed to the file.
    bool Full() const;
    bool Empty() const { return m_bytes.empty(); }
    // Hands the whole block to `file` and empties it; false when it could not be written.
    bool WriteTo(ITraceFile& file);
    // Empties the block; a buffer grown past a burst is released.
    void Clear();

private:
    std::string m_bytes;
};
