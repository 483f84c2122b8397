// What the exchange history costs with 10,000 exchanges of a long run: each append (the core
// alone, then with the Qt window open on it), the filter over the columns and over the request
// and reply bytes (the core, then the window's filter field), saving the whole run as a
// scenario, and the largest entries: a 10 MB reply pretty-printed, diffed against another, and
// shown in the window.
//
//   build/bench/bench/HistoryBench [rounds]     (offscreen unless DISPLAY is set)

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "gui/HistoryModel.h"
#include "gui/HistoryWindow.h"
#include "history/ExchangeHistory.h"
#include "history/HistoryDlg.h"
#include "history/LineDiff.h"
#include "history/PrettyXml.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kExchanges = 10000;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double At(std::vector<double> samples, double q) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
}

double Mean(const std::vector<double>& samples, std::size_t from, std::size_t to) {
    return std::accumulate(samples.begin() + static_cast<std::ptrdiff_t>(from),
                           samples.begin() + static_cast<std::ptrdiff_t>(to), 0.0) /
           static_cast<double>(to - from);
}

void Figure(const char* name, double value) { std::printf("figure %s %.3f\n", name, value); }

// The n-th exchange of a session that cycles through the console's commands, with a reply
// of about 5 KB as the checkout server sends one.
ExchangeRecord Exchange(int n) {
    static const char* const kCommands[] = {"BeginTicket", "CardDataCollection", "Authorization",
                                            "EndTicket", "BatchSummary"};
    static const char* const kOutcomes[] = {"Approved", "Declined", "Success", "Error"};
    const std::string command = kCommands[n % 5];
    const std::string outcome = kOutcomes[(n / 5) % 4];
    const std::string number = std::to_string(100000 + n);
    std::string request =
        "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n\t\t<Directive>" + command +
        "</Directive>\r\n\t\t<OperatorID>test</OperatorID>\r\n\t\t<InvoiceNo>" + number +
        "</InvoiceNo>\r\n\t\t<RefNo>" + number +
        "</RefNo>\r\n\t\t<Amount>\r\n\t\t\t<Purchase>12.34</Purchase>\r\n\t\t</Amount>\r\n"
        "\t</Transaction>\r\n</TStream>\r\n";
    std::string reply =
        "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n\t\t<ResponseOrigin>"
        "Processor</ResponseOrigin>\r\n\t\t<HLVXReturnCode>000000</HLVXReturnCode>\r\n\t\t"
        "<CmdStatus>" +
        outcome + "</CmdStatus>\r\n\t\t<TextResponse>" + outcome + " " + number +
        "</TextResponse>\r\n\t</CmdResponse>\r\n\t<TranResponse>\r\n\t\t<AcctNo>XXXXXXXXXXXX1111"
        "</AcctNo>\r\n\t\t<RefNo>" +
        number + "</RefNo>\r\n\t\t<RecordNo>TG" + number +
        "</RecordNo>\r\n\t</TranResponse>\r\n"
        "\t<PrintData>\r\n";
    for (int line = 1; reply.size() < 5000; ++line) {
        const std::string tag = "Line" + std::to_string(line);
        reply += "\t\t<" + tag + ">....VISA SALE   " + number + "   $12.34</" + tag + ">\r\n";
    }
    reply += "\t</PrintData>\r\n</RStream>\r\n";
    return {n,
            std::chrono::system_clock::now(),
            std::chrono::microseconds(300 + n % 700),
            command + " Button",
            std::move(request),
            std::move(reply)};
}

// A well-formed reply of `bytes` bytes whose values all carry `tag`.
std::string HugeReply(std::size_t bytes, const std::string& tag) {
    std::string reply = "<RStream>\r\n";
    for (int n = 0; reply.size() < bytes; ++n) {
        reply += "\t<Line>" + tag + std::to_string(n) + " ....VISA SALE  $12.34</Line>\r\n";
    }
    return reply + "</RStream>\r\n";
}

// Appends 10,000 exchanges; the time of each append in microseconds.
std::vector<double> Fill(CExchangeHistory& history) {
    std::vector<double> appends;
    appends.reserve(kExchanges);
    for (int n = 0; n < kExchanges; ++n) {
        ExchangeRecord record = Exchange(n);
        const auto start = Clock::now();
        history.Record(std::move(record));
        appends.push_back(Micros(Clock::now() - start));
    }
    return appends;
}

void ReportFill(const char* prefix, const std::vector<double>& appends) {
    const std::string p(prefix);
    Figure((p + "fill_total_ms").c_str(), Mean(appends, 0, appends.size()) * kExchanges / 1000);
    Figure((p + "append_median_us").c_str(), At(appends, 0.5));
    Figure((p + "append_p99_us").c_str(), At(appends, 0.99));
    // Near 1 when an append does not grow with the history.
    Figure((p + "append_last_to_first").c_str(),
           Mean(appends, appends.size() - 1000, appends.size()) / Mean(appends, 0, 1000));
}

const char* const kNeedles[] = {"declined", "00107321", "batchsummary", "no such text",
                                "APPROVED 1099"};

