// Driver profile files (".sav"): the 50,276-byte record of one player, written field by field
// from the stored layout with its version and CRC-32. Fields not named here are zero.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct ProfileRecord {
    std::string name = "Driver";
    std::string displayName = "Driver";
    int money = 0;
    std::vector<int> cars = {5, 9, 14, 21, 22, 69};
    std::vector<std::pair<int, int>> tracks = {{0, 0}, {10, 0}};  // track, direction
    int bestLap[3] = {-1, -1, -1};                                  // track, car, ticks
    int version = 224;
    bool valid = true;
};

Bytes ProfileBuild(const ProfileRecord& record);
// CRC-32 (reflected, polynomial 0x04C11DB7) as the profile check takes it.
uint32_t ProfileCrc(const Bytes& bytes);

}  // namespace datakit
