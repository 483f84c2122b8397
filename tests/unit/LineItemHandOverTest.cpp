// The second "Line Item Display" button: the line-item text to the server through a real
// shared block, in a name space of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "MemoryWindow.h"
#include "PrivateNamespace.h"
#include "app/ConsoleDlg.h"
#include "compose/SampleLineItems.h"
#include "platform/SharedBlock.h"
#include "status/LineItemHandOver.h"
#include "window/ControlIds.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace layout = platform::status_block;

class LineItemHandOverTest : public testing::Test {
protected:
    void SetUp() override {
        g_lineItemHandOver.Close();  // a block kept from another name space is not ours
        block = platform::OwnedSharedBlock::Create(layout::kGlobalName, 20000);
        ASSERT_NE(block, nullptr);
    }
    void TearDown() override {
        g_lineItemHandOver.Close();
        if (block) block->Unlink();
    }
    std::atomic_ref<std::int32_t> LineItemFlag() { return block->Flag(layout::kLineItemFlag); }
    std::string Area() const {
        return reinterpret_cast<const char*>(block->data() + layout::kLineItemText);
    }
    // Presses the button and tells how long it took.
    Clock::duration Press() {
        const auto start = Clock::now();
        dlg.OnCommand(IDC_LINE_ITEM_DISPLAY_SHM);
        return Clock::now() - start;
    }

    PrivateNamespace space;
    MemoryWindow window;
    CConsoleDlg dlg{window};
    std::unique_ptr<platform::OwnedSharedBlock> block;
};

TEST_F(LineItemHandOverTest, LineBreakMarksBecomeLineFeedsAndTheFlagIsSet) {
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "Milk&#xA;Eggs&#xA;");
    const int index = g_sampleLineIndex;
    Press();
    EXPECT_EQ(LineItemFlag().load(), 1);
    EXPECT_EQ(Area(), "Milk\nEggs\n");
    EXPECT_EQ(block->data()[layout::kLineItemText + 10], 0);
    EXPECT_NE(g_sampleLineIndex, index);  // the rotation moves whichever text is sent
    EXPECT_TRUE(window.messageBoxes.empty());
}

TEST_F(LineItemHandOverTest, UseRandomItemSendsTheNextSample) {
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "Use Random Item");
    Press();
    ASSERT_GE(g_sampleLineIndex, 0);
    EXPECT_EQ(Area(), g_sampleLineItems.at(static_cast<std::size_t>(g_sampleLineIndex)));
    LineItemFlag().store(0);  // the server took it
    const std::string first = Area();
    Press();
    EXPECT_NE(Area(), first);
    EXPECT_EQ(Area(), g_sampleLineItems.at(static_cast<std::size_t>(g_sampleLineIndex)));
}

TEST_F(LineItemHandOverTest, GivesUpAfterHalfASecondLeavingEverythingAsItWas) {
    std::memcpy(block->data() + layout::kLineItemText, "previous", 9);
    LineItemFlag().store(1);
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "new text");
    const int index = g_sampleLineIndex;
    const auto took = Press();
    EXPECT_GE(took, 490ms);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(Area(), "previous");
    EXPECT_EQ(LineItemFlag().load(), 1);
    EXPECT_EQ(g_sampleLineIndex, index);
}

TEST_F(LineItemHandOverTest, WithoutABlockReturnsAtOnceAndWritesNothing) {
    block->Unlink();
    block.reset();
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "text");
    const int index = g_sampleLineIndex;
    EXPECT_LT(Press(), 100ms);
    EXPECT_EQ(g_sampleLineIndex, index);
    EXPECT_TRUE(window.messageBoxes.empty());
}

TEST_F(LineItemHandOverTest, ALongTextIsCutAtACharacterBoundaryInsideTheArea) {
    block->data()[layout::kLineItemText + layout::kLineItemBytes] = 'X';  // the byte after it
    std::string text = "a";
    while (text.size() < 12000)
        text += "\xC3\xA9";  // "é": two bytes each; 9,999 bytes end on a whole one
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, text);
    Press();
    const std::string written = Area();
    EXPECT_EQ(written.size(), 9999u);
    EXPECT_EQ(written, text.substr(0, 9999));
    EXPECT_EQ(block->data()[layout::kLineItemText + layout::kLineItemBytes], 'X');

    LineItemFlag().store(0);
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, text.substr(1));  // now 9,999 cuts a character
    Press();
    EXPECT_EQ(Area().size(), 9998u);
    EXPECT_EQ(LineItemFlag().load(), 1);
}

// Another program cuts the block short in place: a press touches nothing past the object's end
// (a SIGBUS), writes no more than the block holds now, and all of it once the block is back.
TEST_F(LineItemHandOverTest, ABlockCutShortInPlaceGetsNoMoreThanItHolds) {
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "first");
    Press();  // the block is mapped at its whole size
    ASSERT_EQ(LineItemFlag().exchange(0), 1);

    const std::string text(9000, 'x');
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, text);
    ASSERT_TRUE(ResizeSharedObject(layout::kGlobalName, 0));
    EXPECT_LT(Press(), 100ms);  // nothing to use: at once
    ASSERT_TRUE(ResizeSharedObject(layout::kGlobalName, layout::kLineItemText + 100));
    Press();
    EXPECT_EQ(Area(), text.substr(0, 99));
    EXPECT_EQ(LineItemFlag().exchange(0), 1);

    ASSERT_TRUE(ResizeSharedObject(layout::kGlobalName, 20000));
    Press();
    EXPECT_EQ(Area(), text);
    EXPECT_EQ(LineItemFlag().load(), 1);
}

TEST(LineItemHandOverClockTest, TheWaitSpansAWrapOfTheMillisecondCounter) {
    PrivateNamespace space;
    auto block = platform::OwnedSharedBlock::Create(layout::kGlobalName, 20000);
    ASSERT_NE(block, nullptr);
    block->Flag(layout::kLineItemFlag).store(1);
    // Ten milliseconds per reading, starting just before the wrap.
    std::uint32_t now = 0xFFFFFFFFu - 30;
    int readings = 0;
    CLineItemHandOver handOver([&] {
        ++readings;
        return now += 10;
    });
    bool chosen = false;
    EXPECT_EQ(handOver.Send([&] {
        chosen = true;
        return std::string("x");
    }),
              CLineItemHandOver::Result::Busy);
    EXPECT_FALSE(chosen);
    EXPECT_GE(readings, 50);  // 500 counted milliseconds, not ended early by the wrap
    block->Unlink();
}

}  // namespace
