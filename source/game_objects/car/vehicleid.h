// The vehicle id table: every vehicle the game knows, player cars, cop cars and traffic, found
// by id, by table index, by name or by class.
#pragma once

#include <cstdint>

// One vehicle of the table.
struct VehicleIdRecord {
    enum { kNameSize = 12 };
    int32_t mId = 0;
    char mName[kNameSize] = {};  // also its folder under the car data folder
    int32_t mClass = 36;
    bool mTraffic = false;
    int32_t mSkinCount = 0;
    bool mHasTitleSkin = false;  // a "skintz" skin
};

class VehicleId {
public:
    enum { kMaxVehicles = 64 };

    // The record of a table index; null outside the records in use.
    VehicleIdRecord* GetRecord(int index);
    // Null for an id no record has.
    const char* GetName(int id);
    // The id of the first record of that name, without regard to case; -1 when none has it.
    int GetIdByName(const char* name);
    // 42 for an id no record has.
    int GetClass(int id);
    int GetCount() const { return m_numVehicles; }

    // Records 0 .. m_numVehicles - 1 are in use.
    int32_t m_numVehicles = 0;
    VehicleIdRecord m_records[kMaxVehicles];

private:
    VehicleIdRecord* FindById(int id);
};