// Runs `filter` with each needle in turn, `rounds` times in all; milliseconds per run.
std::vector<double> TimeFilters(int rounds, const std::function<void(const char*)>& filter) {
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        const char* needle = kNeedles[static_cast<std::size_t>(r) % std::size(kNeedles)];
        const auto start = Clock::now();
        filter(needle);
        samples.push_back(Micros(Clock::now() - start) / 1000);
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    // The core alone.
    CExchangeHistory core;
    ReportFill("core_", Fill(core));
    CHistoryView view(core);
    std::size_t shown = 0;
    const auto columns = TimeFilters(rounds, [&](const char* needle) {
        view.SetFilter(needle, false);
        shown += view.RowCount();
    });
    const auto bytes = TimeFilters(rounds, [&](const char* needle) {
        view.SetFilter(needle, true);
        shown += view.RowCount();
    });
    Figure("core_filter_columns_median_ms", At(columns, 0.5));
    Figure("core_filter_columns_max_ms", At(columns, 1.0));
    Figure("core_filter_bytes_median_ms", At(bytes, 0.5));
    Figure("core_filter_bytes_max_ms", At(bytes, 1.0));

    // Save as Scenario on the full history: every reply read, every request written out.
    {
        CHistoryDlg saving(core, {});
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / "history-bench-scenario.yaml";
        std::vector<double> saves;
        std::string error;
        for (int r = 0; r < std::max(1, rounds / 4); ++r) {
            const auto start = Clock::now();
            if (!saving.SaveScenario(file, error)) std::fprintf(stderr, "%s\n", error.c_str());
            saves.push_back(Micros(Clock::now() - start) / 1000);
        }
        std::error_code ignored;
        shown += static_cast<std::size_t>(std::filesystem::file_size(file, ignored) / 1024);
        std::filesystem::remove(file, ignored);
        Figure("core_save_scenario_median_ms", At(saves, 0.5));
    }

    // The window open on a history of its own while it fills, then its filter field.
    CExchangeHistory history;
    CHistoryDlg logic(history, {});
    HistoryWindow window(logic, nullptr);
    window.show();
    QApplication::processEvents();
    ReportFill("qt_", Fill(history));
    auto start = Clock::now();
    QApplication::processEvents();
    Figure("qt_first_paint_ms", Micros(Clock::now() - start) / 1000);
    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("filterLineEdit"));
    const auto typed = TimeFilters(rounds, [&](const char* needle) {
        filter->setText(QString::fromLatin1(needle));
        QApplication::processEvents();
        shown += static_cast<std::size_t>(window.Model().rowCount());
    });
    Figure("qt_filter_median_ms", At(typed, 0.5));
    Figure("qt_filter_max_ms", At(typed, 1.0));
    filter->clear();
    QApplication::processEvents();

    // The largest entries: a 5 KB reply for scale, then 10 MB ones.
    const std::string reply5k = Exchange(2).reply;
    std::vector<double> pretty;
    for (int r = 0; r < 200; ++r) {
        start = Clock::now();
        shown += PrettyPrintXml(reply5k).lines.size();
        pretty.push_back(Micros(Clock::now() - start));
    }
    Figure("pretty_5kb_median_us", At(pretty, 0.5));
    const std::string huge = HugeReply(10u << 20, "A");
    const std::string other = HugeReply(10u << 20, "B");
    std::vector<double> prettyHuge, diffHuge;
    for (int r = 0; r < 5; ++r) {  // the first run pays the page faults of a fresh 10 MB
        start = Clock::now();
        const PrettyText hugeText = PrettyPrintXml(huge);
        prettyHuge.push_back(Micros(Clock::now() - start) / 1000);
        const PrettyText otherText = PrettyPrintXml(other);
        start = Clock::now();
        shown += DiffLines(LineTexts(otherText), LineTexts(hugeText)).size();
        diffHuge.push_back(Micros(Clock::now() - start) / 1000);
    }
    Figure("pretty_10mb_median_ms", At(prettyHuge, 0.5));
    Figure("pretty_10mb_max_ms", At(prettyHuge, 1.0));
    Figure("diff_10mb_all_changed_ms", At(diffHuge, 0.5));

    // Two 10 MB exchanges of one command: each shown marked against the other's text.
    history.Record({kExchanges, std::chrono::system_clock::now(), {}, "", "<TStream/>", other});
    history.Record({kExchanges + 1, std::chrono::system_clock::now(), {}, "", "<TStream/>", huge});
    std::vector<double> showHuge;
    for (int r = 0; r < 6; ++r) {
        start = Clock::now();
        window.SelectRow(r % 2);
        QApplication::processEvents();
        showHuge.push_back(Micros(Clock::now() - start) / 1000);
    }
    Figure("qt_show_10mb_median_ms", At(showHuge, 0.5));
    Figure("qt_show_10mb_max_ms", At(showHuge, 1.0));

    std::fprintf(stderr, "(%zu rows seen)\n", shown);
    return 0;
}
