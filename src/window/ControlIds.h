#pragma once

// Control, template and resource identifiers of the console's windows. The numbers are those
// of the dialog templates; the logic and the views address every control through them.

// Templates and resources.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_CONSOLE_DIALOG = 102;
constexpr int IDD_PLEASE_WAIT = 107;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDD_ANSWER_SETUP = 145;
constexpr int IDD_ACCEPT_TERMS = 146;

// Command identifiers of the window menu's "About" and "Exchange History" items (multiples of
// 16, as system commands are).
constexpr unsigned IDM_ABOUTBOX = 0x0010;
constexpr unsigned IDM_HISTORY = 0x0020;

// Main window (template 102), top frame.
constexpr int IDC_BEGIN_TICKET = 1183;
constexpr int IDC_TICKET_TYPE = 1186;
constexpr int IDC_GREETING = 1185;
constexpr int IDC_MY_HWND = 1219;

// Line-item frame.
constexpr int IDC_LINE_ITEM_DISPLAY = 1189;
constexpr int IDC_LINE_ITEM_DISPLAY_SHM = 1206;
constexpr int IDC_LINE_ITEM_TEXT = 1190;
constexpr int IDC_CLEAR_LINE_ITEM = 1198;

// Card-data frame.
constexpr int IDC_CARD_DATA_COLLECTION = 1187;
constexpr int IDC_PAYMENT_TYPE = 1192;
constexpr int IDC_USE_LAST_CARD_ID = 1057;
constexpr int IDC_PLACEHOLDER_AMOUNT = 1003;
constexpr int IDC_PROMPT_MANUAL_ENTRY = 1017;
constexpr int IDC_SEND_TICKET_TYPE_CDC = 1018;
constexpr int IDC_DEMAND_CREDIT = 1230;
constexpr int IDC_DEMAND_DEBIT = 1231;

// Authorisation frame.
constexpr int IDC_AUTHORIZATION = 1188;
constexpr int IDC_AMOUNT = 1002;
constexpr int IDC_REFERENCE_NO = 1031;
constexpr int IDC_INVOICE_NO = 1039;
constexpr int IDC_OPERATOR_ID = 1020;
constexpr int IDC_TAX_AMOUNT = 1004;
constexpr int IDC_CUSTOMER_CODE = 1032;
constexpr int IDC_SEND_TAX = 1194;
constexpr int IDC_FSA_AMOUNT = 1005;
constexpr int IDC_SEND_FSA = 1197;
constexpr int IDC_FOODSTAMP_AMOUNT = 1006;
constexpr int IDC_SEND_FOODSTAMP = 1199;
constexpr int IDC_SURCHARGE_AMOUNT = 1007;
constexpr int IDC_SEND_SURCHARGE = 1204;
constexpr int IDC_PAYMENT_FEE = 1011;
constexpr int IDC_PAYMENT_FEE_DESCRIPTION = 1229;
constexpr int IDC_SEND_PAYMENT_FEE = 1210;
constexpr int IDC_CASH_BACK_AMOUNT = 1008;
constexpr int IDC_SEND_CASH_BACK = 1201;
constexpr int IDC_DISCOUNT_AMOUNT = 1009;
constexpr int IDC_SEND_DISCOUNT = 1207;
constexpr int IDC_TIP_AMOUNT = 1010;
constexpr int IDC_SEND_TIP = 1208;
constexpr int IDC_SUGGESTED_TIPS = 1227;
constexpr int IDC_SEND_SUGGESTIVE_TIP = 1209;
constexpr int IDC_POPULATE_SUGGESTIVE_TIP = 1228;
constexpr int IDC_SECONDS_FOR_CARD_READ = 1232;
constexpr int IDC_ALLOW_BALANCE_EWIC = 1200;
constexpr int IDC_ALLOW_VOID_EWIC = 1203;
constexpr int IDC_SEND_EWIC_ITEMS = 1196;
constexpr int IDC_ALLOW_BALANCE_EBT = 1195;
constexpr int IDC_ALLOW_DONATION = 1213;
constexpr int IDC_ALLOW_ROUNDUP_DONATION = 1214;
constexpr int IDC_DONATION_QUESTION = 1226;
constexpr int IDC_SEND_TICKET_TYPE_AUTH = 1019;
constexpr int IDC_AUTH_CODE = 1030;
constexpr int IDC_ACQ_REF_DATA = 1045;
constexpr int IDC_PROCESS_DATA = 1055;
constexpr int IDC_RECORD_NUMBER = 1056;
constexpr int IDC_VOUCHER = 1058;
constexpr int IDC_GA = 1115;
constexpr int IDC_G_PN = 1146;
constexpr int IDC_G_ID = 1147;

