/*
 * Checks which XML lines the two prompts return for the values confirmed in their dialogs, and
 * what each remembers for its next opening. A test queues an answer, calls the prompt, then
 * inspects both the returned text and the dialog data the in-memory window recorded. The
 * accept-terms prompt keeps confirmed values in globals that outlive a test, so the fixture resets
 * them, while the answer prompt starts from fixed defaults.
 */
#include <gtest/gtest.h>

#include "MemoryWindow.h"
#include "window/ControlIds.h"
#include "dialogs/AcceptTermsDlg.h"
#include "dialogs/AnswerSetupDlg.h"

namespace {

using Texts = std::map<int, std::string>;
using Ranges = std::map<int, std::pair<int, int>>;

// The remembered terms as at start-up, and a window whose prompts the test answers.
class PromptTest : public testing::Test {
protected:
    void SetUp() override {
        g_termsText = "";
        g_termsTimeout = "20";
    }
    // Must come before the prompt it answers. Fields left out of typed keep the text the dialog
    // opened with, so an empty map stands for pressing the button untouched.
    void Answer(int result, Texts typed = {}) {
        window.promptAnswers.push_back({result, std::move(typed)});
    }

    MemoryWindow window;
};

TEST_F(PromptTest, AcceptTermsRemembersWhatOkConfirmedAndNothingElse) {
    Answer(IDOK);
    EXPECT_EQ(AcceptTermsPrompt(window), "\t\t<TermsTimeOut>20</TermsTimeOut>\r\n");
    ASSERT_EQ(window.prompts.size(), 1u);
    EXPECT_EQ(window.prompts[0].templateId, IDD_ACCEPT_TERMS);
    EXPECT_EQ(window.prompts[0].texts,
              (Texts{{IDC_ACCEPT_TERMS_TEXT, ""}, {IDC_ACCEPT_TERMS_TIMEOUT, "20"}}));
    // The range binds the arrows only; a typed 5 or 999 is returned unchanged, as the next test
    // checks.
    EXPECT_EQ(window.prompts[0].spinRanges, (Ranges{{IDC_ACCEPT_TERMS_SPIN, {20, 240}}}));

    Answer(IDOK, {{IDC_ACCEPT_TERMS_TEXT, "Line 1\r\nLine 2"}, {IDC_ACCEPT_TERMS_TIMEOUT, "45"}});
    EXPECT_EQ(AcceptTermsPrompt(window),
              "\t\t<Terms>Line 1\r\nLine 2</Terms>\r\n\t\t<TermsTimeOut>45</TermsTimeOut>\r\n");

    // A cancel yields nullopt and must leave the remembered values alone: the dialog opened after
    // it has to show the same texts as the cancelled one did.
    Answer(IDCANCEL, {{IDC_ACCEPT_TERMS_TEXT, "typed, then cancelled"}});
    EXPECT_EQ(AcceptTermsPrompt(window), std::nullopt);

    Answer(IDOK);
    EXPECT_EQ(AcceptTermsPrompt(window),
              "\t\t<Terms>Line 1\r\nLine 2</Terms>\r\n\t\t<TermsTimeOut>45</TermsTimeOut>\r\n");
    ASSERT_EQ(window.prompts.size(), 4u);
    EXPECT_EQ(window.prompts[2].texts, window.prompts[3].texts);
    EXPECT_EQ(window.prompts[3].texts.at(IDC_ACCEPT_TERMS_TEXT), "Line 1\r\nLine 2");
}

// With both fields emptied, OK returns an empty string, which differs from the nullopt of a
// cancel.
TEST_F(PromptTest, EachPromptLineOnlyWhenItsValueIsNonEmpty) {
    struct Case {
        const char* name;
        Texts typed;
        std::string extra;
    } cases[] = {
        {"TimeoutEmptied",
         {{IDC_ACCEPT_TERMS_TEXT, "T"}, {IDC_ACCEPT_TERMS_TIMEOUT, ""}},
         "\t\t<Terms>T</Terms>\r\n"},
        {"BothEmptied", {{IDC_ACCEPT_TERMS_TEXT, ""}, {IDC_ACCEPT_TERMS_TIMEOUT, ""}}, ""},
        {"BelowTheArrowRange",
         {{IDC_ACCEPT_TERMS_TIMEOUT, "5"}},
         "\t\t<TermsTimeOut>5</TermsTimeOut>\r\n"},
        {"AboveTheArrowRange",
         {{IDC_ACCEPT_TERMS_TIMEOUT, "999"}},
         "\t\t<TermsTimeOut>999</TermsTimeOut>\r\n"},
    };
    for (const Case& c : cases) {
        // Confirmed values carry over to the next prompt, so the reset keeps the cases independent
        // of their order. If BelowTheArrowRange came straight after TimeoutEmptied without it, the
        // remembered T would add a Terms line.
        SetUp();
        Answer(IDOK, c.typed);
        EXPECT_EQ(AcceptTermsPrompt(window), c.extra) << c.name;
    }
}

TEST_F(PromptTest, GetAnswerStartsFromTheDefaultsEveryTime) {
    const std::string defaults =
        "\t\t<Question>Begin Payment?</Question>\r\n"
        "\t\t<QuestionTimeout>30</QuestionTimeout>\r\n"
        "\t\t<AnswerYes>YES</AnswerYes>\r\n"
        "\t\t<AnswerNo>NO</AnswerNo>\r\n";
    const Texts shown = {{IDC_ANSWER_SETUP_QUESTION, "Begin Payment?"},
                         {IDC_ANSWER_SETUP_ANSWER1, "YES"},
                         {IDC_ANSWER_SETUP_ANSWER2, "NO"},
                         {IDC_ANSWER_SETUP_TIMEOUT, "30"}};

    Answer(IDOK);
    EXPECT_EQ(GetAnswerPrompt(window), defaults);
    // The emptied second answer drops its line, and 999 passes although the arrows stop at 120.
    // Neither may show in the third dialog.
    Answer(IDOK, {{IDC_ANSWER_SETUP_ANSWER2, ""}, {IDC_ANSWER_SETUP_TIMEOUT, "999"}});
    EXPECT_EQ(GetAnswerPrompt(window),
              "\t\t<Question>Begin Payment?</Question>\r\n"
              "\t\t<QuestionTimeout>999</QuestionTimeout>\r\n"
              "\t\t<AnswerYes>YES</AnswerYes>\r\n");
    Answer(IDCANCEL);
    EXPECT_EQ(GetAnswerPrompt(window), std::nullopt);

    // The count is asserted first because the loop would pass without checking anything if no
    // prompt had been recorded.
    ASSERT_EQ(window.prompts.size(), 3u);
    for (const PromptDialogData& prompt : window.prompts) {
        EXPECT_EQ(prompt.templateId, IDD_ANSWER_SETUP);
        EXPECT_EQ(prompt.texts, shown);
        EXPECT_EQ(prompt.spinRanges, (Ranges{{IDC_ANSWER_SETUP_SPIN, {10, 120}}}));
    }
}

}  // namespace
