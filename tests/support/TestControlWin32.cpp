#include <filesystem>
#include <stdexcept>

#include "TestControl.h"
#include "bridge/ControlBridge.h"
#include "platform/ControlLibrary.h"
#include "platform/Process.h"

// The COM test control's file name; its class is the one tests/control/com registers.
const char* const TestControl::kPath = TILLBRIDGE_TEST_CONTROL;
const char* const TestControl::kClassId = "{A7B7926B-ED42-4FCB-872D-942E41CA4AF9}";

std::string TestControl::LibraryFile(const std::string& path) {
    // Built beside the test programs: a build tree's paths mean nothing to a Windows program.
    const std::filesystem::path file(path);
    if (file.is_absolute()) return path;
    return (std::filesystem::path(platform::ExecutableDirectory()) / file).string();
}

// COM finds the class by its registration, which names the DLL this object holds, so the
// instances it creates share this library's script.
void TestControl::PointBridgeAtControl() {
    using Registration = long(__stdcall*)();
    const auto doRegister = reinterpret_cast<Registration>(m_library->Symbol("DllRegisterServer"));
    if (doRegister == nullptr || doRegister() != 0) {
        throw std::runtime_error("the COM test control could not be registered");
    }
    SetControlLibraryPath(kClassId);
}

void TestControl::PointBridgeBack() {
    SetControlLibraryPath("");
    using Registration = long(__stdcall*)();
    const auto doUnregister =
        reinterpret_cast<Registration>(m_library->Symbol("DllUnregisterServer"));
    if (doUnregister != nullptr) doUnregister();
}

std::string TestControl::ControlOption() const { return kClassId; }
const char* const TestControl::kMissingControlOption = "Tillbridge.NoSuchControl";
