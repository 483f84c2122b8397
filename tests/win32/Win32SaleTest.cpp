// A sale in the Win32 console window against a real tillgate-sim.exe on a private name space,
// through the stand-in hlvEMVX.dll: the window's handle travels in Begin Ticket, and the
// simulator's reports come back to it by both roads, pushed from its process by WM_COPYDATA and
// read from the shared file mapping; every exchange lands in the day log under its trace number.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DayLogRecord.h"
#include "SimProcess.h"
#include "TempDir.h"
#include "Win32Driver.h"
#include "app/CommandRunner.h"
#include "app/ConsoleDlg.h"
#include "bridge/CancelEvent.h"
#include "bridge/ControlBridge.h"
#include "log/TraceFile.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"
#include "sim/control/com/ComServer.h"
#include "win32/DialogTemplate.h"
#include "win32/Win32ConsoleWindow.h"
#include "win32/Win32HistoryWindow.h"
#include "window/ControlIds.h"
#include "window/DialogTables.h"

namespace {

using Exchange = std::pair<std::string, std::string>;  // a request and its reply, as exchanged

// The records of the day files in HALVORN_LOGS, each without its "[HH:MM:SS]" and in the bytes
// the file holds (CR LF, the separator line); a record without its time is kept whole, so that
// it fails any comparison.
std::vector<std::string> DayLogRecords(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir / kTraceLogDirectory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("USA") && name.ends_with(".log")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string bytes;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    constexpr std::string_view kEnd = "\r\n----------\r\n";
    const auto isTime = [](std::string_view t) {
        return t.size() == 10 && t[0] == '[' && t[3] == ':' && t[6] == ':' && t[9] == ']';
    };
    std::vector<std::string> records;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find(kEnd, at);
        const std::size_t next = end == std::string::npos ? bytes.size() : end + kEnd.size();
        const std::string_view record(bytes.data() + at, next - at);
        records.emplace_back(isTime(record.substr(0, 10)) ? record.substr(10) : record);
        at = next;
    }
    return records;
}

// The day log of a console that opened and then made `exchanges`: its start-up line, then each
// request under the next trace number from `firstTrace` and its reply right after it.
std::vector<std::string> ExpectedDayLog(const std::vector<Exchange>& exchanges, int firstTrace) {
    std::vector<std::string> records{DayLogRecord("Startup EMVTillbridgeClient 1.00")};
    int trace = firstTrace;
    for (const auto& [request, reply] : exchanges) {
        char number[16];
        std::snprintf(number, sizeof number, "%08d", trace++);
        records.push_back(DayLogRecord(std::string("TRACE DATA:") + number + "\n" + request));
        records.push_back(DayLogRecord("\n" + reply));
    }
    return records;
}

CLSID StandInClass() {
    CLSID clsid{};
    ::CLSIDFromString(const_cast<LPOLESTR>(TILLBRIDGE_CONTROL_CLSID_W), &clsid);
    return clsid;
}

class Win32SaleTest : public testing::Test {
protected:
    // Reports by both roads, so every report makes two rows: one pushed by WM_COPYDATA, one
    // read from the shared file mapping.
    explicit Win32SaleTest(std::vector<std::string> simOptions = {"--speed", "instant", "--reports",
                                                                  "both"})
        : sim(std::move(simOptions)) {}

