/*
 * Builds the vehicle table from ini files and answers lookups on it. Init walks the car sections
 * of Cars.ini in number order, then opens each vehicle's own bounds and vehicle files, whose
 * folder comes from the name read in the first pass, and last gives a default skin to cars left
 * without one. The queries go through a bounds-checked index or a linear search by id or name, and
 * most turn a miss into a fallback value. The records are the shared state: they hold defaults
 * until Init has run, and a second Init rebuilds those it reads.
 */
#include "source/game_objects/car/vehicleid.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "port/win/crt.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "cmn/tarn/file.h"
#include "cmn/tarn/rand.h"

namespace {

// kClassOffset is added to the "class" number of a car section, so class 3 is stored as 40.
enum { kCarFolder = 8, kMinKrvPrice = 2000, kClassOffset = 37, kPlaceholderPaintName = 805, kDefaultPaintCost = 100 };
// Id 7 carries no skins of its own.
enum { kSkinlessId = 7 };

// A text name's id; a missing key keeps the preset.
void ReadTextId(const IniLoadFile& ini, const char* section, const char* key, int32_t* id) {
    char text[80];
    if (!ini.GetString(section, key, text, sizeof text)) return;
    // Starts at -1, so text that the lookup resolves to no id is stored as -1. That differs from a
    // missing key, which returned above with the preset intact.
    int value = -1;
    TextSys_IdFromName(text, &value);
    *id = value;
}

// Nonzero numbers read as true. A missing key leaves the flag as the caller had it, so the member
// initialisers act as defaults.
void ReadFlag(const IniLoadFile& ini, const char* section, const char* key, bool* flag) {
    int32_t value = 0;
    if (ini.GetInt(section, key, &value)) *flag = value != 0;
}

// The keys of a "skin%02d", "skintz" or "skincop" section; false when it has no "specular_red".
bool ReadSkinKeys(const IniLoadFile& ini, const char* section, VehicleSkin* skin, bool withColor) {
    // "specular_red" doubles as the marker that the section exists. Without it nothing in the skin
    // is touched, which lets the caller use the result to end its skin loop.
    int32_t red = 0;
    if (!ini.GetInt(section, "specular_red", &red)) return false;
    skin->mSpecular[0] = red;
    if (withColor) {
        char color[32];
        // A skin section without a colour gets -1. For the cop skin withColor is false, so its
        // colour id stays at the -1 it was constructed with.
        skin->mColorId = ini.GetString(section, "color_id", color, sizeof color) ? AI::ColorFromName(color) : -1;
    }
    ReadFlag(ini, section, "addons_enable", &skin->mAddons);
    // The preset members are passed straight in, so an exponent missing from the file keeps its
    // default, such as 6 for paint.
    ini.GetFloat(section, "specular_paint_exponent", &skin->mPaintExponent);
    ini.GetFloat(section, "specular_glass_exponent", &skin->mGlassExponent);
    ini.GetFloat(section, "specular_rubber_exponent", &skin->mRubberExponent);
    int32_t sun = 0;
    ini.GetInt(section, "specular_sun_intensity", &sun);
    // The file gives the intensity on a 0 to 255 scale and the skin holds a fraction: 255 becomes
    // 1.0 and 51 becomes 0.2.
    skin->mSunIntensity = float(sun) / 255.0f;
    ini.GetInt(section, "specular_green", &skin->mSpecular[1]);
    ini.GetInt(section, "specular_blue", &skin->mSpecular[2]);
    return true;
}

// A paint without a name is the placeholder.
void ReadPaintKeys(const IniLoadFile& ini, int number, VehicleSkin* skin) {
    char section[32], name[80];
    // The number is not zero-padded here, unlike the skin sections: "skin03" goes with
    // "paintcolor3".
    std::snprintf(section, sizeof section, "paintcolor%d", number);
    if (!ini.GetString(section, "paintname", name, sizeof name)) {
        // The arguments run alpha, red, green, blue, so this is an opaque purple.
        skin->mPaintColor = GColor(255, 160, 0, 160);
        skin->mPaintName = kPlaceholderPaintName;
        skin->mPaintCost = kDefaultPaintCost;
        return;
    }
    int value = -1;
    TextSys_IdFromName(name, &value);
    skin->mPaintName = value;
    int32_t a = 0, r = 0, g = 0, b = 0, cost = 0;
    ini.GetInt(section, "painta", &a);
    ini.GetInt(section, "paintr", &r);
    ini.GetInt(section, "paintg", &g);
    ini.GetInt(section, "paintb", &b);
    ini.GetInt(section, "paintcost", &cost);
    // The casts keep the low eight bits, so components are expected in 0 to 255. One missing from
    // the file is 0, alpha included.
    skin->mPaintColor = GColor(uint8_t(a), uint8_t(r), uint8_t(g), uint8_t(b));
    // A cost of zero counts as not given and becomes 100, so no paint read from a named section
    // costs nothing.
    skin->mPaintCost = cost ? cost : kDefaultPaintCost;
}

// Fills the box as minimum x, y, z and then maximum x, y, z. The key order here fixes the meaning
// of the array slots, and a missing key leaves its slot unchanged.
void ReadBox(const IniLoadFile& ini, const char* section, float box[6]) {
    static const char* const kKeys[6] = {"min_x", "min_y", "min_z", "max_x", "max_y", "max_z"};
    for (int i = 0; i < 6; ++i) ini.GetFloat(section, kKeys[i], &box[i]);
}

}  // namespace

