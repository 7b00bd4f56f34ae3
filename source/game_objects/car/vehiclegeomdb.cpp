/*
 * Keeps one record per model geometry and answers from it whether that geometry is drawn in a
 * given pass at a given level of detail. Load walks the model's geometries by index and looks each
 * up in the ini file by name, so a record's index is also the geometry's index. The draw flags
 * come from the name, the level range and damage data from the file. Until Load has filled the
 * table the count is 0 and GetRecord gives null.
 */
#include "source/game_objects/car/vehiclegeomdb.h"

#include <cstdio>
#include <cstring>

#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/model.h"

// A steering wheel skips the level range altogether. For the rest the range is open below and
// closed above, so of two neighbours 0..50 and 50..100 only the first shows at 50.
bool VehicleGeomRecord::IsVisible(uint32_t drawMask, float lod, bool simpleModelMode) const {
    if (m_addOn && !m_addOnShown) return false;
    if (!(m_drawFlags & drawMask)) return false;
    if (m_steeringWheel) return simpleModelMode;
    return m_lodOff < lod && lod <= m_lodOn;
}

// The alpha words replace the flags, while ADDON_ adds its bit to them: ADDON_X gives 1 | 8 = 9,
// ADDON_X_ALPHA_TRANS gives 2 | 8 = 10. The add-on test therefore has to come last.
void VehicleGeomDB::FlagsFromName(const char* name, VehicleGeomRecord* record) {
    if (!name) return;
    if (std::strstr(name, "ALPHA_TRANS")) record->m_drawFlags = VehicleGeomRecord::kAlpha;
    if (std::strstr(name, "ALPHA_ADD")) record->m_drawFlags = VehicleGeomRecord::kAdditive;
    if (std::strstr(name, "GEOM_STEERINGWHEEL")) record->m_steeringWheel = true;
    if (std::strstr(name, "ADDON_")) {
        record->m_addOn = true;
        record->m_drawFlags |= VehicleGeomRecord::kAddOn;
    }
}

void VehicleGeomDB::Load(Vexl::Model* model, const char* vehicleName) {
    if (!gVexlDev) return;
    SSASSERT(vehicleName, "error.. Passed NULL vehicle name");
    SSASSERT_EXPR(model || !gVexlDev, "model || !gVexlDev", "error.. Passed NULL model");
    if (!vehicleName || !model) return;
    char path[PathSystem::kPathSize];
    const int written = std::snprintf(path, sizeof(path), "%s%s\\geomdata.ini", GamePath(8),
                                      vehicleName);
    // snprintf returns the length it needed, so a result of the buffer size or more means a cut
    // path.
    if (written < 0 || size_t(written) >= sizeof(path)) return;
    IniLoadFile ini(path);
    int32_t count = 0;
    ini.GetInt("geomdata", "geomnum", &count);
    m_geomDataNum = count;
    const int modelGeomNum = int(model->GetNumGeometries());
    SSASSERT_EXPR(m_geomDataNum > 0, "m_geomDataNum > 0", "error.. 0 entries for geom db");
    SSASSERT_EXPR(modelGeomNum > 0, "modelGeomNum > 0", "error.. Model has 0 geometries");
    SSASSERT_EXPR(m_geomDataNum == modelGeomNum, "m_geomDataNum == modelGeomNum",
                  "error.. Number of records in geomdata db does NOT match number of geoms in the model");
    m_loaded = true;
    m_model = model;
    SSASSERT_EXPR(model->GetNumGeometries() <= kMaxDataGeoms, "m_model->GetNumGeometries() <= kMaxDataGeoms",
                  "error.. geom db too small! ");
    // The records follow the model: a count the file gets wrong must not leave records without a
    // geometry, nor geometries past the fixed table.
    m_geomDataNum = modelGeomNum < int(kMaxDataGeoms) ? modelGeomNum : int(kMaxDataGeoms);
    for (int i = 0; i < m_geomDataNum; ++i) {
        VehicleGeomRecord& record = m_records[i];
        // Clears what an earlier Load or ShowAddOns left. A geometry without a name keeps these
        // defaults.
        record = VehicleGeomRecord();
        const char* name = model->GetGeometryName(uint32_t(i));
        if (!name) continue;
        record.m_part = model->FindPart(name);
        ini.GetFloat(name, "lodoff", &record.m_lodOff);
        ini.GetFloat(name, "lodon", &record.m_lodOn);
        ini.GetInt(name, "damagezoneid", &record.m_damageZoneId);
        int32_t damageVersion = 0;
        ini.GetInt(name, "damageversion", &damageVersion);
        record.m_damageVersion = damageVersion != 0;
        FlagsFromName(name, &record);
    }
}

const VehicleGeomRecord* VehicleGeomDB::GetRecord(int ix) const {
    const bool inRange = ix >= 0 && ix < m_geomDataNum;
    SSASSERT_EXPR(inRange, "ix <= m_geomDataNum", "error.. index out of range");
    return inRange ? &m_records[ix] : nullptr;
}

void VehicleGeomDB::ShowAddOns() {
    for (int i = 0; i < m_geomDataNum; ++i)
        if (m_records[i].m_addOn) m_records[i].m_addOnShown = true;
}

// Marks plain records too, which changes nothing for them: IsVisible reads the mark on add-ons
// only.
void VehicleGeomDB::ShowAll() {
    for (int i = 0; i < m_geomDataNum; ++i) m_records[i].m_addOnShown = true;
}
