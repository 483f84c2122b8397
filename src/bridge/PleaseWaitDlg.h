#pragma once

// The Please Wait window of a running command: names the command, keeps the main window
// disabled so that no second command can start, and offers Cancel during the control call
// when the command allows it. Cancel sets the checkout server's cancel event.

#include <memory>
#include <string>

#include "window/WindowPort.h"

class CPleaseWaitDlg {
public:
    CPleaseWaitDlg() = default;
    ~CPleaseWaitDlg() { DestroyWindow(); }
    CPleaseWaitDlg(const CPleaseWaitDlg&) = delete;
    CPleaseWaitDlg& operator=(const CPleaseWaitDlg&) = delete;

    // Disables `owner` if it is enabled and opens the window over it, with no Cancel button.
    // False when the window cannot be created; the owner is then enabled again.
    bool Create(IWindowPort& owner);
    bool IsOpen() const { return m_view != nullptr; }

    // Every call below is safe, and does nothing, without a window.
    void SetCommandText(const std::string& label, bool cancelAllowed);
    // Around the control call: Cancel shown and enabled when allowed; then greyed.
    void BeginCall();
    void EndCall();
    // Sets the cancel event through the owner, then greys Cancel: one press per call.
    void OnCancelButton();
    // Closes the window and enables the owner again if Create disabled it.
    void DestroyWindow();

    bool m_bCancelAllowed = false;
    IWindowPort* m_pDisabledOwner = nullptr;
    bool m_bOwnerDisabled = false;

private:
    void ShowCancel(bool visible, bool enabled);

    IWindowPort* m_pOwner = nullptr;
    std::unique_ptr<IPleaseWaitView> m_view;
    bool m_cancelVisible = false;
};
