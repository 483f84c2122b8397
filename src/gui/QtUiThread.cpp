/*
 * Lets the user-interface thread wait for handles while its events keep flowing, and brings work
 * from other threads onto it. Waits run a nested event loop with one notifier per handle, and
 * lasting watches keep their notifiers in a map. Tasks are queued on the application object, so
 * they also run while a nested wait is under way.
 */
#include "gui/QtUiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>

#include <memory>
#include <vector>

namespace {

// Result of a nested loop that a quit (or QuitWaits) ended rather than a handle.
constexpr int kQuitResult = -1;
std::vector<QPointer<QEventLoop>> g_waits;

}  // namespace

QtUiThread::QtUiThread() = default;

QtUiThread::~QtUiThread() = default;

// A handle has at most one watch: a new callback replaces the old one, and an empty callback just
// ends it.
void QtUiThread::WatchHandle(platform::WaitHandle handle, std::function<void()> onReadable) {
    if (auto old = m_watches.find(handle); old != m_watches.end()) {
        old->second->setEnabled(false);
        // A callback ending its own watch: the notifier goes once its signal has returned.
        if (handle == m_dispatching) old->second.release()->deleteLater();
        m_watches.erase(old);
    }
    if (!onReadable) return;
    auto notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this, handle, callback = std::move(onReadable)] {
                         // A callback may run a nested loop in which another watch fires, so the
                         // outer handle is put back afterwards.
                         const platform::WaitHandle outer = m_dispatching;
                         m_dispatching = handle;
                         callback();
                         m_dispatching = outer;
                     });
    m_watches.emplace(handle, std::move(notifier));
}

void QtUiThread::QuitWaits() {
    for (const auto& loop : g_waits) {
        // This only asks the loop to stop; the wait takes its own entry out once exec returns, so
        // the list does not change during this walk.
        if (loop) loop->exit(kQuitResult);
    }
}

int QtUiThread::WaitWithMessagePump(std::span<const platform::WaitHandle> handles) {
    QEventLoop loop;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        auto notifier = std::make_unique<QSocketNotifier>(handles[i], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop,
                         [&loop, i] { loop.exit(static_cast<int>(i)); });
        notifiers.push_back(std::move(notifier));
    }
    // A quit of the application ends every running loop, this one included.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                     [&loop] { loop.exit(kQuitResult); });
    g_waits.emplace_back(&loop);
    const int result = loop.exec();
    std::erase_if(g_waits, [&loop](const QPointer<QEventLoop>& p) { return p == &loop || !p; });
    // With two handles, 0 and 1 are passed on as the index of the readable one; any other result
    // becomes -1.
    return result >= 0 && result < static_cast<int>(handles.size()) ? result : -1;
}

// The event is shared because the caller may give up before the task has run. The task stays
// queued and still runs later, so it must not refer to the caller's locals.
bool QtUiThread::SendToUiThread(std::function<void()> task, int timeoutMs) {
    auto done = std::make_shared<platform::Event>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [task = std::move(task), done] {
            task();
            done->Set();
        },
        Qt::QueuedConnection);
    return done->Wait(timeoutMs);
}

void QtUiThread::PostToUiThread(std::function<void()> task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                              Qt::QueuedConnection);
}
