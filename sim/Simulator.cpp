/*
 * Takes a request from its text to its reply. Handle draws the request's fault, claims the
 * caller's pad and then holds the request, replays a recorded exchange or calls Dispatch, which
 * asks the rules first and leaves the rest to the pad's steps and the host. A card read is kept in
 * the pad, so a later Authorization on the same pad can use it. m_padsLock guards the map of pads,
 * while each pad's own busy lock admits one request at a time. A step that is ended early supplies
 * the reply itself, and the request stops there.
 */
#include "Simulator.h"

#include <set>

#include "AmountRules.h"
#include "Receipt.h"
#include "Reply.h"
#include "Request.h"
#include "Texts.h"
#include "sim/rules/Names.h"

namespace tillgate {
namespace {

// Ticket types the host knows; only sales and returns go into the batch.
const std::set<std::string, std::less<>> kTicketTypes = {
    "Sale",  "Return", "ZeroAuth",  "Balance",    "Voucher",      "VoideWICSale",
    "Issue", "Reload", "VoidIssue", "VoidReload", "VoidGiftSale", "CashOut"};

// The payment type a request's card is read for: a demanded card type wins over the payment
// type; the cardholder who may choose takes credit.
std::string PaymentTypeOf(const Request& request) {
    // CardType counts only when it is exactly one of these two values. Anything else leaves the
    // choice to PaymentType, which reads as "" when it is missing.
    if (request.Is("CardType", "Credit")) return "Credit";
    if (request.Is("CardType", "Debit")) return "Debit";
    return request.Value("PaymentType");
}

}  // namespace

// A null replay means that requests are answered live; replayMode is looked at only when there is
// a replay.
Simulator::Simulator(Speed speed, platform::NamedEvent& cancelEvent, Reporter& reporter,
                     FaultPlan& faults, const Answers& answers, ReplayBook* replay,
                     ReplayMode replayMode)
    : m_reporter(reporter),
      m_faults(faults),
      m_answers(answers),
      m_replay(replay),
      m_replayMode(replayMode),
      m_player(speed, cancelEvent, reporter) {}

std::shared_ptr<Pad> Simulator::PadFor(int pad) {
    std::lock_guard<std::mutex> lock(m_padsLock);
    // A pad's first request creates its entry. The caller gets a shared pointer, so it can go on
    // using the pad after the map's lock is released.
    auto& slot = m_pads[pad];
    if (!slot) slot = std::make_shared<Pad>();
    return slot;
}

void Simulator::ShowHandedOverLineItem(const std::string& text) {
    // The handles are copied out under the lock and reported after it is released, so a report
    // never holds up a request that is looking for its pad. window is loaded atomically because
    // the pad's busy lock is not taken here; 0 means that the pad has no window to push to.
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
    // A request that does not parse has "" as its command, and problem then holds the text for the
    // error reply.
    const bool parsed = request.Parse(text, problem);
    const std::string command = parsed ? CommandName(request) : std::string();
    // Every request counts, a broken one too ("*" matches it).
    outcome.fault = m_faults.ForRequest(command);
    // The recorded reply of a replay, or in strict mode the error that there is none.
    const auto fromReplay = [&]() -> const RecordedExchange* {
        // Take gives null when nothing recorded fits and explains why in miss. Outside strict mode
        // outcome.reply is then left empty, which tells the code below to answer the request some
        // other way.
        std::string miss;
        const RecordedExchange* recorded = m_replay->Take(command, text, miss);
        outcome.notes.push_back(recorded ? "replayed " + recorded->where
                                         : "no recorded reply: " + miss);
        if (!recorded && m_replayMode == ReplayMode::Strict) {
            outcome.reply = SimpleReply(kOriginServer, code::kNotRecorded, "Error",
                                        "No recorded reply for " +
                                            (command.empty() ? std::string("this request")
                                                             : Clip(command)) +
                                            ": " + miss);
        }
        return recorded;
    };
    // A broken request is settled without a pad: it gets its recorded reply if there is one, and
    // no pad is looked up or created for it.
    if (!parsed) {
        const RecordedExchange* recorded = m_replay != nullptr ? fromReplay() : nullptr;
        if (recorded) outcome.reply = recorded->reply;
        // In strict mode fromReplay has already put its own error here, and that one goes out
        // instead of the parse problem.
        if (outcome.reply.empty()) {
            outcome.reply = SimpleReply(kOriginServer, code::kMalformed, "Error", problem);
        }
    } else {
        outcome.ignoredElements = request.UnknownElements();
        const std::shared_ptr<Pad> pad = PadFor(padId);
        // The lock is tried, not waited for, so a second request for the same pad is turned away
        // at once. It is held until the reply is made, through each wait on the pad, and being
        // declared after pad it is released before the shared pointer lets go.
        std::unique_lock<std::mutex> busy(pad->busy, std::try_to_lock);
        if (!busy.owns_lock()) {
            outcome.command = Clip(request.Get("Directive").value_or(request.Value("TranCode")));
            outcome.reply = SimpleReply(kOriginServer, code::kBusy, "Error",
                                        "PIN pad busy - one request at a time");
        } else if (outcome.fault && outcome.fault->kind == FaultKind::Hang) {
            // The pad does nothing with the request; only the cancel event (or a stop) ends it.
            outcome.command = Clip(command);
            outcome.reply = m_player.Hold(*pad);
        } else if (m_replay != nullptr) {
            outcome.command = Clip(command);
            // There are three ways on from here: a recording is replayed; a miss in strict mode
            // has filled in the reply and nothing more is done; any other miss leaves the reply
            // empty and is answered live.
            if (const RecordedExchange* recorded = fromReplay()) {
                outcome.reply = Replayed(*pad, request, command, *recorded);
            } else if (outcome.reply.empty()) {
                outcome.reply = Dispatch(*pad, request, outcome);
            }
        } else {
            outcome.reply = Dispatch(*pad, request, outcome);
        }
    }
    // The status and text for the log, read back from the reply itself.
    xml::Document reply;
    // A recorded reply need not be XML. If it does not parse, status and text stay empty and the
    // reply still goes out unchanged.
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

RuleAnswer Simulator::Ask(const Request& request, std::string_view command,
                          std::optional<std::string_view> card, Outcome* outcome) const {
    // The rules get a way to look up elements instead of the request itself. The lambda holds a
    // reference, which is good for the length of this call.
    RuleAnswer answer = m_answers.Answer(
        {command, [&request](std::string_view name) { return request.Get(name); }, card});
    // Callers pass a null outcome when the rules used should not show in the request's notes, as
    // Authorization does for its first question and SafForwardAll for each stored sale.
    if (outcome != nullptr && !answer.from.empty()) {
        std::string rules;
        for (const std::string& where : answer.from) rules += (rules.empty() ? "" : ", ") + where;
        outcome->notes.push_back("rules " + rules);
    }
    return answer;
}

std::string Simulator::Finish(Pad& pad, const RuleAnswer& answer, std::string reply) {
    // These reports go to the pad before the reply is returned for sending, and after those of the
    // request's own steps.
    if (answer.reports) {
        for (const RuleReport& report : *answer.reports) {
            m_player.Report(pad, report.padState, report.mnemonic, report.displayMsg);
        }
    }
    if (answer.addElements) reply = WithElements(std::move(reply), *answer.addElements);
    return reply;
}

std::string Simulator::Dispatch(Pad& pad, const Request& request, Outcome& outcome) {
    const std::string section = request.Section();
    std::optional<std::string> name;
    // The assignment in the condition is meant: name takes the Directive, but only inside a
    // Transaction section. A request with both a Directive and a TranCode therefore goes by its
    // Directive, and in an Admin section a Directive is not looked at.
    const bool directive = section == "Transaction" && (name = request.Get("Directive"));
    if (!directive && (section == "Transaction" || section == "Admin")) {
        name = request.Get("TranCode");
        if (!name) {
            return SimpleReply(kOriginServer, code::kMalformed, "Error",
                               "Request names no Directive and no TranCode");
        }
    }
    if (!name) {
        return SimpleReply(kOriginServer, code::kMalformed, "Error",
                           "Request has no Transaction or Admin section");
    }
    outcome.command = Clip(*name);
    // Authorization leaves before the rules are asked below, because it asks them itself, once the
    // card is known.
    if (directive && *name == "Authorization") return Authorization(pad, request, outcome);

    // A card data collection is answered with the card it reads; the others with the card the
    // ticket read, if any.
    const bool readsCard = directive && name->starts_with("CardDataCollection");
    const std::optional<std::string_view> card =
        readsCard  ? std::optional<std::string_view>(TestCardFor(PaymentTypeOf(request)).brand)
        : pad.card ? std::optional<std::string_view>(pad.card->brand)
                   : std::nullopt;
    // card may be a view of the pad's own brand text. It is used here only, before a card read can
    // replace pad.card.
    const RuleAnswer answer = Ask(request, *name, card, &outcome);
    std::string reply;
    // No pad step is played on this path and no card is read, so a CardDataCollection answered by
    // a rule leaves pad.card as it was.
    if (answer.reply) {
        // A reply the rules give answers the request instead of the pad and the host.
        const RuleReply& given = *answer.reply;
        reply = SimpleReply(given.origin.empty() ? kOriginServer : given.origin, given.code,
                            given.status, given.text);
    } else if (directive) {
        reply = Directive(pad, request, *name, answer.card);
    } else {
        reply = Transaction(pad, request, *name);
    }
    // The rule's delay comes on top of the time the pad's steps took, and before the rule's own
    // reports.
    if (answer.delayMs) m_player.Delay(*answer.delayMs);
    return Finish(pad, answer, std::move(reply));
}

std::string Simulator::Directive(Pad& pad, const Request& request, const std::string& name,
                                 const std::optional<RuleCard>& card) {
    // A scripted directive plays the same whatever card the rules gave; only the two card
    // collections below use it.
    if (const DirectiveScript* script = FindDirectiveScript(name)) {
        return m_player.Play(pad, request, *script);
    }
    if (name == "CardDataCollection") return CardDataCollection(pad, request, false, card);
    if (name == "CardDataCollectionManual") return CardDataCollection(pad, request, true, card);
    return SimpleReply(kOriginServer, code::kUnknownCommand, "Error",
                       "Unknown Directive " + Clip(name));
}

std::string Simulator::Transaction(Pad& pad, const Request& request, const std::string& code) {
    // Commands that only ask for figures are answered at once and do not get the pad. Those that
    // close, forward or void do get it, because each plays a step there before the host is
    // touched.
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

// On true, pad.card and pad.lastCard both hold the new card and reply is untouched. On false,
// reply holds the answer to send and the pad keeps the cards it had. A limitMs of 0 means no
// limit.
bool Simulator::ReadCard(Pad& pad, const Request& request, bool manual, int limitMs,
                         const std::optional<RuleCard>& card, std::string& reply) {
    // A card type given by the rules wins over the request's. It picks the whole test card, and
    // with it the payment type and whether a PIN will be asked for.
    const TestCard& test =
        TestCardFor(card && !card->type.empty() ? card->type : PaymentTypeOf(request));
    const int readTime = m_player.timings().cardRead;
    // With a read time of 3000, a limit of 2000 plays the step for 2000 and then reports the
    // timeout, while a limit of 3000 or more lets the read finish.
    const bool timesOut = limitMs > 0 && limitMs < readTime;
    // A value from Play means that the wait was ended early; it is the reply to send, and no
    // timeout is reported on top of it.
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
    read.paymentType = test.paymentType;
    read.brand = test.brand;
    read.lastFour = test.lastFour;
    read.debit = test.debit;
    read.entry = manual ? "KEYED" : (test.debit ? "CHIP" : "CONTACTLESS");
    // Each field the rule leaves empty keeps the test card's value, so a rule that gives only a
    // brand still gets the test card's last four digits. The payment type and the debit mark are
    // not overridden here; they follow the card type chosen above.
    if (card) {
        if (!card->brand.empty()) read.brand = card->brand;
        if (!card->lastFour.empty()) read.lastFour = card->lastFour;
        if (!card->entry.empty()) read.entry = card->entry;
    }
    // The number is drawn only now, so a read that timed out or was ended uses none up.
    read.cardId = m_host.NextCardId();
    pad.card = read;
    // Kept beside pad.card so that CardOnFile can bring this card back when a later request names
    // its CardID.
    pad.lastCard = read;
    m_player.Report(pad, "CardRead", "READ", read.brand + " " + MaskedAccount(read.lastFour));
    return true;
}

bool Simulator::CardOnFile(Pad& pad, const Request& request) {
    const auto useLast = request.Get("UseLastCardID");
    // The ID must be that of the last card read on this pad. With any other ID the function
    // returns false, and its callers go on to read a card.
    if (useLast && pad.lastCard && *useLast == pad.lastCard->cardId) {
        pad.card = pad.lastCard;
        m_player.Report(pad, "CardRead", "ONFILE",
                        pad.card->brand + " " + MaskedAccount(pad.card->lastFour));
        return true;
    }
    // Shown before the card is read, since a false result sends the caller on to the read.
    if (const auto placeholder = request.Get("PlaceHolderAmount")) {
        m_player.Report(pad, "Amount", "AMOUNT", "Amount $" + *placeholder);
    }
    return false;
}

std::string Simulator::CardDataCollection(Pad& pad, const Request& request, bool manual,
                                          const std::optional<RuleCard>& ruleCard) {
    std::string reply;
    // The && calls ReadCard only when no card on file was taken. Past this line one of the two has
    // set pad.card, so it can be dereferenced below. The 0 gives the collection no time limit.
    if (!CardOnFile(pad, request) && !ReadCard(pad, request, manual, 0, ruleCard, reply)) {
        return reply;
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

std::string Simulator::Authorization(Pad& pad, const Request& request, Outcome& outcome) {
    // The request's own TranCode comes first, then the type the pad's ticket was given, then Sale.
    std::string tranCode = request.Get("TranCode").value_or(pad.ticketType);
    if (tranCode.empty()) tranCode = "Sale";
    const bool batched = GoesIntoBatch(tranCode);
    // A value that is not an amount is refused before the pad is touched.
    const AuthorizationAmounts amounts = ReadAmounts(request, batched);
    // The amounts are checked before the tran code, so a request with both wrong is told about the
    // amount. Both checks come before the first step on the pad.
    if (!amounts.refusal.empty()) {
        return SimpleReply(kOriginServer, code::kInvalidValue, "Error", amounts.refusal);
    }
    if (kTicketTypes.find(tranCode) == kTicketTypes.end()) {
        return SimpleReply(kOriginServer, code::kUnknownCommand, "Error",
                           "Unknown TranCode " + Clip(tranCode));
    }

    // A card already on the pad, from an earlier collection for instance, is used as it is: no
    // read, no time limit and no choice of card by the rules.
    if (!pad.card) {
        int limit = 0;
        if (const auto seconds = request.Get("SecondsForCardRead")) {
            // "30" gives 30000. The number is capped at 3600, so the product is at most 3600000
            // and fits an int. A value without leading digits gives 0, which ReadCard takes as no
            // limit.
            limit = static_cast<int>(LeadingNumber(*seconds, 3600)) * 1000;
        }
        // The card it reads is chosen by the rules before the read, by the test card's brand.
        const RuleAnswer choice =
            Ask(request, "Authorization", TestCardFor(PaymentTypeOf(request)).brand, nullptr);
        std::string reply;
        // Only the card of this first answer is used. The rules are asked again below for the real
        // answer, and that second time they are noted in the outcome.
        if (!ReadCard(pad, request, false, limit, choice.card, reply)) return reply;
    }
    // A copy, so that the steps, the record and the reply below all work from the same card.
    const Pad::Card card = *pad.card;
    if (card.debit) {
        if (auto ended = m_player.Play(pad, request, step::kPin)) return *ended;
    }

    // Asked with the brand that was really read, which may differ from the test card's when the
    // first answer replaced it.
    const RuleAnswer answer = Ask(request, "Authorization", card.brand, &outcome);
    const std::optional<HostAnswer> host = HostAnswerOf(answer);
    // Without an answer for the host the request ends here; nothing has been filed, but the card
    // stays on the pad.
    if (!host) {
        return SimpleReply(kOriginServer, code::kNoRule, "Error",
                           "No rule answers this Authorization - the rules give no reply");
    }
    AmountFacts facts = amounts.facts;
    // The host's count of stored sales and the player's timeout complete the facts; both must be
    // in place before DecideAmount is called.
    facts.stored = m_host.Stored().count;
    facts.hostTimeoutMs = m_player.timings().hostTimeout;
    const AmountDecision decision = DecideAmount(facts, *host);
    // An offline sale plays no host step at all and goes straight on to being filed.
    if (!facts.offline) {
        // This branch returns before a Record is made, so a sale that timed out leaves nothing to
        // void, settle or forward. The rule's delay and reports still apply to it.
        if (decision.verdict == Verdict::HostTimeout) {
            if (auto ended = m_player.Play(pad, request, step::kHostTimeout, decision.hostWaitMs)) {
                return *ended;
            }
            if (answer.delayMs) m_player.Delay(*answer.delayMs);
            m_player.Report(pad, "Idle", "TIMEOUT", "Host did not answer");
            return Finish(pad, answer,
                          SimpleReply(decision.reply.origin, decision.reply.returnCode,
                                      decision.reply.status, decision.reply.text));
        }
        if (auto ended = m_player.Play(pad, request, step::kHost)) return *ended;
    }
    // A slow host: the answer comes after the host's own time.
    if (answer.delayMs) m_player.Delay(*answer.delayMs);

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
    // The order of the tests matters. A refusal is Declined whatever its type, and a sale stored
    // offline is Stored even if its type goes into the batch. Of the rest, those for which
    // GoesIntoBatch held become Batched and the others Unbatched.
    record.state = !decision.Approved()                         ? Record::State::Declined
                   : decision.verdict == Verdict::StoredOffline ? Record::State::Stored
                   : batched                                    ? Record::State::Batched
                                                                : Record::State::Unbatched;
    // A stored sale is decided again by the rules when it is sent.
    if (record.state == Record::State::Stored) record.request = request.Text();
    // The record that comes back replaces the one passed in: it carries the authCode, refNo and
    // recordNo that the reply and the receipt print, so filing has to come before both.
    record = m_host.File(record, request.Get("RefNo"));

    const VerdictReply& verdict = decision.reply;
    // The first two characters of the record number are dropped: "AB123" with a CHIP entry gives
    // "K123|C". substr throws if the number has fewer than two characters.
    const std::string acqRefData = "K" + record.recordNo.substr(2) + "|" + card.entry.substr(0, 1);
    // For an amount that is not negative, the last part always has six digits: 1234 gives
    // "|00|101234", and 1234567 leaves 334567 after the division and gives "|00|434567".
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
    // The first part is passed over, as the reply's Purchase was written above from the record. A
    // part without its sent mark gets no element.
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
    // Each switch works for its own kind of card only: BalanceOnEBT does nothing for an EBTeWIC
    // card, nor BalanceOnEWIC for the other two. A Balance request gets the element with any card.
    const bool ebt = card.paymentType == "EBTFood" || card.paymentType == "EBTCash";
    if ((ebt && request.Is("BalanceOnEBT", "Allow")) ||
        (card.paymentType == "EBTeWIC" && request.Is("BalanceOnEWIC", "Allow")) ||
        tranCode == "Balance") {
        reply.Element("Balance", "123.45");
    }
    reply.Close();
    // TranResponse is closed by now, so the print data goes beside it and not into it.
    AddPrintData(reply, SaleReceipt(record, card.entry, amounts, decision));

    m_player.Report(pad, verdict.status, decision.Approved() ? "APPR" : "DECL",
                    verdict.text + " $" +
                        FormatAmount(decision.Approved() ? decision.amount : decision.total));
    // The rule's reports follow the approval or decline reported above, so the rule has the last
    // word on what the console sees.
    return Finish(pad, answer, reply.Text());
}

std::string Simulator::Replayed(Pad& pad, const Request& request, const std::string& command,
                                const RecordedExchange& recorded) {
    // The pad plays the request's steps as far as the recorded reply went, with the recorded
    // card; whatever the live cancel event or a stop does to a wait, the recorded reply goes.
    const bool cancelled = recorded.status == "Cancelled";
    const bool approved = recorded.status == "Approved";
    // Returns true when the step ran to its end, which lets the branches below chain steps with &&
    // and stop at the first that did not.
    const auto play = [&](const PadStep& step) {
        // A recording that was cancelled ends at its first step. For an Authorization with no card
        // on the pad, the card step is shown with a time of 0, Cancelled is reported, and neither
        // the PIN nor the host step follows.
        if (cancelled) {
            m_player.Play(pad, request, step, 0);
            m_player.Report(pad, "Cancelled", "CANCEL", "Cancelled");
            return false;
        }
        // A reply from Play means that the wait was ended; it is dropped here and only stops the
        // remaining steps.
        return !m_player.Play(pad, request, step);
    };
    const auto readCard = [&](bool manual) {
        if (!play(manual ? step::kCardKeyed : step::kCardRead)) return false;
        const TestCard& test = TestCardFor(recorded.paymentType);
        // The recording supplies what was seen of the card, and the test card for its payment type
        // supplies the rest. The values are given by position, so they have to stay in the order
        // of the fields of Pad::Card.
        pad.card = Pad::Card{std::string(test.paymentType), recorded.brand, recorded.lastFour,
                             recorded.entry, recorded.cardId, test.debit};
        pad.lastCard = pad.card;
        m_player.Report(pad, "CardRead", "READ",
                        recorded.brand + " " + MaskedAccount(recorded.lastFour));
        return true;
    };
    const bool answered = cancelled || !recorded.status.empty();
    // Of the recorded errors only a host timeout is played, because the pad had gone as far as the
    // host by then.
    if (!answered || (!cancelled && recorded.status == "Error" &&
                      recorded.code != code::kHostTimeout)) {
        return recorded.reply;  // refused before the pad: nothing to play
    }
    if (const DirectiveScript* script = FindDirectiveScript(command)) {
        // For a cancelled recording only the script's step is played, through the helper that
        // reports the cancel; the whole script would report its normal course.
        if (cancelled) {
            play(script->step);
        } else {
            m_player.Play(pad, request, *script);
        }
    } else if (command == "CardDataCollection" || command == "CardDataCollectionManual") {
        // As in a live collection, a card on file is tried first, and the recorded card is put on
        // the pad only when there is none.
        if (!CardOnFile(pad, request)) readCard(command == "CardDataCollectionManual");
    } else if (command == "Authorization") {
        // The order protects the dereference: if the pad has no card and the read stops, the
        // second half is never evaluated. Only a debit card goes through the PIN step.
        if ((pad.card || readCard(false)) && (!pad.card->debit || play(step::kPin))) {
            if (recorded.code == code::kHostTimeout) {
                if (play(step::kHostTimeout)) {
                    m_player.Report(pad, "Idle", "TIMEOUT", "Host did not answer");
                }
            } else if (play(step::kHost)) {
                // An approval shows the authorized amount, any other result the purchase that was
                // asked for.
                m_player.Report(pad, recorded.status, approved ? "APPR" : "DECL",
                                recorded.text + " $" +
                                    (approved ? recorded.authorize : recorded.purchase));
            }
        }
    } else if (command == "VoidSaleByRecordNo" || command == "VoidReturnByRecordNo") {
        if (play(step::kVoid)) {
            if (approved) {
                m_player.Report(pad, "Approved", "VOID", "Voided $" + recorded.authorize);
            } else {
                m_player.Report(pad, "Declined", "DECL", "Void declined");
            }
        }
    } else if (command == "BatchClose") {
        play(step::kSettle);
    } else if (command == "SAF_ForwardAll") {
        play(step::kForward);
    }
    // The recorded text goes back untouched; the rules are not asked and add no reports or
    // elements.
    return recorded.reply;
}

std::string Simulator::VoidByRecord(Pad& pad, const Request& request, const std::string& code) {
    // The step is played before the host is asked, so a void that is ended at the pad leaves the
    // record as it was.
    if (auto ended = m_player.Play(pad, request, step::kVoid)) return *ended;
    // The host is told which type the command voids, a sale or a return, along with the record
    // number. Nothing comes back when it refuses, and one reply covers each reason.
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
    // The totals are taken once, so the figures of one summary belong together even if another pad
    // files a sale meanwhile.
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
    // Ending the wait at the pad leaves the batch open, since the host is not asked to close it
    // until the step has run.
    if (auto ended = m_player.Play(pad, request, step::kSettle)) return *ended;
    // Totals the console carries over from its summary must match the host's; a close
    // without them is taken on the host's own totals.
    const std::optional<ClosedBatch> closed = m_host.Close(
        {request.Get("BatchItemCount"), request.Get("NetBatchTotal"), request.Get("BatchNo")});
    // No result means that the host turned the totals down. The console is told so in the reply
    // alone, without a report from the pad.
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
    // The count and the amount come from the same call, so they describe the same set of stored
    // sales.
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
    // A forward that is ended during this step has sent nothing: the stored sales are touched only
    // by ForwardAll below.
    if (auto ended = m_player.Play(pad, request, step::kForward)) return *ended;
    // The host declines a stored sale the rules answer Declined; any other answer sends it on.
    const ForwardedSales sent = m_host.ForwardAll([this](const Record& record) {
        // The callback returns true to have a sale declined. It reads the request text that
        // Authorization kept when it stored the sale, and asks the rules anew with the brand filed
        // then, so rules loaded since the sale decide it.
        Request stored;
        std::string problem;
        // A text that cannot be read counts as not declined, so the sale is sent on.
        if (!stored.Parse(record.request, problem)) return false;
        const RuleAnswer answer = Ask(stored, "Authorization", record.brand, nullptr);
        return answer.reply && answer.reply->status == "Declined";
    });
    // Three stored sales of which the rules decline one give "2 forwarded, 1 declined". Declined
    // sales alter the text only and the reply is still a Success.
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
