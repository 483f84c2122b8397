#include "app/Settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>

#include "platform/Files.h"

namespace {

// Ignores the result of fclose, which is enough for reading; WriteSettings needs that result and
// closes its file itself.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads one line into `value`. Returns false at end of file before any byte of a line.
bool ReadLine(std::FILE* f, std::string& value) {
    value.clear();
    // Tells an empty line from the end of the file: a lone line feed returns true with an empty
    // value, while no byte at all returns false.
    bool any = false;
    bool ended = false;  // a NUL ends the value; the rest of the line is skipped
    for (int c; (c = std::getc(f)) != EOF;) {
        any = true;
        if (c == '\n') break;
        if (c == '\0') ended = true;
        // Bytes past the limit are still read and dropped up to the line feed, so the next call
        // starts on the next line.
        if (!ended && value.size() < kMaxSettingsLine) value.push_back(static_cast<char>(c));
    }
    if (!value.empty() && value.back() == '\r') value.pop_back();
    return any;
}

}  // namespace

bool ReadSettingsLines(const std::string& path, SettingsLines& lines) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    std::setvbuf(f.get(), nullptr, _IOFBF, 4096);
    std::optional<std::string>* targets[] = {&lines.line1, &lines.line2, &lines.line3};
    for (auto* target : targets) {
        std::string value;
        if (!ReadLine(f.get(), value)) break;
        *target = std::move(value);
    }
    return true;
}

// Examples: " -12x" gives -12, and "abc" or an empty text gives 0.
int ParseIndex(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\v' ||
                               text[i] == '\f' || text[i] == '\r' || text[i] == '\n')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps value small enough for the next multiplication however
        // long the text is. The limit is one above INT_MAX so that -2147483648 still comes out
        // exactly; a positive 2147483648 is lowered to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

bool WriteSettings(const std::string& path, const ConsoleSettings& settings) {
    const std::string temp = path + ".tmp";
    {
        File f(std::fopen(temp.c_str(), "wb"));
        if (!f) return false;
        std::setvbuf(f.get(), nullptr, _IOFBF, 4096);
        const std::string index = std::to_string(settings.ticketTypeIndex);
        bool ok = true;
        for (const std::string* line : {&settings.greeting, &index, &settings.donationQuestion}) {
            ok = ok && std::fwrite(line->data(), 1, line->size(), f.get()) == line->size() &&
                 std::fputc('\n', f.get()) != EOF;
        }
        ok = ok && std::fflush(f.get()) == 0;
        if (std::fclose(f.release()) != 0 || !ok) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (!platform::MoveOver(temp, path)) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
