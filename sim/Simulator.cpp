#include "Simulator.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <thread>

#include "Reply.h"
#include "Texts.h"
#include "platform/NamedEvent.h"

namespace tillgate {

Timings TimingsFor(Speed speed) {
    Timings t;
    if (speed == Speed::Instant) return t;
    t.ticket = 150;
    t.cardRead = 1500;
    t.pin = 1200;
    t.host = 800;
    t.hostTimeout = 4000;
    t.signature = 2000;
    t.prompt = 1500;
    t.cardRemoval = 800;
    t.initDevice = 1500;
    t.reboot = 2500;
    return t;
}

namespace {

// Every element name the console sends, and the envelope's: anything else is ignored and named
// in the verbose log.
const std::set<std::string, std::less<>> kKnownElements = {"TStream",
                                                           "Transaction",
                                                           "Admin",
                                                           "Directive",
                                                           "TranCode",
                                                           "Greeting",
                                                           "WindowHWND",
                                                           "LineItem",
                                                           "MsgPump",
                                                           "PaymentType",
                                                           "UseLastCardID",
                                                           "CardType",
                                                           "PlaceHolderAmount",
                                                           "OperatorID",
                                                           "InvoiceNo",
                                                           "RefNo",
                                                           "Amount",
                                                           "Purchase",
                                                           "Tax",
                                                           "FSAAmount",
                                                           "SurchargeWithLookup",
                                                           "FoodstampAmount",
                                                           "CashBack",
                                                           "PaymentFee",
                                                           "Discount",
                                                           "Gratuity",
                                                           "PaymentFeeDescription",
                                                           "GratuitySuggestions",
                                                           "CustomerCode",
                                                           "BalanceOnEBT",
                                                           "BalanceOnEWIC",
                                                           "VoidOnEWIC",
                                                           "Donation",
                                                           "DonationQuestion",
                                                           "PLUItem1",
                                                           "ItemPrice1",
                                                           "ItemQty1",
                                                           "AuthCode",
                                                           "VoucherNo",
                                                           "AcqRefData",
                                                           "ProcessData",
                                                           "SecondsForCardRead",
                                                           "ForceOffline",
                                                           "MaxTransactions",
                                                           "OfflineTransactionPurchaseLimit",
                                                           "Terms",
                                                           "TermsTimeOut",
                                                           "Question",
                                                           "QuestionTimeout",
                                                           "AnswerYes",
                                                           "AnswerNo",
                                                           "MerchantID",
                                                           "UserTrace",
                                                           "POSPackageID",
                                                           "SequenceNo",
                                                           "TranType",
                                                           "RecordNo",
                                                           "Frequency",
                                                           "ResponseTimeout",
                                                           "BatchSummary",
                                                           "BatchItemCount",
                                                           "BatchNo",
                                                           "CreditPurchaseAmount",
                                                           "CreditPurchaseCount",
                                                           "CreditReturnAmount",
                                                           "CreditReturnCount",
                                                           "DebitPurchaseAmount",
                                                           "DebitPurchaseCount",
                                                           "DebitReturnAmount",
                                                           "DebitReturnCount",
                                                           "NetBatchTotal"};

// Ticket types the host knows; only sales and returns go into the batch.
const std::set<std::string, std::less<>> kTicketTypes = {
    "Sale",  "Return", "ZeroAuth",  "Balance",    "Voucher",      "VoideWICSale",
    "Issue", "Reload", "VoidIssue", "VoidReload", "VoidGiftSale", "CashOut"};

// The test card each payment type reads; only the last four digits ever leave this table.
struct TestCard {
    const char* paymentType;
    const char* brand;
    const char* lastFour;
    bool debit;
};
constexpr TestCard kTestCards[] = {
    {"Credit", "VISA", "1111", false}, {"Debit", "MASTERCARD", "4444", true},
    {"EBTFood", "EBT", "0008", true},  {"EBTCash", "EBT", "0008", true},
    {"EBTeWIC", "EWIC", "0016", true}, {"GIFT", "GIFT", "7006", false},
};

std::string Masked(const char* lastFour) { return std::string("XXXXXXXXXXXX") + lastFour; }

std::string Clip(std::string_view text, std::size_t limit = 64) {
    return std::string(text.substr(0, limit));
}

// The number a field's leading digits give, at most `cap`; 0 without digits.
long LeadingNumber(std::string_view text, long cap) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min(cap, value * 10 + (c - '0'));
    }
    return value;
}

std::string Now(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

// A receipt line of 40 columns: the label left, the value right.
std::string Columns(const std::string& left, const std::string& right) {
    const std::size_t used = left.size() + right.size();
    return left + std::string(used < 40 ? 40 - used : 1, ' ') + right;
}

}  // namespace

