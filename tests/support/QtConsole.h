#pragma once

// The real console window for Qt tests, offscreen. It works in a fresh temporary directory
// (TempDir), attaches the console's logic and opens the window the way the application does
// (OnInitDialog, then shown). When it goes, the logic is detached, the window destroyed and
// every other top-level window closed, so no window left open holds the activation of the
// next case, and the directory is removed.

#include <QString>
#include <memory>
#include <string>

#include "TempDir.h"

class CConsoleDlg;
class ConsoleWindow;

class QtConsole {
public:
    // `keepLogsAs` names the kept copy of the logs, as for TempDir.
    explicit QtConsole(std::string keepLogsAs = {});
    ~QtConsole();
    QtConsole(const QtConsole&) = delete;
    QtConsole& operator=(const QtConsole&) = delete;

    // OnInitDialog returned true and the window was exposed.
    bool Opened() const { return m_opened; }

    ConsoleWindow& Window() const { return *m_window; }
    CConsoleDlg& Dlg() const { return *m_dlg; }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::unique_ptr<ConsoleWindow> m_window;
    std::unique_ptr<CConsoleDlg> m_dlg;
    bool m_opened = false;
};

// Closes every top-level window.
void CloseTopLevelWindows();

// Where a test saves a picture: the build tree's artifact directory, created if missing.
QString ArtifactPath(const QString& name);
