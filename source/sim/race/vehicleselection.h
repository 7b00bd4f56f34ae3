// The vehicles of one race's selection: at most 8 vehicles, each used at most 8 times (every
// use shows another of its skins, so no two cars look alike), with the uses each role still
// has to hand out.
#pragma once

#include <cstdint>

struct VehicleIdRecord;

struct VehicleSelection {
    enum { kEntries = 8, kMaxVariations = 8 };

    int32_t vehicleIds[kEntries] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t variationCount[kEntries] = {};
    int32_t humanCount[kEntries] = {};
    int32_t racerCount[kEntries] = {};
    int32_t copCount[kEntries] = {};
    int32_t roadblockCount[kEntries] = {};

    int GetId(int i) const { return i >= 0 && i < kEntries ? vehicleIds[i] : -1; }
    int FindFree() const;
    int IndexOf(int id) const;
    bool Present(int id) const { return IndexOf(id) != -1; }
    int Count() const;
    void Add(int id);
    int GetVariationCount(int id) const;
    int GetVariationsLeft(int id) const;
    void AddHuman(int id) { AddUse(id, humanCount); }
    void AddRacer(int id) { AddUse(id, racerCount); }
    void AddCop(int id) { AddUse(id, copCount); }
    void AddRoadblock(int id) { AddUse(id, roadblockCount); }
    int GetCopVariationsLeft() const;

private:
    void AddUse(int id, int32_t* roleCounts);
};

// The record of a vehicle id in the vehicle table; null when no record has it.
const VehicleIdRecord* VehicleSelection_Record(int id);
