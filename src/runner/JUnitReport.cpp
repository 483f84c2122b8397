/*
 * Turns the results of test steps into JUnit XML and joins several finished JUnit reports into
 * one, building both as pugixml documents in memory. A step with an error text counts as an error,
 * one with only failures as a failure, and the rest pass; the totals and the elements written
 * follow that same rule. JUnitXml counts from the steps themselves, while MergeJUnitXml adds up
 * the totals that the suites it copies already state.
 */
#include "runner/JUnitReport.h"

#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

namespace {

// Seconds with three decimals: a double's full precision would put long digit runs in the
// report for nothing.
std::string Seconds(double seconds) {
    // Rounds to the millisecond: 1.23456 becomes "1.235" and 0.0004 becomes "0.000".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

std::string Text(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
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
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("testsuites");
    int tests = 0, failures = 0, errors = 0;
    for (const SuiteResult& suite : suites) {
        pugi::xml_node s = root.append_child("testsuite");
        s.append_attribute("name") = suite.name.c_str();
        s.append_attribute("tests") = static_cast<int>(suite.steps.size());
        s.append_attribute("failures") = suite.Failures();
        s.append_attribute("errors") = suite.Errors();
        // pugixml copies the characters, so the temporary string may end with the statement.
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
                // The message attribute carries the first failure alone and the body carries them
                // all, one to a line: failures "a" and "b" give the message "a" and the text
                // "a\nb\n".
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
    return Text(doc);
}

std::optional<std::string> MergeJUnitXml(const std::vector<NamedText>& reports,
                                         std::string& error) {
    pugi::xml_document merged;
    pugi::xml_node root = merged.append_child("testsuites");
    long long tests = 0, failures = 0, errors = 0;
    for (const NamedText& report : reports) {
        pugi::xml_document doc;
        // Without parse_eol, line ends inside the texts are kept as they were instead of being
        // turned into "\n". An empty report fails to parse, as it has no document element.
        const pugi::xml_parse_result parsed =
            doc.load_buffer(report.text.data(), report.text.size(),
                            pugi::parse_default & ~pugi::parse_doctype & ~pugi::parse_eol);
        const pugi::xml_node top = doc.document_element();
        if (!parsed) {
            error = report.name + " is not XML: " + parsed.description();
            return std::nullopt;
        }
        if (std::string(top.name()) != "testsuites" && std::string(top.name()) != "testsuite") {
            error = report.name + " is not a JUnit report: its root is <" + top.name() + ">";
            return std::nullopt;
        }
        // A suite without one of these attributes adds 0 for it. append_copy copies the whole
        // subtree into `merged`, which must not depend on `doc`: that one is gone at the end of
        // each turn of the loop.
        auto take = [&](pugi::xml_node suite) {
            tests += suite.attribute("tests").as_llong();
            failures += suite.attribute("failures").as_llong();
            errors += suite.attribute("errors").as_llong();
            root.append_copy(suite);
        };
        if (std::string(top.name()) == "testsuite") {
            take(top);
        } else {
            // Takes the direct children only, so the root's own totals are not read and cannot be
            // added a second time.
            for (pugi::xml_node s = top.child("testsuite"); s; s = s.next_sibling("testsuite")) {
                take(s);
            }
        }
    }
    root.append_attribute("tests") = tests;
    root.append_attribute("failures") = failures;
    root.append_attribute("errors") = errors;
    return Text(merged);
}
