// The base of every AI entity and the one list of a level's entities, with the distances
// between every pair and each entity's neighbours nearest first.
#pragma once

#include <cstdint>
#include <vector>

#include "source/utilities/debug/calltrace.h"

struct NewtonContact;

class SSCameraDirector;

namespace AI {

class AIPrototype;
class CarBase;
class CopBase;
class Entity;
class Path;
class RacerBase;
class Vehicle;

class Chase;

// What links an entity to its chase.
class Chaser {
public:
    virtual ~Chaser() {}
    // The chase the entity is in, null when none.
    virtual Chase* getChase() { return m_chase; }
    // A human racer may reset unless a cop, roadblock or spike strip of the pursuit is near.
    virtual bool AIHumanRacer_MayReset() { return true; }
    // What the chase tells each participant, in this order.
    virtual void reset() {
        m_chase = nullptr;
        m_joins = 0;
        m_bustStartTick = 0;
        m_lastNearTick = 0;
        m_near = m_belowBustSpeed = 0;
    }
    virtual void join(Chase* chase) {
        m_chase = chase;
        ++m_joins;
        m_lastNearTick = 0;
        m_near = m_belowBustSpeed = 0;
    }
    // The chase ended with the winner (1: the cops).
    virtual void result(int winner) { (void)winner; }
    virtual void leave(Chase* chase) {
        (void)chase;
        m_chase = nullptr;
        m_lastNearTick = 0;
        m_near = m_belowBustSpeed = 0;
    }
    int getJoins() const { return m_joins; }
    // The perp's bust state, each chase update: its speed (mph) and whether a cop is near.
    void updateBust(float speed, bool near);
    bool isBelowBustSpeed(float speed);
    // Slow with a cop near for longer than Cop.Bust.time.
    bool isBusted() const;
    int32_t getBustStartTick() const { return m_bustStartTick; }
    int32_t getLastNearTick() const { return m_lastNearTick; }
    bool isNear() const { return m_near != 0; }

protected:
    Chase* m_chase = nullptr;
    int32_t m_joins = 0;
    int32_t m_bustStartTick = 0;
    int32_t m_lastNearTick = 0;
    uint8_t m_near = 0;
    uint8_t m_belowBustSpeed = 0;
};

// Archetype numbers, as the prototype names them.
enum EntityType {
    kRacer = 0,
    kPlayer = 1,
    kPlayerCop = 2,
    kCop = 3,
    kTraffic = 4,
    kPerp = 5,
    kNetCar = 6,
    kHelicopter = 7,
    kSpikestrip = 8,
    kHeliProjectile = 9,
    kMaxTypes = 10,
};

// Read from an entity that takes part in no distance.
constexpr float kFarAway = 3.4028235e38f;

class TypeQuery {
public:
    virtual ~TypeQuery() {}
    virtual int getType() const = 0;
};

// Callers tell an entity's kind by these, never by run-time type information.
class EntityCasts {
public:
    virtual ~EntityCasts() {}
    // The car's body was struck this collision pass.
    virtual void onCollision(const NewtonContact&) { CallTrace_Note("AI::Entity::onCollision"); }
    virtual const CarBase* asCarBase() const { return nullptr; }
    virtual CarBase* asCarBase() { return nullptr; }
    virtual RacerBase* asRacerBase() { return nullptr; }
    virtual Chaser* asChaser() { return nullptr; }
    virtual CopBase* asCopBase() { return nullptr; }
    virtual Vehicle* asVehicle() { return nullptr; }
};

class Entity : public virtual TypeQuery, public virtual EntityCasts {
public:
    enum { kMaxEntities = 50 };
    class List;
    class Iterator;

    // Where entities register; null outside the AI system's life.
    static List* ms_list;

    // Registers with the list; the list owns the entity from here on.
    explicit Entity(const AIPrototype* prototype);
    virtual const float* getPosition() const = 0;
    virtual const Path* getPath() const { return nullptr; }
    virtual int getSegmentIndex() const { return -1; }
    virtual void update() = 0;
    virtual void doTick(bool skipVehicleStep) { (void)skipVehicleStep; }
    virtual ~Entity() {}
    virtual void setEnabled(bool enabled);
    virtual bool isHidden(const SSCameraDirector* director) const {
        (void)director;
        return false;
    }
    virtual const Entity* asRacer() const { return castIf(kRacer); }
    virtual Entity* asRacer() { return castIf(kRacer); }
    virtual const Entity* asPlayer() const { return castIf(kPlayer); }
    virtual Entity* asPlayer() { return castIf(kPlayer); }
    virtual void reset() { m_numNeighbours = 0; }
    virtual bool isChaseable() const { return false; }

