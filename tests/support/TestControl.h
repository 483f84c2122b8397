#pragma once

// The test control plug-in (tests/control/TestControl.cpp), held open by the test: the
// console's own load of the same path for each request then finds this very library, with the
// replies, delays and failures set here. Construction loads it, resets it and points the
// console's control bridge at it; destruction points the bridge back at its default lookup.
// On Windows it is the COM test control (tests/control/com), found beside the test program:
// construction also registers its class and points the bridge at that class, destruction
// removes the registration again.
//
//   TestControl control;                       // every request is echoed
//   control.PushReply("<RStream>...</RStream>");  // ...except the next one
//   const std::string reply = RunControl(window, request, nullptr);
//   EXPECT_EQ(control.LiveReferences(), 0);
//
// One TestControl at a time; the library's settings are process-wide. A control that waits
// for the cancel event finds it under the name space in TILLGATE_NAMESPACE (PrivateNamespace).

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class ControlLibrary;
}

class TestControl {
public:
    // The test control as described in tests/control/TestControlApi.h.
    static const char* const kPath;
    // The same control reporting another interface version, and one without tb_call_release:
    // the console must refuse both with its "create failed" reply.
    static const char* const kOtherAbiPath;
    static const char* const kNoCallReleasePath;
    // The minimal control of docs/examples; it has none of the test functions, so tests point
    // the bridge at it with SetControlLibraryPath themselves.
    static const char* const kMinimalControlPath;
    // Windows: the COM test control's class identifier.
    static const char* const kClassId;
    // What the consoles' --control takes to name this control (Linux its library's path,
    // Windows its class), and a control that does not exist.
    std::string ControlOption() const;
    static const char* const kMissingControlOption;

    // Throws std::runtime_error when the library or one of its test functions is missing.
    explicit TestControl(const std::string& path = kPath);
    ~TestControl();
    TestControl(const TestControl&) = delete;
    TestControl& operator=(const TestControl&) = delete;

    const std::string& Path() const { return m_path; }

    // What the next requests get; see tests/control/TestControlApi.h for each.
    void Reset();
    void FailAt(const char* step);  // "thread_start", "create", "run", "query", "invoke"
    void PushReply(std::string_view reply);
    void PushNoReply();
    void PushOversizedReply();
    void PushException();
    void SetDelayMs(int milliseconds);
    void SetWaitForCancel(bool on);

    // What it has seen since the last reset.
    int InstancesCreated() const;
    int ThreadsSeen() const;
    int LiveReferences() const;
    std::string LastRequest() const;

private:
    // Per platform (TestControlLinux.cpp, TestControlWin32.cpp): the file to load for `path`,
    // and pointing the bridge at the loaded control and back at its default.
    static std::string LibraryFile(const std::string& path);
    void PointBridgeAtControl();
    void PointBridgeBack();

    struct Api;
    std::string m_path;
    std::unique_ptr<platform::ControlLibrary> m_library;
    std::unique_ptr<Api> m_api;
};
