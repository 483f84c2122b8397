#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Win32Support.h"

namespace platform {
namespace {

constexpr int kKillStatus = 128 + 9;

// One argument as the C runtime's command-line parser reads it back: quoted when it holds a
// blank, a tab or a quote (or is empty), with backslashes doubled before a quote.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// This process's environment with `environment` laid over it, sorted by name without regard to
// case as CreateProcess wants it: "NAME=value\0...\0\0".
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& environment) {
    std::map<std::wstring, std::wstring, bool (*)(const std::wstring&, const std::wstring&)>
        entries([](const std::wstring& a, const std::wstring& b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(),
                [](wchar_t x, wchar_t y) { return std::towupper(x) < std::towupper(y); });
        });
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring text = entry;
            // Entries such as "=C:=C:\\dir" keep their leading '=' in the name.
            const std::size_t equals = text.find(L'=', 1);
            if (equals == std::wstring::npos) continue;
            entries[text.substr(0, equals)] = text.substr(equals + 1);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : environment) {
        const std::wstring wideName = win32::Widen(name);
        entries.erase(wideName);
        entries[wideName] = win32::Widen(value);
    }
    std::wstring block;
    for (const auto& [name, value] : entries) {
        block += name;
        block += L'=';
        block += value;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (!m_ended) Stop();
    ::CloseHandle(m_process);
    if (m_job != nullptr) ::CloseHandle(m_job);
}

std::unique_ptr<ChildProcess> ChildProcess::Start(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment, const std::string& outputFile,
    std::string* why) {
    std::wstring line;
    AppendArgument(line, win32::Widen(program));
    for (const std::string& a : arguments) AppendArgument(line, win32::Widen(a));
    std::wstring block = EnvironmentBlock(environment);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    win32::Handle output;
    // Copies of this process's streams that the child may inherit: its output then reaches
    // where ours goes, a file or a pipe included (without them only a console is shared).
    win32::Handle streams[3];
    auto inheritable = [](DWORD which, win32::Handle& copy) -> HANDLE {
        const HANDLE own = ::GetStdHandle(which);
        HANDLE duplicate = nullptr;
        if (own == nullptr || own == INVALID_HANDLE_VALUE ||
            !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &duplicate, 0,
                               TRUE, DUPLICATE_SAME_ACCESS)) {
            return nullptr;
        }
        copy.reset(duplicate);
        return duplicate;
    };
    if (!outputFile.empty()) {
        // Both streams to the file, appended, through a handle only the child inherits.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        output.reset(::CreateFileW(win32::Widen(outputFile).c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!output) {
            if (why != nullptr) *why = win32::Failure("cannot open " + outputFile);
            return nullptr;
        }
        startup.StartupInfo.hStdInput = inheritable(STD_INPUT_HANDLE, streams[0]);
        startup.StartupInfo.hStdOutput = output.get();
        startup.StartupInfo.hStdError = output.get();
    } else {
        startup.StartupInfo.hStdInput = inheritable(STD_INPUT_HANDLE, streams[0]);
        startup.StartupInfo.hStdOutput = inheritable(STD_OUTPUT_HANDLE, streams[1]);
        startup.StartupInfo.hStdError = inheritable(STD_ERROR_HANDLE, streams[2]);
    }
    std::vector<HANDLE> inherited;
    for (HANDLE h : {startup.StartupInfo.hStdInput, startup.StartupInfo.hStdOutput,
                     startup.StartupInfo.hStdError}) {
        if (h != nullptr && std::find(inherited.begin(), inherited.end(), h) == inherited.end())
            inherited.push_back(h);
    }
    if (!inherited.empty()) startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    // The child inherits these handles and no other of ours (where the list can be made).
    SIZE_T listBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<unsigned char> list(listBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    const bool listed = !inherited.empty() && listBytes > 0 &&
                        ::InitializeProcThreadAttributeList(attributes, 1, 0, &listBytes) &&
                        ::UpdateProcThreadAttribute(
                            attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                            inherited.size() * sizeof(HANDLE), nullptr, nullptr);
    if (listed) startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    // No shell: the program is started by its own path, its arguments quoted as they are.
    const BOOL started =
        ::CreateProcessW(win32::Widen(program).c_str(), line.data(), nullptr, nullptr,
                         inherited.empty() ? FALSE : TRUE,
                         CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED |
                             (listed ? EXTENDED_STARTUPINFO_PRESENT : 0),
                         block.data(), nullptr, &startup.StartupInfo, &process);
    if (listed) ::DeleteProcThreadAttributeList(attributes);
    if (!started) {
        if (why != nullptr) *why = win32::Failure("cannot start " + program);
        return nullptr;
    }
    // The child and every program it starts share a job that a kill ends whole, and that ends
    // with this process: a grandchild left behind would hold the handles it inherited. Where
    // the job cannot be made, the child runs alone and a kill ends only the child.
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits) ||
            !::AssignProcessToJobObject(job, process.hProcess)) {
            ::CloseHandle(job);
            job = nullptr;
        }
    }
    ::ResumeThread(process.hThread);
    ::CloseHandle(process.hThread);
    return std::unique_ptr<ChildProcess>(
        new ChildProcess(static_cast<int>(process.dwProcessId), process.hProcess, job));
}

bool ChildProcess::Running() { return Wait(0) == -1; }

int ChildProcess::Wait(int timeoutMs) {
    if (m_ended) return m_status;
    const DWORD result =
        ::WaitForSingleObject(m_process, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    if (result == WAIT_TIMEOUT) return -1;
    DWORD code = 0;
    m_ended = true;
    m_status = ::GetExitCodeProcess(m_process, &code) ? static_cast<int>(code) : -1;
    return m_status;
}

bool ChildProcess::Kill() {
    if (m_job != nullptr && ::TerminateJobObject(m_job, kKillStatus)) return true;
    return ::TerminateProcess(m_process, kKillStatus) != FALSE;
}

bool ChildProcess::Signal(int signal) {
    if (m_ended) return false;
    if (signal == 9) return Kill();
    if (signal == 2 || signal == 15) {
        // A child that waits for termination requests has its named event; others may share
        // our console and take a Ctrl+Break.
        const HANDLE request =
            ::OpenEventW(EVENT_MODIFY_STATE, FALSE,
                         win32::TerminationEventName(static_cast<DWORD>(m_pid)).c_str());
        if (request != nullptr) {
            const BOOL set = ::SetEvent(request);
            ::CloseHandle(request);
            return set != FALSE;
        }
        return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(m_pid)) != FALSE;
    }
    return false;
}

int ChildProcess::Stop(int graceMs) {
    if (!m_ended) {
        // A child without our console cannot be asked; it is ended at once.
        if (!Signal(15) || Wait(graceMs) == -1) {
            Kill();
            Wait(-1);
        }
    }
    return m_status;
}

}  // namespace platform
