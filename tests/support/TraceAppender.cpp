// Appends day records to one trace file as a console's log writer does, for the test of two
// processes appending at once: waits until every writer named on the command line is ready (a
// file "<tag>.ready" beside the log), so the writers' appends overlap, then writes `blocks`
// blocks of eight records "<tag> <n> " and 120 of the tag's first letter, n from 0.
// Usage: trace_appender LOG TAG BLOCKS OTHER-TAG...

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "log/TraceFile.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::filesystem::path log = argv[1];
    const std::string tag = argv[2];
    const int blocks = std::stoi(argv[3]);
    auto file = OpenTraceFile(log.string());
    if (!file) return 3;
    const auto ready = [&log](const std::string& name) {
        return log.parent_path() / (name + ".ready");
    };
    std::ofstream(ready(tag)).put('1');
    for (int i = 4; i < argc; ++i) {
        while (!std::filesystem::exists(ready(argv[i]))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const std::string padding(120, tag[0]);
    int record = 0;
    for (int b = 0; b < blocks; ++b) {
        CTraceRecordBlock block;
        for (int r = 0; r < 8; ++r, ++record) {
            block.Add(tag + " " + std::to_string(record) + " " + padding,
                      CTraceRecordBlock::Kind::Day);
        }
        if (!block.WriteTo(*file)) return 4;
    }
    return 0;
}
