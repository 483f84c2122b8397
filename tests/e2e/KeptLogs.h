#pragma once

// The name under which a test's logs are kept for the card-number scan (see TempDir.h):
// "<program>/<suite>.<test>", one folder per test, so a later run replaces its own.

#include <gtest/gtest.h>

#include <string>

inline std::string KeptLogsName(const std::string& program) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                       : std::string("outside-a-test");
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return program + "/" + name;
}
