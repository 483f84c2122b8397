#include "gui/QtUiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// The nested loops of the waits under way, innermost last. UI thread only.
std::vector<QPointer<QEventLoop>> g_waits;

bool OnUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

QtUiThread::QtUiThread() = default;

QtUiThread::~QtUiThread() = default;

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
                         const platform::WaitHandle outer = m_dispatching;
                         m_dispatching = handle;
                         callback();
                         m_dispatching = outer;
                     });
    m_watches.emplace(handle, std::move(notifier));
}

void QtUiThread::QuitWaits() {
    for (const auto& loop : g_waits) {
        if (loop) loop->exit(-1);
    }
}

int QtUiThread::WaitWithMessagePump(std::span<const platform::WaitHandle> handles) {
    for (const platform::WaitHandle handle : handles) {
        if (handle < 0) return -1;  // nothing could ever signal it: a failed wait
    }
    // The result is the handle that fired, never the loop's exit code: QCoreApplication::exit
    // ends every loop with its own code (0 for quit), which must not read as handle 0.
    int signalled = -1;
    QEventLoop loop;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        notifiers.push_back(std::make_unique<QSocketNotifier>(handles[i], QSocketNotifier::Read));
    }
    for (std::size_t i = 0; i < notifiers.size(); ++i) {
        QObject::connect(notifiers[i].get(), &QSocketNotifier::activated, &loop,
                         [&loop, &notifiers, &signalled, i] {
                             if (signalled < 0) signalled = static_cast<int>(i);
                             // A handle stays signalled; a notifier left on would fire again
                             // and again while a wait nested in this one runs.
                             for (auto& notifier : notifiers) notifier->setEnabled(false);
                             loop.exit(0);
                         });
    }
    g_waits.emplace_back(&loop);
    // A quit requested before the call ends this loop at once (Qt refuses to start a loop then).
    loop.exec();
    std::erase_if(g_waits, [&loop](const QPointer<QEventLoop>& p) { return p == &loop || !p; });
    return signalled;
}

bool QtUiThread::SendToUiThread(std::function<void()> task, int timeoutMs) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    if (OnUiThread()) {
        // Waiting for our own queue would only time out; the task runs here instead.
        task();
        return true;
    }
    // The task and its done event belong to the queued call, so a task that runs after the
    // sender gave up still has everything it captured.
    auto done = std::make_shared<platform::Event>();
    QMetaObject::invokeMethod(
        app,
        [task = std::move(task), done] {
            task();
            done->Set();
        },
        Qt::QueuedConnection);
    return done->Wait(timeoutMs);
}

void QtUiThread::PostToUiThread(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;  // no UI thread left to run it
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}
