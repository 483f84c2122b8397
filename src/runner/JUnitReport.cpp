#include "runner/JUnitReport.h"

#include <charconv>
#include <cstdio>

#include "xml/Document.h"
#include "xml/Writer.h"

namespace {

// Seconds with three decimals: a double's full precision would put long digit runs in the
// report for nothing.
std::string Seconds(double seconds) {
    // Rounds to the millisecond: 1.23456 becomes "1.235" and 0.0004 becomes "0.000".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// A count attribute as a number; 0 when it is missing or no number.
long long Count(const xml::Document& doc, std::size_t element, std::string_view name) {
    const auto text = doc.Attribute(element, name);
    long long value = 0;
    if (text) std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

// The test suites of a report: its root when that is one, else the root's own <testsuite>s.
std::vector<std::size_t> Suites(const xml::Document& doc) {
    if (doc.Name(0) == "testsuite") return {0};
    std::vector<std::size_t> suites;
    for (std::size_t child = 1; child < doc.End(0); child = doc.End(child)) {
        if (doc.Name(child) == "testsuite") suites.push_back(child);
    }
    return suites;
}

void Totals(xml::Writer& out, long long tests, long long failures, long long errors) {
    out.Attribute("tests", std::to_string(tests));
    out.Attribute("failures", std::to_string(failures));
    out.Attribute("errors", std::to_string(errors));
}

}  // namespace

int SuiteResult::Failures() const {
    int n = 0;
    // Each bool adds 0 or 1. A step with both an error and failures is left to Errors(), so no
    // step is counted twice, and JUnitXml's if/else picks the element the same way.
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
    int tests = 0, failures = 0, errors = 0;
    for (const SuiteResult& suite : suites) {
        tests += static_cast<int>(suite.steps.size());
        failures += suite.Failures();
        errors += suite.Errors();
    }
    // Every text goes through the writer, so a control character of a receipt or a scenario
    // comes out as a visible replacement rather than a reference XML 1.0 forbids.
    xml::Writer out("  ");
    out.Declaration();
    out.Start("testsuites");
    Totals(out, tests, failures, errors);
    for (const SuiteResult& suite : suites) {
        out.Start("testsuite");
        out.Attribute("name", suite.name);
        Totals(out, static_cast<long long>(suite.steps.size()), suite.Failures(), suite.Errors());
        out.Attribute("time", Seconds(suite.Seconds()));
        for (const StepResult& step : suite.steps) {
            out.Start("testcase");
            out.Attribute("name", step.name);
            out.Attribute("classname", suite.name);
            out.Attribute("time", Seconds(step.seconds));
            if (!step.error.empty()) {
                out.Start("error");
                out.Attribute("message", step.error);
                out.End();
            } else if (!step.failures.empty()) {
                std::string all;
                for (const std::string& f : step.failures) all += f + "\n";
                out.Start("failure");
                out.Attribute("message", step.failures.front());
                out.Text(all);
                out.End();
            }
            out.End();
        }
        out.End();
    }
    out.End();
    return out.Take();
}

std::optional<std::string> MergeJUnitXml(const std::vector<NamedText>& reports,
                                         std::string& error) {
    // Every report is read whole before anything is written: one that is not a well-formed
    // JUnit report refuses the merge, with where it stopped being one.
    std::vector<xml::Document> documents(reports.size());
    long long tests = 0, failures = 0, errors = 0;
    for (std::size_t r = 0; r < reports.size(); ++r) {
        xml::Document& doc = documents[r];
        xml::Problem problem;
        if (!doc.Parse(reports[r].text, &problem, xml::Blanks::Keep, xml::Input::Utf8)) {
            error = reports[r].name + " is not XML: line " + std::to_string(problem.line) +
                    ", column " + std::to_string(problem.column) + ": " + problem.reason;
            return std::nullopt;
        }
        if (doc.Name(0) != "testsuites" && doc.Name(0) != "testsuite") {
            error = reports[r].name + " is not a JUnit report: its root is <" +
                    std::string(doc.Name(0)) + ">";
            return std::nullopt;
        }
        for (const std::size_t suite : Suites(doc)) {
            tests += Count(doc, suite, "tests");
            failures += Count(doc, suite, "failures");
            errors += Count(doc, suite, "errors");
        }
    }
    xml::Writer out("  ");
    out.Declaration();
    out.Start("testsuites");
    Totals(out, tests, failures, errors);
    for (const xml::Document& doc : documents) {
        for (const std::size_t suite : Suites(doc)) out.Copy(doc, suite);
    }
    out.End();
    return out.Take();
}
