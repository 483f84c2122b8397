// The card host in-process: what the store-and-forward queue holds, and what forwarding it does
// to the batch.

#include <gtest/gtest.h>

#include "sim/CardHost.h"

namespace tillgate {
namespace {

Record Sale(std::int64_t cents, Record::State state) {
    Record record;
    record.tranCode = "Sale";
    record.brand = "VISA";
    record.lastFour = "1111";
    record.amount = cents;
    record.purchase = cents;
    record.state = state;
    return record;
}

TEST(CardHost, StoredSalesStayOutOfTheBatchUntilForwardedByTheHostsRules) {
    CardHost host;
    // The host's rules, as the simulator asks them: here, .05 is declined.
    const auto declines = [](const Record& r) { return r.purchase % 100 == 5; };
    host.File(Sale(400, Record::State::Stored), std::nullopt);
    host.File(Sale(105, Record::State::Stored), std::nullopt);  // the host declines .05
    host.File(Sale(700, Record::State::Declined), std::nullopt);

    const StoredSales stored = host.Stored();
    EXPECT_EQ(stored.count, 2);
    EXPECT_EQ(stored.amount, 505);
    EXPECT_EQ(host.Totals().Items(), 0);

    const ForwardedSales sent = host.ForwardAll(declines);
    EXPECT_EQ(sent.forwarded, 1);
    EXPECT_EQ(sent.declined, 1);
    EXPECT_EQ(sent.amount, 400);
    EXPECT_EQ(host.Stored().count, 0);
    const BatchTotals totals = host.Totals();
    EXPECT_EQ(totals.Items(), 1);
    EXPECT_EQ(totals.Net(), 400);
    // Nothing is left to forward.
    EXPECT_EQ(host.ForwardAll(declines).forwarded, 0);
}

}  // namespace
}  // namespace tillgate