// A request's elements, looked up by name at any depth (first in document order).
class Simulator::Request {
public:
    bool Parse(std::string_view text, std::string& problem) {
        const pugi::xml_parse_result result =
            m_doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result) {
            problem = std::string("Request is not well-formed XML: ") + result.description();
            return false;
        }
        const pugi::xml_node root = m_doc.document_element();
        if (std::string_view(root.name()) != "TStream") {
            problem = "Request is not a TStream document";
            return false;
        }
        m_section = root.first_child();
        while (m_section && m_section.type() != pugi::node_element) {
            m_section = m_section.next_sibling();
        }
        return true;
    }
    std::optional<std::string> Get(std::string_view name) const {
        const pugi::xml_node node = m_doc.find_node([name](const pugi::xml_node& n) {
            return n.type() == pugi::node_element && name == n.name();
        });
        if (!node) return std::nullopt;
        return std::string(node.child_value());
    }
    std::string Value(std::string_view name) const { return Get(name).value_or(""); }
    bool Is(std::string_view name, std::string_view value) const {
        const auto got = Get(name);
        return got && *got == value;
    }
    std::string Section() const { return m_section ? m_section.name() : ""; }
    // The names of unknown elements, each once, at most 16. Walks the tree without recursion:
    // a request may nest as deep as its megabyte allows.
    std::vector<std::string> UnknownElements() const {
        struct Walker : pugi::xml_tree_walker {
            std::vector<std::string> names;
            bool for_each(pugi::xml_node& node) override {
                if (node.type() != pugi::node_element) return true;
                if (kKnownElements.find(node.name()) != kKnownElements.end()) return true;
                const std::string name = Clip(node.name());
                if (std::find(names.begin(), names.end(), name) == names.end()) {
                    names.push_back(name);
                }
                return names.size() < 16;
            }
        } walker;
        const_cast<pugi::xml_document&>(m_doc).traverse(walker);
        return walker.names;
    }

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_section;
};

struct Simulator::Pad {
    std::mutex busy;  // held for the whole of a request
    std::atomic<unsigned long> window{0};
    // Guarded by busy:
    bool ticketOpen = false;
    std::string ticketType;
    struct Card {
        std::string paymentType, brand, lastFour, entry, cardId;
        bool debit = false;
    };
    std::optional<Card> card;      // read in this ticket
    std::optional<Card> lastCard;  // kept across tickets for UseLastCardID
};

struct Simulator::Record {
    // Unbatched: approved, but of a kind the batch does not total (balance, gift, ...).
    enum class State { Stored, Batched, Unbatched, Declined, Voided };
    std::string recordNo, tranCode, refNo, authCode, invoiceNo, brand, lastFour;
    std::int64_t amount = 0;  // authorised
    std::int64_t purchase = 0;
    bool debit = false;
    bool voidable = true;
    State state = State::Batched;
};

Simulator::Simulator(Speed speed, platform::NamedEvent& cancelEvent, Reporter& reporter)
    : m_speed(speed),
      m_timings(TimingsFor(speed)),
      m_cancelEvent(cancelEvent),
      m_reporter(reporter) {}

Simulator::~Simulator() = default;

void Simulator::Stop() { m_stopping = true; }

Simulator::Wait Simulator::Pause(int milliseconds, bool cancellable) {
    using Clock = std::chrono::steady_clock;
    if (m_stopping) return Wait::Stopping;
    if (milliseconds <= 0) return Wait::Done;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (m_stopping) return Wait::Stopping;
        if (cancellable && m_cancelEvent.IsSet()) return Wait::Cancelled;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return Wait::Done;
        // The cancel event wakes this wait at once; the stop flag is looked at every 20 ms.
        const int slice = static_cast<int>(std::min<long long>(left, 20));
        if (cancellable) {
            m_cancelEvent.Wait(slice);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        }
    }
}

std::string Simulator::WaitEndedReply(Wait wait) {
    if (wait == Wait::Stopping) {
        return SimpleReply(kOriginServer, code::kShuttingDown, "Error",
                           "Tillgate is shutting down - request not completed");
    }
    return SimpleReply(kOriginDevice, code::kCancelled, "Cancelled",
                       "Cancelled - the cancel event was set");
}

void Simulator::Report(const Pad& pad, std::string padState, std::string mnemonic,
                       std::string displayMsg) {
    m_reporter.Report(pad.window.load(), StatusReport{std::move(padState), std::move(mnemonic),
                                                      std::move(displayMsg)});
}

std::shared_ptr<Simulator::Pad> Simulator::PadFor(int pad) {
    std::lock_guard<std::mutex> lock(m_padsLock);
    auto& slot = m_pads[pad];
    if (!slot) slot = std::make_shared<Pad>();
    return slot;
}

void Simulator::ShowHandedOverLineItem(const std::string& text) {
    std::vector<unsigned long> windows;
    {
        std::lock_guard<std::mutex> lock(m_padsLock);
        for (const auto& [id, pad] : m_pads) {
            const unsigned long window = pad->window.load();
            if (window != 0) windows.push_back(window);
        }
    }
    // Pushed to every console with a ticket's window; left in the block once.
    const StatusReport report{"LineItem", "ITEM", text};
    for (unsigned long window : windows) m_reporter.Push(window, report);
    m_reporter.Leave(report);
}

