// Scans every file under the given directories for a full card number (cardnumber::Find: 13 to
// 19 digits, also in groups joined by single blanks or hyphens, that pass the Luhn check).
// Prints each hit as "file: offset N" and exits 1 when there is one, 2 when a directory is
// missing or nothing was scanned, else 0.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cardnumber/CardNumber.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        std::fprintf(stderr, "usage: log_scan DIRECTORY...\n");
        return 2;
    }
    int files = 0, hits = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!fs::is_directory(argv[i], error)) {
            std::fprintf(stderr, "log_scan: %s is not a directory\n", argv[i]);
            return 2;
        }
        for (const auto& entry : fs::recursive_directory_iterator(argv[i], error)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            ++files;
            if (const auto offset = cardnumber::Find(bytes)) {
                ++hits;
                std::printf("%s: offset %zu: a full card number\n", entry.path().c_str(), *offset);
            }
        }
    }
    std::printf("log_scan: %d file(s) scanned, %d with a full card number\n", files, hits);
    if (files == 0) return 2;
    return hits > 0 ? 1 : 0;
}
