/*
 * Compares the request texts the console composes with expected texts, byte for byte. A case
 * prepares the in-memory window's fields, boxes and lists, and ComposeDirectiveRequest or
 * ComposeTransactionRequest turns them into a request. Three tables cover Authorization, the other
 * directives, and the transaction and admin requests; their bodies are put into the common frame
 * by Request and Line. The remaining tests cover what composing changes besides its result, the
 * sample item rotation and the progress list, and that field text is passed on unaltered. The
 * rotation is process-wide state, so the fixture resets it before the console opens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MemoryWindow.h"
#include "TempDir.h"
#include "app/ConsoleDlg.h"
#include "window/ControlIds.h"
#include "compose/RequestText.h"
#include "compose/SampleLineItems.h"
#include "platform/Process.h"

namespace {

// Wraps a body in the frame that requests share. The body has to bring its own tabs and line ends,
// because some parts of a request break the usual pattern.
std::string Request(const std::string& section, const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<" + section + ">\r\n" + body + "\t</" +
           section + ">\r\n</TStream>\r\n";
}

// Two tabs suit an element directly inside the section, three one inside Amount. The value goes in
// as it is, without escaping, as the console does it.
std::string Line(const std::string& name, const std::string& value, int tabs = 2) {
    return std::string(static_cast<std::size_t>(tabs), '\t') + "<" + name + ">" + value + "</" +
           name + ">\r\n";
}

// The opened console window on the in-memory window, sample line items as after start-up.
class ComposeTest : public testing::Test {
protected:
    void SetUp() override {
        // Composing a line item moves this rotation on. It starts at -1 because the index is
        // advanced before use, so the first item sent is number 0. Without the reset a test's
        // items would depend on the tests run before it.
        g_sampleLineItems.clear();
        g_sampleLineIndex = -1;
        dlg.OnInitDialog();
    }
    std::string Directive(const std::string& code, const std::string& extra = "") {
        return dlg.ComposeDirectiveRequest(code, "Transaction", extra);
    }

    // Comes first so that the console opens in a fresh directory and finds no settings saved by
    // another test.
    TempDir dir;
    MemoryWindow window;
    CConsoleDlg dlg{window};
};

TEST_F(ComposeTest, AuthorizationWithNothingOptionalIsNineLines) {
    // Both fields are filled when the window opens and would add a RefNo and an InvoiceNo line.
    // The 1.00 below is the opening amount, which is sent in any case.
    window.SetDlgItemText(IDC_REFERENCE_NO, "");
    window.SetDlgItemText(IDC_INVOICE_NO, "");
    // Written out in full instead of through Request and Line, so that a mistake in those helpers
    // can't hide the same mistake in the console.
    EXPECT_EQ(Directive("Authorization"),
              "<?xml version=\"1.0\"?>\r\n"
              "<TStream>\r\n"
              "\t<Transaction>\r\n"
              "\t\t<Directive>Authorization</Directive>\r\n"
              "\t\t<Amount>\r\n"
              "\t\t\t<Purchase>1.00</Purchase>\r\n"
              "\t\t</Amount>\r\n"
              "\t</Transaction>\r\n"
              "</TStream>\r\n");
}

TEST_F(ComposeTest, ServerVersionWithNothingOptionalIsTenLines) {
    // The request carries the name of the account running the test, so it is asked for here. An
    // empty name would make the comparison prove little.
    const std::string user = platform::UserName();
    ASSERT_FALSE(user.empty());
    // clang-format off
    EXPECT_EQ(dlg.ComposeTransactionRequest("ServerVersion", "Admin", ""),
              "<?xml version=\"1.0\"?>\r\n"
              "<TStream>\r\n"
              "\t<Admin>\r\n"
              "\t\t<MerchantID></MerchantID>\r\n"
              "\t\t<UserTrace>" + user + "</UserTrace>\r\n"
              "\t<POSPackageID>EMVTillbridgeClient:1.27</POSPackageID>\r\n"
              "\t\t<TranCode>ServerVersion</TranCode>\r\n"
              "\t\t<SequenceNo>0010010010</SequenceNo>\r\n"
              "\t</Admin>\r\n"
              "</TStream>\r\n");
    // clang-format on
}

// The argument is the buffer's size, the closing NUL included. A five-letter name needs 6; with 5
// the result is empty, not the first four letters. GetUserTrace asks with 100.
TEST(UserTraceTest, NameThatDoesNotFitItsBufferWithTheNulIsEmpty) {
    const std::string name = platform::UserName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(platform::UserName(name.size() + 1), name);
    EXPECT_EQ(platform::UserName(name.size()), "");
    EXPECT_EQ(GetUserTrace(), platform::UserName(100));
}

// One request composed from a window prepared by `setup`, compared byte for byte.
struct RequestCase {
    // Becomes part of the test's name through CaseName, so it must be unique in its table and made
    // of letters, digits and underscores.
    const char* name;
    // Runs after the fixture has opened the window, so it changes only what its case is about.
    std::function<void(MemoryWindow&)> setup;
    std::string code;
    // Element lines handed to the composer by its caller, such as the terms of a prompt. The
    // Authorization table leaves this and the code empty, as its test uses neither.
    std::string extra;
    // May hold a marker, @HWND@ or @MERCHANT@, for text that the test fills in when it runs.
    std::string body;  // between the opening and the closing section lines
    // GoogleTest prints a parameter when a test fails; the name says more than a dump of the
    // structure's bytes.
    friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};

std::string CaseName(const testing::TestParamInfo<RequestCase>& info) { return info.param.name; }

void Check(MemoryWindow& w, std::initializer_list<int> boxes) {
    for (int box : boxes) w.CheckDlgButton(box, true);
}

// Authorization, with Reference No and Invoice No emptied so only what a case sets is sent.
class AuthorizationTest : public ComposeTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(AuthorizationTest, SendsEachOptionalLineUnderItsConditionAndInItsPlace) {
    const RequestCase& c = GetParam();
    window.SetDlgItemText(IDC_REFERENCE_NO, "");
    window.SetDlgItemText(IDC_INVOICE_NO, "");
    // Runs after the two fields are emptied, so a case can fill them again, as EverythingInOrder
    // does.
    c.setup(window);
    EXPECT_EQ(Directive("Authorization"), Request("Transaction", c.body));
}

const std::string kAuth = Line("Directive", "Authorization");
const std::string kAmountOpen = "\t\t<Amount>\r\n";
const std::string kAmountClose = "\t\t</Amount>\r\n";
const std::string kPurchase = Line("Purchase", "1.00", 3);
// The shortest Authorization body. Most cases add one line to it, which shows exactly what their
// setting contributes. It is built from the strings above and must stay below them to be
// initialised after them.
const std::string kMinimal = kAuth + kAmountOpen + kPurchase + kAmountClose;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, AuthorizationTest,
    testing::Values(
        RequestCase{"EverythingInOrder",
                    [](MemoryWindow& w) {
                        // Fills every field the Authorization body can use. The order here has no
                        // effect; the expected text below fixes the order of the lines sent.
                        w.SetDlgItemText(IDC_OPERATOR_ID, "op");
                        w.SetDlgItemText(IDC_INVOICE_NO, "inv");
                        w.SetDlgItemText(IDC_REFERENCE_NO, "ref");
                        // The list's second entry, sent as Return. The other tables show entry 0
                        // as Sale and entry 2 as ZeroAuth.
                        w.SetCurSel(IDC_TICKET_TYPE, 1);
                        const int amounts[] = {IDC_TAX_AMOUNT,       IDC_FSA_AMOUNT,
                                               IDC_SURCHARGE_AMOUNT, IDC_FOODSTAMP_AMOUNT,
                                               IDC_CASH_BACK_AMOUNT, IDC_PAYMENT_FEE,
                                               IDC_DISCOUNT_AMOUNT,  IDC_TIP_AMOUNT};
                        // Gives the eight amounts 1 to 8 cents, so Tax must be 0.01 and Gratuity
                        // 0.08. Two amounts swapped or read from the wrong field would show at
                        // once.
                        int cents = 1;
                        for (int id : amounts) w.SetDlgItemText(id, std::to_string(cents++));
                        w.SetDlgItemText(IDC_PAYMENT_FEE_DESCRIPTION, "fee");
                        w.SetDlgItemText(IDC_SUGGESTED_TIPS, "10%:1.00");
                        w.SetDlgItemText(IDC_CUSTOMER_CODE, "cust");
                        w.SetDlgItemText(IDC_DONATION_QUESTION, "Give?");
                        w.SetDlgItemText(IDC_AUTH_CODE, "ac");
                        w.SetDlgItemText(IDC_VOUCHER, "vo");
                        w.SetDlgItemText(IDC_ACQ_REF_DATA, "acq");
                        w.SetDlgItemText(IDC_PROCESS_DATA, "pd");
                        // Only a value of zero is left out. Any other text is sent as typed, so
                        // the leading zeros stay.
                        w.SetDlgItemText(IDC_SECONDS_FOR_CARD_READ, "007");
                        w.SetDlgItemText(IDC_MAX_TRANS, "5");
                        // An amount field, so 2500 is sent as 25.00, while the transaction count
                        // above is sent as typed.
                        w.SetDlgItemText(IDC_PURCHASE_LIMIT_MAX, "2500");
                        // Both donation boxes are ticked, so two Donation elements are expected,
                        // each followed by the same question. The item lines for
                        // IDC_SEND_EWIC_ITEMS are fixed text and come from no field.
                        Check(w, {IDC_SEND_TICKET_TYPE_AUTH, IDC_SEND_TAX, IDC_SEND_FSA,
                                  IDC_SEND_SURCHARGE, IDC_SEND_FOODSTAMP, IDC_SEND_CASH_BACK,
                                  IDC_SEND_PAYMENT_FEE, IDC_SEND_DISCOUNT, IDC_SEND_TIP,
                                  IDC_SEND_SUGGESTIVE_TIP, IDC_ALLOW_BALANCE_EBT,
                                  IDC_ALLOW_BALANCE_EWIC, IDC_ALLOW_VOID_EWIC, IDC_ALLOW_DONATION,
                                  IDC_ALLOW_ROUNDUP_DONATION, IDC_SEND_EWIC_ITEMS,
                                  IDC_FORCE_OFFLINE});
                    },
                    "", "",
                    kAuth + Line("OperatorID", "op") + Line("InvoiceNo", "inv") +
                        Line("RefNo", "ref") + Line("TranCode", "Return") + kAmountOpen +
                        kPurchase + Line("Tax", "0.01", 3) + Line("FSAAmount", "0.02", 3) +
                        Line("SurchargeWithLookup", "0.03", 3) +
                        Line("FoodstampAmount", "0.04", 3) + Line("CashBack", "0.05", 3) +
                        Line("PaymentFee", "0.06", 3) + Line("Discount", "0.07", 3) +
                        Line("Gratuity", "0.08", 3) + kAmountClose +
                        Line("PaymentFeeDescription", "fee") +
                        Line("GratuitySuggestions", "10%:1.00", 3) + Line("CustomerCode", "cust") +
                        "\t\t<BalanceOnEBT>Allow</BalanceOnEBT>\r\n"
                        "\t\t<BalanceOnEWIC>Allow</BalanceOnEWIC>\r\n"
                        "\t\t<VoidOnEWIC>Allow</VoidOnEWIC>\r\n"
                        "\t\t<Donation>AllowSuggestive</Donation>\r\n" +
                        Line("DonationQuestion", "Give?") +
                        "\t\t<Donation>AllowRoundUp</Donation>\r\n" +
                        Line("DonationQuestion", "Give?") +
                        "\t\t<PLUItem1>942225</PLUItem1>\r\n"
                        "\t\t<ItemPrice1>1.00</ItemPrice1>\r\n"
                        "\t\t<ItemQty1>22.12</ItemQty1>\r\n" +
                        Line("AuthCode", "ac") + Line("VoucherNo", "vo") +
                        Line("AcqRefData", "acq") + Line("ProcessData", "pd") +
                        Line("SecondsForCardRead", "007") +
                        "\t\t<ForceOffline>Y</ForceOffline>\r\n" +
                        Line("MaxTransactions", "5") +
                        Line("OfflineTransactionPurchaseLimit", "25.00")},
        RequestCase{"NothingOptional", [](MemoryWindow&) {}, "", "", kMinimal},
        RequestCase{"EmptyAmountSendsZero",
                    [](MemoryWindow& w) { w.SetDlgItemText(IDC_AMOUNT, ""); }, "", "",
                    kAuth + kAmountOpen + Line("Purchase", "0.00", 3) + kAmountClose},
        RequestCase{"CheckedAmountAtZeroIsSent",
                    [](MemoryWindow& w) { Check(w, {IDC_SEND_FSA}); }, "", "",
                    kAuth + kAmountOpen + kPurchase + Line("FSAAmount", "0.00", 3) + kAmountClose},
        RequestCase{"BlankOperatorIdIsSent",
                    [](MemoryWindow& w) { w.SetDlgItemText(IDC_OPERATOR_ID, "  "); }, "", "",
                    kAuth + Line("OperatorID", "  ") + kAmountOpen + kPurchase + kAmountClose},
        RequestCase{"TicketTypeWithoutSelection",
                    [](MemoryWindow& w) {
                        // With nothing selected a ticked box still sends its line, with an empty
                        // TranCode.
                        w.SetCurSel(IDC_TICKET_TYPE, -1);
                        Check(w, {IDC_SEND_TICKET_TYPE_AUTH});
                    },
                    "", "",
                    kAuth + Line("TranCode", "") + kAmountOpen + kPurchase + kAmountClose},
        RequestCase{"PaymentFeeWithoutDescription",
                    [](MemoryWindow& w) { Check(w, {IDC_SEND_PAYMENT_FEE}); }, "", "",
                    kAuth + kAmountOpen + kPurchase + Line("PaymentFee", "0.00", 3) +
                        kAmountClose},
        RequestCase{"DescriptionAndCustomerCodeWithoutTheirBoxes",
                    [](MemoryWindow& w) {
                        // Neither text is sent without its box. PaymentFeeWithoutDescription and
                        // TaxBoxWithoutCustomerCode are the reverse: box ticked, text empty, and
                        // only the amount is sent.
                        w.SetDlgItemText(IDC_PAYMENT_FEE_DESCRIPTION, "fee");
                        w.SetDlgItemText(IDC_CUSTOMER_CODE, "cust");
                    },
                    "", "", kMinimal},
        RequestCase{"TaxBoxWithoutCustomerCode",
                    [](MemoryWindow& w) { Check(w, {IDC_SEND_TAX}); }, "", "",
                    kAuth + kAmountOpen + kPurchase + Line("Tax", "0.00", 3) + kAmountClose},
        RequestCase{"EmptySuggestionsAreSent",
                    [](MemoryWindow& w) { Check(w, {IDC_SEND_SUGGESTIVE_TIP}); }, "", "",
                    kMinimal + Line("GratuitySuggestions", "", 3)},
        RequestCase{"DonationWithEmptyQuestion",
                    [](MemoryWindow& w) { Check(w, {IDC_ALLOW_DONATION}); }, "", "",
                    kMinimal + "\t\t<Donation>AllowSuggestive</Donation>\r\n" +
                        Line("DonationQuestion", "")},
        RequestCase{"VoidOnEwicAlone",
                    [](MemoryWindow& w) { Check(w, {IDC_ALLOW_VOID_EWIC}); }, "", "",
                    kMinimal + "\t\t<VoidOnEWIC>Allow</VoidOnEWIC>\r\n"},
        RequestCase{"SecondsZero",
                    [](MemoryWindow& w) { w.SetDlgItemText(IDC_SECONDS_FOR_CARD_READ, "0"); }, "",
                    "", kMinimal},
        RequestCase{"SecondsTripleZero",
                    [](MemoryWindow& w) { w.SetDlgItemText(IDC_SECONDS_FOR_CARD_READ, "000"); },
                    "", "", kMinimal},
        RequestCase{"SecondsFifteen",
                    [](MemoryWindow& w) { w.SetDlgItemText(IDC_SECONDS_FOR_CARD_READ, "15"); },
                    "", "", kMinimal + Line("SecondsForCardRead", "15")},
        RequestCase{"SecondsBeyondAnyInteger",
                    [](MemoryWindow& w) {
                        // Twenty digits, more than a 64-bit integer holds. The test for zero must
                        // not overflow or take this for zero, and the text goes out unchanged.
                        w.SetDlgItemText(IDC_SECONDS_FOR_CARD_READ, "99999999999999999999");
                    },
                    "", "", kMinimal + Line("SecondsForCardRead", "99999999999999999999")}),
    CaseName);
// clang-format on

// Directive requests other than Authorization, on the window as it opens.
class DirectiveTest : public ComposeTest, public testing::WithParamInterface<RequestCase> {};

// Reference No and Invoice No keep their opening values here, so the bodies also show that these
// directives do not send them.
TEST_P(DirectiveTest, ComposesTheBodyOfItsDirective) {
    const RequestCase& c = GetParam();
    c.setup(window);
    std::string body = c.body;
    // The table is made before any window exists, so a case can only mark where the handle goes;
    // the real number is put in here. One replacement is enough, as a body has at most one handle.
    const std::string handle = "@HWND@";
    if (auto at = body.find(handle); at != std::string::npos) {
        body.replace(at, handle.size(), std::to_string(window.WindowHandle()));
    }
    EXPECT_EQ(Directive(c.code, c.extra), Request("Transaction", body));
}

// For cases that use the window as it opens: ticket type Sale, no payment type, an empty greeting
// and a placeholder amount of 1.00.
auto kNoSetup = [](MemoryWindow&) {};
const std::string kCdc = Line("Directive", "CardDataCollection");
const std::string kPlaceholder = Line("PlaceHolderAmount", "1.00", 3);
const std::string kMsgPump = "\t\t<MsgPump>Allow</MsgPump>\r\n";

// For directives whose body is the one Directive line. They are given extra text on purpose, and
// it must not appear in the request; AcceptTerms is the case where extra elements are passed on.
RequestCase Plain(const char* code) {
    return {code, kNoSetup, code, "ignored\r\n", Line("Directive", code)};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DirectiveTest,
    testing::Values(
        RequestCase{"BeginTicket", kNoSetup, "BeginTicket", "",
                    Line("Directive", "BeginTicket") + Line("TranCode", "Sale") +
                        Line("Greeting", "") + Line("WindowHWND", "@HWND@")},
        RequestCase{"BeginTicketWithoutTicketType",
                    [](MemoryWindow& w) {
                        // No selection gives an empty TranCode, as in Authorization. The greeting
                        // holds markup characters to show that they are sent as they are, not
                        // turned into entities.
                        w.SetCurSel(IDC_TICKET_TYPE, -1);
                        w.SetDlgItemText(IDC_GREETING, "Hi & <welcome>");
                    },
                    "BeginTicket", "",
                    Line("Directive", "BeginTicket") + Line("TranCode", "") +
                        Line("Greeting", "Hi & <welcome>") + Line("WindowHWND", "@HWND@")},
        RequestCase{"CardDataCollection", kNoSetup, "CardDataCollection", "",
                    kCdc + kPlaceholder},
        RequestCase{"CardDataCollectionCredit",
                    [](MemoryWindow& w) { w.SetCurSel(IDC_PAYMENT_TYPE, 1); },
                    "CardDataCollection", "", kCdc + Line("PaymentType", "Credit") + kPlaceholder},
        RequestCase{"CardDataCollectionEverything",
                    [](MemoryWindow& w) {
                        // The list's seventh entry, sent in capitals as GIFT. Entry 1 is Credit,
                        // and without a selection the PaymentType line is left out altogether.
                        w.SetCurSel(IDC_PAYMENT_TYPE, 6);
                        w.SetCurSel(IDC_TICKET_TYPE, 2);
                        w.SetDlgItemText(IDC_USE_LAST_CARD_ID, "card7");
                        w.SetDlgItemText(IDC_PLACEHOLDER_AMOUNT, "");
                        // The manual entry box changes the directive itself to
                        // CardDataCollectionManual, though the code asked for is still
                        // CardDataCollection. The two demand boxes do not exclude each other: each
                        // adds a CardType line, Credit first. The emptied placeholder amount is
                        // sent as 0.00.
                        Check(w, {IDC_PROMPT_MANUAL_ENTRY, IDC_DEMAND_CREDIT, IDC_DEMAND_DEBIT,
                                  IDC_SEND_TICKET_TYPE_CDC, IDC_MSG_PUMP});
                    },
                    "CardDataCollection", "",
                    Line("Directive", "CardDataCollectionManual") + Line("PaymentType", "GIFT") +
                        Line("UseLastCardID", "card7") + "\t\t<CardType>Credit</CardType>\r\n" +
                        "\t\t<CardType>Debit</CardType>\r\n" + Line("TranCode", "ZeroAuth") +
                        Line("PlaceHolderAmount", "0.00", 3) + kMsgPump},
        RequestCase{"AcceptTermsCarriesItsExtraElements", kNoSetup, "AcceptTerms",
                    "\t\t<Terms>a\r\nb</Terms>\r\n",
                    Line("Directive", "AcceptTerms") + "\t\t<Terms>a\r\nb</Terms>\r\n"},
        RequestCase{"GetAnswerWithoutExtraElements", kNoSetup, "GetAnswer", "",
                    Line("Directive", "GetAnswer")},
        Plain("EndTicket"), Plain("GetSignature"), Plain("GetID"), Plain("GetPhoneNumber"),
        Plain("ClearLineItemDisplay"), Plain("InitializeEMVDevice"), Plain("RebootPinPad"),
        Plain("VerifyCardRemoved"),
        RequestCase{"CodesMatchCaseSensitively", kNoSetup, "endticket", "", ""},
        RequestCase{"UnknownCodeGetsOnlyTheMsgPump",
                    [](MemoryWindow& w) { Check(w, {IDC_MSG_PUMP}); }, "Unknown", "", kMsgPump},
        RequestCase{"LineItemSentAsTypedWithoutLineEnd",
                    [](MemoryWindow& w) {
                        // The typed character reference is not escaped a second time. The LineItem
                        // line has no line end of its own, so MsgPump follows it on the same line.
                        w.SetDlgItemText(IDC_LINE_ITEM_TEXT, "A&#xA;B");
                        Check(w, {IDC_MSG_PUMP});
                    },
                    "LineItemDisplay", "",
                    Line("Directive", "LineItemDisplay") + "\t\t<LineItem>A&#xA;B</LineItem>" +
                        kMsgPump}),
    CaseName);
// clang-format on

// Transaction and admin requests: merchant block, tran-code part, common tail.
class TransactionTest : public ComposeTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(TransactionTest, ComposesMerchantBlockTranCodePartAndTail) {
    const RequestCase& c = GetParam();
    window.SetDlgItemText(IDC_REFERENCE_NO, "");
    window.SetDlgItemText(IDC_INVOICE_NO, "");
    c.setup(window);
    // The callers' pairing of code and section: the voids go into Transaction and everything else,
    // the unknown code included, into Admin.
    const std::string section = c.code.rfind("Void", 0) == 0 ? "Transaction" : "Admin";
    // Put together at run time because it holds the user's name. The package line has one tab
    // where its neighbours have two.
    const std::string merchant = "\t\t<MerchantID></MerchantID>\r\n" +
                                 Line("UserTrace", platform::UserName()) +
                                 "\t<POSPackageID>EMVTillbridgeClient:1.27</POSPackageID>\r\n";
    std::string body = c.body;
    // The marker is ten characters long. Cases with an operator ID write the block out, since
    // OperatorID stands inside it, between MerchantID and UserTrace.
    if (auto at = body.find("@MERCHANT@"); at != std::string::npos) body.replace(at, 10, merchant);
    EXPECT_EQ(dlg.ComposeTransactionRequest(c.code, section, c.extra), Request(section, body));
}

// Closes the part that belongs to the tran code; the caller's extra lines and the optional tail
// come after it.
const std::string kSeq = Line("SequenceNo", "0010010010");
const std::string kAdmin = "\t\t<TranType>Administrative</TranType>\r\n";

// The four batch and SAF requests differ only in their code. ServerVersion is not one of them, as
// it has no TranType line.
RequestCase Admin(const char* code) {
    return {code, kNoSetup, code, "", "@MERCHANT@" + kAdmin + Line("TranCode", code) + kSeq};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, TransactionTest,
    testing::Values(
        Admin("BatchSummary"), Admin("BatchClose"), Admin("SAF_ForwardAll"),
        Admin("SAF_Statistics"),
        RequestCase{"BlankOperatorIdAndNoMsgPump",
                    [](MemoryWindow& w) {
                        // A blank is not empty, so the OperatorID line is sent. The pump box is
                        // ticked as well but adds nothing, because MsgPump belongs to the
                        // directive requests.
                        w.SetDlgItemText(IDC_OPERATOR_ID, " ");
                        Check(w, {IDC_MSG_PUMP});
                    },
                    "ServerVersion", "",
                    "\t\t<MerchantID></MerchantID>\r\n" + Line("OperatorID", " ") +
                        Line("UserTrace", platform::UserName()) +
                        "\t<POSPackageID>EMVTillbridgeClient:1.27</POSPackageID>\r\n" +
                        Line("TranCode", "ServerVersion") + kSeq},
        RequestCase{"BatchCloseTotalsBeforeTheTail",
                    [](MemoryWindow& w) {
                        // The tail's four fields are set along with extra lines from the caller,
                        // to fix their order: the batch lines directly after SequenceNo, then
                        // ForceOffline, the two limits and the timeout last.
                        Check(w, {IDC_FORCE_OFFLINE});
                        w.SetDlgItemText(IDC_MAX_TRANS, "10");
                        w.SetDlgItemText(IDC_PURCHASE_LIMIT_MAX, "2500");
                        w.SetDlgItemText(IDC_RESPONSE_TIMEOUT, "60");
                    },
                    "BatchClose", "\t\t<BatchNo>1</BatchNo>\r\n",
                    "@MERCHANT@" + kAdmin + Line("TranCode", "BatchClose") + kSeq +
                        "\t\t<BatchNo>1</BatchNo>\r\n\t\t<ForceOffline>Y</ForceOffline>\r\n" +
                        Line("MaxTransactions", "10") +
                        Line("OfflineTransactionPurchaseLimit", "25.00") +
                        Line("ResponseTimeout", "60")},
        RequestCase{"VoidSaleEverything",
                    [](MemoryWindow& w) {
                        // The void's fields stand on both sides of SequenceNo: invoice, reference,
                        // authorization code and amount before it, record number, frequency and
                        // the acquirer data after it. The amount of 500 is sent as 5.00.
                        w.SetDlgItemText(IDC_INVOICE_NO, "inv");
                        w.SetDlgItemText(IDC_REFERENCE_NO, "ref");
                        w.SetDlgItemText(IDC_AUTH_CODE, "ac");
                        w.SetDlgItemText(IDC_AMOUNT, "500");
                        w.SetDlgItemText(IDC_RECORD_NUMBER, "rec#1");
                        w.SetDlgItemText(IDC_ACQ_REF_DATA, "acq");
                        w.SetDlgItemText(IDC_PROCESS_DATA, "pd");
                        w.SetDlgItemText(IDC_RESPONSE_TIMEOUT, "60");
                    },
                    "VoidSaleByRecordNo", "",
                    "@MERCHANT@\t\t<TranType>Credit</TranType>\r\n" +
                        Line("TranCode", "VoidSaleByRecordNo") + Line("InvoiceNo", "inv") +
                        Line("RefNo", "ref") + Line("AuthCode", "ac") + kAmountOpen +
                        Line("Purchase", "5.00", 3) + kAmountClose + kSeq +
                        Line("RecordNo", "rec#1") + "\t\t<Frequency>OneTime</Frequency>\r\n" +
                        Line("AcqRefData", "acq") + Line("ProcessData", "pd") +
                        Line("ResponseTimeout", "60")},
        RequestCase{"VoidReturnWithEmptyAmount",
                    [](MemoryWindow& w) {
                        // An emptied amount is sent as 0.00, not left out. The single blank goes
                        // into RecordNo as it is, since composing does not judge the record
                        // number; refusing an empty one is left to the button.
                        w.SetDlgItemText(IDC_AMOUNT, "");
                        w.SetDlgItemText(IDC_RECORD_NUMBER, " ");
                    },
                    "VoidReturnByRecordNo", "",
                    "@MERCHANT@\t\t<TranType>Credit</TranType>\r\n" +
                        Line("TranCode", "VoidReturnByRecordNo") + kAmountOpen +
                        Line("Purchase", "0.00", 3) + kAmountClose + kSeq + Line("RecordNo", " ") +
                        "\t\t<Frequency>OneTime</Frequency>\r\n"},
        RequestCase{"UnknownCodeGetsMerchantBlockAndTail",
                    [](MemoryWindow& w) { Check(w, {IDC_FORCE_OFFLINE}); }, "Unknown", "",
                    "@MERCHANT@\t\t<ForceOffline>Y</ForceOffline>\r\n"}),
    CaseName);
// clang-format on

std::string LineItemSent(const std::string& request) {
    // With its brackets the search passes over the directive's own text, LineItemDisplay, and
    // stops at the element. The request must contain a LineItem, or the offsets mean nothing.
    const std::string open = "<LineItem>";
    const auto begin = request.find(open) + open.size();
    return request.substr(begin, request.find("</LineItem>") - begin);
}

TEST_F(ComposeTest, RandomItemsRotateZeroOneTwoThreeZero) {
    const char* expected[] = {
        "2% Milk - Gal  ............  $3.96", "Grape Nuts - 20.5oz  ....... $4.29",
        "Whl Wheat Bread 24oz  ...... $3.39", "Lg White Eggs dozen  ....... $2.70",
        "2% Milk - Gal  ............  $3.96"};
    // Five requests for four items: the index runs 0, 1, 2, 3 and returns to 0, so the fifth item
    // is the first again.
    for (const char* item : expected) EXPECT_EQ(LineItemSent(Directive("LineItemDisplay")), item);
    EXPECT_EQ(g_sampleLineIndex, 0);
}

TEST_F(ComposeTest, ClearAfterTheSecondItemRefillsAndGoesOnWithTheThird) {
    Directive("LineItemDisplay");
    Directive("LineItemDisplay");
    // Clearing empties the list but keeps the index at 1. The next request finds the list empty,
    // fills it with the four items again and moves on to index 2, the bread, instead of starting
    // over.
    Directive("ClearLineItemDisplay");
    EXPECT_TRUE(g_sampleLineItems.empty());
    EXPECT_EQ(g_sampleLineIndex, 1);
    EXPECT_EQ(LineItemSent(Directive("LineItemDisplay")), "Whl Wheat Bread 24oz  ...... $3.39");
    EXPECT_EQ(g_sampleLineItems.size(), 4u);
}

TEST_F(ComposeTest, TypedLineItemAlsoAdvancesTheRotation) {
    // The trailing blank makes this ordinary text, sent as typed. It moves the index from -1 to 0
    // all the same, so the marker below gets item 1, the Grape Nuts, and not the milk.
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "Use Random Item ");  // not exactly the marker
    EXPECT_EQ(LineItemSent(Directive("LineItemDisplay")), "Use Random Item ");
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "Use Random Item");
    EXPECT_EQ(LineItemSent(Directive("LineItemDisplay")), "Grape Nuts - 20.5oz  ....... $4.29");
}

TEST_F(ComposeTest, BeginTicketEmptiesTheProgressListAndOthersLeaveIt) {
    // Composing BeginTicket has an effect beyond its text: it empties the progress list. An
    // Authorization and an admin request are composed first to show that the row survives them.
    window.AppendRow(IDC_PROGRESS_LIST, {"10:00:00", "1", "READY", "Insert card"});
    Directive("Authorization");
    dlg.ComposeTransactionRequest("BatchSummary", "Admin", "");
    EXPECT_EQ(window.GetRowCount(IDC_PROGRESS_LIST), 1);
    Directive("BeginTicket");
    EXPECT_EQ(window.GetRowCount(IDC_PROGRESS_LIST), 0);
}

TEST_F(ComposeTest, AnyFieldTextGoesInVerbatim) {
    // Holds markup, a CDATA end, printf directives, a character reference, bytes that are not
    // valid UTF-8 and a NUL, 18 bytes in all. The length 17 is that of the literal, and the NUL is
    // added separately. Doubled 16 times this makes 1,179,648 bytes, the first size past 1 MiB.
    // Code that formats, escapes, cuts at a NUL or copies into a fixed buffer would fail the
    // comparisons.
    std::string text = std::string("<a>]]>%s%n&#xA;\x80\xff", 17) + std::string(1, '\0');
    while (text.size() < (1u << 20)) text += text;
    window.SetDlgItemText(IDC_REFERENCE_NO, "");
    window.SetDlgItemText(IDC_INVOICE_NO, "");
    // One window holds the text in four fields at once; each request below must pick up its own
    // and pass it on whole.
    window.SetDlgItemText(IDC_OPERATOR_ID, text);
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, text);
    window.SetDlgItemText(IDC_RECORD_NUMBER, text);
    window.SetDlgItemText(IDC_GREETING, text);

    EXPECT_EQ(Directive("Authorization"),
              Request("Transaction",
                      kAuth + Line("OperatorID", text) + kAmountOpen + kPurchase + kAmountClose));
    EXPECT_EQ(Directive("LineItemDisplay"),
              Request("Transaction", Line("Directive", "LineItemDisplay") + "\t\t<LineItem>" +
                                         text + "</LineItem>"));
    // Only the greeting is looked for, as this body also carries the window handle and the full
    // text is already compared in DirectiveTest.
    EXPECT_NE(Directive("BeginTicket").find(Line("Greeting", text)), std::string::npos);
    const std::string voidRequest =
        dlg.ComposeTransactionRequest("VoidSaleByRecordNo", "Transaction", "");
    // The operator ID is checked again because the transaction requests place it in the merchant
    // block, apart from where the directives send it.
    EXPECT_NE(voidRequest.find(Line("OperatorID", text)), std::string::npos);
    EXPECT_NE(voidRequest.find(Line("RecordNo", text)), std::string::npos);
}

}  // namespace
