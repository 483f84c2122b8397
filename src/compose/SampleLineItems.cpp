/*
 * Keeps the rotating sample items, refilling the list on demand.
 */
#include "compose/SampleLineItems.h"

std::vector<std::string> g_sampleLineItems;
int g_sampleLineIndex = -1;

void AdvanceSampleLineItem() {
    if (g_sampleLineItems.size() < 4) {
        g_sampleLineItems = {
            "2% Milk - Gal  ............  $3.96",
            "Grape Nuts - 20.5oz  ....... $4.29",
            "Whl Wheat Bread 24oz  ...... $3.39",
            "Lg White Eggs dozen  ....... $2.70",
        };
    }
    // Emptying the list does not restart the rotation. After index 3 comes 4, which wraps to 0.
    ++g_sampleLineIndex;
    if (g_sampleLineIndex > static_cast<int>(g_sampleLineItems.size()) - 1) g_sampleLineIndex = 0;
}
