/*
 * Runs one lane of a loaded scenario by driving the console dialog on an in-memory window, and
 * collects step results, receipts, progress rows and request times. RunLane builds a LaneRun,
 * whose constructor hooks in the callbacks before the dialog starts, and Run then walks the steps.
 * A press or send goes through RunPressed, which limits its time; the exchanges reported meanwhile
 * are afterwards written out and compared with a golden run. The last reply stays for later expect
 * and capture steps. A check that does not hold is added to the step's failures, while a step that
 * cannot be carried out throws and gets an error; the lane goes on after either.
 */
#include "runner/ScenarioRun.h"

#include <re2/re2.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "app/CommandRunner.h"
#include "app/ConsoleDlg.h"
#include "history/ExchangeHistory.h"
#include "platform/DelayedAction.h"
#include "reply/XmlReader.h"
#include "runner/DayLogCheck.h"
#include "runner/GoldenDiff.h"
#include "runner/Paths.h"
#include "runner/format/ControlNames.h"
#include "sim/launch/FaultCommand.h"
#include "sim/rules/Rules.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"
#include "window/MemoryWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// Held as text until the press has ended, when Record writes and compares it.
struct Exchange {
    std::string request;
    std::string reply;
};

using platform::DelayedAction;

// The clock's epoch has no meaning of its own, so these numbers serve only to be compared with or
// subtracted from each other.
double Milliseconds(Clock::time_point time) {
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

// Makes a folder name that any file system takes: "lane 1" becomes "lane_1". A letter outside
// ASCII takes several bytes in UTF-8 and gives one underscore for each of them.
std::string SafeName(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += ok ? c : '_';
    }
    // An empty name would drop a level from the path, so it gets a word of its own; long names are
    // cut at 64 characters.
    return out.empty() ? "lane" : out.substr(0, 64);
}

// Looks into repeats as well, because the answer decides before the first step whether m_dayLog
// exists, and ExpectDayLog uses it without asking.
bool ChecksDayLog(const std::vector<Step>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const Step& step) {
        return step.dayLogConsistent || ChecksDayLog(step.steps);
    });
}

// The request with a recorded window handle (a WindowHWND of digits, not all zeros) replaced
// by `window`: a Begin Ticket sent again from another session names the window it was typed
// in, which is gone, and the pad would report there (on Windows, to whatever window holds that
// handle now) instead of to the lane. Any other value names no window and is kept as it stands.
std::string NamingWindow(const std::string& request, unsigned long window) {
    constexpr std::string_view kOpen = "<WindowHWND>", kClose = "</WindowHWND>";
    // Only the first such element is looked at. With window 77, `<WindowHWND>1312</WindowHWND>`
    // becomes `<WindowHWND>77</WindowHWND>`.
    const std::size_t open = request.find(kOpen);
    if (open == std::string::npos) return request;
    const std::size_t from = open + kOpen.size();
    const std::size_t to = request.find(kClose, from);
    if (to == std::string::npos) return request;
    // A view into the request, so no copy is made just to look at the digits.
    const std::string_view value(request.data() + from, to - from);
    // Empty text, "000" and anything with another character in it count as no handle, and the
    // request goes out unchanged.
    const bool handle = !value.empty() && value.find_first_not_of("0123456789") == value.npos &&
                        value.find_first_not_of('0') != value.npos;
    if (!handle) return request;
    return request.substr(0, from) + std::to_string(window) + request.substr(to);
}

// The in-memory window, telling the lane of each progress row as it is appended: the row's
// arrival time is then exact, and no row is missed when Begin Ticket empties the list.
class LaneWindow : public MemoryWindow {
public:
    std::function<void(std::array<std::string, 4>)> onProgressRow;

