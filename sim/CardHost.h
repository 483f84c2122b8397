#pragma once

// The simulated card host, shared by every pad: the records of the open batch, the
// store-and-forward queue, voids by record number and the batch's totals, all under one lock.
// Thread-safe; every call takes the lock once and never waits on anything else.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillgate {

// Sales and returns go into the batch; the other ticket types are approved outside it.
bool GoesIntoBatch(std::string_view tranCode);

struct Record {
    // Unbatched: approved, but of a kind the batch does not total (balance, gift, ...).
    enum class State { Stored, Batched, Unbatched, Declined, Voided };
    std::string recordNo, tranCode, refNo, authCode, invoiceNo, brand, lastFour;
    std::int64_t amount = 0;  // authorised
    std::int64_t purchase = 0;
    bool debit = false;
    bool voidable = true;
    State state = State::Batched;
    std::string request;  // of a stored sale: the Authorization the host is asked when it is sent
};

struct BatchTotals {
    int batchNo = 0;
    std::int64_t creditPurchase = 0, creditReturn = 0, debitPurchase = 0, debitReturn = 0;
    int creditPurchaseCount = 0, creditReturnCount = 0, debitPurchaseCount = 0,
        debitReturnCount = 0;
    int Items() const {
        return creditPurchaseCount + creditReturnCount + debitPurchaseCount + debitReturnCount;
    }
    std::int64_t Net() const { return creditPurchase + debitPurchase - creditReturn - debitReturn; }
};

// The totals a BatchClose carries back from the console's summary, as sent; each optional.
struct ClaimedTotals {
    std::optional<std::string> items, net, batchNo;
};

struct ClosedBatch {
    int batchNo = 0;
    int items = 0;
    std::int64_t net = 0;
};

struct StoredSales {
    int count = 0;
    std::int64_t amount = 0;
};

struct ForwardedSales {
    int forwarded = 0, declined = 0;
    std::int64_t amount = 0;  // of the forwarded ones
};

class CardHost {
public:
    // "CID" and six digits: the next card read gets the next number.
    std::string NextCardId();

    // Files a record: the next record number, an auth code unless it was declined, and the
    // reference the request gave (else the record's number). Returns the record as filed.
    Record File(Record record, const std::optional<std::string>& refNo);

    // Voids an open, voidable record of that number and tran code ("Sale" or "Return"); nothing
    // when there is none.
    std::optional<Record> Void(std::string_view recordNo, std::string_view tranCode);

    BatchTotals Totals() const;
    // Closes the batch when every claimed total matches the host's own; nothing (and the batch
    // stays) when one does not. Closing keeps only the stored sales.
    std::optional<ClosedBatch> Close(const ClaimedTotals& claimed);

    StoredSales Stored() const;
    // Sends every stored sale to the host, which declines those `declines` says.
    ForwardedSales ForwardAll(const std::function<bool(const Record&)>& declines);

private:
    mutable std::mutex m_lock;
    std::vector<Record> m_records;  // of this batch, and the stored ones
    int m_batchNo = 1;
    std::uint64_t m_nextRecord = 1;
    std::uint64_t m_nextCard = 1;
};

}  // namespace tillgate
