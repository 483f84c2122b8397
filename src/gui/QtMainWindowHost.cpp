#include "gui/QtMainWindowHost.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include "app/ConsoleDlg.h"
#include "gui/ConsoleWindow.h"

QtMainWindowHost::QtMainWindowHost() = default;
QtMainWindowHost::~QtMainWindowHost() = default;

void QtMainWindowHost::CloseOnTerminationRequest(platform::WaitHandle request) {
    if (request == platform::kNoWaitHandle) return;
    m_termination = std::make_unique<QSocketNotifier>(request, QSocketNotifier::Read);
    QObject::connect(m_termination.get(), &QSocketNotifier::activated, [this] {
        m_termination->setEnabled(false);
        if (m_window != nullptr) m_window->close();
    });
}

IWindowPort& QtMainWindowHost::CreateMainWindow() {
    m_window = std::make_unique<ConsoleWindow>();
    return *m_window;
}

int QtMainWindowHost::RunModal(CConsoleDlg& dlg) {
    m_window->Attach(&dlg);
    dlg.OnInitDialog();
    // A screen smaller than the window gets scroll bars instead of a cut-off window.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableSize();
        m_window->resize(m_window->size().boundedTo(available));
    }
    // A closing path taken during the opening (a termination request while its message box
    // was up) has already ended the window: it is not shown again.
    const int result = m_window->Ended() ? m_window->result() : m_window->exec();
    m_window->Attach(nullptr);
    return result;
}

void QtMainWindowHost::DestroyMainWindow() { m_window.reset(); }