    void AppendRow(int id, const std::vector<std::string>& cells) override {
        // The count before appending is also the index of the new row: with 4 rows there, the new
        // one is row 4.
        const int before = GetRowCount(id);
        MemoryWindow::AppendRow(id, cells);
        // An unchanged count means that the base class added no row, so there is nothing to
        // report.
        if (id != IDC_PROGRESS_LIST || !onProgressRow || GetRowCount(id) == before) return;
        std::array<std::string, 4> shown;
        // Read back from the window instead of taken from `cells`, so that the timeline holds what
        // the list shows.
        for (int c = 0; c < 4; ++c) shown[c] = GetRowText(id, before, c);
        onProgressRow(std::move(shown));
    }
};

// The state of one lane from opening the dialog to the end. It keeps references to what it is
// given, so scenario, lane, options and progress have to outlive it.
class LaneRun {
public:
    LaneRun(const Scenario& scenario, const Lane& lane, const LaneOptions& options,
            const StepProgress& progress)
        : m_scenario(scenario), m_lane(lane), m_options(options), m_progress(progress) {
        // The lane's name is added only when there are several, as in "Sale / lane 2".
        m_outcome.suite.name = scenario.name + (scenario.lanes.size() > 1 ? " / " + lane.name : "");
        // Only a lane that checks its day log keeps what it sent until the check.
        if (ChecksDayLog(lane.steps)) m_dayLog.emplace();
        // Both callbacks are set before OnInitDialog, so that what the dialog does while opening
        // is seen as well.
        m_dlg.SetExchangeObserver(
            [this](std::int32_t trace, const std::string& request, const std::string& reply) {
                m_exchanges.push_back({request, reply});
                // The number and label of the press tie the exchange to the step that caused it.
                if (m_dayLog) m_dayLog->Add(m_presses, trace, m_pressLabel, request, reply);
                RecordSpan(true);
            });
        m_window.onProgressRow = [this](std::array<std::string, 4> cells) {
            m_outcome.timeline.push_back({MonotonicMs(), std::move(cells)});
        };
        m_dlg.OnInitDialog();
        // Takes what the opening left in the window, so that the first step starts with empty
        // lists.
        TakeWindowOutput();
    }

    // To be called once, since the outcome is moved out at the end.
    LaneOutcome Run() {
        RunSteps(m_lane.steps, "");
        m_outcome.differences = m_differences;
        return std::move(m_outcome);
    }

private:
    // Runs the steps in order and adds one result for each time a step runs. `round` says which
    // pass of the enclosing repeats it is: " 2/2 1/3" is the first of three passes within the
    // second of two.
    void RunSteps(const std::vector<Step>& steps, const std::string& round) {
        for (const Step& step : steps) {
            if (step.kind == Step::Kind::Repeat) {
                for (int i = 1; i <= step.count; ++i) {
                    RunSteps(step.steps,
                             round + " " + std::to_string(i) + "/" + std::to_string(step.count));
                }
                // A repeat has no result of its own; only the steps inside it appear in the
                // report.
                continue;
            }
            StepResult result;
            result.name = std::to_string(step.line) + ": " + step.Describe() + round;
            // The index this step's result will have once it is pushed at the end of the loop.
            // Requests recorded meanwhile refer to it, so it has to be set before the step runs.
            m_stepIndex = m_outcome.suite.steps.size();
            const auto started = Clock::now();
            result.startMs = Milliseconds(started);
            try {
                RunStep(step, result);
            } catch (const std::exception& e) {
                // Ends this step only; the next one still runs, in whatever state the window was
                // left.
                result.error = e.what();
            }
            // Work still waiting for the window is done before its output is collected, so that
            // what it shows counts for this step and not the next.
            m_window.ui.RunPending();
            TakeWindowOutput();
            result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
            // Called before the result is moved into the outcome, as it would be empty afterwards.
            if (m_progress) m_progress(m_lane.name, result);
            m_outcome.suite.steps.push_back(std::move(result));
        }
    }