Outcome Simulator::Handle(int padId, std::string_view text) {
    Outcome outcome;
    Request request;
    std::string problem;
    if (!request.Parse(text, problem)) {
        outcome.reply = SimpleReply(kOriginServer, code::kMalformed, "Error", problem);
        outcome.status = "Error";
        outcome.text = problem;
        return outcome;
    }
    outcome.ignoredElements = request.UnknownElements();
    const std::shared_ptr<Pad> pad = PadFor(padId);
    std::unique_lock<std::mutex> busy(pad->busy, std::try_to_lock);
    if (!busy.owns_lock()) {
        outcome.command = Clip(request.Get("Directive").value_or(request.Value("TranCode")));
        outcome.reply = SimpleReply(kOriginServer, code::kBusy, "Error",
                                    "PIN pad busy - one request at a time");
    } else {
        outcome.reply = Dispatch(*pad, request, outcome);
    }
    // The status and text for the log, read back from the reply itself.
    pugi::xml_document reply;
    if (reply.load_string(outcome.reply.c_str())) {
        outcome.status = reply.select_node("//CmdStatus").node().child_value();
        outcome.text = reply.select_node("//TextResponse").node().child_value();
    }
    return outcome;
}

std::string Simulator::Dispatch(Pad& pad, const Request& request, Outcome& outcome) {
    const std::string section = request.Section();
    if (section == "Transaction") {
        if (const auto directive = request.Get("Directive")) {
            outcome.command = Clip(*directive);
            return Directive(pad, request, *directive);
        }
    }
    if (section == "Transaction" || section == "Admin") {
        if (const auto tranCode = request.Get("TranCode")) {
            outcome.command = Clip(*tranCode);
            return Transaction(pad, request, *tranCode);
        }
        return SimpleReply(kOriginServer, code::kMalformed, "Error",
                           "Request names no Directive and no TranCode");
    }
    return SimpleReply(kOriginServer, code::kMalformed, "Error",
                       "Request has no Transaction or Admin section");
}

std::string Simulator::Directive(Pad& pad, const Request& request, const std::string& name) {
    const auto success = [](const char* text) {
        return SimpleReply(kOriginDevice, code::kSuccess, "Success", text);
    };
    if (name == "BeginTicket") return BeginTicket(pad, request);
    if (name == "LineItemDisplay") {
        Report(pad, "LineItem", "ITEM", request.Value("LineItem"));
        if (const Wait w = Pause(m_timings.ticket, false); w != Wait::Done) {
            return WaitEndedReply(w);
        }
        return success("Line item displayed");
    }
    if (name == "ClearLineItemDisplay") {
        Report(pad, "Ticket", "CLEAR", "");
        return success("Line item display cleared");
    }
    if (name == "CardDataCollection") return CardDataCollection(pad, request, false);
    if (name == "CardDataCollectionManual") return CardDataCollection(pad, request, true);
    if (name == "Authorization") return Authorization(pad, request);
    if (name == "EndTicket") {
        pad.ticketOpen = false;
        pad.card.reset();
        Report(pad, "Idle", "THANKS", "Thank you");
        if (const Wait w = Pause(m_timings.ticket, false); w != Wait::Done) {
            return WaitEndedReply(w);
        }
        return success("Ticket ended");
    }
    if (name == "GetSignature" || name == "AcceptTerms" || name == "GetAnswer" ||
        name == "GetPhoneNumber" || name == "GetID" || name == "VerifyCardRemoved") {
        return Prompt(pad, request, name);
    }
    if (name == "InitializeEMVDevice") {
        Report(pad, "Initializing", "INIT", "Loading EMV parameters");
        if (const Wait w = Pause(m_timings.initDevice, false); w != Wait::Done) {
            return WaitEndedReply(w);
        }
        Report(pad, "Idle", "READY", "Ready");
        return success("EMV device initialized");
    }
    if (name == "RebootPinPad") {
        pad.ticketOpen = false;
        pad.card.reset();
        Report(pad, "Rebooting", "BOOT", "Rebooting");
        if (const Wait w = Pause(m_timings.reboot, false); w != Wait::Done) {
            return WaitEndedReply(w);
        }
        Report(pad, "Idle", "READY", "Ready");
        return success("PIN pad rebooted");
    }
    return SimpleReply(kOriginServer, code::kUnknownCommand, "Error",
                       "Unknown Directive " + Clip(name));
}

std::string Simulator::Transaction(Pad& pad, const Request& request, const std::string& code) {
    if (code == "ServerVersion") {
        return ReplyWriter(kOriginServer, code::kSuccess, "Success", "tillgate-sim 1.0")
            .Command("ServerVersion", "tillgate-sim 1.0")
            .Command("SequenceNo", request.Value("SequenceNo"))
            .Text();
    }
    if (code == "BatchSummary") return BatchSummary(request);
    if (code == "BatchClose") return BatchClose(pad, request);
    if (code == "SAF_Statistics") return SafStatistics(request);
    if (code == "SAF_ForwardAll") return SafForwardAll(pad, request);
    if (code == "VoidSaleByRecordNo" || code == "VoidReturnByRecordNo") {
        return VoidByRecord(pad, request, code);
    }
    return SimpleReply(kOriginServer, code::kUnknownCommand, "Error",
                       "Unknown TranCode " + Clip(code));
}

