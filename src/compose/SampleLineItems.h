#pragma once

// The four sample line items that "Use Random Item" sends in turn, shared by both line-item
// buttons. Process-wide, user-interface thread only, never saved.

#include <string>
#include <vector>

// Empty until the first line-item request fills it; "Clear Line Item Display" empties it.
extern std::vector<std::string> g_sampleLineItems;
// Index of the item last sent; -1 before the first one.
extern int g_sampleLineIndex;

// Refills the list when it holds fewer than four items, then moves the index to the next
// item, wrapping to 0 after the last. The first call after start-up selects index 0.
void AdvanceSampleLineItem();
