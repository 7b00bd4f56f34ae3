// AI prototypes: what kind of entity to build, with which car and driver. They are read once
// from AIRacers.ini when the AI system starts and shared by every race's entities.
#pragma once

#include <cstdint>

class IniLoadFile;

namespace AI {

class AIRacerProto;
class AIPlayerProto;
class PlayerCopProto;
class AICopProto;
class PerpProto;
class AINetCarProto;
class TrafficCarProto;

class AIPrototype {
public:
    virtual int getType() const = 0;
    virtual ~AIPrototype() {}
    // Typed views: an entity's constructor is handed its own kind of prototype without a cast.
    virtual AIRacerProto* asRacerProto() { return nullptr; }
    virtual AIPlayerProto* asPlayerProto() { return nullptr; }
    virtual PlayerCopProto* asPlayerCopProto() { return nullptr; }
    virtual AICopProto* asCopProto() { return nullptr; }
    virtual PerpProto* asPerpProto() { return nullptr; }
    virtual AINetCarProto* asNetCarProto() { return nullptr; }
    virtual TrafficCarProto* asTrafficCarProto() { return nullptr; }
    virtual int getID() const { return m_id; }
    virtual bool isNonVehicleProto() const { return false; }
    // The id from the section name "entity<N>"; returns 0.
    virtual int load(IniLoadFile& ini, const char* section);

    const AIRacerProto* asRacerProto() const { return const_cast<AIPrototype*>(this)->asRacerProto(); }
    const AIPlayerProto* asPlayerProto() const { return const_cast<AIPrototype*>(this)->asPlayerProto(); }
    const PerpProto* asPerpProto() const { return const_cast<AIPrototype*>(this)->asPerpProto(); }
    const TrafficCarProto* asTrafficCarProto() const {
        return const_cast<AIPrototype*>(this)->asTrafficCarProto();
    }
    void setID(int id) { m_id = id; }

protected:
    int32_t m_id = -1;
};

// The car prototypes' common part.
class CarBaseProto : public virtual AIPrototype {
public:
    enum { kHonkBlocking, kHonkOncoming, kHonkAngry, kHonkCollision1, kNumHonks = 7 };
    enum { kDefaultCarModel = 15 };
    // Returns 3.
    int load(IniLoadFile& ini, const char* section) override;

