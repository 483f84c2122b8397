#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <set>
#include <filesystem>

#include "MemoryWindow.h"
#include "TempDir.h"
#include "app/ConsoleApp.h"
#include "app/ConsoleDlg.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"
#include "app/Settings.h"
#include "log/TraceLog.h"

namespace {

// Opens the console window on the in-memory window, in a fresh working directory.
class ConsoleDlgTest : public testing::Test {
protected:
    void Open() { dlg.OnInitDialog(); }
    std::string Text(int id) const { return window.GetDlgItemText(id); }

    TempDir dir;
    MemoryWindow window;
    // Declared last because it holds the window by reference: the directory and the window exist
    // before it and outlive it.
    CConsoleDlg dlg{window};
};

TEST_F(ConsoleDlgTest, FirstStartShowsTheDefaultsAndExitWritesFourBytes) {
    Open();
    EXPECT_EQ(Text(IDC_GREETING), "");
    EXPECT_EQ(Text(IDC_DONATION_QUESTION), "");
    EXPECT_EQ(window.GetCurSel(IDC_TICKET_TYPE), 0);
    EXPECT_EQ(Text(IDC_TICKET_TYPE), "Sale");
    EXPECT_EQ(Text(IDC_PAYMENT_TYPE), "Cardholder Selects");
    EXPECT_EQ(Text(IDC_AMOUNT), "1.00");
    EXPECT_EQ(Text(IDC_PLACEHOLDER_AMOUNT), "1.00");
    for (int id : {IDC_TAX_AMOUNT, IDC_FSA_AMOUNT, IDC_FOODSTAMP_AMOUNT, IDC_SURCHARGE_AMOUNT,
                   IDC_CASH_BACK_AMOUNT, IDC_PAYMENT_FEE, IDC_DISCOUNT_AMOUNT, IDC_TIP_AMOUNT,
                   IDC_PURCHASE_LIMIT_MAX}) {
        EXPECT_EQ(Text(id), "0.00") << id;
        // The text in the window and the field object behind it are two stores of the same amount,
        // so both are compared.
        EXPECT_EQ(dlg.AmountField(id)->GetAmountText(), "0.00") << id;
        EXPECT_TRUE(window.HasFixedPitchFont(id)) << id;
    }
    EXPECT_EQ(Text(IDC_REFERENCE_NO), "1");
    EXPECT_EQ(Text(IDC_INVOICE_NO), "2");
    EXPECT_EQ(Text(IDC_LINE_ITEM_TEXT), "Use Random Item");
    EXPECT_EQ(Text(IDC_MY_HWND), "[" + std::to_string(window.WindowHandle()) + "]");
    EXPECT_TRUE(window.messageBoxes.empty());
    EXPECT_TRUE(std::filesystem::is_directory(kTraceLogDirectory));

    const std::vector<ListColumn> columns = window.GetListColumns(IDC_PROGRESS_LIST);
    // An assertion, not an expectation, since the indexing below would run past a shorter list.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].heading, "Time");
    EXPECT_EQ(columns[1].widthPx, 30);
    EXPECT_EQ(columns[3].heading, "Display Msg");

    dlg.OnCommand(IDCANCEL);
    EXPECT_TRUE(window.ended);
    EXPECT_EQ(window.endResult, IDCANCEL);
    // The four bytes are a line feed for the empty greeting, "0" with its line feed, and a line
    // feed for the empty question.
    EXPECT_EQ(dir.Read(kSettingsFile), std::string("\n0\n\n", 4));
}

struct LoadCase {
    const char* name;
    std::string file;
    std::string greeting;
    int index;
    std::string donation;
    std::string savedAfter;  // settings.dat after Exit
    // Found by GoogleTest when it prints a parameter; printing the name alone keeps raw bytes out
    // of the test output.
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsLoadTest : public ConsoleDlgTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, LoadsWhatTheFileHoldsAndSavesAValidFile) {
    const LoadCase& c = GetParam();
    // The file has to exist before Open, which is when the settings are read.
    dir.Write(kSettingsFile, c.file);
    Open();
    EXPECT_EQ(Text(IDC_GREETING), c.greeting);
    EXPECT_EQ(window.GetCurSel(IDC_TICKET_TYPE), c.index);
    EXPECT_EQ(Text(IDC_DONATION_QUESTION), c.donation);
    EXPECT_EQ(Text(IDC_REFERENCE_NO), "1");  // opening goes on after the file
    dlg.OnCommand(IDCANCEL);
    EXPECT_EQ(dir.Read(kSettingsFile), c.savedAfter);
}

// The list has 14 items, so 13 is the last valid index; 20 selects nothing, reads back as -1 and
// is saved as -1, which loads the same way again. Missing lines count as empty, and a missing
// index as 0. Text after the digits is dropped ("  +5x" gives 5), and the twenty-digit number ends
// up out of range, hence -1. In the binary case the greeting stops at the embedded zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLoadTest,
    testing::Values(
        LoadCase{"Plain", "Hello\n3\nGive?\n", "Hello", 3, "Give?", "Hello\n3\nGive?\n"},
        LoadCase{"LastItem", "G\n13\nQ\n", "G", 13, "Q", "G\n13\nQ\n"},
        LoadCase{"IndexTooLarge", "G\n20\nQ\n", "G", -1, "Q", "G\n-1\nQ\n"},
        LoadCase{"IndexMinusOne", "G\n-1\nQ\n", "G", -1, "Q", "G\n-1\nQ\n"},
        LoadCase{"CrLf", "Hello\r\n2\r\nGive?\r\n", "Hello", 2, "Give?", "Hello\n2\nGive?\n"},
        LoadCase{"OneLine", "Only\n", "Only", 0, "", "Only\n0\n\n"},
        LoadCase{"NoFinalLineFeed", "A\n4\nB", "A", 4, "B", "A\n4\nB\n"},
        LoadCase{"Empty", "", "", 0, "", std::string("\n0\n\n", 4)},
        LoadCase{"BlanksAndSign", "A\n  +5x\nB\n", "A", 5, "B", "A\n5\nB\n"},
        LoadCase{"GarbageIndex", "A\nabc\nB\n", "A", 0, "B", "A\n0\nB\n"},
        LoadCase{"HugeIndex", "A\n99999999999999999999\nB\n", "A", -1, "B", "A\n-1\nB\n"},
        LoadCase{"Binary", std::string("G\0junk\n\x01\xff\n\xfe\xfd\n", 14), "G", 0,
                 "\xfe\xfd", "G\n0\n\xfe\xfd\n"}),
    [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST_F(ConsoleDlgTest, HugeLineOpensTheWindowAndTheNextSaveIsValid) {
    // 100 MiB without a line feed. The greeting is cut at kMaxSettingsLine and the rest of that
    // line is skipped, otherwise the index would be read from the middle of the x's instead of
    // from "7".
    std::string huge(100u << 20, 'x');
    dir.Write(kSettingsFile, huge + "\n7\nQ\n");
    Open();
    EXPECT_EQ(Text(IDC_GREETING).size(), kMaxSettingsLine);
    EXPECT_EQ(window.GetCurSel(IDC_TICKET_TYPE), 7);
    EXPECT_EQ(Text(IDC_DONATION_QUESTION), "Q");
    dlg.OnOK();
    SettingsLines lines;
    ASSERT_TRUE(ReadSettingsLines(kSettingsFile, lines));
    EXPECT_EQ(lines.line1->size(), kMaxSettingsLine);
    EXPECT_EQ(lines.line2, "7");
    EXPECT_EQ(lines.line3, "Q");
}

TEST_F(ConsoleDlgTest, LogDirectoryThatCannotBeCreatedIsReportedOnce) {
    // A working directory that has been removed refuses new entries, also to root.
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    // Removed by its full path, because the relative name would now be looked up inside the
    // directory itself.
    std::filesystem::remove(dir.Path() / "gone");
    Open();
    ASSERT_EQ(window.messageBoxes.size(), 1u);
    EXPECT_EQ(window.messageBoxes[0], kLogDirectoryFailed);
    // The fields are filled in despite the failure.
    EXPECT_EQ(Text(IDC_INVOICE_NO), "2");
}

TEST_F(ConsoleDlgTest, ExistingLogDirectoryShowsNoMessage) {
    std::filesystem::create_directory(kTraceLogDirectory);
    Open();
    EXPECT_TRUE(window.messageBoxes.empty());
}

TEST_F(ConsoleDlgTest, UnwritableSettingsAreSwallowedAndKeepTheOldFile) {
    dir.Write(kSettingsFile, "Old\n1\nQ\n");
    Open();
    window.SetDlgItemText(IDC_GREETING, "New");
    // A directory cannot be opened as the temporary file, so the save stops before it replaces
    // settings.dat.
    std::filesystem::create_directory(std::string(kSettingsFile) + ".tmp");  // blocks the write
    dlg.OnCommand(IDCANCEL);
    EXPECT_TRUE(window.ended);
    EXPECT_EQ(dir.Read(kSettingsFile), "Old\n1\nQ\n");
}

// Counts the times settings.dat was written, as the file system saw them.
class SaveCounter {
public:
    SaveCounter() : m_fd(inotify_init1(IN_NONBLOCK)) {
        // Both ways a file can appear are watched: renamed into place, or written directly and
        // closed. The watch is on the current directory, so the counter must be made after the
        // test has entered it and before the save.
        inotify_add_watch(m_fd, ".", IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~SaveCounter() { close(m_fd); }
    // Reading takes the events off the queue, so a second call would count only what came after
    // the first.
    int Count() const {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        // The descriptor does not block: once the queue is empty read returns -1 and the loop
        // ends.
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                // The temporary file raises events too, but its longer name does not match. The
                // length is 0 when an event carries no name.
                if (event->len > 0 && std::strcmp(event->name, kSettingsFile) == 0) ++count;
                // Records vary in size: len covers the name together with its zero padding.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
};

TEST_F(ConsoleDlgTest, ClosingPathsSaveTheirNumberOfTimes) {
    Open();
    // Enter saves and leaves the window open; the close box saves twice before the window ends.
    struct Path {
        const char* name;
        void (CConsoleDlg::*handler)();
        int saves;
        bool ends;
    } paths[] = {{"Enter", &CConsoleDlg::OnOK, 1, false},
                 {"Exit or Escape", &CConsoleDlg::OnCancel, 1, true},
                 {"Close box", &CConsoleDlg::OnClose, 2, true}};
    for (const Path& path : paths) {
        // All paths share one dialog, so the flag from the path before must be cleared.
        window.ended = false;
        // A new counter for each path starts with an empty queue and sees only that path's saves.
        SaveCounter counter;
        (dlg.*path.handler)();
        EXPECT_EQ(counter.Count(), path.saves) << path.name;
        EXPECT_EQ(window.ended, path.ends) << path.name;
        EXPECT_EQ(dir.Read(kSettingsFile), std::string("\n0\n\n", 4)) << path.name;
    }
}

TEST_F(ConsoleDlgTest, AboutItemOpensTheAboutBox) {
    Open();
    dlg.OnSysCommand(IDM_ABOUTBOX, 0);
    dlg.OnSysCommand(IDM_ABOUTBOX | 0x3, 0);  // the low four bits are not looked at
    dlg.OnSysCommand(0xF060, 0);              // another window command does nothing here
    EXPECT_EQ(window.aboutBoxes, 2);
}

// Leading blanks and one sign are accepted, digits are read up to the first other character, and
// no digits at all gives 0. Values beyond the range of int stop at its ends: 99999999999 becomes
// INT_MAX.
TEST(ParseIndexTest, ConvertsLikeTheDecimalConversion) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"0", 0},   {"13", 13},          {"-1", -1},       {" \t 7", 7},
                 {"+2", 2},  {"3abc", 3},         {"abc", 0},       {"", 0},
                 {"-", 0},   {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(ParseIndex(c.text), c.value) << c.text;
}

// Runs the application object on the in-memory window to see the order of its steps.
class RecordingHost : public IMainWindowHost {
public:
    void CloseOnTerminationRequest(platform::WaitHandle) override {}
    IWindowPort& CreateMainWindow() override {
        steps += "create ";
        return window;
    }
    int RunModal(CConsoleDlg& dlg) override {
        steps += "run ";
        dlg.OnInitDialog();
        dlg.OnClose();
        return window.endResult;
    }
    void DestroyMainWindow() override { steps += "destroy"; }

    MemoryWindow window;
    std::string steps;
};

TEST(ConsoleAppTest, RunsTheWindowModallyAndEndsTheProcess) {
    TempDir dir;
    RecordingHost host;
    CConsoleApp app;
    // False although the window ran: by the MFC convention this ends the process instead of
    // starting a message loop.
    EXPECT_FALSE(app.InitInstance(host));
    EXPECT_EQ(host.steps, "create run destroy");
    EXPECT_TRUE(host.window.ended);
}

TEST(ControlTableTest, EveryControlHasAUniqueIdAndTheListsTheirItems) {
    std::set<int> ids;
    // insert reports false in second when the id is already in the set.
    for (const ControlSpec& spec : ConsoleControls()) EXPECT_TRUE(ids.insert(spec.id).second);
    EXPECT_EQ(TicketTypeItems().size(), 14u);
    EXPECT_EQ(TicketTypeItems()[11], "CashOut");
    EXPECT_EQ(PaymentTypeItems().size(), 7u);
    // No dialog is opened on this window, so the states and texts below are the control table's
    // own starting values.
    MemoryWindow window;
    EXPECT_FALSE(window.IsDlgItemEnabled(IDC_GET_MULTIPLE_INPUT));
    EXPECT_FALSE(window.IsDlgItemVisible(IDC_GA));
    EXPECT_FALSE(window.IsDlgItemEnabled(IDC_DONATION_QUESTION));
    EXPECT_EQ(window.GetDlgItemText(IDC_CANCEL_RESULT), "...");
    EXPECT_EQ(window.GetDlgItemText(IDC_MY_HWND), "....");
}

}  // namespace
