// The reader of "aipaths.dat": the car and helicopter route networks of a level.
#pragma once

#include <cstdint>

namespace AI {

class AINetwork;

// Loads the file into networks[0] (cars) and networks[1] (helicopters), reports nodes closer
// than 20 m on the ground and frees the file. A missing file or another version loads nothing.
void AIPaths_Load(const char* fileName, AINetwork networks[2]);
// The same over a file image already in memory; false when the version is not 1.
bool AIPaths_Parse(const char* fileName, const void* data, uint32_t size, AINetwork networks[2]);
// "Nodes %d and %d are %f meters apart." for every pair closer than 20 m in x and z.
void AIPaths_ReportCloseNodes(AINetwork* network, const char* title);

}  // namespace AI
