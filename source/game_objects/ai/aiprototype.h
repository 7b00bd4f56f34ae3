// AI prototypes: what kind of entity to build, with which car and driver.
#pragma once

#include <cstdint>

namespace AI {

class AIPrototype {
public:
    virtual int getType() const = 0;
    virtual ~AIPrototype() {}
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }

protected:
    int32_t m_id = -1;
};

// The car prototypes' common part.
class CarBaseProto : public virtual AIPrototype {
public:
    const char* getDriverName() const { return m_driverName; }
    char m_driverName[32] = {};
    int32_t m_carModel = 15;
    int32_t m_skin = 0;
    int32_t m_colour = -1;
};

class AIRacerProto : public CarBaseProto {
public:
    explicit AIRacerProto(int archetype = 0) : m_archetype(archetype) {}
    int getType() const override { return m_archetype; }
    int32_t m_archetype;
    int32_t m_skill = 0;
};

class PerpProto : public AIRacerProto {
public:
    PerpProto() : AIRacerProto(5) {}
};

// The remote players' prototype, made by the AI system itself.
class AINetCarProto : public AIRacerProto {
public:
    AINetCarProto() : AIRacerProto(6) {}
};

class AIPlayerProto : public CarBaseProto {
public:
    int getType() const override { return 1; }
};

class PrototypeList {
public:
    enum { kMaxPrototypes = 45 };
    // False when the list is full; the caller keeps the prototype then.
    bool add(AIPrototype* prototype);
    int size() const { return m_count; }
    AIPrototype* get(int i) const { return i >= 0 && i < m_count ? m_prototypes[i] : nullptr; }
    // Deletes every prototype.
    void clear();

private:
    AIPrototype* m_prototypes[kMaxPrototypes] = {};
    int32_t m_count = 0;
};

class AIRacerLoader {
public:
    // Fills the list from the prototype file; returns the number loaded.
    static int load(PrototypeList* list);
};

// Name tables of the prototype file. "skin00" and "skin01" give 0, "skin<N>" gives N - 1, any
// other name 0.
int SkinFromName(const char* name);
// The colour table: "black" 0 .. "light green" 12; -1 for any other name.
int ColorFromName(const char* name);
int CarModelFromName(const char* name);

}  // namespace AI
