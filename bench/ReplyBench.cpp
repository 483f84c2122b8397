// What reading one reply costs the user-interface thread: the seven fields and the receipt
// lines of a 5 KB reply (ReadReplyValues, everything InterpretReply does but the window), timed
// beside a bare parse of the same text by the same processor (expat) and beside the floor of any
// reading of names, that parse with an empty handler for each element, in the same run,
// alternating sample by sample. And what refusing a "billion laughs" reply costs.
//
//   cmake --preset bench && cmake --build --preset bench --target ReplyBench
//   build/bench/bench/ReplyBench

#include <benchmark/benchmark.h>

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "reply/ReplyFields.h"
#include "reply/XmlReader.h"

namespace {

using Clock = std::chrono::steady_clock;

// An approved sale's reply as the checkout server sends it, padded with receipt lines to 5 KB.
std::string SaleReply() {
    std::string reply =
        "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
        "\t\t<ResponseOrigin>Processor</ResponseOrigin>\r\n"
        "\t\t<DSIXReturnCode>000000</DSIXReturnCode>\r\n\t\t<CmdStatus>Approved</CmdStatus>\r\n"
        "\t\t<TextResponse>AP*</TextResponse>\r\n\t\t<SequenceNo>0010010010</SequenceNo>\r\n"
        "\t</CmdResponse>\r\n\t<TranResponse>\r\n\t\t<MerchantID>700000012262</MerchantID>\r\n"
        "\t\t<AcctNo>XXXXXXXXXXXX0119</AcctNo>\r\n\t\t<CardType>VISA</CardType>\r\n"
        "\t\t<TranCode>EMVSale</TranCode>\r\n\t\t<AuthCode>VI0100</AuthCode>\r\n"
        "\t\t<CaptureStatus>Captured</CaptureStatus>\r\n\t\t<RefNo>0042</RefNo>\r\n"
        "\t\t<InvoiceNo>2</InvoiceNo>\r\n\t\t<Amount>\r\n\t\t\t<Purchase>12.34</Purchase>\r\n"
        "\t\t\t<Authorize>12.34</Authorize>\r\n\t\t</Amount>\r\n"
        "\t\t<AcqRefData>aEb001234567890c0000d1234e0000f0000</AcqRefData>\r\n"
        "\t\t<RecordNo>e4GmGfQxeHMwH+vIzCsRVNDJBNO7+Xj2Dk0BzbMwIsMiEgUQCyIQEM6</RecordNo>\r\n"
        "\t\t<ProcessData>|00|210100700000</ProcessData>\r\n\t</TranResponse>\r\n"
        "\t<PrintData>\r\n";
    const std::string body = "....VISA SALE                 $12.34";
    for (int n = 1; reply.size() < 5000; ++n) {
        const std::string tag = "Line" + std::to_string(n);
        reply += "\t\t<" + tag + ">" + body + "</" + tag + ">\r\n";
    }
    return reply + "\t</PrintData>\r\n</RStream>\r\n";
}

double At(std::vector<double>& samples, double q) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
}

// The parse alone: a parser made as the reader makes it (the text taken as UTF-8), no handler.
void BareParse(const std::string& reply) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    benchmark::DoNotOptimize(
        XML_Parse(parser, reply.data(), static_cast<int>(reply.size()), XML_TRUE));
    XML_ParserFree(parser);
}

// The floor of any reading of names: the same parse with a handler for each element that only
// looks at its name.
void ParseAndWalk(const std::string& reply) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetStartElementHandler(parser, [](void*, const XML_Char* name, const XML_Char**) {
        benchmark::DoNotOptimize(*name);
    });
    XML_Parse(parser, reply.data(), static_cast<int>(reply.size()), XML_TRUE);
    XML_ParserFree(parser);
}

// Ten entities of ten references each, nine deep: a thousand million laughs if expanded.
std::string BillionLaughs() {
    std::string text = "<!DOCTYPE RStream [<!ENTITY l0 'laugh'>";
    for (int i = 1; i < 10; ++i) {
        text += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) text += "&l" + std::to_string(i - 1) + ";";
        text += "'>";
    }
    return text + "]><RStream><TextResponse>&l9;</TextResponse></RStream>";
}

template <class Work>
double TimeUs(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_ReadReplyBesideBareParse(benchmark::State& state) {
    const std::string reply = SaleReply();
    const std::string laughs = BillionLaughs();
    std::vector<double> bare, floor, read, refused;
    for (auto* samples : {&bare, &floor, &read, &refused}) samples->reserve(1u << 20);
    std::size_t receiptBytes = 0;
    for (auto _ : state) {
        bare.push_back(TimeUs([&] { BareParse(reply); }));
        floor.push_back(TimeUs([&] { ParseAndWalk(reply); }));
        read.push_back(TimeUs([&] {
            const ReplyValues values = ReadReplyValues(reply);
            benchmark::DoNotOptimize(values.fields.data());
            receiptBytes = values.receipt.size();
        }));
    }
    for (std::size_t i = 0; i < 10000; ++i) {
        refused.push_back(TimeUs([&] {
            CXmlReader reader;
            benchmark::DoNotOptimize(reader.Load(laughs));
        }));
    }
    const double bareMedian = At(bare, 0.50);
    const double readMedian = At(read, 0.50);
    state.counters["bare_median_us"] = bareMedian;
    state.counters["bare_p99_us"] = At(bare, 0.99);
    state.counters["floor_median_us"] = At(floor, 0.50);
    state.counters["read_median_us"] = readMedian;
    state.counters["read_p99_us"] = At(read, 0.99);
    state.counters["ratio"] = readMedian / bareMedian;
    state.counters["floor_ratio"] = At(floor, 0.50) / bareMedian;
    state.counters["laughs_median_us"] = At(refused, 0.50);
    state.counters["laughs_p99_us"] = At(refused, 0.99);
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    state.counters["receipt_bytes"] = static_cast<double>(receiptBytes);
}
BENCHMARK(BM_ReadReplyBesideBareParse)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