// ---- reading --------------------------------------------------------------------------------

std::string VehicleId::TablePath() { return std::string(GamePath(kCarFolder)) + "Cars.ini"; }

// The order matters: the per-vehicle files are found through the names from Cars.ini, and the
// skinless pass needs the skin counts from every vehicle.ini. The count is raised only after a
// section has been read in full, so it also serves as the next section number.
void VehicleId::Init() {
    m_numVehicles = 0;
    {
        IniLoadFile cars(TablePath().c_str());
        while (ReadCarsSection(cars, m_numVehicles)) {
            ++m_numVehicles;
            // Runs after the increment because it takes the last counted record as the new one.
            CheckVehicleRedundantCRC();
        }
    }
    for (int i = 0; i < m_numVehicles; ++i) {
        ReadBounds(&m_records[i]);
        ReadVehicleIni(&m_records[i]);
    }
    GiveSkinlessVehiclesOne();
}

// One "car%d" section into the record at its number; false at the end of the table.
bool VehicleId::ReadCarsSection(IniLoadFile& cars, int number) {
    char section[32], name[80];
    std::snprintf(section, sizeof section, "car%d", number);
    // The name is what marks a section as present, so the first gap in the numbering ends the
    // table. With car0, car1 and car3, only two vehicles are read.
    if (!cars.GetString(section, "name", name, sizeof name)) return false;
    // Checked after the name, so the warning appears only when a 65th vehicle really exists, and
    // before the record is touched, since index 64 lies past the array.
    if (number >= kMaxVehicles) {
        DEBUGPRINTF("VehicleId::Init(): WARNING:  more than %d vehicles, '%s' and later ignored\n", int(kMaxVehicles),
                    name);
        return false;
    }
    VehicleIdRecord& r = m_records[number];
    // Resets the record, because the reads below leave a member alone when its key is missing.
    // Values from an earlier Init would otherwise remain. This also clears the career flag.
    r = VehicleIdRecord();
    if (std::strlen(name) >= sizeof r.mName)
        DEBUGPRINTF("VehicleId::Init(): WARNING:  vehicle name '%s' cut to %d characters\n", name,
                    int(sizeof r.mName) - 1);
    // The name is limited to 11 characters and a terminator. The shortened form is what later
    // lookups compare and what the folder path is built from.
    Crt_FormatTrunc(r.mName, sizeof r.mName, "%s", name);
    r.mId = number;
    ReadTextId(cars, section, "mfrname", &r.mMfrName);
    ReadTextId(cars, section, "displayname", &r.mDisplayName);
    static const char* const kStatKeys[VehicleIdRecord::kNumStats] = {"stat0to60ID", "statTSID", "statTSKPHID",
                                                                      "statHPID"};
    for (int i = 0; i < VehicleIdRecord::kNumStats; ++i) ReadTextId(cars, section, kStatKeys[i], &r.mStats[i]);
    int32_t value = 0;
    // A missing class gives 36, which is below anything a class number of zero or more can
    // produce.
    r.mClass = cars.GetInt(section, "class", &value) ? value + kClassOffset : 36;
    char traffic[24];
    // A case-sensitive substring test: "true" anywhere in the value counts, while "True" does not.
    r.mTraffic = cars.GetString(section, "traffic", traffic, sizeof traffic) && std::strstr(traffic, "true");
    cars.GetInt(section, "price", &r.mPrice);
    // Preset to the minimum so that a missing key yields it. Lower prices are raised to it: 500
    // becomes 2000, while 4500 stays.
    value = kMinKrvPrice;
    cars.GetInt(section, "krvprice", &value);
    r.mKrvPrice = value > kMinKrvPrice ? value : kMinKrvPrice;
    GameRules* rules = gameRules();
    // A car without a price, or priced at zero, is available to player 0 from the start. Traffic
    // is excluded, and the step is skipped when there are no game rules yet.
    if (r.mPrice == 0 && !r.mTraffic && rules) rules->SetCarAvailable(0, r.mId, true);
    return true;
}