std::string Simulator::BeginTicket(Pad& pad, const Request& request) {
    // WindowHWND names the console's report endpoint; a value that is not a number pushes to
    // no one.
    unsigned long window = 0;
    const std::string hwnd = request.Value("WindowHWND");
    const auto [end, error] = std::from_chars(hwnd.data(), hwnd.data() + hwnd.size(), window);
    if (error != std::errc() || end != hwnd.data() + hwnd.size()) window = 0;
    pad.window = window;
    pad.ticketOpen = true;
    pad.ticketType = request.Value("TranCode");
    pad.card.reset();
    const std::string greeting = request.Value("Greeting");
    Report(pad, "TicketOpen", "WELCOME", greeting.empty() ? "Welcome" : greeting);
    if (const Wait w = Pause(m_timings.ticket, false); w != Wait::Done) return WaitEndedReply(w);
    return ReplyWriter(kOriginDevice, code::kSuccess, "Success", "Ticket started")
        .Open("TranResponse")
        .Element("TranCode", pad.ticketType)
        .Close()
        .Text();
}

bool Simulator::ReadCard(Pad& pad, const Request& request, bool manual, int limitMs,
                         std::string& reply) {
    // A demanded card type wins over the payment type; the cardholder who may choose takes
    // credit.
    std::string type = request.Value("PaymentType");
    if (request.Is("CardType", "Credit")) type = "Credit";
    if (request.Is("CardType", "Debit") && !request.Is("CardType", "Credit")) type = "Debit";
    const TestCard* card = &kTestCards[0];
    for (const TestCard& candidate : kTestCards) {
        if (type == candidate.paymentType) card = &candidate;
    }
    Report(pad, "WaitingForCard", manual ? "KEYED" : "INSERT",
           manual ? "Key in card number" : "Insert, tap or swipe card");
    const int readTime = m_timings.cardRead;
    const bool timesOut = limitMs > 0 && limitMs < readTime;
    if (const Wait w = Pause(timesOut ? limitMs : readTime, true); w != Wait::Done) {
        Report(pad, "Cancelled", "CANCEL", "Cancelled");
        reply = WaitEndedReply(w);
        return false;
    }
    if (timesOut) {
        Report(pad, "Idle", "TIMEOUT", "Card read timed out");
        reply = SimpleReply(kOriginDevice, code::kCardReadTimeout, "Error", "Card read timed out");
        return false;
    }
    Pad::Card read;
    read.paymentType = card->paymentType;
    read.brand = card->brand;
    read.lastFour = card->lastFour;
    read.debit = card->debit;
    read.entry = manual ? "KEYED" : (card->debit ? "CHIP" : "CONTACTLESS");
    {
        std::lock_guard<std::mutex> lock(m_hostLock);
        char id[16];
        std::snprintf(id, sizeof id, "CID%06llu",
                      static_cast<unsigned long long>(m_nextCard++ % 1000000));
        read.cardId = id;
    }
    pad.card = read;
    pad.lastCard = read;
    Report(pad, "CardRead", "READ", read.brand + " " + Masked(card->lastFour));
    return true;
}

std::string Simulator::CardDataCollection(Pad& pad, const Request& request, bool manual) {
    const auto useLast = request.Get("UseLastCardID");
    if (useLast && pad.lastCard && *useLast == pad.lastCard->cardId) {
        pad.card = pad.lastCard;
        Report(pad, "CardRead", "ONFILE",
               pad.card->brand + " " + Masked(pad.card->lastFour.c_str()));
    } else {
        if (const auto placeholder = request.Get("PlaceHolderAmount")) {
            Report(pad, "Amount", "AMOUNT", "Amount $" + *placeholder);
        }
        std::string reply;
        if (!ReadCard(pad, request, manual, 0, reply)) return reply;
    }
    const Pad::Card& card = *pad.card;
    return ReplyWriter(kOriginDevice, code::kSuccess, "Success", "Card data collected")
        .Open("TranResponse")
        .Element("AcctNo", Masked(card.lastFour.c_str()))
        .Element("CardType", card.brand)
        .Element("PaymentType", card.paymentType)
        .Element("EntryMethod", card.entry)
        .Element("CardID", card.cardId)
        .Close()
        .Text();
}

std::string Simulator::Prompt(Pad& pad, const Request& request, const std::string& name) {
    struct Step {
        const char* state;
        const char* mnemonic;
        std::string display;
        int time;
    };
    Step step{"Prompt", "PROMPT", "", m_timings.prompt};
    if (name == "GetSignature") step = {"Signature", "SIGN", "Please sign", m_timings.signature};
    if (name == "AcceptTerms") step.display = request.Value("Terms");
    if (name == "GetAnswer") step.display = request.Get("Question").value_or("Question?");
    if (name == "GetPhoneNumber") step.display = "Enter phone number";
    if (name == "GetID") step.display = "Enter ID number";
    if (name == "VerifyCardRemoved") {
        step = {"RemoveCard", "REMOVE", "Please remove card", m_timings.cardRemoval};
    }
    Report(pad, step.state, step.mnemonic, step.display);
    // The simulated cardholder answers within every time-out the console offers (10 s at least).
    if (const Wait w = Pause(step.time, true); w != Wait::Done) {
        Report(pad, "Cancelled", "CANCEL", "Cancelled");
        return WaitEndedReply(w);
    }
    std::string text = "Card removed", element = "CardRemoved", value = "Y";
    if (name == "GetSignature") {
        text = "Signature captured";
        element = "Signature";
        value = "10,10:40,30:70,12:100,35:130,15";
    } else if (name == "AcceptTerms") {
        text = "Terms accepted";
        element = "TermsAccepted";
    } else if (name == "GetAnswer") {
        value = request.Get("AnswerYes").value_or("YES");
        text = "Answer: " + value;
        element = "Answer";
    } else if (name == "GetPhoneNumber") {
        text = "Phone number entered";
        element = "PhoneNumber";
        value = "5555550123";
    } else if (name == "GetID") {
        text = "ID entered";
        element = "IDNumber";
        value = "XXXXX4321";
    } else {
        pad.card.reset();
    }
    ReplyWriter reply(kOriginDevice, code::kSuccess, "Success", text);
    reply.Open("TranResponse").Element(element, value).Close();
    Report(pad, "Ticket", "OK", "Thank you");
    return reply.Text();
}

