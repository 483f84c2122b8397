#pragma once

// The request composers. Each reads the window through the port at the moment of the call
// and returns the complete TStream text; none changes the window nor shows anything. Field
// values go in verbatim, and an amount field contributes the amount text it shows.

#include <string>

class IWindowPort;

// One kind of request: the composer a command names, with the code (directive or tran code),
// the section and the extra element lines it passes.
using RequestComposer = std::string (*)(const IWindowPort& window, const std::string& code,
                                        const std::string& section,
                                        const std::string& extraElements);

// Device directives: the envelope, the directive's own lines, then MsgPump when it is checked.
// BeginTicket: ticket type, greeting and the window handle.
std::string ComposeBeginTicket(const IWindowPort& window, const std::string& code,
                               const std::string& section, const std::string& extraElements);
// LineItemDisplay: the typed item, or the current sample item for "Use Random Item" (the
// caller moves the rotation first).
std::string ComposeLineItemDisplay(const IWindowPort& window, const std::string& code,
                                   const std::string& section, const std::string& extraElements);
std::string ComposeCardDataCollection(const IWindowPort& window, const std::string& code,
                                      const std::string& section,
                                      const std::string& extraElements);
std::string ComposeAuthorization(const IWindowPort& window, const std::string& code,
                                 const std::string& section, const std::string& extraElements);
// The directive line, then the extra elements (a prompt's lines).
std::string ComposePromptedDirective(const IWindowPort& window, const std::string& code,
                                     const std::string& section,
                                     const std::string& extraElements);
// The directive line alone; extra elements are not sent.
std::string ComposePlainDirective(const IWindowPort& window, const std::string& code,
                                  const std::string& section, const std::string& extraElements);
// A code that names no directive: the envelope and MsgPump only.
std::string ComposeUnknownDirective(const IWindowPort& window, const std::string& code,
                                    const std::string& section,
                                    const std::string& extraElements);

// Transaction and admin requests named by a tran code. extraElements go in at the start of the
// common tail.
std::string ComposeTransactionRequest(const IWindowPort& window, const std::string& code,
                                      const std::string& section, const std::string& extraElements);
