/*
 * Builds the window before the logic that refers to it, links the two and opens them.
 */
#include "QtConsole.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <utility>

#include "app/ConsoleDlg.h"
#include "gui/ConsoleWindow.h"

QtConsole::QtConsole(std::string keepLogsAs)
    : m_dir(std::move(keepLogsAs)),
      m_window(std::make_unique<ConsoleWindow>()),
      m_dlg(std::make_unique<CConsoleDlg>(*m_window)) {
    m_window->Attach(m_dlg.get());
    const bool initialised = m_dlg->OnInitDialog();
    m_window->show();
    // The wait stands before the &&, so it runs even when OnInitDialog returned false.
    m_opened = QTest::qWaitForWindowExposed(m_window.get()) && initialised;
}

QtConsole::~QtConsole() {
    // Unlinking comes first, so the window keeps no pointer to the destroyed logic; the logic then
    // goes before its window.
    m_window->Attach(nullptr);
    m_dlg.reset();
    m_window.reset();
    CloseTopLevelWindows();
}

void CloseTopLevelWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) window->close();
}

QString ArtifactPath(const QString& name) {
    QDir().mkpath(QStringLiteral(TILLBRIDGE_ARTIFACT_DIR));
    return QStringLiteral(TILLBRIDGE_ARTIFACT_DIR "/") + name;
}
