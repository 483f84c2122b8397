#pragma once

// The Receipt window (template 131, window/DialogTables.h): caption "Receipt Info", OK at the
// top, the receipt in a read-only fixed-pitch edit 40 columns wide between two column rulers.
// It handles no command of its own; OK, Enter, Escape and the close box all close it.

#include <string>

class IWindowPort;

class CReceiptDlg {
public:
    // Runs the window modally over `owner` with m_receiptText in its edit; returns when the
    // operator has closed it. How it was closed is not looked at.
    void DoModal(IWindowPort& owner);

    std::string m_receiptText;
};
