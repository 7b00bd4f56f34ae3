/*
 * Reads the entity sections of AIRacers.ini and turns each into a prototype object of the class
 * its type names, which a PrototypeList then owns. The loader creates the object by archetype
 * number and calls its load; the car, racer and traffic versions run their base class's load first
 * and then read their own keys. The rest is lookup tables that translate names to numbers and
 * back, both for those loads and for outside callers. Most tables end in a row numbered -1, so
 * that number can't be used for a real entry.
 */
#include "source/game_objects/ai/aiprototype.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aihelicopterproto.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"

namespace AI {

namespace {

// The position in this array is the archetype number that MakePrototype switches on, so the order
// has to match the enum behind kRacer and the others.
const char* const kArchetypeNames[kMaxTypes] = {
    "Racer", "Player", "PlayerCop", "Cop", "Traffic", "Perp", "NetCar", "Helicopter", "Spikestrip",
    "kHeliProjectile,",  // the comma belongs to the name
};

struct SkinRow {
    int32_t index;
    const char* name;
};
// skin00 and skin01 share index 0; from there on the index is one below the number in the name, so
// skin05 is 4. Searches by index stop at the first hit, which makes skin00 the name given back for
// 0.
const SkinRow kSkins[] = {
    {0, "skin00"},  {0, "skin01"},  {1, "skin02"},  {2, "skin03"},  {3, "skin04"},   {4, "skin05"},
    {5, "skin06"},  {6, "skin07"},  {7, "skin08"},  {8, "skin09"},  {9, "skin10"},   {10, "skin11"},
    {11, "skin12"}, {12, "skin13"}, {13, "skin14"}, {14, "skin15"}, {15, "skincop"}, {16, "skintz"},
    {-1, nullptr},
};

struct ColorRow {
    int32_t id;
    uint32_t bit;
    const char* name;
    uint32_t argb;
};
// The last row ends the search and is also the answer for an unknown color, so unlike the other
// tables it carries a real name, bit and ARGB value.
const ColorRow kColors[] = {
    {0, 1u << 0, "black", 0xFF646464},        {1, 1u << 1, "blue", 0xFF0000AA},
    {2, 1u << 2, "red", 0xFFAA0000},          {3, 1u << 3, "yellow", 0xFFFFFF50},
    {4, 1u << 4, "white", 0xFFE0E0E0},        {5, 1u << 5, "silver", 0xFFE0E0E0},
    {6, 1u << 6, "gold", 0xFF808020},         {7, 1u << 7, "purple", 0xFFAA00AA},
    {8, 1u << 8, "green", 0xFF00AA00},        {9, 1u << 9, "brown", 0xFFAA5000},
    {10, 1u << 10, "orange", 0xFFFF8000},     {11, 1u << 11, "light blue", 0xFF5050FF},
    {12, 1u << 12, "light green", 0xFF50FF50}, {-1, 0x2000, "unknown", 0xFF7F7FAC},
};

struct ModelRow {
    int32_t id;
    uint32_t bit;
    const char* name;
};
// A bit doesn't identify one model: 23 to 37 all share 0x400, 10 and 11 share 0x2, and 3, 4 and 13
// have no bit at all.
const ModelRow kModels[] = {
    {0, 0x10, "911t"},         {1, 0x4000000, "barch"},   {2, 0x100, "carrgt"},     {3, 0, "cl55amg"},
    {4, 0, "clkgtr"},          {5, 0x40000, "cobrar"},    {6, 0x1, "corvz06"},      {7, 0x10000000, "crnvic"},
    {8, 0x40, "diablovt"},     {9, 0x8000, "elise"},      {10, 0x2, "f1"},          {11, 0x2, "f1lm"},
    {12, 0x80, "f50"},         {13, 0, "hsvcgts"},        {14, 0x2000, "m5"},       {15, 0x200, "modenas"},
    {16, 0x4, "murcie"},       {17, 0x10000, "speedstr"}, {18, 0x80000, "ts50"},    {19, 0x400000, "vanq"},
    {20, 0x20, "viprgts"},     {21, 0x20000, "vx220"},    {22, 0x1000, "xkr"},      {23, 0x400, "z8"},
    {24, 0x400, "troadstr"},   {25, 0x400, "tcoupe"},     {26, 0x400, "thatch1"},   {27, 0x400, "thatch2"},
    {28, 0x400, "tsedan1"},    {29, 0x400, "tsedan2"},    {30, 0x400, "tbus"},      {31, 0x400, "tdevtrk"},
    {32, 0x400, "tminivan"},   {33, 0x400, "tpanvan"},    {34, 0x400, "tpicktrk"},  {35, 0x400, "tsuv"},
    {36, 0x400, "ttaxi1"},     {37, 0x400, "ttaxi2"},     {-1, 0, nullptr},
};

struct NameRow {
    int32_t value;
    const char* name;
};
const NameRow kAttitudes[] = {
    {1, "timid"}, {2, "cautious"}, {3, "neutral"}, {4, "aggressive"}, {5, "angry"}, {-1, nullptr},
};
const NameRow kStyles[] = {{1, "defaultStyle"}, {-1, nullptr}};

// Case-sensitive; a null matches nothing, not even another null.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

int ValueFromName(const NameRow* rows, const char* name) {
    for (const NameRow* r = rows; r->value != -1; ++r)
        if (Same(r->name, name)) return r->value;
    return 0;
}

const char* NameOfValue(const NameRow* rows, int value) {
    for (const NameRow* r = rows; r->value != -1; ++r)
        if (r->value == value) return r->name;
    return "???";
}

// Ends on the -1 row when nothing matches, so the reference is valid for any number: 99 gives
// "unknown" with bit 0x2000.
const ColorRow& ColorRowOf(int color) {
    const ColorRow* r = kColors;
    while (r->id != -1 && r->id != color) ++r;
    return *r;
}

const ModelRow* ModelRowOf(int model) {
    for (const ModelRow* r = kModels; r->id != -1; ++r)
        if (r->id == model) return r;
    return nullptr;
}

// Copies at most size - 1 characters and terminates.
void CopyText(char* out, size_t size, const char* text) {
    // The size must be at least 1, or size - 1 would wrap around. With size 32 and a text of 40
    // characters, 31 are copied and the terminator goes into out[31]; a null text gives an empty
    // string.
    size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(out, text ? text : "", n);
    out[n] = 0;
}

const char* const kLoaderName = "AI::AIRacerLoader::load()";

// The caller owns the result. Null comes back for -1 (a name not in the table) and for archetypes
// without a case here, such as "NetCar".
AIPrototype* MakePrototype(int type) {
    switch (type) {
        case kRacer: return new ("AI::AIRacerProto", CLASS_LEVEL) AIRacerProto;
        case kPlayer: return new ("AI::AIPlayerProto", CLASS_LEVEL) AIPlayerProto;
        case kPlayerCop: return new ("AI::PlayerCopProto", CLASS_LEVEL) PlayerCopProto;
        case kCop: return new ("AI::AICopProto", CLASS_LEVEL) AICopProto;
        case kTraffic: return new ("AI::TrafficCarProto", CLASS_LEVEL) TrafficCarProto;
        case kPerp: return new ("AI::PerpProto", CLASS_LEVEL) PerpProto;
        case kHelicopter: return new ("AI::Helicopter", CLASS_LEVEL) HelicopterProto(0.0f);
        case kSpikestrip: return new ("AI::SpikestripProto", CLASS_LEVEL) SpikestripProto;
        default: return nullptr;
    }
}

}  // namespace

// The ID comes from the section's name, not from a key: "entity12" gives 12, and a null or
// differently named section gives -1. Callers test the result of load only for being negative.
int AIPrototype::load(IniLoadFile& ini, const char* section) {
    (void)ini;
    m_id = -1;
    int n;
    if (section && std::sscanf(section, "entity%d", &n) == 1) m_id = n;
    AIPrintf("AI::AIPrototype::load(): proto ID: %d \n", getID());
    return 0;
}

void CarBaseProto::setDriverName(const char* name) { CopyText(m_driverName, sizeof(m_driverName), name); }

// Defaults are set before the keys are read, so a missing key leaves the default. A key with an
// unknown name is different: an unknown car stores -1, not the default model, and an unknown skin
// stores 0.
int CarBaseProto::load(IniLoadFile& ini, const char* section) {
    AIPrototype::load(ini, section);
    m_driverName[0] = 0;
    m_carModel = kDefaultCarModel;
    m_skin = 0;
    char text[256];
    if (ini.GetString(section, "name", text, sizeof(text))) setDriverName(text);
    if (ini.GetString(section, "car", text, sizeof(text))) m_carModel = CarModelFromName(text);
    if (ini.GetString(section, "skin", text, sizeof(text))) m_skin = SkinFromName(text);
    static const char* const kHonkKeys[kNumHonks] = {"HonkBlocking",   "HonkOnComming",  "HonkAngry",
                                                     "HonkCollision1", "HonkCollision2", "HonkCollision3",
                                                     "HonkCollision4"};
    for (int i = 0; i < kNumHonks; ++i) {
        // Emptied first because the result of GetString is ignored here. The order of kHonkKeys
        // decides which slot each sound goes to.
        m_honks[i][0] = 0;
        ini.GetString(section, kHonkKeys[i], m_honks[i], sizeof(m_honks[i]));
    }
    AIPrintf("AI::CarBaseProto::load():: loaded driver name: '%s', car: '%s', skin '%s'\n", m_driverName,
             CarModelName(m_carModel), SkinName(m_skin));
    return 3;
}

int AIRacerProto::load(IniLoadFile& ini, const char* section) {
    CarBaseProto::load(ini, section);
    // Starts again from the default personality, so nothing from an earlier load survives when a
    // key is absent.
    m_personality = RacerPersonality{};
    char text[64];
    int32_t skill;
    // Only the low 16 bits are kept, so 65537 would become 1.
    if (ini.GetInt(section, "skill", &skill)) m_personality.skill = uint16_t(skill);
    if (ini.GetString(section, "style", text, sizeof(text))) m_personality.style = StyleFromName(text);
    if (ini.GetString(section, "attitude", text, sizeof(text))) m_personality.attitude = AttitudeFromName(text);
    if (ini.GetString(section, "color", text, sizeof(text))) m_personality.color = ColorFromName(text);
    const RacerPersonality& p = m_personality;
    AIPrintf("AI::AIRacerProto::load(): racer name: %s, skilllevel: %d, style: %s(%d), attitude: %s(%d), signature "
             "color: %s(%d)\n",
             m_driverName, int(p.skill), StyleName(p.style), int(p.style), AttitudeName(p.attitude), int(p.attitude),
             ColorName(p.color), int(p.color));
    return 4;
}

int TrafficCarProto::load(IniLoadFile& ini, const char* section) {
    CarBaseProto::load(ini, section);
    m_cruiseSpeed = 24.58665f;  // 55 mph
    float value;
    // The file gives mph and the field holds metres per second: 55 * 0.44703 = 24.58665, the
    // default above.
    if (ini.GetFloat(section, "speed", &value)) m_cruiseSpeed = value * 0.44703f;
    if (ini.GetFloat(section, "delay", &value)) m_startDelay = value;
    AIPrintf("AI::TrafficCarProto::load(): traffic car name: %s, speed: %f\ndelay: %f seconds\n", m_driverName,
             double(m_cruiseSpeed), double(m_startDelay));
    return 1;
}

// Ownership passes to the list only when this returns true; on a full list the caller still has to
// delete the prototype.
bool PrototypeList::add(AIPrototype* prototype) {
    if (m_count >= kMaxPrototypes) return false;
    m_prototypes[m_count++] = prototype;
    return true;
}

// Deletes the prototypes themselves, so pointers to them taken from the list are dead afterwards.
// The list can be filled again.
void PrototypeList::clear() {
    for (int i = 0; i < m_count; ++i) {
        delete m_prototypes[i];
        m_prototypes[i] = nullptr;
    }
    m_count = 0;
}

// Returns the number of sections found, or -1 without the file. Entity::ms_list must exist before
// the call.
int AIRacerLoader::load(PrototypeList* list) {
    SSASSERT(Entity::ms_list, "AI::Entity::ms_list");
    const std::string path = std::string(AIFolder()) + "AIRacers.ini";
    if (!FCache_FileExists(path.c_str())) {
        AIPrintf("%s: file %s not found.\n", kLoaderName, path.c_str());
        SSASSERT(false, "exists");
        return -1;
    }
    IniLoadFile ini(path.c_str());
    int recordCount = 0;
    for (int n = 0;; ++n) {
        char section[32], type[64];
        std::snprintf(section, sizeof(section), "entity%d", n);
        // The first number without a type ends the loop, so sections must be numbered from 0
        // without gaps: with entity0, entity1 and entity3, the last is not read.
        if (!ini.GetString(section, "type", type, sizeof(type))) break;
        // Counted before anything is built, so refused or unadded records count too: three
        // sections with one "NetCar" return 3 but add at most two.
        ++recordCount;
        AIPrototype* proto = MakePrototype(ArchetypeFromName(type));
        if (!proto) {
            AIPrintf("%s: I absolutely refuse to construct base class of type %s\n", kLoaderName, type);
            // The number still advances, so a prototype's ID can differ from its place in the
            // list: if entity1 is skipped, entity2 keeps ID 2 but lands in slot 1 of a list that
            // began empty.
            continue;
        }
        // A failed load is only logged; the prototype is still added.
        if (proto->load(ini, section) < 0) AIPrintf("%s: error loading %d\n", kLoaderName, n);
        if (!list || !list->add(proto)) {
            AIPrintf("%s: error adding entity record%d\n", kLoaderName, n);
            // The list didn't take it, or there is no list, so it is still owned here.
            delete proto;
        }
    }
    SSASSERT(recordCount > 0, "recordCount >0");
    AIPrintf("%s: loaded %d prototype(s) from disk.\n", kLoaderName, recordCount);
    return recordCount;
}

int ArchetypeFromName(const char* name) {
    for (int t = 0; t < kMaxTypes; ++t)
        if (Same(kArchetypeNames[t], name)) return t;
    return -1;
}

const char* ArchetypeName(int type) {
    SSASSERT(type >= 0, "t >= 0");
    SSASSERT(type < kMaxTypes, "t < kMaxTypes");
    // The range is tested again so that a number out of range can't index the array if execution
    // goes on after the asserts.
    return type >= 0 && type < kMaxTypes ? kArchetypeNames[type] : "???";
}

int SkinFromName(const char* name) {
    for (const SkinRow* r = kSkins; r->index != -1; ++r)
        if (Same(r->name, name)) return r->index;
    return 0;
}

const char* SkinName(int skin) {
    for (const SkinRow* r = kSkins; r->index != -1; ++r)
        if (r->index == skin) return r->name;
    return "???";
}

// Keeps a skin index found in the table and turns others into 0: 16 stays 16, 17 becomes 0.
int ValidSkin(int skin) {
    for (const SkinRow* r = kSkins; r->index != -1; ++r)
        if (r->index == skin) return skin;
    return 0;
}

int ColorFromName(const char* name) {
    for (const ColorRow* r = kColors; r->id != -1; ++r)
        if (Same(r->name, name)) return r->id;
    // ColorName and its siblings map this -1 to the "unknown" row.
    return -1;
}

const char* ColorName(int color) { return ColorRowOf(color).name; }
uint32_t ColorBit(int color) { return ColorRowOf(color).bit; }
uint32_t ColorARGB(int color) { return ColorRowOf(color).argb; }

int CarModelFromName(const char* name) {
    for (const ModelRow* r = kModels; r->id != -1; ++r)
        if (Same(r->name, name)) return r->id;
    return -1;
}

const char* CarModelName(int model) {
    const ModelRow* r = ModelRowOf(model);
    return r ? r->name : "unknown";
}

// Unknown models become -1, where ValidSkin falls back to a usable 0.
int ValidCarModel(int model) { return ModelRowOf(model) ? model : -1; }

uint32_t CarModelBit(int model) {
    const ModelRow* r = ModelRowOf(model);
    // 0 can also mean a known model whose row has no bit, such as "clkgtr".
    return r ? r->bit : 0;
}

int AttitudeFromName(const char* name) { return ValueFromName(kAttitudes, name); }
const char* AttitudeName(int attitude) { return NameOfValue(kAttitudes, attitude); }
int StyleFromName(const char* name) { return ValueFromName(kStyles, name); }
const char* StyleName(int style) { return NameOfValue(kStyles, style); }

}  // namespace AI
