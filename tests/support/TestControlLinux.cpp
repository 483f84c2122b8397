/*
 * Supplies TestControl's Linux parts, where a library's path alone names a control and nothing has
 * to be registered.
 */
#include "TestControl.h"
#include "bridge/ControlBridge.h"

// The build passes these paths in as macros.
const char* const TestControl::kPath = TILLBRIDGE_TEST_CONTROL;
const char* const TestControl::kOtherAbiPath = TILLBRIDGE_TEST_CONTROL_OTHER_ABI;
const char* const TestControl::kNoCallReleasePath = TILLBRIDGE_TEST_CONTROL_NO_CALL_RELEASE;
const char* const TestControl::kMinimalControlPath = TILLBRIDGE_MINIMAL_CONTROL;

// Taken as given, so the bridge later asks for the identical path.
std::string TestControl::LibraryFile(const std::string& path) { return path; }

// The bridge loads the same path, which finds the library this object holds.
void TestControl::PointBridgeAtControl() { SetControlLibraryPath(m_path); }

void TestControl::PointBridgeBack() { SetControlLibraryPath(""); }

std::string TestControl::ControlOption() const { return m_path; }
const char* const TestControl::kMissingControlOption = "/nonexistent/tillbridge-control.so";
