#pragma once

// A day log replayed: every exchange the console recorded, and the request that a new one is
// answered with. A request is matched by its command (directive or tran code) and, among the
// recorded requests of that command, by the one that is byte for byte equal once the volatile
// values are set aside (trace and time values, the window, the references earlier replies
// returned); several alike answer in the order they were recorded, each once. The recorded
// replies are kept masked by the simulator's card-number rule, so a card number a day log holds
// in the clear is never sent.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tillgate {

// Elements whose values a replay sets aside when it compares two requests.
const std::vector<std::string_view>& ReplayVolatileElements();
// A request with the values of the volatile elements taken out, their tags kept.
std::string ReplayKey(std::string_view request);

// One recorded exchange, and what its reply says for the pad to play.
struct RecordedExchange {
    std::string where;  // "file:line" of its request record
    std::string trace;  // its trace number
    std::string command;
    std::string key;
    std::string reply;  // masked
    // Read from the reply; "" when it has none of them (or is no XML).
    std::string status, code, text, brand, lastFour, entry, paymentType, cardId, authorize,
        purchase;
};

enum class ReplayMode { Strict, Fallback };

class ReplayBook {
public:
    // Reads the day files in the order given. Nothing, with `error` ("file:line: why"), when one
    // does not hold or none holds an exchange.
    static std::unique_ptr<ReplayBook> Load(const std::vector<std::string>& files,
                                            std::string& error);
    // The same from day files' bytes in memory, each with the name messages give it.
    static std::unique_ptr<ReplayBook> FromText(const std::vector<std::string>& names,
                                                const std::vector<std::string>& texts,
                                                std::string& error);

    std::size_t Size() const { return m_recorded.size(); }

    // The recorded exchange that answers this request, taken so that it answers no other; when
    // there is none, nothing and `miss` says why, naming the closest recorded request and
    // where it is, and the elements it differs in (never their values). Thread-safe.
    const RecordedExchange* Take(std::string_view command, std::string_view request,
                                 std::string& miss);

private:
    explicit ReplayBook(std::vector<RecordedExchange> recorded);
    std::string Closest(std::string_view command, const std::string& key) const;

    struct Alike {
        std::vector<std::size_t> recorded;  // in the order they were recorded
        std::size_t next = 0;               // the first not taken yet
    };
    const std::vector<RecordedExchange> m_recorded;
    std::map<std::string, std::vector<std::size_t>, std::less<>> m_byCommand;
    std::mutex m_lock;
    std::unordered_map<std::string, Alike> m_alike;  // by command and key
};

}  // namespace tillgate
