#include <filesystem>
#include <system_error>

#include "platform/PaymentControlChoice.h"

namespace platform {

PaymentControlChoice ChoosePaymentControl(const std::string& option) {
    // Loaded at the first request, as the build's own is; only a missing file is told of now.
    std::error_code error;
    if (std::filesystem::is_regular_file(option, error)) return {option, ""};
    return {option, "--control " + option +
                        ": no such control library; every request will get the 008002 reply"};
}

}  // namespace platform
