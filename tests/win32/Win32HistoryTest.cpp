// The Exchange History window of the Win32 console driven as a tester drives it: opened with
// Ctrl+H, its panes coloured by part and marked against the previous exchange of the same
// command as the screen shows them, Copy Request and Copy Reply, Save... into a folder, and the
// printer's cut of a very long reply with its note; all as the Qt window has them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Win32ConsoleFixture.h"
#include "history/HistoryDlg.h"

namespace {

class Win32HistoryTest : public Win32ConsoleTest {
public:
    // Opens the window as the operator does, with Ctrl+H from the amount field.
    HWND OpenByCtrlH() {
        PressKeys(Item(IDC_AMOUNT), {{'H', false, true}});
        return window.History() != nullptr ? window.History()->Window() : nullptr;
    }
    HWND In(int id) const { return ::GetDlgItem(window.History()->Window(), id); }
};

std::uint32_t PixelOf(Rgb rgb) {
    return static_cast<std::uint32_t>(rgb.red) << 16 | static_cast<std::uint32_t>(rgb.green) << 8 |
           rgb.blue;
}

// What a pane draws of its line `row`, drawn into a picture of its own as it draws itself on
// the screen (WM_PRINTCLIENT): whether the characters [from, from + n) have a pixel of
// `colour`, and the colour at the line's right end.
class PaneDrawing {
public:
    explicit PaneDrawing(HWND pane) : m_pane(pane), m_picture(PrintedClient(pane)) {}
    bool Shows(int row, std::size_t from, std::size_t n, std::uint32_t colour) const {
        const RECT item = ItemRect(row);
        const std::wstring line = Widen(ListBoxLines(m_pane)[static_cast<std::size_t>(row)]);
        const int left = item.left + 2 + TextWidthIn(m_pane, line.substr(0, from));
        const int right = left + TextWidthIn(m_pane, line.substr(from, n));
        for (int y = item.top; y < item.bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (Pixel(x, y) == colour) return true;
            }
        }
        return false;
    }
    std::uint32_t RightEnd(int row) const {
        const RECT item = ItemRect(row);
        return Pixel(m_picture.width - 3, (item.top + item.bottom) / 2);
    }

private:
    RECT ItemRect(int row) const {
        RECT item{};
        ::SendMessageW(m_pane, LB_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&item));
        return item;
    }
    std::uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_picture.width || y >= m_picture.height ||
            m_picture.pixels.empty()) {
            return 0;
        }
        return m_picture.pixels[static_cast<std::size_t>(y * m_picture.width + x)] & 0xFFFFFF;
    }
    HWND m_pane;
    Picture m_picture;
};

int RowOf(const std::vector<std::string>& lines, const std::string& line) {
    const auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
}

TEST_F(Win32HistoryTest, CtrlHOpensItAndItsPanesAreMarkedAgainstThePreviousExchange) {
    control.PushReply(kApproval);
    Click(IDC_AUTHORIZATION);
    SetText(IDC_AMOUNT, L"2500");
    control.PushReply(kApproval);
    Click(IDC_AUTHORIZATION);

    HWND history = OpenByCtrlH();
    ASSERT_NE(history, nullptr) << "Ctrl+H opened no history window";
    EXPECT_TRUE(::IsWindowVisible(history));
    EXPECT_EQ(TextOf(history), "Exchange History");
    EXPECT_EQ(TextOf(In(IDC_HISTORY_COUNT)), "2 of 2 exchanges");
    // The newest is selected, and marked against the first.
    EXPECT_EQ(TextOf(In(IDC_HISTORY_REQUEST_HEADING)),
              "Request of " + dlg.ExchangeHistory().At(1).traceText + ", marked against " +
                  dlg.ExchangeHistory().At(0).traceText);
    HWND request = In(IDC_HISTORY_REQUEST);
    const std::vector<std::string> lines = ListBoxLines(request);
    const int removed = RowOf(lines, "-       <Purchase>1.00</Purchase>");
    const int added = RowOf(lines, "+       <Purchase>25.00</Purchase>");
    ASSERT_GE(removed, 0);
    ASSERT_EQ(added, removed + 1);
    const int same = RowOf(lines, "      <Amount>");
    ASSERT_GE(same, 0);

    // As the pane draws them: the marks in their colours on their backgrounds, each part of
    // a line in its own.
    const PaneDrawing screen(request);
    EXPECT_EQ(screen.RightEnd(added), PixelOf(MarkBackground(DiffMark::Added)));
    EXPECT_EQ(screen.RightEnd(removed), PixelOf(MarkBackground(DiffMark::Removed)));
    EXPECT_NE(screen.RightEnd(same), PixelOf(MarkBackground(DiffMark::Added)));
    EXPECT_TRUE(screen.Shows(added, 0, 1, PixelOf(MarkGutter(DiffMark::Added))));
    EXPECT_TRUE(screen.Shows(removed, 0, 1, PixelOf(MarkGutter(DiffMark::Removed))));
    const std::size_t name = lines[static_cast<std::size_t>(added)].find("Purchase");
    EXPECT_TRUE(screen.Shows(added, name, 8, PixelOf(PartColour(XmlPart::ElementName))));
    EXPECT_FALSE(screen.Shows(added, name, 8, PixelOf(PartColour(XmlPart::AttributeValue))));
    EXPECT_TRUE(screen.Shows(added, name - 1, 1, PixelOf(PartColour(XmlPart::Markup))));
    EXPECT_TRUE(screen.Shows(added, name + 9, 5, PixelOf(PartColour(XmlPart::Text))));
}