std::string Simulator::Authorization(Pad& pad, const Request& request) {
    // The amounts: Purchase always, the others when sent; a value that is not an amount is
    // refused before the pad is touched.
    struct Part {
        const char* name;
        int sign;  // +1 adds to the total, -1 takes off, 0 is part of the purchase
        std::int64_t cents = 0;
        bool sent = false;
    };
    Part parts[] = {
        {"Purchase", 1},        {"Tax", 0},      {"FSAAmount", 0},  {"SurchargeWithLookup", 1},
        {"FoodstampAmount", 0}, {"CashBack", 1}, {"PaymentFee", 1}, {"Discount", -1},
        {"Gratuity", 1}};
    for (Part& part : parts) {
        const auto text = request.Get(part.name);
        if (!text) continue;
        const auto cents = ParseAmount(*text);
        if (!cents) {
            return SimpleReply(kOriginServer, code::kInvalidValue, "Error",
                               std::string("Invalid amount in ") + part.name);
        }
        part.cents = *cents;
        part.sent = true;
    }
    if (!parts[0].sent) {
        return SimpleReply(kOriginServer, code::kInvalidValue, "Error", "Purchase amount missing");
    }
    const std::int64_t purchase = parts[0].cents;
    std::int64_t total = 0;
    for (const Part& part : parts) total += part.sign * part.cents;
    std::string tranCode = request.Get("TranCode").value_or(pad.ticketType);
    if (tranCode.empty()) tranCode = "Sale";
    if (kTicketTypes.find(tranCode) == kTicketTypes.end()) {
        return SimpleReply(kOriginServer, code::kUnknownCommand, "Error",
                           "Unknown TranCode " + Clip(tranCode));
    }
    const bool batched = tranCode == "Sale" || tranCode == "Return";
    if (batched && purchase == 0) {
        return SimpleReply(kOriginServer, code::kInvalidValue, "Error",
                           "Purchase must be above 0.00");
    }
    // A discount larger than the rest leaves nothing to pay, never a negative total.
    total = std::max<std::int64_t>(total, 0);
    std::int64_t donation = 0;
    if (request.Is("Donation", "AllowRoundUp")) donation = (100 - total % 100) % 100;
    if (request.Is("Donation", "AllowSuggestive")) donation = 100;
    total += donation;

    if (!pad.card) {
        int limit = 0;
        if (const auto seconds = request.Get("SecondsForCardRead")) {
            limit = static_cast<int>(LeadingNumber(*seconds, 3600)) * 1000;
        }
        std::string reply;
        if (!ReadCard(pad, request, false, limit, reply)) return reply;
    }
    const Pad::Card card = *pad.card;
    if (card.debit) {
        Report(pad, "PINEntry", "PIN", "Enter PIN");
        if (const Wait w = Pause(m_timings.pin, true); w != Wait::Done) {
            Report(pad, "Cancelled", "CANCEL", "Cancelled");
            return WaitEndedReply(w);
        }
    }

    // The amount rules, on the cents of Purchase.
    const int cents = static_cast<int>(purchase % 100);
    const bool offline = request.Is("ForceOffline", "Y");
    std::int64_t authorised = total;
    std::string status = "Approved";
    std::string text = "APPROVED";
    const char* returnCode = code::kSuccess;
    const char* origin = kOriginProcessor;
    Record::State state = batched ? Record::State::Batched : Record::State::Unbatched;
    if (offline) {
        origin = kOriginServer;
        std::lock_guard<std::mutex> lock(m_hostLock);
        const auto stored = std::count_if(m_records.begin(), m_records.end(), [](const Record& r) {
            return r.state == Record::State::Stored;
        });
        const auto maxText = request.Get("MaxTransactions");
        const auto limit = ParseAmount(request.Value("OfflineTransactionPurchaseLimit"));
        if (maxText && !maxText->empty() && stored >= LeadingNumber(*maxText, 1000000)) {
            status = "Declined";
            text = "OFFLINE LIMIT REACHED";
            returnCode = code::kOfflineLimit;
        } else if (limit && total > *limit) {
            status = "Declined";
            text = "OVER OFFLINE LIMIT";
            returnCode = code::kOfflineLimit;
        } else {
            text = "APPROVED - STORED OFFLINE";
            state = Record::State::Stored;
        }
        if (status == "Declined") state = Record::State::Declined;
    } else {
        Report(pad, "Authorizing", "HOST", "Processing - please wait");
        if (cents == 99) {
            int wait = m_timings.hostTimeout;
            if (const auto seconds = request.Get("ResponseTimeout"); seconds && wait > 0) {
                const int asked = static_cast<int>(LeadingNumber(*seconds, 60));
                if (asked > 0) wait = std::min(asked, 60) * 1000;
            }
            if (const Wait w = Pause(wait, true); w != Wait::Done) {
                Report(pad, "Cancelled", "CANCEL", "Cancelled");
                return WaitEndedReply(w);
            }
            Report(pad, "Idle", "TIMEOUT", "Host did not answer");
            return SimpleReply(kOriginServer, code::kHostTimeout, "Error",
                               "Host time-out - no answer from the processor");
        }
        if (const Wait w = Pause(m_timings.host, false); w != Wait::Done) return WaitEndedReply(w);
        if (cents == 5) {
            status = "Declined";
            text = "DECLINED";
            returnCode = code::kDeclined;
            state = Record::State::Declined;
        } else if (cents == 51) {
            authorised = total / 2;
            text = "PARTIAL AP";
        }
    }

    Record record;
    {
        std::lock_guard<std::mutex> lock(m_hostLock);
        const std::uint64_t number = m_nextRecord++;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "TG%04d%06llu", m_batchNo % 10000,
                      static_cast<unsigned long long>(number % 1000000));
        record.recordNo = buffer;
        std::snprintf(buffer, sizeof buffer, "%06llu",
                      static_cast<unsigned long long>((number * 7919) % 1000000));
        record.authCode = status == "Approved" ? buffer : "";
        record.refNo = request.Get("RefNo").value_or(std::to_string(number));
        record.invoiceNo = request.Value("InvoiceNo");
        record.tranCode = tranCode;
        record.brand = card.brand;
        record.lastFour = card.lastFour;
        record.amount = authorised;
        record.purchase = purchase;
        record.debit = card.debit;
        // An eWIC sale may be voided later only when its authorisation allowed it.
        record.voidable = card.paymentType != "EBTeWIC" || request.Is("VoidOnEWIC", "Allow");
        record.state = state;
        m_records.push_back(record);
    }
    const std::string acqRefData = "K" + record.recordNo.substr(2) + "|" + card.entry.substr(0, 1);
    const std::string processData = "|00|" + std::to_string(100000 + record.amount % 900000);

    ReplyWriter reply(origin, returnCode, status, text);
    reply.Open("TranResponse")
        .Element("MerchantID", "TILLGATE-SIM")
        .Element("AcctNo", Masked(card.lastFour.c_str()))
        .Element("CardType", card.brand)
        .Element("TranCode", tranCode)
        .Element("AuthCode", record.authCode)
        .Element("CaptureStatus", state == Record::State::Batched ? "Captured" : "")
        .Element("RefNo", record.refNo)
        .Element("InvoiceNo", record.invoiceNo);
    if (const auto operatorId = request.Get("OperatorID")) reply.Element("OperatorID", *operatorId);
    reply.Open("Amount")
        .Element("Purchase", FormatAmount(purchase))
        .Element("Authorize", FormatAmount(status == "Approved" ? authorised : 0));
    for (std::size_t i = 1; i < std::size(parts); ++i) {
        if (parts[i].sent) reply.Element(parts[i].name, FormatAmount(parts[i].cents));
    }
    if (donation > 0) reply.Element("DonationAmount", FormatAmount(donation));
    reply.Close()
        .Element("AcqRefData", acqRefData)
        .Element("RecordNo", record.recordNo)
        .Element("ProcessData", processData)
        .Element("EntryMethod", card.entry);
    const bool ebt = card.paymentType == "EBTFood" || card.paymentType == "EBTCash";
    if ((ebt && request.Is("BalanceOnEBT", "Allow")) ||
        (card.paymentType == "EBTeWIC" && request.Is("BalanceOnEWIC", "Allow")) ||
        tranCode == "Balance") {
        reply.Element("Balance", "123.45");
    }
    reply.Close();

    // The receipt: 40 columns; lines of dots only print as blank lines.
    std::vector<std::string> lines;
    std::string title = tranCode;
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    lines.push_back(title);
    lines.push_back(Columns("DATE: " + Now("%m/%d/%Y"), "TIME: " + Now("%H:%M:%S")));
    lines.push_back(Columns("CARD: " + card.brand, Masked(card.lastFour.c_str())));
    lines.push_back("ENTRY: " + card.entry);
    if (!record.invoiceNo.empty()) lines.push_back(Columns("INVOICE: ", record.invoiceNo));
    lines.push_back(Columns("REF: ", record.refNo));
    if (!record.authCode.empty()) lines.push_back(Columns("AUTH CODE: ", record.authCode));
    lines.push_back(Columns("RECORD: ", record.recordNo));
    lines.push_back("........................................");
    lines.push_back(Columns("AMOUNT:", "$" + FormatAmount(purchase)));
    for (std::size_t i = 1; i < std::size(parts); ++i) {
        if (parts[i].sent && parts[i].sign != 0 && parts[i].cents != 0) {
            lines.push_back(
                Columns(std::string(parts[i].name) + ":",
                        (parts[i].sign < 0 ? "-$" : "$") + FormatAmount(parts[i].cents)));
        }
    }
    if (donation > 0) lines.push_back(Columns("DONATION:", "$" + FormatAmount(donation)));
    lines.push_back(Columns("TOTAL:", "$" + FormatAmount(total)));
    if (status == "Approved" && authorised != total) {
        lines.push_back(Columns("APPROVED AMOUNT:", "$" + FormatAmount(authorised)));
    }
    lines.push_back("........................................");
    lines.push_back(text);
    if (status == "Approved" && batched) {
        lines.push_back("....I AGREE TO PAY THE ABOVE TOTAL");
        lines.push_back("....AMOUNT ACCORDING TO CARD ISSUER");
        lines.push_back("....AGREEMENT");
    }
    reply.Open("PrintData");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        reply.Element("Line" + std::to_string(i + 1), lines[i]);
    }
    reply.Close();

    Report(pad, status, status == "Approved" ? "APPR" : "DECL",
           text + " $" + FormatAmount(status == "Approved" ? authorised : total));
    return reply.Text();
}

