#pragma once

// tillbridge-run as a child process in a test directory of its own, on both platforms.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "KeptLogs.h"
#include "TempDir.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"

// A scenario whose name holds \x01 and whose failure quotes a printer's ESC: texts XML 1.0
// cannot carry as they stand.
inline const std::string kAwkwardScenario =
    "scenario: \"Sale \\x01 at \\\"the\\\" <till> & co\"\nsteps:\n"
    "  - set: { Suppress Integration Dialogs: true }\n  - press: Server Version\n"
    "  - expect: { text_response: \"\\e[1mBOLD\\r\\n]]>\" }\n";

class RunnerProcessTest : public testing::Test {
protected:
    int Run(const std::string& yaml, std::vector<std::string> extra = {}) {
        return RunWith(yaml, {"--control", "/nonexistent/hlvEMVX.so"}, extra);
    }
    // A run against the simulator it starts itself, with the test's directory as the temporary
    // one (TMPDIR on Linux, TMP on Windows).
    int RunWithSimulator(const std::string& yaml) { return RunWith(yaml, {}, {}, Temporary()); }
    std::map<std::string, std::string> Temporary() const {
        const std::string here = dir.Path().string();
        return {{"TMPDIR", here}, {"TMP", here}, {"TEMP", here}};
    }
    int RunWith(const std::string& yaml, std::vector<std::string> args,
                const std::vector<std::string>& extra,
                std::map<std::string, std::string> environment = {}) {
        dir.Write("s.yaml", yaml);
        args.insert(args.begin(), "s.yaml");
        args.insert(args.end(), extra.begin(), extra.end());
        return Invoke(args, environment);
    }
    // tillbridge-run with exactly these arguments.
    int Invoke(const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment = {}) {
        // TILLBRIDGE_RUN is absolute, or a name beside this program (Windows).
        return Tool((std::filesystem::path(platform::ExecutableDirectory()) / TILLBRIDGE_RUN).string(),
                    args, environment);
    }
    // A program run in the test's directory, its output in `output`.
    int Tool(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& environment = {}) {
        auto child = platform::ChildProcess::Start(program, args, environment, "out.txt");
        if (!child) return -1;
        const int status = child->Wait(60000);
        output = dir.Read("out.txt");
        std::filesystem::remove(dir.Path() / "out.txt");
        return status;
    }

    TempDir dir{KeptLogsName("runner")};
    std::string output;
};
