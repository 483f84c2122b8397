#include "Simulator.h"

#include <set>

#include "AmountRules.h"
#include "Receipt.h"
#include "Reply.h"
#include "Request.h"
#include "Texts.h"

namespace tillgate {
namespace {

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

// The name a request is known by: its directive, else its tran code; "" when it has neither in
// a section this simulator serves.
std::string CommandName(const Request& request) {
    const std::string section = request.Section();
    if (section == "Transaction") {
        if (const auto directive = request.Get("Directive")) return *directive;
    }
    if (section == "Transaction" || section == "Admin") return request.Value("TranCode");
    return {};
}

}  // namespace

Simulator::Simulator(Speed speed, platform::NamedEvent& cancelEvent, Reporter& reporter,
                     FaultPlan& faults)
    : m_reporter(reporter), m_faults(faults), m_player(speed, cancelEvent, reporter) {}

std::shared_ptr<Pad> Simulator::PadFor(int pad) {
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
    m_reporter.Report(windows, StatusReport{"LineItem", "ITEM", text});
}

Outcome Simulator::Handle(int padId, std::string_view text) {
    Outcome outcome;
    Request request;
    std::string problem;
    const bool parsed = request.Parse(text, problem);
    // Every request counts, a broken one too ("*" matches it).
    outcome.fault = m_faults.ForRequest(parsed ? CommandName(request) : std::string());
    if (!parsed) {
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
    } else if (outcome.fault && outcome.fault->kind == FaultKind::Hang) {
        // The pad does nothing with the request; only the cancel event (or a stop) ends it.
        outcome.command = Clip(CommandName(request));
        outcome.reply = m_player.Hold(*pad);
    } else {
        outcome.reply = Dispatch(*pad, request, outcome);
    }
    // The status and text for the log, read back from the reply itself.
    xml::Document reply;
    if (reply.Parse(outcome.reply)) {
        const auto text = [&reply](std::string_view name) {
            const std::size_t found = reply.Find(name);
            return found == xml::Document::npos ? std::string() : std::string(reply.Text(found));
        };
        outcome.status = text("CmdStatus");
        outcome.text = text("TextResponse");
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
    if (const DirectiveScript* script = FindDirectiveScript(name)) {
        return m_player.Play(pad, request, *script);
    }
    if (name == "CardDataCollection") return CardDataCollection(pad, request, false);
    if (name == "CardDataCollectionManual") return CardDataCollection(pad, request, true);
    if (name == "Authorization") return Authorization(pad, request);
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
    const int readTime = m_player.timings().cardRead;
    const bool timesOut = limitMs > 0 && limitMs < readTime;
    if (auto ended = m_player.Play(pad, request, manual ? step::kCardKeyed : step::kCardRead,
                                   timesOut ? limitMs : readTime)) {
        reply = *ended;
        return false;
    }
    if (timesOut) {
        m_player.Report(pad, "Idle", "TIMEOUT", "Card read timed out");
        reply = SimpleReply(kOriginDevice, code::kCardReadTimeout, "Error", "Card read timed out");
        return false;
    }
    Pad::Card read;
    read.paymentType = card->paymentType;
    read.brand = card->brand;
    read.lastFour = card->lastFour;
    read.debit = card->debit;
    read.entry = manual ? "KEYED" : (card->debit ? "CHIP" : "CONTACTLESS");
    read.cardId = m_host.NextCardId();
    pad.card = read;
    pad.lastCard = read;
    m_player.Report(pad, "CardRead", "READ", read.brand + " " + MaskedAccount(card->lastFour));
    return true;
}

std::string Simulator::CardDataCollection(Pad& pad, const Request& request, bool manual) {
    const auto useLast = request.Get("UseLastCardID");
    if (useLast && pad.lastCard && *useLast == pad.lastCard->cardId) {
        pad.card = pad.lastCard;
        m_player.Report(pad, "CardRead", "ONFILE",
                        pad.card->brand + " " + MaskedAccount(pad.card->lastFour));
    } else {
        if (const auto placeholder = request.Get("PlaceHolderAmount")) {
            m_player.Report(pad, "Amount", "AMOUNT", "Amount $" + *placeholder);
        }
        std::string reply;
        if (!ReadCard(pad, request, manual, 0, reply)) return reply;
    }
    const Pad::Card& card = *pad.card;
    return ReplyWriter(kOriginDevice, code::kSuccess, "Success", "Card data collected")
        .Open("TranResponse")
        .Element("AcctNo", MaskedAccount(card.lastFour))
        .Element("CardType", card.brand)
        .Element("PaymentType", card.paymentType)
        .Element("EntryMethod", card.entry)
        .Element("CardID", card.cardId)
        .Close()
        .Text();
}

std::string Simulator::Authorization(Pad& pad, const Request& request) {
    std::string tranCode = request.Get("TranCode").value_or(pad.ticketType);
    if (tranCode.empty()) tranCode = "Sale";
    const bool batched = GoesIntoBatch(tranCode);
    // A value that is not an amount is refused before the pad is touched.
    const AuthorizationAmounts amounts = ReadAmounts(request, batched);
    if (!amounts.refusal.empty()) {
        return SimpleReply(kOriginServer, code::kInvalidValue, "Error", amounts.refusal);
    }
    if (kTicketTypes.find(tranCode) == kTicketTypes.end()) {
        return SimpleReply(kOriginServer, code::kUnknownCommand, "Error",
                           "Unknown TranCode " + Clip(tranCode));
    }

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
        if (auto ended = m_player.Play(pad, request, step::kPin)) return *ended;
    }

    AmountFacts facts = amounts.facts;
    facts.stored = m_host.Stored().count;
    facts.hostTimeoutMs = m_player.timings().hostTimeout;
    const AmountDecision decision = DecideAmount(facts);
    if (!facts.offline) {
        if (decision.verdict == Verdict::HostTimeout) {
            if (auto ended = m_player.Play(pad, request, step::kHostTimeout, decision.hostWaitMs)) {
                return *ended;
            }
            m_player.Report(pad, "Idle", "TIMEOUT", "Host did not answer");
            const VerdictReply& timeout = ReplyFor(decision.verdict);
            return SimpleReply(timeout.origin, timeout.returnCode, timeout.status, timeout.text);
        }
        if (auto ended = m_player.Play(pad, request, step::kHost)) return *ended;
    }

    Record record;
    record.tranCode = tranCode;
    record.invoiceNo = request.Value("InvoiceNo");
    record.brand = card.brand;
    record.lastFour = card.lastFour;
    record.amount = decision.amount;
    record.purchase = facts.purchase;
    record.debit = card.debit;
    // An eWIC sale may be voided later only when its authorisation allowed it.
    record.voidable = card.paymentType != "EBTeWIC" || request.Is("VoidOnEWIC", "Allow");
    record.state = !decision.Approved()                         ? Record::State::Declined
                   : decision.verdict == Verdict::StoredOffline ? Record::State::Stored
                   : batched                                    ? Record::State::Batched
                                                                : Record::State::Unbatched;
    record = m_host.File(record, request.Get("RefNo"));

    const VerdictReply& verdict = ReplyFor(decision.verdict);
    const std::string acqRefData = "K" + record.recordNo.substr(2) + "|" + card.entry.substr(0, 1);
    const std::string processData = "|00|" + std::to_string(100000 + record.amount % 900000);
    ReplyWriter reply(verdict.origin, verdict.returnCode, verdict.status, verdict.text);
    reply.Open("TranResponse")
        .Element("MerchantID", "TILLGATE-SIM")
        .Element("AcctNo", MaskedAccount(card.lastFour))
        .Element("CardType", card.brand)
        .Element("TranCode", tranCode)
        .Element("AuthCode", record.authCode)
        .Element("CaptureStatus", record.state == Record::State::Batched ? "Captured" : "")
        .Element("RefNo", record.refNo)
        .Element("InvoiceNo", record.invoiceNo);
    if (const auto operatorId = request.Get("OperatorID")) reply.Element("OperatorID", *operatorId);
    reply.Open("Amount")
        .Element("Purchase", FormatAmount(record.purchase))
        .Element("Authorize", FormatAmount(decision.Authorized()));
    for (std::size_t i = 1; i < amounts.parts.size(); ++i) {
        const AmountPart& part = amounts.parts[i];
        if (part.sent) reply.Element(part.name, FormatAmount(part.cents));
    }
    if (decision.donation > 0) reply.Element("DonationAmount", FormatAmount(decision.donation));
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
    AddPrintData(reply, SaleReceipt(record, card.entry, amounts, decision));

    m_player.Report(pad, verdict.status, decision.Approved() ? "APPR" : "DECL",
                    std::string(verdict.text) + " $" +
                        FormatAmount(decision.Approved() ? decision.amount : decision.total));
    return reply.Text();
}

std::string Simulator::VoidByRecord(Pad& pad, const Request& request, const std::string& code) {
    if (auto ended = m_player.Play(pad, request, step::kVoid)) return *ended;
    const std::optional<Record> record =
        m_host.Void(request.Value("RecordNo"), code == "VoidSaleByRecordNo" ? "Sale" : "Return");
    if (!record) {
        m_player.Report(pad, "Declined", "DECL", "Void declined");
        return SimpleReply(kOriginProcessor, code::kRecordNotFound, "Declined",
                           "Void declined - record not found, not voidable or already voided");
    }
    ReplyWriter reply(kOriginProcessor, code::kSuccess, "Approved", "VOIDED");
    reply.Open("TranResponse")
        .Element("MerchantID", "TILLGATE-SIM")
        .Element("AcctNo", MaskedAccount(record->lastFour))
        .Element("CardType", record->brand)
        .Element("TranCode", code)
        .Element("AuthCode", record->authCode)
        .Element("RefNo", record->refNo)
        .Element("InvoiceNo", record->invoiceNo)
        .Open("Amount")
        .Element("Purchase", FormatAmount(record->purchase))
        .Element("Authorize", FormatAmount(record->amount))
        .Close()
        .Element("RecordNo", record->recordNo)
        .Close();
    AddPrintData(reply, VoidReceipt(*record));
    m_player.Report(pad, "Approved", "VOID", "Voided $" + FormatAmount(record->amount));
    return reply.Text();
}

std::string Simulator::BatchSummary(const Request& request) {
    const BatchTotals totals = m_host.Totals();
    return ReplyWriter(kOriginProcessor, code::kSuccess, "Success", "Batch summary")
        .Command("SequenceNo", request.Value("SequenceNo"))
        .Open("BatchSummary")
        .Element("BatchItemCount", std::to_string(totals.Items()))
        .Element("BatchNo", std::to_string(totals.batchNo))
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
    if (auto ended = m_player.Play(pad, request, step::kSettle)) return *ended;
    // Totals the console carries over from its summary must match the host's; a close
    // without them is taken on the host's own totals.
    const std::optional<ClosedBatch> closed = m_host.Close(
        {request.Get("BatchItemCount"), request.Get("NetBatchTotal"), request.Get("BatchNo")});
    if (!closed) {
        return SimpleReply(kOriginProcessor, code::kBatchMismatch, "Declined",
                           "Batch not closed - totals do not match the host's");
    }
    return ReplyWriter(kOriginProcessor, code::kSuccess, "Success",
                       "Batch " + std::to_string(closed->batchNo) + " closed")
        .Command("SequenceNo", request.Value("SequenceNo"))
        .Open("BatchClose")
        .Element("BatchNo", std::to_string(closed->batchNo))
        .Element("BatchItemCount", std::to_string(closed->items))
        .Element("NetBatchTotal", FormatAmount(closed->net))
        .Close()
        .Text();
}

std::string Simulator::SafStatistics(const Request& request) {
    const StoredSales stored = m_host.Stored();
    return ReplyWriter(kOriginServer, code::kSuccess, "Success",
                       std::to_string(stored.count) + " stored offline")
        .Command("SequenceNo", request.Value("SequenceNo"))
        .Open("SAFStatistics")
        .Element("SAFCount", std::to_string(stored.count))
        .Element("SAFAmount", FormatAmount(stored.amount))
        .Close()
        .Text();
}

std::string Simulator::SafForwardAll(Pad& pad, const Request& request) {
    if (auto ended = m_player.Play(pad, request, step::kForward)) return *ended;
    const ForwardedSales sent = m_host.ForwardAll();
    return ReplyWriter(kOriginProcessor, code::kSuccess, "Success",
                       std::to_string(sent.forwarded) + " forwarded, " +
                           std::to_string(sent.declined) + " declined")
        .Command("SequenceNo", request.Value("SequenceNo"))
        .Open("SAFForwardAll")
        .Element("SAFForwardedCount", std::to_string(sent.forwarded))
        .Element("SAFForwardedAmount", FormatAmount(sent.amount))
        .Element("SAFDeclinedCount", std::to_string(sent.declined))
        .Close()
        .Text();
}

}  // namespace tillgate
