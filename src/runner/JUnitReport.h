#pragma once

// The outcome of a run in the JUnit XML form that CI servers read: one test suite per scenario
// (or lane), one test case per step.

#include <string>
#include <vector>

struct StepResult {
    std::string name;  // "3: press Authorization"
    double seconds = 0;
    std::vector<std::string> failures;  // expectations that did not hold
    std::string error;                  // the step could not run at all
};

struct SuiteResult {
    std::string name;
    std::vector<StepResult> steps;
    int Failures() const;
    int Errors() const;
    double Seconds() const;
};

std::string JUnitXml(const std::vector<SuiteResult>& suites);