// Compares only the newest id with the earlier ones. Calling it after each addition therefore
// covers every pair.
void VehicleId::CheckVehicleRedundantCRC() {
    if (m_numVehicles <= 0) return;
    const int last = m_records[m_numVehicles - 1].mId;
    for (int i = 0; i < m_numVehicles - 1; ++i)
        SSASSERT(m_records[i].mId != last, "VehicleId::CheckVehicleRedundantCRC - Redundant vehicle CRC values!\n");
}

// The existence of the file, not its contents, sets mHasBounds, which CanBuild reports. Without
// the file the failure is reported, the boxes stay zero and loading goes on with the next vehicle.
void VehicleId::ReadBounds(VehicleIdRecord* record) {
    char profilefile[300];
    std::snprintf(profilefile, sizeof profilefile, "%s%s\\bounds.ini", GamePath(kCarFolder), record->mName);
    if (!FILE_exists(profilefile)) {
        SSASSERT(FILE_exists(profilefile), "error. No BOUNDS.INI available for the vehicle %s", record->mName);
        return;
    }
    record->mHasBounds = true;
    IniLoadFile bounds(profilefile);
    ReadBox(bounds, "boundsnormal", record->mBoundsNormal);
    ReadBox(bounds, "boundsaddon", record->mBoundsAddon);
}

// Every value is read over its preset, so a vehicle without this file keeps the record's defaults,
// for example a wheel animation speed of 2.5, and ends up with no skins.
void VehicleId::ReadVehicleIni(VehicleIdRecord* r) {
    char path[300];
    std::snprintf(path, sizeof path, "%s%s\\vehicle.ini", GamePath(kCarFolder), r->mName);
    IniLoadFile ini(path);
    ini.GetFloat("effects", "specular_hotspot_exponent", &r->mSpecularHotspot);
    ini.GetFloat("effects", "fresnel_scaler", &r->mFresnelScaler);
    ini.GetFloat("splatshadow", "scale", &r->mSplatShadowScale);
    ini.GetFloat("verticalfudge", "height", &r->mVerticalFudge);
    ini.GetFloat("damage", "bouncetrunk", &r->mTrunkBounce);
    ini.GetFloat("damage", "bouncehood", &r->mHoodBounce);
    ini.GetInt("damage", "disabled", &r->mDamageDisabled);
    ini.GetFloat("effects", "wheelAnimSpeed", &r->mWheelAnimSpeed);
    ini.GetFloat("wheel_rear", "renderoffset", &r->mRearWheelOffset);
    ini.GetFloat("wheel_front", "renderoffset", &r->mFrontWheelOffset);
    ReadFlag(ini, "driver", "leftsidedrive", &r->mLeftSideDrive);
    for (VehicleSkin& skin : r->mSkins) skin.mColorId = -1;
    r->mSkinCount = 0;
    for (int n = 0; n < VehicleIdRecord::kMaxSkins; ++n) {
        char section[16];
        std::snprintf(section, sizeof section, "skin%02d", n);
        // Skins must be numbered without gaps. With skin00 and skin02 present the loop stops at 1,
        // the count is 1 and the third entry is never filled.
        if (!ReadSkinKeys(ini, section, &r->mSkins[n], true)) break;
        ReadPaintKeys(ini, n, &r->mSkins[n]);
        r->mSkinCount = n + 1;
    }
    r->mTitleSkin.mColorId = -1;
    r->mHasTitleSkin = ReadSkinKeys(ini, "skintz", &r->mTitleSkin, true);
    r->mHasCopSkin = ReadSkinKeys(ini, "skincop", &r->mCopSkin, false);
}