    static void SetUpTestSuite() {
        UsePrivateNamespace();
        SetControlLibraryPath("");  // the build's own class: the stand-in
        INITCOMMONCONTROLSEX controls{
            sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        ::InitCommonControlsEx(&controls);
    }
    void SetUp() override {
        ASSERT_EQ(com::RegisterInprocServer(StandInClass(),
                                            platform::ExecutableDirectory() + "\\hlvEMVX.dll",
                                            HKEY_LOCAL_MACHINE),
                  S_OK);
        ASSERT_TRUE(sim.Ready()) << sim.Output();
        g_hCancelEvent.reset();
        window.Attach(&dlg);
        dlg.SetExchangeObserver(
            [this](std::int32_t, const std::string& request, const std::string& reply) {
                exchanges.emplace_back(request, reply);
            });
        dlg.OnInitDialog();
        ::ShowWindow(window.Dialog(), SW_SHOWNA);
        Click(IDC_SUPPRESS_DIALOGS);
        firstTrace = g_traceCounter + 1;
    }
    void TearDown() override {
        window.Attach(nullptr);
        g_hCancelEvent.reset();
        com::UnregisterInprocServer(StandInClass(), HKEY_LOCAL_MACHINE);
    }

    HWND Item(int id) const { return ::GetDlgItem(window.Dialog(), id); }
    std::string Text(int id) const { return TextOf(Item(id)); }
    void Click(int id) { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }

    bool HasRow(const std::string& padState, const std::string& mnemonic,
                const std::string& displayMsg) const {
        for (int row = 0; row < window.GetRowCount(IDC_PROGRESS_LIST); ++row) {
            if (window.GetRowText(IDC_PROGRESS_LIST, row, 1) == padState &&
                window.GetRowText(IDC_PROGRESS_LIST, row, 2) == mnemonic &&
                window.GetRowText(IDC_PROGRESS_LIST, row, 3) == displayMsg) {
                return true;
            }
        }
        return false;
    }
    // The progress list, a row a line, for failure messages.
    std::string Rows() const {
        std::string rows;
        for (int row = 0; row < window.GetRowCount(IDC_PROGRESS_LIST); ++row) {
            for (int column = 1; column <= 3; ++column) {
                rows += window.GetRowText(IDC_PROGRESS_LIST, row, column) + "|";
            }
            rows += "\n";
        }
        return rows;
    }
    // Handles the window's messages until the report's row came by both roads.
    void ExpectRowByBothRoads(const std::string& padState, const std::string& mnemonic,
                              const std::string& displayMsg) {
        EXPECT_TRUE(PumpUntil([&] { return HasRow(padState, mnemonic, displayMsg); }))
            << padState << " " << mnemonic << ": not pushed by WM_COPYDATA; rows:\n"
            << Rows();
        EXPECT_TRUE(PumpUntil([&] {
            return HasRow(padState, mnemonic + "(from shared mem)", displayMsg);
        })) << padState
            << " " << mnemonic << ": not read from the shared file mapping; rows:\n"
            << Rows();
    }

    void BeginTicket() {
        ::SendMessageW(Item(IDC_GREETING), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Hello"));
        Click(IDC_BEGIN_TICKET);
        EXPECT_EQ(Text(IDC_CANCEL_RESULT), "RESET Cancel Event returns TRUE");
        ExpectRowByBothRoads("TicketOpen", "WELCOME", "Hello");
    }

    // Clicks `id` and closes each receipt the press opens, as the operator does.
    void PressClosingReceipts(int id) {
        const DWORD thread = ::GetCurrentThreadId();
        std::atomic<bool> ended = false;
        WhileDriving(
            [&] {
                Click(id);
                ended = true;
            },
            [&] {
                while (!ended) {
                    HWND box = WaitForWindow(
                        [&]() -> HWND {
                            return ended ? nullptr
                                         : FindThreadWindow(thread, Widen(kReceiptCaption));
                        },
                        100);
                    if (box == nullptr) continue;
                    ClickFromOtherThread(::GetDlgItem(box, IDOK));
                    WaitUntil([&] { return !::IsWindow(box); });
                }
            });
    }

    // Handles the window's messages until the day log holds the start-up line and every
    // exchange so far (its writer is a thread of its own), then compares it whole.
    void ExpectDayLogOfTheExchanges() {
        const std::vector<std::string> expected = ExpectedDayLog(exchanges, firstTrace);
        std::vector<std::string> records;
        PumpUntil(
            [&] {
                records = DayLogRecords(dir.Path());
                return records.size() >= expected.size();
            },
            10000);
        EXPECT_EQ(records, expected);
    }

    SimProcess sim;
    TempDir dir;
    Win32ConsoleWindow window;
    CConsoleDlg dlg{window};
    std::vector<Exchange> exchanges;
    int firstTrace = 0;
};

TEST_F(Win32SaleTest, BeginTicketReportsByBothRoadsApprovedSaleAndDayLog) {
    BeginTicket();

    // Amount 10.00; the approved sale's receipt opens and is closed by the operator.
    TypeChars(Item(IDC_AMOUNT), L"\b\b\b1000");
    const DWORD thread = ::GetCurrentThreadId();
    std::string receipt;
    WhileDriving([&] { Click(IDC_AUTHORIZATION); },
                 [&] {
                     HWND box = WaitForWindow(
                         [&] { return FindThreadWindow(thread, Widen(kReceiptCaption)); }, 20000);
                     if (box == nullptr) return;  // no receipt: the reply says why
                     receipt = TextOf(::GetDlgItem(box, IDC_RECEIPT_TEXT));
                     ClickFromOtherThread(::GetDlgItem(box, IDOK));
                 });
    EXPECT_EQ(Text(IDC_AMOUNT), "10.00");
    EXPECT_FALSE(Text(IDC_AUTH_CODE).empty()) << Text(IDC_TEXT_RESPONSE);
    EXPECT_FALSE(Text(IDC_RECORD_NUMBER).empty());
    EXPECT_NE(receipt.find("10.00"), std::string::npos) << receipt;

    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(ReplyValue(exchanges[1].second, "AuthCode"), Text(IDC_AUTH_CODE));
    ExpectDayLogOfTheExchanges();
}

// The requests of a session and of its playback, told apart only by the window that sent them.
std::string SameWindow(const std::string& request) {
    static const std::regex kWindow("<WindowHWND>[0-9]+</WindowHWND>");
    return std::regex_replace(request, kWindow, "<WindowHWND/>");
}

// A sale and its void by the record number the sale's reply gave, saved from the history window
// that Ctrl+H opens as a scenario, which tillbridge-run.exe plays against a fresh simulator with
// the same requests; the void's step takes the record number of its own run's sale.
TEST_F(Win32SaleTest, ASessionSavedFromTheHistoryPlaysBackHeadlessWithItsRequests) {
    if (!TILLBRIDGE_HAS_RUNNER) GTEST_SKIP() << "built without tillbridge-run.exe";
    BeginTicket();
    TypeChars(Item(IDC_AMOUNT), L"\b\b\b1234");
    TypeChars(Item(IDC_INVOICE_NO), L"77");
    PressClosingReceipts(IDC_AUTHORIZATION);
    const std::string record = Text(IDC_RECORD_NUMBER);
    ASSERT_FALSE(record.empty()) << Text(IDC_TEXT_RESPONSE);
    PressClosingReceipts(IDC_VOID_SALE_BY_REC);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "VOIDED");

    PressKeys(window.Dialog(), window.Ui(), Item(IDC_AMOUNT), {{'H', false, true}});
    ASSERT_NE(window.History(), nullptr) << "Ctrl+H opened no history window";
    const std::filesystem::path file = dir.Path() / "session.yaml";
    window.History()->SetScenarioFileChooser([&](HWND) { return file.wstring(); });
    HWND save = ::GetDlgItem(window.History()->Window(), IDC_HISTORY_SAVE_SCENARIO);
    ASSERT_TRUE(::IsWindowEnabled(save));
    ::SendMessageW(save, BM_CLICK, 0, 0);
    const std::string saved = dir.Read("session.yaml");
    EXPECT_NE(saved.find("press: \"VoidSaleByRec\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find(record), std::string::npos) << "a literal record number:\n" << saved;

    const std::filesystem::path out = dir.Path() / "run-output.txt";
    auto runner = platform::ChildProcess::Start(
        platform::ExecutableDirectory() + "\\tillbridge-run.exe",
        {"session.yaml", "--record", "fresh", "--quiet"}, {}, out.string());
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->Wait(60000), 0) << dir.Read("run-output.txt");
    ASSERT_EQ(exchanges.size(), 3u);
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const std::string name =
            "fresh/session/lane_1/0000" + std::to_string(i + 1) + "-request.xml";
        EXPECT_EQ(SameWindow(dir.Read(name)), SameWindow(exchanges[i].first)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "fresh/session/lane_1/00004-request.xml"));
}

// A simulator that holds every Authorization until the cancel event is set.
class Win32HeldSaleTest : public Win32SaleTest {
protected:
    Win32HeldSaleTest()
        : Win32SaleTest(
              {"--speed", "instant", "--reports", "both", "--fault", "Authorization: hang"}) {}
};

TEST_F(Win32HeldSaleTest, CancelFromPleaseWaitEndsTheHeldSale) {
    BeginTicket();
    TypeChars(Item(IDC_AMOUNT), L"\b\b\b1000");

    // The Please Wait window: the console window's owned window offering its Cancel. The
    // simulator prints a held request only when it answers it, so the hold is read back after.
    const DWORD thread = ::GetCurrentThreadId();
    const HWND console = window.Dialog();
    HWND pleaseWait = nullptr;
    bool gone = false;
    WhileDriving([&] { Click(IDC_AUTHORIZATION); },
                 [&] {
                     pleaseWait = WaitForWindow([&] {
                         return FindThreadWindowIf(thread, [&](HWND w) {
                             HWND cancel = ::GetDlgItem(w, IDC_PLEASE_WAIT_CANCEL);
                             return ::GetWindow(w, GW_OWNER) == console && cancel != nullptr &&
                                    ::IsWindowVisible(cancel) && ::IsWindowEnabled(cancel);
                         });
                     });
                     if (pleaseWait != nullptr) {
                         ::SendMessageW(::GetDlgItem(pleaseWait, IDC_PLEASE_WAIT_CANCEL), BM_CLICK,
                                        0, 0);
                         gone = WaitUntil([&] { return !::IsWindow(pleaseWait); });
                     }
                     if (!gone) sim.Stop();  // ends the held request: 002006
                 });

    ASSERT_NE(pleaseWait, nullptr) << "no Please Wait window offering Cancel during the sale";
    EXPECT_TRUE(gone) << "Cancel did not end the held sale";
    EXPECT_NE(sim.Output().find("! fault Authorization: hang"), std::string::npos) << sim.Output();
    EXPECT_EQ(Text(IDC_CANCEL_RESULT), "SET Cancel Event returns TRUE");
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(ReplyValue(exchanges[1].second, "HLVXReturnCode"), "001002") << exchanges[1].second;
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Cancelled - the cancel event was set");
    EXPECT_EQ(Text(IDC_AUTH_CODE), "");
    ExpectRowByBothRoads("Cancelled", "CANCEL", "Cancelled");
    ExpectDayLogOfTheExchanges();
}

}  // namespace