std::string Simulator::VoidByRecord(Pad& pad, const Request& request, const std::string& code) {
    const std::string recordNo = request.Value("RecordNo");
    const std::string kind = code == "VoidSaleByRecordNo" ? "Sale" : "Return";
    Report(pad, "Authorizing", "HOST", "Processing void");
    if (const Wait w = Pause(m_timings.host, false); w != Wait::Done) return WaitEndedReply(w);
    Record record;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_hostLock);
        for (Record& candidate : m_records) {
            if (candidate.recordNo != recordNo) continue;
            const bool open = candidate.state == Record::State::Batched ||
                              candidate.state == Record::State::Stored;
            if (open && candidate.tranCode == kind && candidate.voidable) {
                candidate.state = Record::State::Voided;
                record = candidate;
                found = true;
            }
            break;
        }
    }
    if (!found) {
        Report(pad, "Declined", "DECL", "Void declined");
        return SimpleReply(kOriginProcessor, code::kRecordNotFound, "Declined",
                           "Void declined - record not found, not voidable or already voided");
    }
    ReplyWriter reply(kOriginProcessor, code::kSuccess, "Approved", "VOIDED");
    reply.Open("TranResponse")
        .Element("MerchantID", "TILLGATE-SIM")
        .Element("AcctNo", Masked(record.lastFour.c_str()))
        .Element("CardType", record.brand)
        .Element("TranCode", code)
        .Element("AuthCode", record.authCode)
        .Element("RefNo", record.refNo)
        .Element("InvoiceNo", record.invoiceNo)
        .Open("Amount")
        .Element("Purchase", FormatAmount(record.purchase))
        .Element("Authorize", FormatAmount(record.amount))
        .Close()
        .Element("RecordNo", record.recordNo)
        .Close();
    const std::string title = kind == "Sale" ? "VOID SALE" : "VOID RETURN";
    const std::vector<std::string> lines = {
        title,
        Columns("DATE: " + Now("%m/%d/%Y"), "TIME: " + Now("%H:%M:%S")),
        Columns("CARD: " + record.brand, Masked(record.lastFour.c_str())),
        Columns("REF: ", record.refNo),
        Columns("RECORD: ", record.recordNo),
        "........................................",
        Columns("VOID AMOUNT:", "-$" + FormatAmount(record.amount)),
        "........................................",
        "VOIDED"};
    reply.Open("PrintData");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        reply.Element("Line" + std::to_string(i + 1), lines[i]);
    }
    reply.Close();
    Report(pad, "Approved", "VOID", "Voided $" + FormatAmount(record.amount));
    return reply.Text();
}