// Raising the count to 1 exposes the first skin entry, which still holds its defaults because no
// section was read into it. Code that draws a skin below the count then has one to draw. Traffic
// vehicles and id 7 keep a count of zero.
void VehicleId::GiveSkinlessVehiclesOne() {
    for (int i = 0; i < m_numVehicles; ++i) {
        VehicleIdRecord& r = m_records[i];
        if (r.mTraffic || r.mSkinCount != 0 || r.mId == kSkinlessId) continue;
        DebugPrintf("VehicleId::Init(): WARNING:  found entry with no skin: id %d, name '%s', mfgId %d, displayId=%d "
                    "class=%d skins:%d   copskin? %s\n",
                    r.mId, r.mName, r.mMfrName, r.mDisplayName, r.mClass, r.mSkinCount, r.mHasCopSkin ? "Yes" : "No");
        r.mSkinCount = 1;
    }
}

// ---- records --------------------------------------------------------------------------------

const VehicleSkin* VehicleIdRecord::GetSkin(int skinType) const {
    // The two special types are tested before the array, so these numbers do not reach the regular
    // entries. The range check is against the array size, not mSkinCount, so an entry past the
    // count can be returned with default values.
    if (skinType == kSkinTypeCop) return &mCopSkin;
    if (skinType == kSkinTypeTitle) return &mTitleSkin;
    return skinType >= 0 && skinType < kMaxSkins ? &mSkins[skinType] : nullptr;
}

int32_t VehicleIdRecord::GetColorId(int skinType) const {
    const VehicleSkin* skin = GetSkin(skinType);
    return skin ? skin->mColorId : -1;
}

// On failure the output is left untouched. A null output pointer is accepted when only the answer
// is wanted.
bool VehicleIdRecord::IsValidSkin(int skin, int* out) const {
    if (skin < 0 || skin >= mSkinCount) return false;
    if (out) *out = skin;
    return true;
}

// One pass counts the matches and remembers the first, and a second pass finds the one drawn. With
// colours 2, 5, 2, 7 and colour 2 there are two matches: a draw of 0 gives skin 0 and a draw of 1
// gives skin 2. A single match uses no random number.
int VehicleIdRecord::PickSkinForColor(int colorId) const {
    const int count = mSkinCount < kMaxSkins ? mSkinCount : int(kMaxSkins);
    int matches = 0, only = 0;
    for (int i = 0; i < count; ++i)
        if (mSkins[i].mColorId == colorId) {
            if (matches == 0) only = i;
            ++matches;
        }
    if (matches > 1) {
        int r = int(RAND_get() % uint32_t(matches));
        for (int i = 0; i < count; ++i)
            if (mSkins[i].mColorId == colorId && r-- == 0) return i;
    }
    if (matches == 1) return only;
    if (mTitleSkin.mColorId == colorId) return kSkinTypeTitle;
    // Traffic cars and id 7 have no skins to draw from.
    return count > 0 ? int(RAND_get() % uint32_t(count)) : 0;
}

// ---- queries --------------------------------------------------------------------------------

VehicleIdRecord* VehicleId::GetRecord(int index) {
    return index >= 0 && index < m_numVehicles ? &m_records[index] : nullptr;
}

// Searches by the stored id rather than indexing with it, so any integer may be passed and an
// unknown one gives null.
VehicleIdRecord* VehicleId::FindById(int id) {
    for (int i = 0; i < m_numVehicles; ++i)
        if (m_records[i].mId == id) return &m_records[i];
    return nullptr;
}

VehicleIdRecord* VehicleId::FindByName(const char* name) {
    SSASSERT(name, "PASSED NULL");
    if (!name) return nullptr;
    for (int i = 0; i < m_numVehicles; ++i)
        if (strcasecmp(m_records[i].mName, name) == 0) return &m_records[i];
    return nullptr;
}

const char* VehicleId::GetName(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mName : nullptr;
}

// The assertion covers only the upper end; GetRecord also turns a negative index into null.
const char* VehicleId::GetNameByIndex(int index) {
    SSASSERT(index < m_numVehicles, "index > num vehicles");
    VehicleIdRecord* record = GetRecord(index);
    return record ? record->mName : nullptr;
}

int VehicleId::GetIdByIndex(int index) {
    VehicleIdRecord* record = GetRecord(index);
    return record ? record->mId : -1;
}

int VehicleId::GetIdByName(const char* name) {
    VehicleIdRecord* record = FindByName(name);
    return record ? record->mId : -1;
}

// The second half of the assertion condition keeps a null name from being reported twice, since
// FindByName has already asserted on it.
int VehicleId::GetMfrNameIdByName(const char* name) {
    VehicleIdRecord* record = FindByName(name);
    SSASSERT(record || !name, "ID not found");
    return record ? record->mMfrName : -1;
}

