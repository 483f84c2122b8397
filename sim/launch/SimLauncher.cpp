/*
 * Runs one simulator process per launcher and tells from its output file when it is ready. The
 * constructor settles the name space and the file; Start empties the file, spawns the child and
 * polls file and exit status in turn. Once the child is found ended or is stopped, Ended clears
 * the name space. The m_ownsObjects flag decides whether that clearing happens: it is set when a
 * child runs and dropped after the first clearing.
 */
#include "SimLauncher.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/ObjectNames.h"
#include "platform/Process.h"

namespace tillgate {
namespace {

// Has to match the start of the line main prints, character for character; with the two apart, a
// healthy simulator would be stopped as not ready.
constexpr const char* kReadyLine = "tillgate-sim: ready on ";

std::atomic<int> g_serial{0};

// Accepts the text only at the start of the output or right after a line break, so a message
// quoting it in mid-line does not count.
bool HoldsReadyLine(const std::string& output) {
    return output.rfind(kReadyLine, 0) == 0 ||
           output.find(std::string("\n") + kReadyLine) != std::string::npos;
}

// The last lines of its output on one line: where a simulator says why it ended.
std::string Tail(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    if (lines.empty()) return "(no output)";
    std::string tail;
    // Starts three lines from the end: with five lines i runs from 2 to 4, with two lines from 0,
    // which also keeps the unsigned subtraction from wrapping.
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
        tail += (tail.empty() ? "" : " / ") + lines[i];
    }
    return tail;
}

}  // namespace

std::string NewNamespace(const std::string& prefix) {
    return prefix + "-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(++g_serial);
}

bool JoinNamespace(const std::string& space) {
    return platform::SetObjectNamespace(space) &&
           platform::SetEnvironmentVariable("TILLGATE_NAMESPACE", space);
}

SimLauncher::SimLauncher(SimOptions options) : m_options(std::move(options)) {
    if (m_options.nameSpace.empty()) m_options.nameSpace = NewNamespace(m_options.prefix);
    if (m_options.outputFile.empty()) {
        std::error_code error;
        // Shares its counter with NewNamespace, so a process's first launcher with both defaults
        // gets name space number 1 and file number 2; what matters is that no number repeats.
        m_options.outputFile = (std::filesystem::temp_directory_path(error) /
                                ("tillgate-sim-" + std::to_string(platform::ProcessId()) + "-" +
                                 std::to_string(++g_serial) + ".out"))
                                   .string();
    }
}

SimLauncher::~SimLauncher() {
    Stop();
    if (!m_keepOutput) {
        std::error_code ignored;
        std::filesystem::remove(m_options.outputFile, ignored);
    }
}

bool SimLauncher::Start(std::string* why) {
    const auto fail = [why](const std::string& text) {
        if (why != nullptr) *why = text;
        return false;
    };
    if (m_child) return fail("the simulator was started already");
    // Emptied, so that a ready line found there is this start's.
    std::ofstream(m_options.outputFile, std::ios::trunc);
    std::vector<std::string> arguments = {"--namespace", m_options.nameSpace};
    arguments.insert(arguments.end(), m_options.arguments.begin(), m_options.arguments.end());
    std::string failure;
    m_child = platform::ChildProcess::Start(m_options.program, arguments,
                                            {{"TILLGATE_NAMESPACE", m_options.nameSpace}},
                                            m_options.outputFile, &failure);
    if (!m_child) return fail(failure);
    m_ownsObjects = true;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_options.readyTimeoutMs);
    for (;;) {
        if (HoldsReadyLine(Output())) {
            m_ready = true;
            return true;
        }
        // Asks the child directly, not through Wait, whose call to Ended would clear the name
        // space before the exit status has decided whose objects they are.
        const int status = m_child->Wait(0);
        if (status != -1) {
            // Ended of its own accord, it made nothing or removed what it made (a refused second
            // simulator must not take the first one's objects along); ended by a signal, it may
            // have left them.
            m_ownsObjects = status >= 128;
            Ended();
            return fail(m_options.program + " ended before it was ready (exit status " +
                        std::to_string(status) + "): " + Tail(Output()));
        }
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Stop();
    return fail(m_options.program + " was not ready within " +
                std::to_string(m_options.readyTimeoutMs) + " ms");
}

std::string SimLauncher::Output() const {
    std::ifstream in(m_options.outputFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SimLauncher::Signal(int signal) { return m_child && m_child->Signal(signal); }

int SimLauncher::Wait(int timeoutMs) {
    if (!m_child) return -1;
    const int status = m_child->Wait(timeoutMs);
    if (status != -1) Ended();
    return status;
}

int SimLauncher::Stop(int graceMs) {
    if (!m_child) return -1;
    const int status = m_child->Stop(graceMs);
    Ended();
    return status;
}

// Clears at most once per child: without the reset, the destructor's Stop after an earlier Wait
// would remove the objects of a new simulator on the same name space.
void SimLauncher::Ended() {
    if (m_ownsObjects) platform::RemoveNamespaceObjects(m_options.nameSpace);
    m_ownsObjects = false;
}

}  // namespace tillgate