    const char* getDriverName() const { return m_driverName; }
    // At most 31 characters are kept.
    void setDriverName(const char* name);
    int getCarModel() const { return m_carModel; }
    void setCarModel(int model) { m_carModel = model; }
    int getSkin() const { return m_skin; }
    void setSkin(int skin) { m_skin = skin; }
    int getColor() const { return m_colour; }
    const char* getHonk(int i) const { return i >= 0 && i < kNumHonks ? m_honks[i] : ""; }

protected:
    char m_honks[kNumHonks][16] = {};
    char m_driverName[32] = {};
    int32_t m_carModel = kDefaultCarModel;
    int32_t m_skin = 0;
    int32_t m_colour = -1;
};

class RacerBaseProto : public CarBaseProto {};

// A racer's or perp's driving character.
struct RacerPersonality {
    uint16_t skill = 0;
    int32_t color = 2;  // "red"
    int32_t attitude = 0;
    int32_t style = 0;
};

class AIRacerProto : public RacerBaseProto {
public:
    explicit AIRacerProto(int archetype = 0) : m_archetype(archetype) {}
    int getType() const override { return m_archetype; }
    AIRacerProto* asRacerProto() override { return this; }
    // Returns 4.
    int load(IniLoadFile& ini, const char* section) override;
    const RacerPersonality& getPersonality() const { return m_personality; }
    int getSkill() const { return m_personality.skill; }
    void setSkill(int skill) { m_personality.skill = uint16_t(skill); }

protected:
    RacerPersonality m_personality;
    int32_t m_archetype;
};

class PerpProto : public AIRacerProto {
public:
    PerpProto() : AIRacerProto(5) {}
    int getType() const override { return 5; }
    // A perp is no racer: a walk for racer prototypes never hands one to a racer.
    AIRacerProto* asRacerProto() override { return nullptr; }
    PerpProto* asPerpProto() override { return this; }
};

// The remote players' prototype, made by the AI system itself.
class AINetCarProto : public AIRacerProto {
public:
    AINetCarProto() : AIRacerProto(6) {}
    int getType() const override { return 6; }
    AINetCarProto* asNetCarProto() override { return this; }
};

class AIPlayerProto : public RacerBaseProto {
public:
    int getType() const override { return 1; }
    AIPlayerProto* asPlayerProto() override { return this; }
};

class CopBaseProto : public CarBaseProto {};

class AICopProto : public CopBaseProto {
public:
    int getType() const override { return 3; }
    AICopProto* asCopProto() override { return this; }
};

class PlayerCopProto : public CopBaseProto {
public:
    int getType() const override { return 2; }
    PlayerCopProto* asPlayerCopProto() override { return this; }
};

class TrafficCarProto : public CarBaseProto {
public:
    int getType() const override { return 4; }
    TrafficCarProto* asTrafficCarProto() override { return this; }
    // Returns 1.
    int load(IniLoadFile& ini, const char* section) override;
    float getCruiseSpeed() const { return m_cruiseSpeed; }
    float getStartDelay() const { return m_startDelay; }

protected:
    float m_cruiseSpeed = 0.0f;  // m/s
    float m_startDelay = 0.0f;   // s
};

// The prototypes of what is no car (the helicopter, its projectiles and the spike strip) share
// one operation of their own: each answers itself.
class NonCarProto : public AIPrototype {
public:
    virtual NonCarProto* asNonCarProto() { return this; }
};

class SpikestripProto : public NonCarProto {
public:
    int getType() const override { return 8; }
    bool isNonVehicleProto() const override { return true; }
    // Nothing to read; returns 1.
    int load(IniLoadFile&, const char*) override { return 1; }
};

class PrototypeList {
public:
    enum { kMaxPrototypes = 45 };
    class TypedIterator;
    // False when the list is full; the caller keeps the prototype then.
    bool add(AIPrototype* prototype);
    int size() const { return m_count; }
    // Null past the count.
    AIPrototype* at(int i) const { return i >= 0 && i < m_count ? m_prototypes[i] : nullptr; }
    // Deletes every prototype.
    void clear();

private:
    AIPrototype* m_prototypes[kMaxPrototypes] = {};
    int32_t m_count = 0;
};

// The prototypes of one archetype in list order.
class PrototypeList::TypedIterator {
public:
    TypedIterator(const PrototypeList* list, int archetype) : m_list(list), m_archetype(archetype) {}
    AIPrototype* first() {
        m_index = 0;
        return seek();
    }
    AIPrototype* next() {
        ++m_index;
        return seek();
    }

private:
    AIPrototype* seek() {
        AIPrototype* p;
        while ((p = m_list->at(m_index)) && p->getType() != m_archetype) ++m_index;
        return p;
    }
    const PrototypeList* m_list;
    int32_t m_index = 0;
    int32_t m_archetype;
};

class AIRacerLoader {
public:
    // Fills the list from AI\AIRacers.ini; returns the number of typed "entity" sections, -1
    // when the file is missing.
    static int load(PrototypeList* list);
};

// Name tables. Lookups are exact and case-sensitive.
int ArchetypeFromName(const char* name);  // -1 when not listed
const char* ArchetypeName(int type);
int SkinFromName(const char* name);  // 0 when not listed
const char* SkinName(int skin);      // "???" when not listed
int ValidSkin(int skin);             // 0 when not listed
int ColorFromName(const char* name);  // -1 when not listed
const char* ColorName(int color);     // "unknown" when not listed
uint32_t ColorBit(int color);         // 0x2000 when not listed
uint32_t ColorARGB(int color);        // 0xFF7F7FAC when not listed
int CarModelFromName(const char* name);  // -1 when not listed
const char* CarModelName(int model);     // "unknown" when not listed
int ValidCarModel(int model);            // -1 when not listed
uint32_t CarModelBit(int model);         // 0 when not listed
int AttitudeFromName(const char* name);  // 0 when not listed
const char* AttitudeName(int attitude);  // "???" when not listed
int StyleFromName(const char* name);
const char* StyleName(int style);

}  // namespace AI