// Store and Forward frame.
constexpr int IDC_FORCE_OFFLINE = 1028;
constexpr int IDC_MAX_TRANS = 1130;
constexpr int IDC_RESPONSE_TIMEOUT = 1137;
constexpr int IDC_PURCHASE_LIMIT_MAX = 1131;
constexpr int IDC_SAF_STATISTICS = 1171;
constexpr int IDC_SAF_FORWARD_ALL = 1132;

// Upper right.
constexpr int IDC_SUPPRESS_DIALOGS = 1193;
constexpr int IDC_TEXT_RESPONSE = 1174;
constexpr int IDC_TEST_CASE_INFO = 1037;

// Directive frame.
constexpr int IDC_GET_SIGNATURE = 1047;
constexpr int IDC_ACCEPT_TERMS = 1048;
constexpr int IDC_GET_ANSWER = 1049;
constexpr int IDC_GET_PHONE_NUMBER = 1050;
constexpr int IDC_GET_ID = 1051;
constexpr int IDC_GET_MULTIPLE_INPUT = 1052;

// Cancel frame.
constexpr int IDC_SET_CANCEL_EVENT = 1205;
constexpr int IDC_CANCEL_RESULT = 1217;
constexpr int IDC_MSG_PUMP = 1225;

// Progress, end and admin frames.
constexpr int IDC_PROGRESS_LIST = 1224;
constexpr int IDC_END_TICKET = 1184;
constexpr int IDC_INIT_EMV_DEVICE = 1191;
constexpr int IDC_REBOOT_PINPAD = 1202;
constexpr int IDC_BATCH_SUMMARY = 1042;
constexpr int IDC_BATCH_CLOSE = 1044;
constexpr int IDC_VOID_SALE_BY_REC = 1069;
constexpr int IDC_VOID_RETURN_BY_REC = 1070;
constexpr int IDC_SERVER_VERSION = 1038;
constexpr int IDC_VERIFY_CARD_REMOVED = 1040;

// Answer Setup dialog (template 145).
constexpr int IDC_ANSWER_SETUP_TIMEOUT = 1206;
constexpr int IDC_ANSWER_SETUP_SPIN = 1207;
constexpr int IDC_ANSWER_SETUP_QUESTION = 1208;
constexpr int IDC_ANSWER_SETUP_ANSWER1 = 1209;
constexpr int IDC_ANSWER_SETUP_ANSWER2 = 1210;

// Accept Terms dialog (template 146).
constexpr int IDC_ACCEPT_TERMS_TEXT = 1201;
constexpr int IDC_ACCEPT_TERMS_TIMEOUT = 1202;
constexpr int IDC_ACCEPT_TERMS_SPIN = 1212;

// Please Wait window (template 107).
constexpr int IDC_PLEASE_WAIT_LABEL = 1005;
constexpr int IDC_PLEASE_WAIT_CANCEL = 1133;
// Receipt window (template 131).
constexpr int IDD_RECEIPT = 131;
constexpr int IDC_RECEIPT_TEXT = 1041;

// The "Exchange History" window, the console's own (no template of the original).
constexpr int IDD_HISTORY = 150;
constexpr int IDC_HISTORY_FILTER = 1501;
constexpr int IDC_HISTORY_IN_BYTES = 1502;
constexpr int IDC_HISTORY_COUNT = 1503;
constexpr int IDC_HISTORY_LIST = 1504;
constexpr int IDC_HISTORY_REQUEST_HEADING = 1505;
constexpr int IDC_HISTORY_REQUEST = 1506;
constexpr int IDC_HISTORY_REPLY_HEADING = 1507;
constexpr int IDC_HISTORY_REPLY = 1508;
constexpr int IDC_HISTORY_COPY_REQUEST = 1509;
constexpr int IDC_HISTORY_COPY_REPLY = 1510;
constexpr int IDC_HISTORY_SAVE = 1511;
constexpr int IDC_HISTORY_SEND_AGAIN = 1512;
constexpr int IDC_HISTORY_SAVE_SCENARIO = 1513;

// A label that the program never addresses.
constexpr int IDC_STATIC = -1;

// Standard command identifiers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;  // also the "E&xit" button of the main window
