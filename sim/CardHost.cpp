/*
 * Keeps the records of all pads in one list, where a record's state decides which calls count it.
 * File appends, Void and ForwardAll change states, Totals and Stored add up, and Close empties the
 * list of everything but stored sales. A stored sale reaches the totals only through ForwardAll,
 * and then in whichever batch is open at that time. Each method of the class holds the one lock
 * from start to end, so none of them may call another.
 */
#include "CardHost.h"

#include <algorithm>
#include <cstdio>

#include "Texts.h"

namespace tillgate {

bool GoesIntoBatch(std::string_view tranCode) { return tranCode == "Sale" || tranCode == "Return"; }

// The first id is CID000001. The number wraps after six digits, so CID000000 follows CID999999 and
// ids repeat from then on.
std::string CardHost::NextCardId() {
    std::lock_guard<std::mutex> lock(m_lock);
    char id[16];
    std::snprintf(id, sizeof id, "CID%06llu",
                  static_cast<unsigned long long>(m_nextCard++ % 1000000));
    return id;
}

// The state the caller set is kept. Every record uses up a number, a declined one too: the first
// record of batch 1 becomes TG0001000001.
Record CardHost::File(Record record, const std::optional<std::string>& refNo) {
    std::lock_guard<std::mutex> lock(m_lock);
    const std::uint64_t number = m_nextRecord++;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "TG%04d%06llu", m_batchNo % 10000,
                  static_cast<unsigned long long>(number % 1000000));
    record.recordNo = buffer;
    // 7919 shares no factor with 1000000, so a million records in a row get different codes:
    // record 1 gives 007919, record 127 gives 005713. The buffer can be reused because recordNo
    // already has its own copy.
    std::snprintf(buffer, sizeof buffer, "%06llu",
                  static_cast<unsigned long long>((number * 7919) % 1000000));
    record.authCode = record.state != Record::State::Declined ? buffer : "";
    // A reference that was sent empty stays empty; only a missing one is replaced by the number.
    record.refNo = refNo.value_or(std::to_string(number));
    m_records.push_back(record);
    return record;
}

std::optional<Record> CardHost::Void(std::string_view recordNo, std::string_view tranCode) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [recordNo](const Record& r) { return r.recordNo == recordNo; });
    if (found == m_records.end()) return std::nullopt;
    const bool open =
        found->state == Record::State::Batched || found->state == Record::State::Stored;
    if (!open || found->tranCode != tranCode || !found->voidable) return std::nullopt;
    // The record stays in the list until the batch closes, but its new state takes it out of all
    // totals and makes a second void find nothing open.
    found->state = Record::State::Voided;
    return *found;
}

BatchTotals CardHost::Totals() const {
    std::lock_guard<std::mutex> lock(m_lock);
    BatchTotals totals;
    totals.batchNo = m_batchNo;
    for (const Record& r : m_records) {
        if (r.state != Record::State::Batched) continue;
        // A batched record with any tran code other than Sale is added to the returns.
        const bool sale = r.tranCode == "Sale";
        if (r.debit) {
            (sale ? totals.debitPurchase : totals.debitReturn) += r.amount;
            ++(sale ? totals.debitPurchaseCount : totals.debitReturnCount);
        } else {
            (sale ? totals.creditPurchase : totals.creditReturn) += r.amount;
            ++(sale ? totals.creditPurchaseCount : totals.creditReturnCount);
        }
    }
    return totals;
}

// Counting, comparing and erasing happen under one lock, so no record can be filed between the
// check and the closing.
std::optional<ClosedBatch> CardHost::Close(const ClaimedTotals& claimed) {
    std::lock_guard<std::mutex> lock(m_lock);
    ClosedBatch closed;
    for (const Record& r : m_records) {
        if (r.state != Record::State::Batched) continue;
        ++closed.items;
        closed.net += r.tranCode == "Sale" ? r.amount : -r.amount;
    }
    // The sign is taken off before parsing and put back after it, since the net is negative when
    // returns exceed sales. Text that does not parse matches no amount.
    const auto sameAmount = [](std::string_view text, std::int64_t cents) {
        const bool negative = !text.empty() && text[0] == '-';
        const auto parsed = ParseAmount(negative ? text.substr(1) : text);
        return parsed && (negative ? -*parsed : *parsed) == cents;
    };
    // A total that was not claimed is not checked. Items and batch number are compared as text, so
    // "03" does not match 3, while the net is compared in cents.
    const bool mismatch = (claimed.items && *claimed.items != std::to_string(closed.items)) ||
                          (claimed.net && !sameAmount(*claimed.net, closed.net)) ||
                          (claimed.batchNo && *claimed.batchNo != std::to_string(m_batchNo));
    if (mismatch) return std::nullopt;
    // The closed batch reports the old number; the next record is filed under the new one.
    closed.batchNo = m_batchNo++;
    std::erase_if(m_records, [](const Record& r) { return r.state != Record::State::Stored; });
    return closed;
}

StoredSales CardHost::Stored() const {
    std::lock_guard<std::mutex> lock(m_lock);
    StoredSales stored;
    for (const Record& r : m_records) {
        if (r.state != Record::State::Stored) continue;
        ++stored.count;
        stored.amount += r.amount;
    }
    return stored;
}

// The callback runs with the lock held, so it must not call this CardHost again: the mutex is not
// recursive and the call would deadlock.
ForwardedSales CardHost::ForwardAll(const std::function<bool(const Record&)>& declines) {
    std::lock_guard<std::mutex> lock(m_lock);
    ForwardedSales result;
    for (Record& r : m_records) {
        if (r.state != Record::State::Stored) continue;
        if (declines(r)) {
            r.state = Record::State::Declined;
            ++result.declined;
        } else {
            // Only sales and returns join the open batch; any other stored type leaves the queue
            // as approved but is not totalled.
            r.state = GoesIntoBatch(r.tranCode) ? Record::State::Batched : Record::State::Unbatched;
            ++result.forwarded;
            result.amount += r.amount;
        }
    }
    return result;
}

}  // namespace tillgate
