#pragma once

// The payment control a start option names (the consoles' --control), turned into what
// SetPaymentControl takes and checked once, so a tester hears at start that requests will fail.
//   Linux: a control library's path, as given.
//   Windows: a class identifier in braces ("{01234567-89AB-CDEF-0123-456789ABCDEF}"), as given,
//   or a ProgID ("Vendor.Control"), turned into its class identifier.

#include <string>

namespace platform {

struct PaymentControlChoice {
    std::string control;  // for SetPaymentControl; one that names nothing fails at creation
    std::string problem;  // "" when the control can be created, else one line saying why not
};

PaymentControlChoice ChoosePaymentControl(const std::string& option);

}  // namespace platform