int VehicleId::GetDisplayNameIdByName(const char* name) {
    VehicleIdRecord* record = FindByName(name);
    SSASSERT(record || !name, "ID not found");
    return record ? record->mDisplayName : -1;
}

int VehicleId::GetDisplayNameId(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mDisplayName : -1;
}

// An index or stat out of range gives 0, whereas a stat missing from the file gives its preset of
// -1.
int VehicleId::GetStatId(int index, int stat) {
    VehicleIdRecord* record = GetRecord(index);
    return record && stat >= 0 && stat < VehicleIdRecord::kNumStats ? record->mStats[stat] : 0;
}

int VehicleId::GetClass(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mClass : kClassFallback;
}

int VehicleId::GetClassByIndex(int index) {
    VehicleIdRecord* record = GetRecord(index);
    return record ? record->mClass : kClassFallback;
}

// n counts from zero and drops only on records of the class, because the class test comes first.
// If ids 0 and 2 share the class, n = 1 returns 2. A negative n never reaches zero and gives -1.
int VehicleId::GetIdByClass(int carClass, int n) {
    for (int i = 0; i < m_numVehicles; ++i)
        if (m_records[i].mClass == carClass && n-- == 0) return m_records[i].mId;
    return -1;
}

bool VehicleId::IsTraffic(int id) {
    VehicleIdRecord* record = FindById(id);
    return record && record->mTraffic;
}

bool VehicleId::CanBuild(int id) {
    const VehicleIdRecord* record = FindById(id);
    return record && record->mHasBounds;
}

bool VehicleId::IsTrafficByIndex(int index) {
    VehicleIdRecord* record = GetRecord(index);
    return record && record->mTraffic;
}

int VehicleId::CountTraffic() {
    int count = 0;
    for (int i = 0; i < m_numVehicles; ++i) count += m_records[i].mTraffic;
    return count;
}

// Counts through the traffic records as GetIdByClass does, but running out gives the fixed id 25,
// whether or not the table has such a record.
int VehicleId::GetTrafficId(int n) {
    for (int i = 0; i < m_numVehicles; ++i)
        if (m_records[i].mTraffic && n-- == 0) return m_records[i].mId;
    return kTrafficFallback;
}

int VehicleId::GetSkinCountByIndex(int index) {
    VehicleIdRecord* record = GetRecord(index);
    return record ? record->mSkinCount : 0;
}

// Never returns null, so callers can read the result directly. The fallback entry exists even when
// the table is empty, because the records are a fixed array.
const VehicleSkin* VehicleId::GetPaint(int id, int skinType) {
    VehicleIdRecord* record = FindById(id);
    const VehicleSkin* skin = record ? record->GetSkin(skinType) : nullptr;
    return skin ? skin : &m_records[0].mSkins[0];
}

// Unlike GetPaint, an unknown id or skin type does not fall back to record 0; the answer is simply
// false.
bool VehicleId::HasAddons(int id, int skinType) {
    VehicleIdRecord* record = FindById(id);
    const VehicleSkin* skin = record ? record->GetSkin(skinType) : nullptr;
    return skin && skin->mAddons;
}

float VehicleId::GetTrunkBounce(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mTrunkBounce : 0.0f;
}

float VehicleId::GetHoodBounce(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mHoodBounce : 0.0f;
}

float VehicleId::GetWheelAnimSpeed(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mWheelAnimSpeed : 0.0f;
}

float VehicleId::GetVerticalFudge(int id) {
    VehicleIdRecord* record = FindById(id);
    return record ? record->mVerticalFudge : 0.0f;
}

bool VehicleId::GetCareerFlag(int index) {
    VehicleIdRecord* record = GetRecord(index);
    return record && record->mCareer;
}

// The career setters ignore an index, id or name that matches no record.
void VehicleId::SetCareerFlag(int index, bool value) {
    if (VehicleIdRecord* record = GetRecord(index)) record->mCareer = value;
}

bool VehicleId::GetCareerFlagById(int id) {
    VehicleIdRecord* record = FindById(id);
    return record && record->mCareer;
}

void VehicleId::SetCareerFlagById(int id, bool value) {
    if (VehicleIdRecord* record = FindById(id)) record->mCareer = value;
}

void VehicleId::SetCareerFlagByName(const char* name) {
    if (VehicleIdRecord* record = FindByName(name)) record->mCareer = true;
}

// An unknown id gives 0, the same result as for the first record.
int VehicleId::GetIndexById(int id) {
    for (int i = 0; i < m_numVehicles; ++i)
        if (m_records[i].mId == id) return i;
    return 0;
}
