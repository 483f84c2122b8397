#pragma once

// The two request composers. Each reads the window through the port at the moment of the call
// and returns the complete TStream text; neither changes the window nor shows anything. Field
// values go in verbatim, and an amount field contributes the amount text it shows.

#include <string>

class IWindowPort;

// Device directives. extraElements go in after the Directive line of AcceptTerms and
// GetAnswer. LineItemDisplay sends the current sample item for "Use Random Item": the caller
// moves the rotation first.
std::string ComposeDirectiveRequest(const IWindowPort& window, const std::string& code,
                                    const std::string& section, const std::string& extraElements);

// Transaction and admin requests named by a tran code. extraElements go in at the start of the
// common tail.
std::string ComposeTransactionRequest(const IWindowPort& window, const std::string& code,
                                      const std::string& section, const std::string& extraElements);
