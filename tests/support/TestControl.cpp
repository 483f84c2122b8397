/*
 * Loads the test plug-in, looks up its C functions by name and forwards each method to one of
 * them. The settings live in the library, not in this object, so they reach the bridge only if it
 * uses the same loaded library.
 */
#include "TestControl.h"

#include <algorithm>
#include <stdexcept>

#include "TestControlApi.h"
#include "platform/ControlLibrary.h"

// The pointer types come from the header's declarations, so a changed signature carries over here.
// decltype does not evaluate its operand, so the test program need not link against the functions.
struct TestControl::Api {
    decltype(&tbtest_reset) reset;
    decltype(&tbtest_fail_at) failAt;
    decltype(&tbtest_push_reply) pushReply;
    decltype(&tbtest_push_no_reply) pushNoReply;
    decltype(&tbtest_push_oversized_reply) pushOversizedReply;
    decltype(&tbtest_push_exception) pushException;
    decltype(&tbtest_set_delay_ms) setDelayMs;
    decltype(&tbtest_set_wait_for_cancel) setWaitForCancel;
    decltype(&tbtest_instances_created) instancesCreated;
    decltype(&tbtest_threads_seen) threadsSeen;
    decltype(&tbtest_live_references) liveReferences;
    decltype(&tbtest_last_request) lastRequest;
};

namespace {

// Casts the looked-up address to the type of the field it fills. A missing symbol throws with the
// library's own reason, so no field is left null after construction.
template <typename F>
void Resolve(const platform::ControlLibrary& library, const char* name, F& function) {
    std::string why;
    function = reinterpret_cast<F>(library.Symbol(name, &why));
    if (function == nullptr) throw std::runtime_error(why);
}

}  // namespace

// The bridge is redirected last: when loading or a lookup throws, the destructor does not run, and
// the bridge still has its earlier setting.
TestControl::TestControl(const std::string& path) : m_path(path), m_api(std::make_unique<Api>()) {
    std::string why;
    m_library = platform::ControlLibrary::Load(LibraryFile(path), &why);
    if (!m_library) throw std::runtime_error(why);
    Resolve(*m_library, "tbtest_reset", m_api->reset);
    Resolve(*m_library, "tbtest_fail_at", m_api->failAt);
    Resolve(*m_library, "tbtest_push_reply", m_api->pushReply);
    Resolve(*m_library, "tbtest_push_no_reply", m_api->pushNoReply);
    Resolve(*m_library, "tbtest_push_oversized_reply", m_api->pushOversizedReply);
    Resolve(*m_library, "tbtest_push_exception", m_api->pushException);
    Resolve(*m_library, "tbtest_set_delay_ms", m_api->setDelayMs);
    Resolve(*m_library, "tbtest_set_wait_for_cancel", m_api->setWaitForCancel);
    Resolve(*m_library, "tbtest_instances_created", m_api->instancesCreated);
    Resolve(*m_library, "tbtest_threads_seen", m_api->threadsSeen);
    Resolve(*m_library, "tbtest_live_references", m_api->liveReferences);
    Resolve(*m_library, "tbtest_last_request", m_api->lastRequest);
    // Clears what an earlier holder of the same loaded library may have left behind.
    m_api->reset();
    PointBridgeAtControl();
}

// The body runs before the members are destroyed, so the library is still loaded while the bridge
// is pointed back.
TestControl::~TestControl() { PointBridgeBack(); }

void TestControl::Reset() { m_api->reset(); }
void TestControl::FailAt(const char* step) { m_api->failAt(step); }
// The length goes along because a string_view need not end in a null character and may contain
// some.
void TestControl::PushReply(std::string_view reply) {
    m_api->pushReply(reply.data(), reply.size());
}
void TestControl::PushNoReply() { m_api->pushNoReply(); }
void TestControl::PushOversizedReply() { m_api->pushOversizedReply(); }
void TestControl::PushException() { m_api->pushException(); }
void TestControl::SetDelayMs(int milliseconds) { m_api->setDelayMs(milliseconds); }
void TestControl::SetWaitForCancel(bool on) { m_api->setWaitForCancel(on ? 1 : 0); }
int TestControl::InstancesCreated() const { return m_api->instancesCreated(); }
int TestControl::ThreadsSeen() const { return m_api->threadsSeen(); }
int TestControl::LiveReferences() const { return m_api->liveReferences(); }

std::string TestControl::LastRequest() const {
    // The first call passes no buffer and only asks for the length; the second one fills the
    // string.
    std::string request(m_api->lastRequest(nullptr, 0), '\0');
    const std::size_t length = m_api->lastRequest(request.data(), request.size());
    // Another request may arrive between the two calls. A longer one is limited to the buffer's
    // size, and a shorter one loses the unused tail.
    request.resize(std::min(length, request.size()));
    return request;
}
