/*
 * Ties a wait window to the owner it blocks: Create disables the owner and opens the view, and
 * DestroyWindow reverses both. In between, BeginCall, EndCall and a press of Cancel all change the
 * button through ShowCancel, which remembers visibility so that greying never reveals a hidden
 * button.
 */
#include "bridge/PleaseWaitDlg.h"

#include "bridge/CancelEvent.h"

bool CPleaseWaitDlg::Create(IWindowPort& owner) {
    m_pOwner = &owner;
    // An owner that was already disabled is left out of the bookkeeping, so closing this window
    // does not enable it.
    if (owner.IsWindowEnabled()) {
        owner.EnableWindow(false);
        m_pDisabledOwner = &owner;
        m_bOwnerDisabled = true;
    }
    m_view = owner.CreatePleaseWait([this] { OnCancelButton(); });
    if (!m_view) {
        if (m_bOwnerDisabled) owner.EnableWindow(true);
        m_bOwnerDisabled = false;
        return false;
    }
    ShowCancel(false, false);
    return true;
}

void CPleaseWaitDlg::SetCommandText(const std::string& label, bool cancelAllowed) {
    m_bCancelAllowed = cancelAllowed;
    if (m_view) m_view->SetLabel(label);
}

void CPleaseWaitDlg::BeginCall() {
    if (m_bCancelAllowed) ShowCancel(true, true);
}

void CPleaseWaitDlg::EndCall() { ShowCancel(m_cancelVisible, false); }

void CPleaseWaitDlg::OnCancelButton() {
    if (m_pOwner != nullptr) CancelEvent(*m_pOwner, 'S');
    ShowCancel(m_cancelVisible, false);
}

void CPleaseWaitDlg::DestroyWindow() {
    if (m_bOwnerDisabled && m_pDisabledOwner != nullptr) m_pDisabledOwner->EnableWindow(true);
    // Cleared so that the destructor's second call does nothing.
    m_bOwnerDisabled = false;
    m_view.reset();
}

void CPleaseWaitDlg::ShowCancel(bool visible, bool enabled) {
    m_cancelVisible = visible;
    if (m_view) m_view->SetCancelButton(visible, enabled);
}