namespace {

struct Totals {
    std::int64_t creditPurchase = 0, creditReturn = 0, debitPurchase = 0, debitReturn = 0;
    int creditPurchaseCount = 0, creditReturnCount = 0, debitPurchaseCount = 0,
        debitReturnCount = 0;
    int Items() const {
        return creditPurchaseCount + creditReturnCount + debitPurchaseCount + debitReturnCount;
    }
    std::int64_t Net() const { return creditPurchase + debitPurchase - creditReturn - debitReturn; }
};

}  // namespace

std::string Simulator::BatchSummary(const Request& request) {
    Totals totals;
    int batchNo = 0;
    {
        std::lock_guard<std::mutex> lock(m_hostLock);
        batchNo = m_batchNo;
        for (const Record& r : m_records) {
            if (r.state != Record::State::Batched) continue;
            const bool sale = r.tranCode == "Sale";
            if (r.debit) {
                (sale ? totals.debitPurchase : totals.debitReturn) += r.amount;
                ++(sale ? totals.debitPurchaseCount : totals.debitReturnCount);
            } else {
                (sale ? totals.creditPurchase : totals.creditReturn) += r.amount;
                ++(sale ? totals.creditPurchaseCount : totals.creditReturnCount);
            }
        }
    }
    return ReplyWriter(kOriginProcessor, code::kSuccess, "Success", "Batch summary")
        .Command("SequenceNo", request.Value("SequenceNo"))
        .Open("BatchSummary")
        .Element("BatchItemCount", std::to_string(totals.Items()))
        .Element("BatchNo", std::to_string(batchNo))
        .Element("CreditPurchaseAmount", FormatAmount(totals.creditPurchase))
        .Element("CreditPurchaseCount", std::to_string(totals.creditPurchaseCount))
        .Element("CreditReturnAmount", FormatAmount(totals.creditReturn))
        .Element("CreditReturnCount", std::to_string(totals.creditReturnCount))
        .Element("DebitPurchaseAmount", FormatAmount(totals.debitPurchase))
        .Element("DebitPurchaseCount", std::to_string(totals.debitPurchaseCount))
        .Element("DebitReturnAmount", FormatAmount(totals.debitReturn))
        .Element("DebitReturnCount", std::to_string(totals.debitReturnCount))
        .Element("NetBatchTotal", FormatAmount(totals.Net()))
        .Close()
        .Text();
}

