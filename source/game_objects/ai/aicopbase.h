// The base of every cop car's driver: the computer cop and the local player's cop car. It links
// the car to the chase it takes part in and keeps the cop's number.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aicarbase.h"

namespace AI {

class AICop;
class RacerBase;

// The pursuit tactics the dispatcher hands a cop joining a chase.
enum PursuitTactic { kTacticBasic = 1, kTacticContentToPursue = 7 };

class CopBase : public CarBase, public virtual Chaser {
public:
    enum { kUnregisteredCopNumber = 8 };
    // "easy/medium/hardCopMeterThreshold" of AIChaseDefs.ini, the game difficulty's.
    static int32_t ms_copMeterThreshold;
    // "copSpawnDistanceThreshold": within it of a local human car, a cop or a place counts as seen.
    static float ms_copSpawnDistanceThreshold;

    explicit CopBase(const CarBaseProto* prototype) : CarBase(prototype) {}
    CopBase* asCopBase() override { return this; }
    Chaser* asChaser() override { return this; }
    // The computer cop, null for the player's cop car.
    virtual AICop* asAICop() { return nullptr; }

    virtual int getCopMeterThreshold() const { return ms_copMeterThreshold; }
    // Starts a chase of the racer; flag 1 when the racer rammed the cop.
    virtual void initiateChase(RacerBase* racer, int flag) = 0;

    // The perp of the cop's chase, null without a chase.
    Entity* getPerp();
    // Siren on, linked to the chase.
    virtual void joinChase(Chase* chase);
    // Siren off, drive state normal, unlinked.
    virtual void leaveChase(Chase* chase);
    // The cops won: the cop pulls over, except in game mode 1 and race type 10.
    virtual void chaseResult(int winner);

    // What the chase tells each participant.
    void join(Chase* chase) override { joinChase(chase); }
    void result(int winner) override { chaseResult(winner); }
    void leave(Chase* chase) override { leaveChase(chase); }
    // The car's reset and the chase link's.
    void reset() override {
        CarBase::reset();
        Chaser::reset();
    }

    void setCopNumber(int number) { m_copNumber = number; }
    int getCopNumber() const { return m_copNumber; }
    // Set when the dispatcher registers the cop at a roadblock.
    bool isRoadblockCop() const { return m_roadblockCop != 0; }
    void setRoadblockCop(bool on) { m_roadblockCop = on ? 1 : 0; }

protected:
    // The siren of the cop's car.
    void setSiren(bool on);

    int32_t m_copNumber = kUnregisteredCopNumber;
    uint8_t m_roadblockCop = 0;
};

}  // namespace AI
