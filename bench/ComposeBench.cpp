// Composing an Authorization with every option checked, the largest directive request.
// Each request is timed on its own, so the figures are per request: median and p99.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "MemoryWindow.h"
#include "app/ConsoleDlg.h"
#include "window/ControlIds.h"

namespace {

// Puts a value in the controls the benchmark composes from, so that the optional parts of the
// request have something to carry. It works only through the window, and the dialog reads the
// result back from there.
void FillEveryOption(MemoryWindow& w) {
    for (int box :
         {IDC_SEND_TICKET_TYPE_AUTH, IDC_SEND_TAX, IDC_SEND_FSA, IDC_SEND_SURCHARGE,
          IDC_SEND_FOODSTAMP, IDC_SEND_CASH_BACK, IDC_SEND_PAYMENT_FEE, IDC_SEND_DISCOUNT,
          IDC_SEND_TIP, IDC_SEND_SUGGESTIVE_TIP, IDC_ALLOW_BALANCE_EBT, IDC_ALLOW_BALANCE_EWIC,
          IDC_ALLOW_VOID_EWIC, IDC_ALLOW_DONATION, IDC_ALLOW_ROUNDUP_DONATION, IDC_SEND_EWIC_ITEMS,
          IDC_FORCE_OFFLINE, IDC_MSG_PUMP}) {
        w.CheckDlgButton(box, true);
    }
    // The nine amounts get consecutive values, 101 for the tax up to 109 for the purchase limit,
    // so each can be told apart in a request.
    int cents = 101;
    for (int id : {IDC_TAX_AMOUNT, IDC_FSA_AMOUNT, IDC_SURCHARGE_AMOUNT, IDC_FOODSTAMP_AMOUNT,
                   IDC_CASH_BACK_AMOUNT, IDC_PAYMENT_FEE, IDC_DISCOUNT_AMOUNT, IDC_TIP_AMOUNT,
                   IDC_PURCHASE_LIMIT_MAX}) {
        w.SetDlgItemText(id, std::to_string(cents++));
    }
    w.SetDlgItemText(IDC_OPERATOR_ID, "operator-0001");
    w.SetDlgItemText(IDC_PAYMENT_FEE_DESCRIPTION, "Convenience fee");
    w.SetDlgItemText(IDC_SUGGESTED_TIPS, "10%:1.00,15%:1.50,18%:1.80,20%:2.00");
    w.SetDlgItemText(IDC_CUSTOMER_CODE, "CUST-42");
    w.SetDlgItemText(IDC_DONATION_QUESTION, "Would you like to donate to the food bank?");
    w.SetDlgItemText(IDC_AUTH_CODE, "A1B2C3");
    w.SetDlgItemText(IDC_VOUCHER, "V-1000");
    w.SetDlgItemText(IDC_ACQ_REF_DATA, "K12345678901234567890");
    w.SetDlgItemText(IDC_PROCESS_DATA, "|00|600550672000|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    w.SetDlgItemText(IDC_SECONDS_FOR_CARD_READ, "30");
    w.SetDlgItemText(IDC_MAX_TRANS, "25");
}

void BM_ComposeAuthorizationEveryOption(benchmark::State& state) {
    // The console's opening writes settings.dat and a log directory: keep them out of the way.
    const auto previous = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tillbridge-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, which is why the pattern is a mutable string. A failure
    // returns here before the working directory has changed, so there is nothing to restore.
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::filesystem::path scratch = pattern;
    std::filesystem::current_path(scratch);
    MemoryWindow window;
    CConsoleDlg dlg(window);
    dlg.OnInitDialog();
    // Filled after OnInitDialog, so that nothing the opening sets in the controls can replace
    // these values.
    FillEveryOption(window);

    using Clock = std::chrono::steady_clock;
    std::vector<double> samples;
    // Room for 1,048,576 samples, so the vector does not reallocate between requests until a run
    // exceeds that.
    samples.reserve(1u << 20);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string request = dlg.ComposeDirectiveRequest("Authorization", "Transaction", "");
        // The end is read before the sample is stored and the string destroyed, so neither counts
        // in the figure.
        const auto end = Clock::now();
        benchmark::DoNotOptimize(request.data());
        bytes = request.size();
        samples.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    // Needs sorted samples and at least one of them. The rank is truncated: with 1000 samples, p99
    // is 0.99 * 999 = 989.01, so index 989.
    auto at = [&samples](double q) {
        return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    state.counters["median_ns"] = at(0.50);
    state.counters["p99_ns"] = at(0.99);
    state.counters["request_bytes"] = static_cast<double>(bytes);
    // The last request's size stands for all of them. The rate uses the library's own loop time,
    // which also includes the clock reads and push_back.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));

    // Leave the scratch directory before deleting it, so the process is not left in a removed
    // directory when the next run asks for its current path.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_ComposeAuthorizationEveryOption)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