std::string Simulator::BatchClose(Pad& pad, const Request& request) {
    Report(pad, "Settling", "BATCH", "Closing batch");
    if (const Wait w = Pause(m_timings.host, false); w != Wait::Done) return WaitEndedReply(w);
    std::lock_guard<std::mutex> lock(m_hostLock);
    int items = 0;
    std::int64_t net = 0;
    for (const Record& r : m_records) {
        if (r.state != Record::State::Batched) continue;
        ++items;
        net += r.tranCode == "Sale" ? r.amount : -r.amount;
    }
    // Totals the console carries over from its summary must match the host's; a close
    // without them is taken on the host's own totals.
    const auto sentItems = request.Get("BatchItemCount");
    const auto sentNet = request.Get("NetBatchTotal");
    const auto sentBatch = request.Get("BatchNo");
    const auto sameAmount = [](std::string_view text, std::int64_t cents) {
        const bool negative = !text.empty() && text[0] == '-';
        const auto parsed = ParseAmount(negative ? text.substr(1) : text);
        return parsed && (negative ? -*parsed : *parsed) == cents;
    };
    const bool mismatch = (sentItems && *sentItems != std::to_string(items)) ||
                          (sentNet && !sameAmount(*sentNet, net)) ||
                          (sentBatch && *sentBatch != std::to_string(m_batchNo));
    if (mismatch) {
        return SimpleReply(kOriginProcessor, code::kBatchMismatch, "Declined",
                           "Batch not closed - totals do not match the host's");
    }
    const int closed = m_batchNo++;
    std::erase_if(m_records, [](const Record& r) { return r.state != Record::State::Stored; });
    return ReplyWriter(kOriginProcessor, code::kSuccess, "Success",
                       "Batch " + std::to_string(closed) + " closed")
        .Command("SequenceNo", request.Value("SequenceNo"))
        .Open("BatchClose")
        .Element("BatchNo", std::to_string(closed))
        .Element("BatchItemCount", std::to_string(items))
        .Element("NetBatchTotal", FormatAmount(net))
        .Close()
        .Text();
}

std::string Simulator::SafStatistics(const Request& request) {
    int count = 0;
    std::int64_t amount = 0;
    {
        std::lock_guard<std::mutex> lock(m_hostLock);
        for (const Record& r : m_records) {
            if (r.state != Record::State::Stored) continue;
            ++count;
            amount += r.amount;
        }
    }
    return ReplyWriter(kOriginServer, code::kSuccess, "Success",
                       std::to_string(count) + " stored offline")
        .Command("SequenceNo", request.Value("SequenceNo"))
        .Open("SAFStatistics")
        .Element("SAFCount", std::to_string(count))
        .Element("SAFAmount", FormatAmount(amount))
        .Close()
        .Text();
}

std::string Simulator::SafForwardAll(Pad& pad, const Request& request) {
    Report(pad, "Forwarding", "SAF", "Forwarding stored transactions");
    if (const Wait w = Pause(m_timings.host, false); w != Wait::Done) return WaitEndedReply(w);
    int forwarded = 0, declined = 0;
    std::int64_t amount = 0;
    {
        std::lock_guard<std::mutex> lock(m_hostLock);
        for (Record& r : m_records) {
            if (r.state != Record::State::Stored) continue;
            // The host applies its decline rule when the stored sale reaches it.
            if (r.purchase % 100 == 5) {
                r.state = Record::State::Declined;
                ++declined;
            } else {
                const bool batched = r.tranCode == "Sale" || r.tranCode == "Return";
                r.state = batched ? Record::State::Batched : Record::State::Unbatched;
                ++forwarded;
                amount += r.amount;
            }
        }
    }
    return ReplyWriter(
               kOriginProcessor, code::kSuccess, "Success",
               std::to_string(forwarded) + " forwarded, " + std::to_string(declined) + " declined")
        .Command("SequenceNo", request.Value("SequenceNo"))
        .Open("SAFForwardAll")
        .Element("SAFForwardedCount", std::to_string(forwarded))
        .Element("SAFForwardedAmount", FormatAmount(amount))
        .Element("SAFDeclinedCount", std::to_string(declined))
        .Close()
        .Text();
}

}  // namespace tillgate
