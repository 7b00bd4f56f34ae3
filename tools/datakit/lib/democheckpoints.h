// The checkpoints of a demo track's level: objects.ini (each checkpoint's place across the road,
// its model and its time) and checkpoints.ini (the banner models and the difficulty allowances).
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/course.h"

namespace datakit {

// The banner each checkpoint hangs over the road, a level model of this name.
extern const char* const kCheckpointBanner;

// Checkpoint 0 (the start and finish) at `finish`, then one at each of `along` in order, each
// worth `seconds`; written into the level folder `level` (ending in a slash).
bool WriteDemoCheckpoints(const Course& course, float finish, const std::vector<float>& along, int seconds,
                          const std::string& level, std::string* error);

}  // namespace datakit
