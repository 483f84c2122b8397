#include <windows.h>
// After windows.h: the subclassing functions of the common controls library.
#include <commctrl.h>

#include <deque>
#include <map>
#include <mutex>

#include "platform/ReportEndpoint.h"
#include "platform/TextEncoding.h"
#include "platform/Win32Support.h"

namespace platform {

// What the window's subclass procedure hands over. The list of bound windows holds a reference
// of its own, so the endpoint may go while the window lives, and the window while the endpoint
// does.
struct ReportInbox {
    std::vector<std::uint32_t> taken;  // the dwData values queued; empty: all
    std::mutex lock;
    std::deque<ReportEndpoint::Report> reports;
    bool closed = false;  // the endpoint went: nothing more is queued
    Event ready;          // set while `reports` is not empty
};

namespace {

constexpr UINT_PTR kSubclassId = 0x54424550;  // "TBEP"
// Reports waiting at most; a window whose thread reads none refuses further ones.
constexpr std::size_t kMaxQueuedReports = 4096;

// The windows bound now, each with its inbox: the subclass procedure's reference, dropped when
// the window goes or its endpoint unbinds it.
std::mutex g_boundLock;
std::map<HWND, std::shared_ptr<ReportInbox>> g_bound;

std::shared_ptr<ReportInbox> BoundInbox(HWND window) {
    std::lock_guard<std::mutex> hold(g_boundLock);
    const auto found = g_bound.find(window);
    return found != g_bound.end() ? found->second : nullptr;
}

HWND AsWindow(unsigned long handle) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

// Queues `report`; false when the endpoint went or its queue is full.
bool Queue(ReportInbox& inbox, ReportEndpoint::Report report) {
    std::lock_guard<std::mutex> hold(inbox.lock);
    if (inbox.closed || inbox.reports.size() >= kMaxQueuedReports) return false;
    inbox.reports.push_back(std::move(report));
    inbox.ready.Set();
    return true;
}

LRESULT CALLBACK CopyDataProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const std::shared_ptr<ReportInbox> inbox = BoundInbox(window);
        // Only a record with data and a dwData the reader takes is a report; any other goes on
        // to the window's own handling, as if there were no endpoint.
        if (data == nullptr || data->lpData == nullptr || data->cbData == 0 ||
            data->dwData > 0xFFFFFFFFu || !inbox ||
            !ReportEndpoint::Takes(inbox->taken, static_cast<std::uint32_t>(data->dwData))) {
            return ::DefSubclassProc(window, message, wParam, lParam);
        }
        ReportEndpoint::Report report;
        report.dwData = static_cast<std::uint32_t>(data->dwData);
        if (data->cbData > ReportEndpoint::kMaxReportBytes) {
            // Refused, and the reader hears of it.
            report.droppedBytes = data->cbData;
            Queue(*inbox, std::move(report));
            return FALSE;
        }
        // Copied while the sender waits: its buffer is valid only during the message.
        std::string converted;
        report.bytes.assign(MachineTextToProcessText(
            {static_cast<const char*>(data->lpData), data->cbData}, converted));
        return Queue(*inbox, std::move(report)) ? TRUE : FALSE;
    }
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, CopyDataProc, id);
        std::lock_guard<std::mutex> hold(g_boundLock);
        g_bound.erase(window);
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

void SetWhy(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
}

}  // namespace

std::unique_ptr<ReportEndpoint> ReportEndpoint::Bind(unsigned long windowHandle, std::string* why,
                                                     std::vector<std::uint32_t> taken) {
    const HWND window = AsWindow(windowHandle);
    const std::string what = "bind report endpoint " + std::to_string(windowHandle);
    if (!::IsWindow(window)) {
        SetWhy(why, win32::Failure(what, ERROR_INVALID_WINDOW_HANDLE));
        return nullptr;
    }
    // Subclassing works on the window's own thread only, and that thread delivers the reports.
    if (::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId()) {
        SetWhy(why, win32::Failure(what + " (a window of another thread)", ERROR_ACCESS_DENIED));
        return nullptr;
    }
    auto inbox = std::make_shared<ReportInbox>();
    inbox->taken = std::move(taken);
    if (!inbox->ready.valid()) {
        SetWhy(why, win32::Failure(what + " (event)"));
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(g_boundLock);
        if (!g_bound.emplace(window, inbox).second) {
            SetWhy(why, win32::Failure(what + " (bound already)", ERROR_ALREADY_EXISTS));
            return nullptr;
        }
    }
    if (!::SetWindowSubclass(window, CopyDataProc, kSubclassId, 0)) {
        SetWhy(why, win32::Failure(what));
        std::lock_guard<std::mutex> hold(g_boundLock);
        g_bound.erase(window);
        return nullptr;
    }
    auto endpoint = std::unique_ptr<ReportEndpoint>(new ReportEndpoint(inbox));
    endpoint->m_window = window;
    return endpoint;
}

ReportEndpoint::~ReportEndpoint() {
    {
        std::lock_guard<std::mutex> hold(m_inbox->lock);
        m_inbox->closed = true;
    }
    // On the window's thread the binding goes now; elsewhere it goes with the window.
    const HWND window = static_cast<HWND>(m_window);
    if (::IsWindow(window) &&
        ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId() &&
        ::RemoveWindowSubclass(window, CopyDataProc, kSubclassId)) {
        std::lock_guard<std::mutex> hold(g_boundLock);
        const auto found = g_bound.find(window);
        if (found != g_bound.end() && found->second == m_inbox) g_bound.erase(found);
    }
}

WaitHandle ReportEndpoint::Handle() const { return m_inbox->ready.Handle(); }

bool ReportEndpoint::Receive(Report& report) {
    std::lock_guard<std::mutex> hold(m_inbox->lock);
    if (m_inbox->reports.empty()) return false;
    report = std::move(m_inbox->reports.front());
    m_inbox->reports.pop_front();
    if (m_inbox->reports.empty()) m_inbox->ready.Reset();
    return true;
}

bool ReportEndpoint::Send(unsigned long windowHandle, std::uint32_t dwData,
                          std::string_view bytes) {
    std::string converted;
    bytes = ProcessTextToMachineText(bytes, converted);
    if (bytes.size() > kMaxReportBytes) return false;
    const HWND window = AsWindow(windowHandle);
    if (!::IsWindow(window)) return false;
    COPYDATASTRUCT data{};
    data.dwData = dwData;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.empty() ? nullptr : const_cast<char*>(bytes.data());
    DWORD_PTR result = FALSE;
    // The window's thread handles it while it handles its messages; a hung one is not waited
    // for longer than the time-out.
    const LRESULT sent =
        ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                              SMTO_BLOCK | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
    return sent != 0 && result != FALSE;
}

}  // namespace platform
