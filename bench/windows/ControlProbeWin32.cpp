// Request probe of the Windows console: one request through the payment control the way the
// bridge sends it (platform::CallPaymentControl on a new thread per request), against a bare
// new thread that creates and releases one instance of the same class, alternately in the same
// run. Each side is also timed inside its thread. The control is the COM test control, which
// answers at once (it echoes the request), so the difference is the console's own path: the
// apartment, OleRun, IDispatch, the call and both text conversions.
//
//   WinControlBench.exe [requests]     (under Wine; registers the class under HKLM meanwhile)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Percentile.h"
#include "platform/PaymentControl.h"
#include "platform/Process.h"
#include "sim/control/com/ComServer.h"

namespace {

// The COM test control's class, as tests/control/com registers it.
constexpr const char* kTestControlClass = "{A7B7926B-ED42-4FCB-872D-942E41CA4AF9}";

// The creation context the console uses (in-process server, handler or local server).
constexpr DWORD kContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int requests = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 300;
    const std::string dll =
        (std::filesystem::path(platform::ExecutableDirectory()) / "TestControlCom.dll").string();
    const CLSID clsid = com::ClassIdFromText(kTestControlClass);
    // Wine finds classes under HKLM only; the registration is removed again at the end.
    if (FAILED(com::RegisterInprocServer(clsid, dll, HKEY_LOCAL_MACHINE))) {
        std::fprintf(stderr, "the COM test control could not be registered\n");
        return 1;
    }
    // Held for the whole run, as a control that keeps itself loaded is: both sides then time
    // the creation, not the DLL's loading when the last apartment has let it go.
    HMODULE held = ::LoadLibraryA(dll.c_str());
    platform::SetPaymentControl(kTestControlClass);

    // The test control echoes the text; its content does not matter to either side.
    const std::string request(300, 'R');
    const std::wstring wideRequest(request.begin(), request.end());

    // Each sample is timed twice: whole, from the thread's creation to its join, and inside the
    // thread, which leaves out the thread's start and end (the same on both sides, and under Wine
    // milliseconds that vary more than the work itself).
    std::vector<double> bridge, bare, bridgeInside, bareInside, callInside;
    int wrong = 0;
    const auto throughBridge = [&] {
        platform::ControlOutcome outcome{};
        std::string reply;
        Clock::duration inside{};
        const auto start = Clock::now();
        std::thread([&] {
            const auto begun = Clock::now();
            outcome = platform::CallPaymentControl(request, reply);
            inside = Clock::now() - begun;
        }).join();
        const auto end = Clock::now();
        if (outcome != platform::ControlOutcome::Replied || reply != request) ++wrong;
        bridgeInside.push_back(Microseconds(inside));
        return Microseconds(end - start);
    };
    const auto bareCreation = [&] {
        HRESULT created = E_FAIL;
        Clock::duration inside{};
        const auto start = Clock::now();
        std::thread([&] {
            const auto begun = Clock::now();
            if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
            IUnknown* object = nullptr;
            created = ::CoCreateInstance(clsid, nullptr, kContext, IID_IUnknown,
                                         reinterpret_cast<void**>(&object));
            if (SUCCEEDED(created)) object->Release();
            ::CoUninitialize();
            inside = Clock::now() - begun;
        }).join();
        const auto end = Clock::now();
        if (FAILED(created)) ++wrong;
        bareInside.push_back(Microseconds(inside));
        return Microseconds(end - start);
    };
    // Where the difference goes: the same lifecycle written out bare (no conversions, no
    // outcome), timed inside its thread: the control's own call beside the creation.
    const auto bareCall = [&] {
        bool ok = false;
        Clock::duration inside{};
        std::thread([&] {
            const auto begun = Clock::now();
            if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
            IUnknown* object = nullptr;
            IDispatch* dispatch = nullptr;
            if (SUCCEEDED(::CoCreateInstance(clsid, nullptr, kContext, IID_IUnknown,
                                             reinterpret_cast<void**>(&object))) &&
                SUCCEEDED(::OleRun(object)) &&
                SUCCEEDED(
                    object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
                VARIANT argument, result;
                ::VariantInit(&argument);
                ::VariantInit(&result);
                argument.vt = VT_BSTR;
                argument.bstrVal = ::SysAllocString(wideRequest.c_str());
                DISPPARAMS params{&argument, nullptr, 1, 0};
                ok = SUCCEEDED(dispatch->Invoke(5, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                                &params, &result, nullptr, nullptr)) &&
                     result.vt == VT_BSTR;
                ::VariantClear(&argument);
                ::VariantClear(&result);
                dispatch->Release();
            }
            if (object != nullptr) object->Release();
            ::CoUninitialize();
            inside = Clock::now() - begun;
        }).join();
        if (!ok) ++wrong;
        callInside.push_back(Microseconds(inside));
    };
    for (int i = 0; i < 10; ++i) {  // warm both paths
        throughBridge();
        bareCreation();
        bareCall();
    }
    wrong = 0;
    bridgeInside.clear();
    bareInside.clear();
    callInside.clear();
    for (int i = 0; i < requests; ++i) {
        bridge.push_back(throughBridge());
        bareCall();
        bare.push_back(bareCreation());
    }
    platform::SetPaymentControl("");
    ::FreeLibrary(held);
    com::UnregisterInprocServer(clsid, HKEY_LOCAL_MACHINE);
    if (wrong != 0) {
        std::fprintf(stderr, "%d samples failed\n", wrong);
        return 1;
    }

    struct Row {
        const char* name;
        const std::vector<double>& samples;
    };
    const Row rows[] = {{"bare", bare},
                        {"bridge", bridge},
                        {"bare_inside", bareInside},
                        {"bridge_inside", bridgeInside},
                        {"bare_call_inside", callInside}};
    std::printf("request through the COM test control, %d samples each (us)\n", requests);
    for (const Row& row : rows) {
        std::printf("  %-16s p50 %8.0f  p99 %8.0f\n", row.name, Percentile(row.samples, 0.5),
                    Percentile(row.samples, 0.99));
    }
    // The same figures, one "figure NAME VALUE" line each, for bench/run.sh; the differences
    // are those of the same percentile on the two sides.
    std::printf("figure requests %d\n", requests);
    for (const Row& row : rows) {
        std::printf("figure %s_p50_us %.1f\n", row.name, Percentile(row.samples, 0.5));
        std::printf("figure %s_p99_us %.1f\n", row.name, Percentile(row.samples, 0.99));
    }
    for (const double p : {0.5, 0.99}) {
        const int tag = p == 0.5 ? 50 : 99;
        std::printf("figure difference_p%d_us %.1f\n", tag,
                    Percentile(bridge, p) - Percentile(bare, p));
        std::printf("figure difference_inside_p%d_us %.1f\n", tag,
                    Percentile(bridgeInside, p) - Percentile(bareInside, p));
        std::printf("figure beyond_bare_call_p%d_us %.1f\n", tag,
                    Percentile(bridgeInside, p) - Percentile(callInside, p));
    }
    return 0;
}
