// The named places of the demo tracks: the level's landmarks (where a place lies on each track)
// and the speech banks that say them (the radio names the place of a report).
#pragma once

#include <vector>

namespace datakit {

struct DemoPlaceName {
    int id;              // location id of the landmarks and second identifier of the place's banks
    const char* bank;    // location name: its banks' names
    const char* spoken;
};

// A landmark of a demo track: `s` metres along the course, holding what lies within `radius`.
struct DemoPlace {
    float s, radius;
    int id;
};

const std::vector<DemoPlaceName>& DemoPlaceNames();
// The landmarks of demo track `track` (0..3); none for others.
std::vector<DemoPlace> DemoPlacesOf(int track);

}  // namespace datakit
