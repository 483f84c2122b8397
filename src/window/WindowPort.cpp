/*
 * Guards each modal step: a closed window opens nothing, and otherwise a counter spans the view's
 * own step so that the listener hears of the outermost opening and closing.
 */
#include "window/WindowPort.h"

#include "window/ControlIds.h"

// One modal step from its opening to its end, also when the view's step throws.
class IWindowPort::ModalStep {
public:
    explicit ModalStep(IWindowPort& window) : m_window(window) {
        // The count changes before the listener runs, so InModalStep already gives the new state.
        // A box inside a prompt goes 1, 2, 1 and tells nothing.
        if (++m_window.m_modalSteps == 1) Tell();
    }
    ~ModalStep() {
        if (--m_window.m_modalSteps == 0) Tell();
    }
    ModalStep(const ModalStep&) = delete;
    ModalStep& operator=(const ModalStep&) = delete;

private:
    void Tell() const {
        if (m_window.m_modalStepListener) m_window.m_modalStepListener();
    }
    IWindowPort& m_window;
};

void IWindowPort::MessageBox(const std::string& text) {
    if (Closed()) return;
    ModalStep step(*this);
    OpenMessageBox(text);
}

void IWindowPort::ShowAboutBox() {
    if (Closed()) return;
    ModalStep step(*this);
    OpenAboutBox();
}

int IWindowPort::DoModalPrompt(PromptDialogData& data) {
    if (Closed()) return IDCANCEL;
    ModalStep step(*this);
    return OpenPrompt(data);
}

void IWindowPort::DoModalReceipt(const std::string& text) {
    if (Closed()) return;
    ModalStep step(*this);
    OpenReceipt(text);
}
