#pragma once

// The console's secondary windows on Win32, each an in-memory template made from its table
// (window/DialogTables.h): the modeless Please Wait window (107), the Receipt window (131), the
// two prompts (145, 146) and the About box (100).

#include <functional>
#include <string>

#include "win32/Win32Api.h"
#include "window/WindowPort.h"

class Win32UiThread;

class Win32PleaseWait : public IPleaseWaitView {
public:
    // Opens the window at the owner's top-left client corner; `onCancel` runs on a click of
    // its Cancel button. valid() is false when the system refused the window.
    Win32PleaseWait(HWND owner, Win32UiThread& ui, std::function<void()> onCancel);
    ~Win32PleaseWait() override;
    Win32PleaseWait(const Win32PleaseWait&) = delete;
    Win32PleaseWait& operator=(const Win32PleaseWait&) = delete;

    bool valid() const { return m_window != nullptr; }
    HWND Window() const { return m_window; }
    void SetLabel(const std::string& text) override;
    void SetCancelButton(bool visible, bool enabled) override;

private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Win32UiThread& m_ui;
    std::function<void()> m_onCancel;
    HWND m_window = nullptr;
};

// Modal: each returns when the operator has closed the window.
int RunPromptDialog(HWND owner, PromptDialogData& data);
void RunReceiptDialog(HWND owner, const std::string& text);
void RunAboutBox(HWND owner);
