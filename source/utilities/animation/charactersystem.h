// The character system: animated characters beside the track.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

namespace Vexl {
class ViewPort;
}

// An animated character of the level.
class CharacterActor;
class CharacterTable;
class actorTable;

class CharacterSystem : public GameSystem {
public:
    ~CharacterSystem() override;
    // Starts the animation library.
    void SystemInit() override;
    // The animation events' registry and the animation library go with the program.
    void SystemDeInit() override;
    // A character table for the level, and its figures.
    void LevelInit() override;
    // The level's characters go.
    void LevelDeInit() override;
    void LevelReset() override { StopSequence(); }
    void FrontEndInit() override;
    void FrontEndDeInit() override;

    // Every actor once per game-object step; a sequence whose one-shot actor ended stops once
    // all of them have been updated.
    void UpdateActors();
    // The actors for one view.
    void DrawActors(Vexl::ViewPort* view, int argument);

    // A new actor in the list, held by it.
    CharacterActor* CreateActor(const char* tag);
    void RemoveActor(CharacterActor* actor);
    void RemoveAllActors();
    int NumActors() const;
    CharacterActor* FindActorById(int32_t id) const;
    CharacterActor* GetActor(int index) const;
    // By character name, ignoring case; null without actors.
    CharacterActor* FindActorByName(const char* name) const;
    // One-shot actors are paused and rewound; a playing sequence ends: its figures go, the
    // drivers come back and the stop function runs.
    void StopSequence();

    typedef void (*StopFunction)(int32_t argument);
    // The animation sounds, the first n figures of the level's actor records, then the event
    // handlers.
    void InitActors(int count);
    // The figures of the running level's actor records (0 outside a level).
    int LevelActorCount() const;
    // One of the three sequence files, chosen by the simulation's random numbers.
    void LoadArrestActors();
    // Plays a sequence at the level's arrest locator; refused while one plays or for a locator
    // the level does not have.
    void PlayArrestSequence(int locator, StopFunction stop, int32_t argument);
    void AllocSequences(int count);
    void FreeSequences();
    void SetInSequence(int actor, bool in);
    bool IsInSequence(int actor) const;
    int GetNumSequences() const { return m_numSequences; }
    int GetCurrentSequence() const { return m_curSequence; }
    // True while an arrest sequence plays.
    bool IsSequencePlaying() const { return m_playing; }
    // Test seam until the sequences exist.
    void SetSequencePlaying(bool on) { m_playing = on; }

    // The transform the actor camera copies: row vectors, translation in the last row.
    const float* GetCameraTransform() const { return m_cameraTransform; }
    void SetCameraTransform(const float* m) {
        for (int i = 0; i < 16; ++i) m_cameraTransform[i] = m[i];
    }


    // A one-shot actor's animation ended: the sequence stops once every actor has been updated.
    void RequestStopSequence() { m_stopRequested = true; }
    bool IsStopRequested() const { return m_stopRequested; }

    // The memory class of everything the characters load.
    int GetMemClass() const;
    // The shared models, textures and animation tables; made on first use.
    CharacterTable* GetCharacterTable();

private:
    void FreeCharacterTable();
    void NewCharacterTable();
    // Ends a playing sequence; at level end without giving the drivers back or calling back.
    void EndSequence(bool levelEnd);

    int32_t m_curSequence = 0;
    int32_t m_numSequences = 0;
    uint8_t** m_sequences = nullptr;
    actorTable* m_actorList = nullptr;
    StopFunction m_stopFunction = nullptr;
    int32_t m_stopArgument = 0;
    CharacterTable* m_charTable = nullptr;
    bool m_playing = false;
    bool m_stopRequested = false;
    float m_cameraTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