    double Timeout(const Step& step) const {
        // The loader refuses a time-out of 0, so 0 can mean that the step has none and the
        // scenario's applies.
        return step.timeoutSeconds > 0 ? step.timeoutSeconds : m_scenario.timeoutSeconds;
    }

    // `text` with each ${name} filled in; "$${" stands for a literal "${".
    std::string Substitute(const std::string& text) const {
        // For "no=${a}!" the mark is at 3 and the brace at 6, so the name is "a" and the search
        // goes on at 7. A filled-in value is not searched again, even if it contains "${".
        std::string out;
        std::size_t at = 0;
        while (true) {
            const std::size_t start = text.find("${", at);
            if (start == std::string::npos) break;
            // In "$${x}" the mark is found at 1 with a "$" before it: one "$" is dropped, "${" is
            // written, and the rest follows as "${x}". Asking for start > at first keeps the index
            // from going below 0 when the text opens with "${".
            if (start > at && text[start - 1] == '$') {
                out += text.substr(at, start - at - 1) + "${";
                at = start + 2;
                continue;
            }
            const std::size_t end = text.find('}', start);
            // A "${" that is not closed is plain text, and the last line appends it as it stands.
            if (end == std::string::npos) break;
            const std::string name = text.substr(start + 2, end - start - 2);
            const auto found = m_captures.find(name);
            if (found == m_captures.end()) {
                // Ends the step with an error, so that a name never captured is not sent or
                // compared as literal text.
                throw std::runtime_error("nothing was captured as \"" + name + "\"");
            }
            out += text.substr(at, start - at) + found->second;
            at = end + 1;
        }
        return out + text.substr(at);
    }

    void RunStep(const Step& step, StepResult& result) {
        switch (step.kind) {
            case Step::Kind::Set:
                return Set(step);
            case Step::Kind::Press:
                return Press(step, result);
            case Step::Kind::Wait:
                return Wait(step, result);
            case Step::Kind::Expect:
                return Expect(step, result);
            case Step::Kind::Capture:
                return Capture(step, result);
            case Step::Kind::Fault:
                return SendFaults(step);
            case Step::Kind::Send:
                return Send(step, result);
            case Step::Kind::Rules:
                return SendRules(step);
            case Step::Kind::Repeat:
                // RunSteps unrolls repeats itself and does not pass them on; the case is there to
                // complete the switch.
                return;
        }
    }

    // The simulator has the faults (or rules) in force once it answered, so the next step meets
    // them.
    static void SendFaults(const Step& step) {
        // Filled in by the call and then used by Sent, which is why the call stands first among
        // Sent's arguments and the message goes by reference.
        std::string message;
        Sent(tillgate::SendFaultCommand(step.faults, message), message, "fault", "was");
    }
    static void SendRules(const Step& step) {
        std::string message;
        // For the default rules both strings are empty, as the loader sets neither.
        Sent(tillgate::SendRulesCommand({step.rulesSource, step.rulesText}, message), message,
             "rules", "were");
    }
    // Turns each answer but acceptance into an exception, which becomes the step's error. `what`
    // and `were` fit the wording to the noun: "the fault was", "the rules were".
    static void Sent(tillgate::FaultCommandResult result, const std::string& message,
                     const std::string& what, const std::string& were) {
        switch (result) {
            case tillgate::FaultCommandResult::Accepted:
                return;
            case tillgate::FaultCommandResult::Refused:
                throw std::runtime_error("the simulator refused the " + what + ": " + message);
            case tillgate::FaultCommandResult::NoSimulator:
                throw std::runtime_error("the " + what + " " + were + " not sent: " + message);
        }
    }

