#pragma once

// Compares a request or reply of a new run with the one a golden run recorded, element by
// element, leaving out values that differ from run to run by nature (reference numbers, codes,
// dates and times, the user and the window).

#include <set>
#include <string>
#include <vector>

// Element names whose values never count as a difference, unless a scenario narrows the list.
#include "runner/format/VolatileElements.h"

struct ElementDifference {
    std::string path;      // "RStream/CmdResponse/TextResponse", with "[2]" for a repeat
    std::string expected;  // the golden value; "(missing)" when the element was not there
    std::string actual;    // the new value; "(missing)" likewise
};

// The differences between two documents. Values of volatile elements are ignored, and wherever
// such a value (of 4 characters or more) appears inside another value of the same document it
// is replaced by the element's name in angle brackets, as are dates and times of day, so a
// receipt line that quotes an authorisation code compares equal. Texts that are not XML are
// compared whole.
std::vector<ElementDifference> CompareDocuments(const std::string& golden,
                                                const std::string& actual,
                                                const std::set<std::string>& volatileElements);

// "path: expected "x", got "y"" lines, one per difference.
std::string DescribeDifferences(const std::vector<ElementDifference>& differences);
