#pragma once

// The elements whose values differ from run to run by nature (reference numbers, codes, dates
// and times, the user and the window): a golden comparison leaves them out unless a scenario's
// `volatile` narrows the list, and a scenario written from a session takes such a value from
// the reply that returned it instead of writing it down.

#include <set>
#include <string>

const std::set<std::string>& DefaultVolatileElements();