    void Set(const Step& step) {
        for (const auto& [id, raw] : step.values) {
            const std::string value = Substitute(raw);
            const ControlSpec* spec = FindControl(id);
            // An operator could not change a disabled field, so the step fails here. Fields
            // earlier in the list keep their new values, and later ones are not touched.
            if (!m_window.IsDlgItemEnabled(id)) {
                throw std::runtime_error("\"" + ControlName(id) + "\" is disabled");
            }
            if (spec->kind == ControlKind::CheckBox) {
                // A click flips the box, so it is clicked only when its state differs from the one
                // wanted.
                if (m_window.IsDlgButtonChecked(id) != (value == "true")) m_window.Click(m_dlg, id);
            } else if (spec->kind == ControlKind::DropDownList) {
                const auto items = ComboItems(id);
                for (std::size_t i = 0; i < items.size(); ++i) {
                    // The window selects by position, so the text is looked up among the items;
                    // the loader has already refused a value that is not among them.
                    if (items[i] == value) m_window.SetCurSel(id, static_cast<int>(i));
                }
            } else if (spec->kind == ControlKind::AmountEdit) {
                // Typed as an operator would: digits only, the field places the point.
                std::string digits;
                // 12.50 is typed as 1250 and 12.5 as 125, so the number of decimals written in the
                // scenario matters.
                for (char c : value) {
                    if (c != '.') digits += c;
                }
                m_window.SetDlgItemText(id, digits);
            } else {
                m_window.SetDlgItemText(id, value);
            }
        }
    }

    void Press(const Step& step, StepResult& result) {
        if (!m_window.IsDlgItemEnabled(step.button)) {
            throw std::runtime_error("\"" + step.caption + "\" is disabled");
        }
        // An answer left from an earlier press that opened no prompt would otherwise be given to
        // this one.
        m_window.promptAnswers.clear();
        if (step.button == IDC_ACCEPT_TERMS || step.button == IDC_GET_ANSWER) {
            std::map<int, std::string> typed;
            for (const auto& [id, text] : step.answer) typed[id] = Substitute(text);
            // Queued before the click, because the prompt opens while the press is running. These
            // are the two buttons for which the loader accepts an answer.
            m_window.promptAnswers.push_back({step.answerCancel ? IDCANCEL : IDOK, typed});
        }
        RunPressed(step, "press " + step.caption, step.caption, result,
                   [this, &step] { m_window.Click(m_dlg, step.button); });
    }

    // A request sent as it stands, as the history's Send Again sends it, but naming the lane's
    // own window.
    void Send(const Step& step, StepResult& result) {
        m_window.promptAnswers.clear();
        const std::string command = CommandOfRequest(step.request);
        const std::string request = NamingWindow(step.request, m_window.WindowHandle());
        // Set inside the callback and looked at only after RunPressed has returned; a time-out
        // throws from there and so takes precedence.
        bool sent = false;
        RunPressed(step, "send " + command, "send " + command, result,
                   [&] { sent = m_dlg.ResendRequest(request, "Send Again " + command); });
        if (!sent) throw std::runtime_error("the console could not start a command");
    }

