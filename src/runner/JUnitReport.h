#pragma once

// The outcome of a run in the JUnit XML form that CI servers read: one test suite per scenario
// (or lane), one test case per step.

#include <optional>
#include <string>
#include <vector>

// One expectation as it was checked: what was looked at, what was wanted, what was there.
struct CheckResult {
    std::string what;                   // "reply CmdStatus"
    std::string expected;               // "\"Approved\"", "regex ^A[0-9]$"
    std::optional<std::string> actual;  // nothing: no such element, field or row
    bool held = false;
    bool operator==(const CheckResult&) const = default;
};

struct StepResult {
    std::string name;  // "3: press Authorization"
    double seconds = 0;
    std::vector<std::string> failures;  // expectations that did not hold
    std::string error;                  // the step could not run at all
    std::vector<CheckResult> checks;    // every check of the step, held or not, in order
    double startMs = 0;                 // when the step began, on the monotonic clock
};

struct SuiteResult {
    std::string name;
    std::vector<StepResult> steps;
    int Failures() const;
    int Errors() const;
    double Seconds() const;
};

std::string JUnitXml(const std::vector<SuiteResult>& suites);

// One report holding the test suites of all `reports` (JUnit reports, each with a
// <testsuites> root or a single <testsuite>), in order, under one <testsuites> whose totals
// are the sums of theirs. Nothing, with `error` naming the report, when one is not a JUnit
// report.
struct NamedText {
    std::string name;  // for messages: the file it came from
    std::string text;
};
std::optional<std::string> MergeJUnitXml(const std::vector<NamedText>& reports, std::string& error);
