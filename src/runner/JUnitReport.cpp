#include "runner/JUnitReport.h"

#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

namespace {

// Seconds with three decimals: a double's full precision would put long digit runs in the
// report for nothing.
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

int SuiteResult::Failures() const {
    int n = 0;
    for (const StepResult& step : steps) n += step.error.empty() && !step.failures.empty();
    return n;
}

int SuiteResult::Errors() const {
    int n = 0;
    for (const StepResult& step : steps) n += !step.error.empty();
    return n;
}

double SuiteResult::Seconds() const {
    double total = 0;
    for (const StepResult& step : steps) total += step.seconds;
    return total;
}

std::string JUnitXml(const std::vector<SuiteResult>& suites) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("testsuites");
    int tests = 0, failures = 0, errors = 0;
    for (const SuiteResult& suite : suites) {
        pugi::xml_node s = root.append_child("testsuite");
        s.append_attribute("name") = suite.name.c_str();
        s.append_attribute("tests") = static_cast<int>(suite.steps.size());
        s.append_attribute("failures") = suite.Failures();
        s.append_attribute("errors") = suite.Errors();
        s.append_attribute("time") = Seconds(suite.Seconds()).c_str();
        for (const StepResult& step : suite.steps) {
            pugi::xml_node c = s.append_child("testcase");
            c.append_attribute("name") = step.name.c_str();
            c.append_attribute("classname") = suite.name.c_str();
            c.append_attribute("time") = Seconds(step.seconds).c_str();
            if (!step.error.empty()) {
                pugi::xml_node e = c.append_child("error");
                e.append_attribute("message") = step.error.c_str();
            } else if (!step.failures.empty()) {
                std::string all;
                for (const std::string& f : step.failures) all += f + "\n";
                pugi::xml_node f = c.append_child("failure");
                f.append_attribute("message") = step.failures.front().c_str();
                f.text() = all.c_str();
            }
        }
        tests += static_cast<int>(suite.steps.size());
        failures += suite.Failures();
        errors += suite.Errors();
    }
    root.append_attribute("tests") = tests;
    root.append_attribute("failures") = failures;
    root.append_attribute("errors") = errors;
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}