    // Runs `act`, a press of the window, within the step's time-out, and records the requests
    // it sent and their replies; `label` names it in messages, `caption` in the timeline.
    void RunPressed(const Step& step, const std::string& label, const std::string& caption,
                    StepResult& result, const std::function<void()>& act) {
        // All that the exchange observer reads has to be set before act(): the list it adds to,
        // the number and names of the press, and the start of the first span.
        m_exchanges.clear();
        ++m_presses;
        m_pressLabel = label;
        m_pressCaption = caption;
        m_spanStartMs = MonotonicMs();
        // Lets the time-out branch tell requests of this press from those already in the list.
        const std::size_t requestsBefore = m_outcome.requests.size();
        bool fired = false;
        {
            // Quitting the window's loop is what gets act() out of its wait when no reply comes.
            m_watchdog.Arm(std::chrono::duration<double>(Timeout(step)),
                           [this] { m_window.ui.Quit(); });
            // Limited to this block, so that the delayed cancel does not outlive the press it was
            // meant for.
            std::unique_ptr<DelayedAction> cancel;
            if (step.cancelAfterSeconds > 0) {
                cancel = std::make_unique<DelayedAction>(
                    std::chrono::duration<double>(step.cancelAfterSeconds), [this] {
                        // The click is only posted from here, so that it is carried out on the
                        // window's own thread.
                        m_window.ui.PostToUiThread([this] { m_window.ClickPleaseWaitCancel(); });
                    });
            }
            act();
            // Disarming also tells whether the time-out had fired, which decides between the two
            // ways on.
            fired = m_watchdog.Disarm();
        }
        if (fired) {
            m_window.ui.CancelQuit();  // in case the press ended just before the time-out
            // The console gave up the wait and may have logged its own reply: not the control's.
            if (m_outcome.requests.size() > requestsBefore) {
                m_outcome.requests.back().replied = false;
            } else {
                // Not one exchange was reported during this press, so the whole time since its
                // start is entered as a single unanswered request.
                RecordSpan(false);
            }
            // Thrown before the exchanges are recorded: a press that timed out writes no files,
            // and the last reply remains that of an earlier press.
            throw std::runtime_error("no reply within " + FormatSeconds(Timeout(step)) + " s");
        }
        for (const Exchange& exchange : m_exchanges) Record(exchange, result);
        // With several requests in one press, later checks see the last reply. A press that sent
        // nothing leaves the earlier reply in place.
        if (!m_exchanges.empty()) m_lastReply.Load(m_exchanges.back().reply);
    }

    // A request of the current press that has had its reply (or its time-out) just now.
    void RecordSpan(bool replied) {
        // Spans join up without gaps: a press that starts at 100 with replies at 250 and 400 gives
        // 100 to 250 and 250 to 400.
        const double now = MonotonicMs();
        m_outcome.requests.push_back(
            {m_stepIndex, m_pressCaption, g_traceCounter, m_spanStartMs, now, replied});
        m_spanStartMs = now;  // a command's next request is sent right after this reply
    }

    // An element of the last reply as the console reads it: none in a reply it refused.
    std::optional<std::string> LastReplyValue(const std::string& name) {
        std::string value;
        if (!m_lastReply.GetValue(name, value)) return std::nullopt;
        return value;
    }

    // Drops zeros that say nothing: 30 s reads "30" and 2.5 s reads "2.5", where std::to_string
    // would give six decimals.
    static std::string FormatSeconds(double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", seconds);
        return text;
    }

    void Record(const Exchange& exchange, StepResult& result) {
        // Counts through the whole lane, repeats included. The files of the golden run are found
        // by this number, so one request more or less shifts all the later pairs.
        ++m_exchangeNumber;
        char number[16];
        std::snprintf(number, sizeof number, "%05d", m_exchangeNumber);
        // One folder per scenario file and lane, so the scenarios of one run never overwrite
        // each other's exchanges.
        const std::string lane =
            SafeName(Utf8Text(Utf8Path(m_scenario.file).stem())) + "/" + SafeName(m_lane.name);
        const std::string base = std::string(number);
        for (const auto& [suffix, text] :
             {std::pair<const char*, const std::string*>{"-request.xml", &exchange.request},
              {"-reply.xml", &exchange.reply}}) {
            const std::string name = base + suffix;
            // An empty directory turns recording off. The write comes before the golden file is
            // read, so the two directories have to differ, or a text would be compared with
            // itself.
            if (!m_options.recordDir.empty() &&
                !WriteFileBytes(Utf8Path(m_options.recordDir) / lane / name, *text, true)) {
                result.failures.push_back("cannot record " + name + " in " + m_options.recordDir);
            }
            // Without a golden directory there is nothing to compare, and recording alone is
            // enough.
            if (m_options.goldenDir.empty()) continue;
            const auto golden = ReadFileBytes(Utf8Path(m_options.goldenDir) / lane / name);
            if (!golden) {
                // An exchange that the golden run lacks is a failure, not something to pass over.
                result.failures.push_back("the golden run has no " + lane + "/" + name);
                continue;
            }
            // The scenario's volatile set goes into the comparison, after the changes made under
            // `volatile`.
            const auto differences = CompareDocuments(*golden, *text, m_scenario.volatileElements);
            if (!differences.empty()) {
                const std::string described = DescribeDifferences(differences);
                // The full description goes into the lane's text of differences, while the step's
                // failure names only the first path, which keeps the report short.
                m_differences += lane + "/" + name + ":\n" + described;
                result.failures.push_back("differs from the golden " + name + ": " +
                                          differences.front().path);
            }
        }
    }

