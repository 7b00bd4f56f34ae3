#include "source/game_objects/car/vehicleid.h"

#include <strings.h>

#include "source/utilities/debug/ssassert.h"

VehicleIdRecord* VehicleId::GetRecord(int index) {
    return index >= 0 && index < m_numVehicles ? &m_records[index] : nullptr;
}

VehicleIdRecord* VehicleId::FindById(int id) {
    for (int i = 0; i < m_numVehicles; ++i)
        if (m_records[i].mId == id) return &m_records[i];
    return nullptr;
}

const char* VehicleId::GetName(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mName : nullptr;
}

int VehicleId::GetIdByName(const char* name) {
    SSASSERT(name, "PASSED NULL");
    if (!name) return -1;
    for (int i = 0; i < m_numVehicles; ++i)
        if (strcasecmp(m_records[i].mName, name) == 0) return m_records[i].mId;
    return -1;
}

int VehicleId::GetClass(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mClass : 42;
}
