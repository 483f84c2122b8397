#pragma once

// The RStream replies of the simulator: CR LF line ends, tab indentation, element texts escaped
// and card numbers masked. Every reply starts with a CmdResponse block.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillgate {

// Where a reply's decision was made, as CmdResponse's ResponseOrigin names it.
inline constexpr const char* kOriginServer = "Server";        // the simulator itself
inline constexpr const char* kOriginDevice = "Device";        // the PIN pad or its cardholder
inline constexpr const char* kOriginProcessor = "Processor";  // the (simulated) card host

// Return codes (HLVXReturnCode) of the simulator's replies.
namespace code {
inline constexpr const char* kSuccess = "000000";
inline constexpr const char* kDeclined = "001001";
inline constexpr const char* kCancelled = "001002";
inline constexpr const char* kHostTimeout = "001003";
inline constexpr const char* kBatchMismatch = "001004";
inline constexpr const char* kRecordNotFound = "001005";
inline constexpr const char* kOfflineLimit = "001006";
inline constexpr const char* kCardReadTimeout = "001007";
inline constexpr const char* kMalformed = "002001";
inline constexpr const char* kUnknownCommand = "002002";
inline constexpr const char* kTooLarge = "002003";
inline constexpr const char* kBusy = "002004";
inline constexpr const char* kInvalidValue = "002005";
inline constexpr const char* kShuttingDown = "002006";
inline constexpr const char* kNotRecorded = "002007";
inline constexpr const char* kNoRule = "002008";
}  // namespace code

class ReplyWriter {
public:
    ReplyWriter(std::string_view origin, std::string_view returnCode, std::string_view status,
                std::string_view text);

    // Opens a block under the root (TranResponse, BatchSummary, PrintData...).
    ReplyWriter& Open(std::string_view name);
    ReplyWriter& Close();
    ReplyWriter& Element(std::string_view name, std::string_view value);
    // Elements of the CmdResponse block that follow the four fixed ones.
    ReplyWriter& Command(std::string_view name, std::string_view value);

    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::string>> m_command;
    std::string m_body;
    std::vector<std::string> m_open;
};

// A reply that is only a CmdResponse block.
std::string SimpleReply(std::string_view origin, std::string_view returnCode,
                        std::string_view status, std::string_view text);

// A reply of this writer with elements set: the first element of each name takes the text
// given (escaped and masked as every text), and a name it lacks is added to its TranResponse
// block (made when it has none).
std::string WithElements(std::string reply,
                         const std::vector<std::pair<std::string, std::string>>& elements);

}  // namespace tillgate
