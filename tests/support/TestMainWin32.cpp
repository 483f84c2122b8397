// The main of the Windows test programs: GoogleTest's, plus a crash that no test caught ending
// the program with a failing exit code. Without it a crash outside a test can end the process
// with 0 under Wine, and a system error box could wait for a click that never comes.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI EndOnUnhandledException(EXCEPTION_POINTERS* info) {
    const DWORD code = info != nullptr && info->ExceptionRecord != nullptr
                           ? info->ExceptionRecord->ExceptionCode
                           : 0;
    std::fprintf(stderr, "unhandled exception 0x%08lx: the test program ends\n",
                 static_cast<unsigned long>(code));
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(EndOnUnhandledException);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
