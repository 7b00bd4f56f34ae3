/*
 * Two fixed tables joined by location id: one gives each id its bank and spoken words, the other
 * lays the ids out along the demo tracks. Each of the twelve ids sits on exactly one track.
 */
#include "tools/datakit/lib/speechdemoplaces.h"

namespace datakit {

const std::vector<DemoPlaceName>& DemoPlaceNames() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<DemoPlaceName> names = {
        {1, "parkgate", "the park gate."},      {2, "pitstraight", "the pit straight."},
        {3, "northbend", "the north bend."},    {4, "backstraight", "the back straight."},
        {5, "southbend", "the south bend."},    {6, "harbourroad", "Harbour Road."},
        {7, "oldmill", "the old mill."},        {8, "pineridge", "Pine Ridge."},
        {9, "quarry", "the quarry."},           {10, "lighthouse", "the lighthouse."},
        {11, "saltmarsh", "the salt marsh."},   {12, "clifftop", "the cliff top."},
    };
    return names;
}

std::vector<DemoPlace> DemoPlacesOf(int track) {
    switch (track) {
        case 0: return {{160.0f, 250.0f, 1}};
        // Neighbouring ranges overlap: ids 2 and 3 both cover 133 to 170.
        case 1: return {{80.0f, 90.0f, 2}, {223.0f, 90.0f, 3}, {366.0f, 90.0f, 4}, {508.0f, 90.0f, 5}};
        case 2: return {{300.0f, 360.0f, 6}, {1000.0f, 400.0f, 7}, {1700.0f, 400.0f, 8}};
        case 3: return {{900.0f, 950.0f, 9}, {2700.0f, 950.0f, 10}, {4500.0f, 950.0f, 11}, {6300.0f, 950.0f, 12}};
        default: return {};
    }
}

}  // namespace datakit
