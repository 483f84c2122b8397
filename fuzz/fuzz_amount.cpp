// The amount rule on any typed or set text: the field always shows an amount with two decimals
// and never more than the longest amount it takes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "window/AmountEdit.h"
#include "window/ControlIds.h"
#include "window/MemoryWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryWindow window;
    static CAmountEdit amount;
    static bool bound = false;
    if (!bound) {
        window.SubclassAmountEdit(IDC_AMOUNT, amount);
        amount.SetAmount(100);  // as the window opens: "1.00"
        bound = true;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    CAmountEdit rule;
    const std::string formatted = rule.FormatAmount(text);
    if (formatted.size() < 4 || formatted[formatted.size() - 3] != '.') std::abort();

    window.SetDlgItemText(IDC_AMOUNT, text);
    const std::string shown = window.GetDlgItemText(IDC_AMOUNT);
    if (shown != amount.GetAmountText()) std::abort();
    if (shown.size() < 4 || shown[shown.size() - 3] != '.') std::abort();
    if (shown.size() > CAmountEdit::kMaxLength + 1) std::abort();
    return 0;
}