    // From the pair table of the last list update.
    float distanceTo(const Entity* other) const;
    int getNumNeighbours() const { return m_numNeighbours; }
    Entity* neighbour(int i) const { return i >= 0 && i < m_numNeighbours ? m_neighbours[i] : nullptr; }
    void sortNeighbours();
    bool IsEnabled() const { return m_enabled; }
    // The index in the list; -1 when the list was full.
    int getId() const { return m_id; }

    const Entity* asNetCar() const { return castIf(kNetCar); }
    Entity* asNetCar() { return castIf(kNetCar); }
    const Entity* asPlayerCop() const { return castIf(kPlayerCop); }
    Entity* asPlayerCop() { return castIf(kPlayerCop); }
    const Entity* asCop() const { return castIf(kCop); }
    Entity* asCop() { return castIf(kCop); }
    Entity* asTraffic() { return castIf(kTraffic); }
    Entity* asPerp() { return castIf(kPerp); }
    const Entity* asSpikestrip() const { return castIf(kSpikestrip); }
    Entity* asSpikestrip() { return castIf(kSpikestrip); }
    const Entity* asProjectile() const { return castIf(kHeliProjectile); }
    Entity* asProjectile() { return castIf(kHeliProjectile); }

protected:
    int32_t m_numNeighbours = 0;
    Entity* m_neighbours[kMaxEntities];
    bool m_enabled = false;
    int32_t m_id = -1;

private:
    const Entity* castIf(int type) const { return getType() == type ? this : nullptr; }
    Entity* castIf(int type) { return getType() == type ? this : nullptr; }
};

class Entity::List {
public:
    enum { kNumPairs = kMaxEntities * (kMaxEntities + 1) / 2 };
    struct Pair {
        float distanceSquared;
        float distance;
    };

    List() {}
    // Deletes nothing: clear does.
    ~List() { m_numEntities = 0; }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // The entity's index; -1 when the list is full, and the entity is only kept for clear.
    int add(Entity* entity);
    int count() const { return m_numEntities; }
    Entity* get(int i) const;
    Pair* pair(int e1, int e2);
    // The distance of a pair from the last update; far away for an index outside the list.
    float pairDistance(int e1, int e2) const {
        return e1 >= 0 && e2 >= 0 && e1 < m_numEntities && e2 < m_numEntities ? m_pairs[pairIndex(e1, e2)].distance
                                                                               : kFarAway;
    }
    static int pairIndex(int e1, int e2) { return e1 >= e2 ? e1 * (e1 + 1) / 2 + e2 : e2 * (e2 + 1) / 2 + e1; }
    // Once per AI pass: pair distances, neighbours, then the entities' updates.
    void update();
    // Deletes every entity.
    void clear();
    void levelReset() { m_frame = 0; }
    uint32_t getFrame() const { return m_frame; }
    // Counts every change of any list's entities or of the car an entity drives, so that a
    // table built from a list can tell that it is out of date.
    static uint32_t changes() { return ms_changes; }
    static void noteChange() { ++ms_changes; }

private:
    int32_t m_numEntities = 0;
    Entity* m_entities[kMaxEntities] = {};
    Pair m_pairs[kNumPairs];
    uint32_t m_frame = 0;
    // Entities built while the list was full: in no table, yet owned here.
    std::vector<Entity*> m_overflow;
    static uint32_t ms_changes;
};

class Entity::Iterator {
public:
    explicit Iterator(const List* list) : m_list(list) {}
    virtual ~Iterator() {}
    virtual Entity* first();
    virtual Entity* next();
    bool isDone() const { return !m_list || m_index >= m_list->count(); }

private:
    const List* m_list;
    int32_t m_index = 0;
};

// Test seam: entities built while a scope is open register in a list of its own, which never
// deletes them, so that a test can own them (on the stack or as members).
class ScopedEntityList {
public:
    ScopedEntityList() : m_saved(Entity::ms_list) { Entity::ms_list = &m_list; }
    ~ScopedEntityList() { close(); }
    ScopedEntityList(const ScopedEntityList&) = delete;
    ScopedEntityList& operator=(const ScopedEntityList&) = delete;
    void close() {
        if (m_open) Entity::ms_list = m_saved;
        m_open = false;
    }

private:
    Entity::List m_list;
    Entity::List* m_saved;
    bool m_open = true;
};

}  // namespace AI