    void Wait(const Step& step, StepResult& result) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(Timeout(step));
        // With enough rows already there, or a count of 0, the loop is not entered and the step
        // passes at once.
        while (m_window.GetRowCount(IDC_PROGRESS_LIST) < step.rows) {
            if (Clock::now() >= deadline) {
                result.failures.push_back("waited " + FormatSeconds(Timeout(step)) + " s for " +
                                          std::to_string(step.rows) + " row(s), have " +
                                          std::to_string(m_window.GetRowCount(IDC_PROGRESS_LIST)));
                break;
            }
            // Nothing sets this event, so RunUntil ends by its own limit. The window's work is
            // thus done in short turns between two looks at the count, and new rows can arrive.
            platform::Event never;
            m_window.ui.RunUntil(never.Handle(), 20);
        }
        const int rows = m_window.GetRowCount(IDC_PROGRESS_LIST);
        // Entered whether or not the wait succeeded, so the report shows the number of rows in
        // both cases.
        result.checks.push_back({"progress rows", "at least " + std::to_string(step.rows),
                                 std::to_string(rows), rows >= step.rows});
    }

    // Decides a single check. A missing value satisfies Absent alone: Equals with an empty text
    // does not hold for it either.
    static bool Holds(const ValueCheck& check, const std::optional<std::string>& actual,
                      const std::string& expected) {
        switch (check.kind) {
            case ValueCheck::Kind::Present:
                return actual.has_value();
            case ValueCheck::Kind::Absent:
                return !actual.has_value();
            case ValueCheck::Kind::Equals:
                return actual && *actual == expected;
            case ValueCheck::Kind::Contains:
                return actual && actual->find(expected) != std::string::npos;
            case ValueCheck::Kind::Regex:
                // Searched anywhere in the text, as the pattern's own anchors allow.
                return actual && check.pattern && RE2::PartialMatch(*actual, *check.pattern);
        }
        return false;
    }

    void Check(StepResult& result, const std::string& what, const ValueCheck& check,
               const std::optional<std::string>& actual) {
        // Works on a copy, because the scenario is const and the same check may run again in a
        // repeat with other captured values. The report then shows the text that was really
        // compared.
        ValueCheck filled = check;
        filled.value = Substitute(check.value);
        const bool held = Holds(filled, actual, filled.value);
        if (!held) {
            result.failures.push_back(what + ": expected " + filled.Describe() + ", got " +
                                      (actual ? "\"" + *actual + "\"" : std::string("nothing")));
        }
        // Held or not, the check is listed with what was found; only one that does not hold is
        // also a failure.
        result.checks.push_back({what, filled.Describe(), actual, held});
    }

    // Goes through all the expectations, so that one step can report several failures. Only an
    // exception, as for an unknown capture, cuts it short.
    void Expect(const Step& step, StepResult& result) {
        for (const auto& [name, check] : step.reply) {
            Check(result, "reply " + name, check, LastReplyValue(name));
        }
        for (const auto& [id, check] : step.fields) {
            std::string text = m_window.GetDlgItemText(id);
            std::optional<std::string> actual = text;
            // A field has a text even when nothing is in it, so for these two kinds empty counts
            // as missing. The others compare the empty text itself, and `equals: ""` can hold.
            if (check.kind == ValueCheck::Kind::Present || check.kind == ValueCheck::Kind::Absent) {
                if (text.empty()) actual.reset();
            }
            Check(result, "field " + ControlName(id), check, actual);
        }
        if (step.textResponse) {
            Check(result, "Text Response", *step.textResponse,
                  m_window.GetDlgItemText(IDC_TEXT_RESPONSE));
        }
        int rows = m_window.GetRowCount(IDC_PROGRESS_LIST);
        for (const auto& [index, cells] : step.progressRows) {
            if (index == Step::kAnyRow) {
                // A report may still be on its way when the press has its reply: the row gets
                // until the step's time-out.
                const auto deadline = Clock::now() + std::chrono::duration<double>(Timeout(step));
                // The tries go into a probe that is thrown away, so that rows not yet there leave
                // no failures in the report.
                for (StepResult probe; Clock::now() < deadline; probe = {}) {
                    ExpectAnyRow(probe, cells, rows);
                    if (probe.failures.empty()) break;
                    platform::Event never;
                    m_window.ui.RunUntil(never.Handle(), 20);
                    rows = m_window.GetRowCount(IDC_PROGRESS_LIST);
                }
                // The pass that counts, made into the real result however the waiting ended.
                ExpectAnyRow(result, cells, rows);
                continue;
            }
            // With five rows, -1 is row 4. With none it stays -1, the bounds test below leaves the
            // value missing, and the check then says what that means: absent holds, and the others
            // do not.
            const int row = index < 0 ? rows + index : index;
            for (const auto& [column, check] : cells) {
                std::optional<std::string> actual;
                if (row >= 0 && row < rows)
                    actual = m_window.GetRowText(IDC_PROGRESS_LIST, row, column);
                Check(result, "row " + std::to_string(index) + " column " + std::to_string(column),
                      check, actual);
            }
        }
        if (step.receipt) {
            // The latest receipt taken over at the end of an earlier step. Before the first one it
            // is missing, so that absent can be asked for.
            std::optional<std::string> last;
            if (!m_outcome.receipts.empty()) last = m_outcome.receipts.back();
            Check(result, "receipt", *step.receipt, last);
        }
        if (step.dayLogConsistent) ExpectDayLog(step, result);
    }

    // The log's writer runs behind the console: the records get until the step's time-out.
    void ExpectDayLog(const Step& step, StepResult& result) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(Timeout(step));
        for (;;) {
            // Settled before the check, so that at least one check is made after the deadline has
            // passed, and with the flag that says so.
            const bool last = Clock::now() >= deadline;
            // The pointer is set, as the constructor creates the log check for a lane that has
            // such a step.
            std::vector<std::string> failures = m_dayLog->Check(last);
            if (failures.empty() || last) {
                // Failures found before the deadline are dropped and looked for again, since
                // records may still be missing; a result without failures ends the waiting at
                // once.
                result.checks.push_back({"day log", "consistent",
                                         failures.empty()
                                             ? "consistent"
                                             : std::to_string(failures.size()) + " fault(s)",
                                         failures.empty()});
                for (std::string& failure : failures)
                    result.failures.push_back("day log: " + failure);
                return;
            }
            platform::Event never;
            m_window.ui.RunUntil(never.Handle(), 20);
        }
    }

    // Reports come by two roads whose order is not fixed, so a row may be asked for by content.
    void ExpectAnyRow(StepResult& result, const std::vector<std::pair<int, ValueCheck>>& cells,
                      int rows) {
        // Described from the check as the scenario has it, so a capture shows here as ${name} and
        // not as its value.
        std::string wanted;
        for (const auto& [column, check] : cells) {
            wanted += (wanted.empty() ? "" : ", ") + std::string("column ") +
                      std::to_string(column) + " " + check.Describe();
        }
        for (int row = 0; row < rows; ++row) {
            // A fresh probe for each row, so that all the columns have to hold in the same row.
            // The first such row ends the search.
            StepResult probe;
            for (const auto& [column, check] : cells) {
                Check(probe, "", check, m_window.GetRowText(IDC_PROGRESS_LIST, row, column));
            }
            if (probe.failures.empty()) {
                std::string shown = "row " + std::to_string(row) + ":";
                for (int c = 0; c < 4; ++c) {
                    shown += (c ? " | " : " ") + m_window.GetRowText(IDC_PROGRESS_LIST, row, c);
                }
                result.checks.push_back({"any row", wanted, shown, true});
                return;
            }
        }
        // One failure for the whole search; the misses of the single rows would say little.
        result.checks.push_back({"any row", wanted, std::nullopt, false});
        result.failures.push_back("no row of " + std::to_string(rows) + " has " + wanted);
    }

    void Capture(const Step& step, StepResult& result) {
        for (const auto& [variable, element] : step.captures) {
            const auto value = LastReplyValue(element);
            if (!value) {
                // The other captures of the step go on. The name keeps the value of an earlier
                // capture, if it has one.
                result.failures.push_back("the last reply has no " + element + " to capture");
                continue;
            }
            // A later capture replaces the value, as happens in each pass of a repeat. The values
            // belong to this lane and last until it ends.
            m_captures[variable] = *value;
        }
    }

    // Keeps the receipts the window showed since the last step and lets go of the rest, so
    // that a long run holds no more than one step's worth. Progress rows are kept as they come.
    void TakeWindowOutput() {
        for (std::string& receipt : m_window.receipts)
            m_outcome.receipts.push_back(std::move(receipt));
        m_window.receipts.clear();
        m_window.messageBoxes.clear();
        m_window.journal.clear();
        m_window.prompts.clear();
    }

    const Scenario& m_scenario;
    const Lane& m_lane;
    const LaneOptions& m_options;
    const StepProgress& m_progress;
    // Declared before m_dlg, which is built on it: members are created in this order and destroyed
    // in reverse, so the window outlives the dialog.
    LaneWindow m_window;
    // A press's time-out: one thread for the lane's presses, not one per press.
    platform::Watchdog m_watchdog;
    CConsoleDlg m_dlg{m_window};
    LaneOutcome m_outcome;
    // Only those of the current press; RunPressed empties the list at the start.
    std::vector<Exchange> m_exchanges;
    CXmlReader m_lastReply;
    // Empty unless a step of the lane asks for the day log check.
    std::optional<DayLogCheck> m_dayLog;
    // Counts sends as well as presses, since both go through RunPressed.
    int m_presses = 0;
    std::string m_pressLabel;
    std::map<std::string, std::string> m_captures;
    // Grows over the lane and is handed to the outcome when Run ends.
    std::string m_differences;
    int m_exchangeNumber = 0;
    std::size_t m_stepIndex = 0;  // the running step's place among the lane's results
    std::string m_pressCaption;
    double m_spanStartMs = 0;  // where the next request's span starts
};

}  // namespace

// The same clock and unit as the start time of a step, so steps, progress rows and requests can be
// laid on one time line.
double MonotonicMs() { return Milliseconds(Clock::now()); }

// The four cells with tabs between them and no line end; a tab inside a cell is not escaped.
std::string ProgressRow::Tsv() const {
    return cells[0] + "\t" + cells[1] + "\t" + cells[2] + "\t" + cells[3];
}

LaneOutcome RunLane(const Scenario& scenario, std::size_t laneIndex, const LaneOptions& options,
                    const StepProgress& progress) {
    // An index beyond the last lane makes at() throw std::out_of_range. The LaneRun is a temporary
    // that lives until Run has returned, so the references it holds remain valid throughout.
    return LaneRun(scenario, scenario.lanes.at(laneIndex), options, progress).Run();
}