TEST_F(Win32HistoryTest, CopiesAndSavesTheSelectedExchangeAndTheRun) {
    control.PushReply(kApproval);
    Click(IDC_AUTHORIZATION);
    const std::string request = control.LastRequest();
    ASSERT_NE(OpenByCtrlH(), nullptr);
    ASSERT_TRUE(SetClipboardText(L"before"));

    ::SendMessageW(In(IDC_HISTORY_COPY_REPLY), BM_CLICK, 0, 0);
    EXPECT_EQ(ClipboardText(), Widen(kApproval));
    ::SendMessageW(In(IDC_HISTORY_COPY_REQUEST), BM_CLICK, 0, 0);
    EXPECT_EQ(ClipboardText(), Widen(request));

    TempDir folder;
    bool asked = false;
    window.History()->SetFolderChooser([&](HWND) {
        asked = true;
        return folder.Path().wstring();
    });
    ::SendMessageW(In(IDC_HISTORY_SAVE), BM_CLICK, 0, 0);
    EXPECT_TRUE(asked);
    const auto [requestName, replyName] = ExchangeFileNames(dlg.ExchangeHistory().At(0));
    EXPECT_EQ(folder.Read(requestName), request);
    EXPECT_EQ(folder.Read(replyName), kApproval);

    // The run as a scenario, as the Qt window saves it.
    EXPECT_TRUE(::IsWindowEnabled(In(IDC_HISTORY_SAVE_SCENARIO)));
    const std::filesystem::path scenario = folder.Path() / "authorization.yaml";
    window.History()->SetScenarioFileChooser([&](HWND) { return scenario.wstring(); });
    ::SendMessageW(In(IDC_HISTORY_SAVE_SCENARIO), BM_CLICK, 0, 0);
    EXPECT_NE(folder.Read(scenario.filename().string()).find("Authorization"), std::string::npos);

    // A line of a pane, selected and copied with Ctrl+C.
    HWND reply = In(IDC_HISTORY_REPLY);
    const int row = RowOf(ListBoxLines(reply), "      <AuthCode>A1B2C3</AuthCode>");
    ASSERT_GE(row, 0);
    ::SendMessageW(reply, LB_SETSEL, TRUE, row);
    PressKeys(reply, {{'C', false, true}});
    EXPECT_EQ(ClipboardText(), L"      <AuthCode>A1B2C3</AuthCode>");
}

TEST_F(Win32HistoryTest, AVeryLongReplyIsShownCutWithItsNote) {
    std::string huge = "<RStream>";
    while (huge.size() < 300u * 1024) huge += "<Line>....VISA SALE  $12.34</Line>\r\n";
    huge += "</RStream>";
    control.PushReply(huge);
    Click(IDC_SERVER_VERSION);
    ASSERT_NE(OpenByCtrlH(), nullptr);
    const std::vector<std::string> lines = ListBoxLines(In(IDC_HISTORY_REPLY));
    ASSERT_GT(lines.size(), 1000u);
    EXPECT_LE(lines.size(), kPrettyLineLimit + 1);
    EXPECT_EQ(lines.back().rfind("  Cut: 262,1", 0), 0u) << lines.back();
    ::SendMessageW(In(IDC_HISTORY_COPY_REPLY), BM_CLICK, 0, 0);
    EXPECT_EQ(ClipboardText().size(), huge.size()) << "Copy takes every byte";
}

}  // namespace
