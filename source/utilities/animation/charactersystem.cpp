/*
 * Owns the actors on foot and in arrest scenes, together with the character table they are loaded
 * with. SystemInit sets up the animation library and the actor list; a level then creates its
 * actors from the level records. PlayArrestSequence throws these away and loads a scene from an
 * ini file, and EndSequence puts the level's actors back. The actor list, the table and the
 * playing flag are shared by both uses, so each switch empties the list before the table is
 * replaced. A requested stop is carried out in UpdateActors, once the actors have been updated.
 */
#include "source/utilities/animation/charactersystem.h"

#include "cmn/vexl/anim/memorypool.h"
#include "source/game_objects/actors/actortable.h"
#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/actors/charactertable.h"
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/file.h"
#include "source/game_objects/actors/actordef.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/utilities/memory/memclass.h"

CharacterSystem::~CharacterSystem() {
    // The sequence flags are counted by m_numSequences, not by the actors, so they can be freed
    // whether or not the actor list still exists.
    FreeSequences();
    delete m_actorList;
    m_actorList = nullptr;
    FreeCharacterTable();
}

namespace {

const uint32_t kAnimPoolBytes = 100000;

// An arrest scene is a handful of people and steps; a larger count in the file is cut, with a line,
// instead of looping or allocating without end.
const int32_t kMaxArrestCount = 64;

// Only the upper end is limited: 500 becomes 64, while zero and negative counts pass unchanged and
// the callers' loops, which count from 1, then do not run.
int32_t ArrestCountWithin(const char* path, const char* key, int32_t count) {
    if (count <= kMaxArrestCount) return count;
    DEBUGPRINTF("%s: %s=%d is more than %d; reading %d\n", path, key, int(count), int(kMaxArrestCount),
                int(kMaxArrestCount));
    return kMaxArrestCount;
}

}  // namespace

void CharacterSystem::SystemInit() {
    VexlAnim::Init(kAnimPoolBytes, true);
    // An existing list is kept, so a second call does not lose the actors in it.
    if (!m_actorList) m_actorList = new ("CharacterSystem - actorlist", GetMemClass()) actorTable;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetCameraTransform(kIdentity);
}

void CharacterSystem::SystemDeInit() {
    // Taken down in the reverse order of SystemInit: the actors go first, then the table, and the
    // animation library last.
    RemoveAllActors();
    delete m_actorList;
    m_actorList = nullptr;
    FreeCharacterTable();
    AnimEvents_Shutdown();
    VexlAnim::Shutdown();
}

void CharacterSystem::LevelInit() {
    // The table doubles as the sign that a level or the front end is set up. GetCharacterTable
    // creates it on demand, so an earlier call to that would trip this assert as well.
    SSASSERT(!m_charTable, "Level Character System Already Initialized, please DeInit first!");
    NewCharacterTable();
    InitActors(LevelActorCount());
}

void CharacterSystem::LevelDeInit() {
    FreeSequences();
    // The vehicles and the AI have ended their level already.
    EndSequence(true);
    // By now m_playing is false, so this only clears a pending stop request and rewinds one-shot
    // actors that are left. Before EndSequence(true) it could end the scene the normal way and
    // build the level's actors again.
    StopSequence();
    RemoveAllActors();
    FreeCharacterTable();
    // The pool is reset only after the actors and the table are gone.
    VexlAnim::ResetPool();
}

void CharacterSystem::FrontEndInit() {
    SSASSERT(!m_charTable, "Frontend Character System Already Initialized, please DeInit first!");
    NewCharacterTable();
}

void CharacterSystem::FrontEndDeInit() {
    RemoveAllActors();
    FreeCharacterTable();
    VexlAnim::ResetPool();
}

void CharacterSystem::NewCharacterTable() {
    // Frees first because GetCharacterTable would otherwise hand back the old table with its
    // contents.
    FreeCharacterTable();
    GetCharacterTable();
}

int CharacterSystem::LevelActorCount() const {
    LevelManager* level = levelManager();
    return level ? level->GetNumActors() : 0;
}

void CharacterSystem::InitActors(int count) {
    AudioClc_ReadAnimSounds();
    SSASSERT_EXPR(NumActors() == 0, "NumActors() == 0", "Character system already initialized!");
    LevelManager* level = levelManager();
    for (int i = 0; i < count; ++i) {
        const LevelActor* record = level ? level->GetActorRecord(i) : nullptr;
        // A missing record ends the loop instead of being skipped, and so does a missing level,
        // whose first record is null.
        if (!record) break;
        CharacterActor* actor = CreateActor("CharacterSystem - InitActor");
        if (!actor) break;
        actor->AllocateChannels("InitActors - animation channels", 3, GetMemClass());
        actor->Rotate(record->angle);
        actor->SetActiveRadius(record->activeRadius);
        actor->SetId(record->number);
        actor->SetPosition(record->position);
        LoadLevelActor(actor, record);
        // Cleared after the position is set and the actor loaded, so nothing about the ground
        // cached during the setup is kept.
        actor->ClearGroundCache();
        // A figure with its model takes part; one whose definition is missing stays out of sight.
        actor->SetActive(actor->GetGeometry() != nullptr);
    }
    InitAnimEventHandlers();
}

// Builds one array of flags per sequence with one byte per actor: 3 sequences for 5 actors give 3
// arrays of 5 bytes, all 0. The actors must exist before the call, since their number fixes the
// size.
void CharacterSystem::AllocSequences(int count) {
    SSASSERT(NumActors() > 0, "No actors set");
    FreeSequences();
    if (count <= 0) return;
    m_sequences = new ("Character Sequence", GetMemClass()) uint8_t*[count];
    if (!m_sequences) return;
    const int actors = NumActors() > 0 ? NumActors() : 1;
    for (int s = 0; s < count; ++s) {
        m_sequences[s] = new ("Character Sequence Actors", GetMemClass()) uint8_t[actors];
        if (m_sequences[s]) std::memset(m_sequences[s], 0, size_t(actors));
    }
    m_numSequences = count;
    m_curSequence = 0;
}

void CharacterSystem::FreeSequences() {
    // Runs before m_numSequences is cleared, as that count says how many arrays there are. Calling
    // it with nothing allocated does no harm.
    for (int s = 0; m_sequences && s < m_numSequences; ++s) delete[] m_sequences[s];
    delete[] m_sequences;
    m_sequences = nullptr;
    m_numSequences = 0;
    m_curSequence = 0;
}

void CharacterSystem::SetInSequence(int actor, bool in) {
    // Marks an actor in the current sequence only, so m_curSequence has to be set first. An index
    // out of range is ignored.
    if (!m_sequences || m_curSequence < 0 || m_curSequence >= m_numSequences || actor < 0 || actor >= NumActors()) return;
    if (m_sequences[m_curSequence]) m_sequences[m_curSequence][actor] = in ? 1 : 0;
}

bool CharacterSystem::IsInSequence(int actor) const {
    if (!m_sequences || m_curSequence < 0 || m_curSequence >= m_numSequences || actor < 0 || actor >= NumActors()) return false;
    return m_sequences[m_curSequence] && m_sequences[m_curSequence][actor] != 0;
}

void CharacterSystem::LoadArrestActors() {
    SSASSERT_EXPR(NumActors() == 0, "NumActors() == 0", "Character system already initialized!");
    // The remainder is 0 to 2, so k is 1 to 3 and one of ArrestSeq1.ini to ArrestSeq3.ini is
    // chosen.
    const int k = int(Sim_Random() % 3u) + 1;
    char path[PathSystem::kPathSize];
    std::snprintf(path, sizeof path, "%sActorDef\\ArrestSeq%d.ini", GamePath(3), k);
    const bool exists = FILE_exists(path);
    SSASSERT(exists, "Cannot Load Arrest Sequence file.");
    if (!exists) return;
    IniLoadFile ini(path);
    int32_t numActors = 0, numSequences = 0;
    float position[3] = {0, 0, 0}, facing[3] = {0, 0, 1};
    char offsetType[32] = {};
    ini.GetInt("header", "numActors", &numActors);
    ini.GetFloat("header", "X", &position[0]);
    ini.GetFloat("header", "Y", &position[1]);
    ini.GetFloat("header", "Z", &position[2]);
    ini.GetFloat("header", "DX", &facing[0]);
    ini.GetFloat("header", "DY", &facing[1]);
    ini.GetFloat("header", "DZ", &facing[2]);
    ini.GetString("header", "offsetType", offsetType, sizeof offsetType);
    ini.GetInt("header", "numSequences", &numSequences);
    // Both counts come straight from the file and drive loops and allocations, so they are limited
    // before their first use.
    numActors = ArrestCountWithin(path, "numActors", numActors);
    numSequences = ArrestCountWithin(path, "numSequences", numSequences);
    for (int a = 1; a <= numActors; ++a) {
        CharacterActor* actor = CreateActor("CharacterSystem - LoadArrestActors");
        if (!actor) break;
        actor->AllocateChannels("LoadArrest Characters animation channel", 3, GetMemClass());
        char section[16], name[32] = {};
        int32_t animation = 0;
        std::snprintf(section, sizeof section, "actor%d", a);
        ini.GetString(section, "actorName", name, sizeof name);
        ini.GetInt(section, "animation", &animation);
        LoadArrestActor(actor, name, animation, position, facing, offsetType);
        // StopSequence recognises the actors of a scene by their not looping; a scene of looping
        // actors would never be ended by it.
        actor->SetLooping(false);
        actor->SetActive(true);
    }
    if (NumActors() == 0) return;
    // A file without sequences gets a single one that holds all its actors, so PlayArrestSequence
    // can ask IsInSequence in either case.
    if (numSequences <= 0) {
        AllocSequences(1);
        for (int i = 0; i < NumActors(); ++i) SetInSequence(i, true);
    } else {
        AllocSequences(numSequences);
        for (int s = 1; s <= numSequences; ++s) {
            // The sections count from 1 and the arrays from 0: sequence1 fills index 0.
            // SetInSequence below writes to whichever sequence is current.
            m_curSequence = s - 1;
            char section[24];  // room for any number
            std::snprintf(section, sizeof section, "sequence%d", s);
            int32_t members = 0;
            ini.GetInt(section, "numActors", &members);
            SSASSERT(members > 0, "Invalid Sequence");
            // After the assert a count of zero or less still arrives here; the loop then does not
            // run and the sequence stays empty.
            members = ArrestCountWithin(path, section, members);
            for (int m = 1; m <= members; ++m) {
                char key[24];
                std::snprintf(key, sizeof key, "actorId%d", m);
                int32_t id = -1;
                ini.GetInt(section, key, &id);
                // An id outside the actors is left out.
                SSASSERT(id >= 0 && id < NumActors(), "Invalid actor sequence ID");
                // Ids count from 0, unlike the section names: with 3 actors, 0, 1 and 2 are
                // accepted and 3 is left out.
                if (id >= 0 && id < NumActors()) SetInSequence(id, true);
            }
        }
    }
    InitAnimEventHandlers();
}

void CharacterSystem::PlayArrestSequence(int locator, StopFunction stop, int32_t argument) {
    LevelManager* level = levelManager();
    const int count = level ? level->getNumLocators(locatorTypeArrest) : 0;
    SSASSERT(locator >= 0 && locator < count, "Invalid Arrest Locator");
    SSASSERT_EXPR(!m_playing, "!m_bPlaying", "Animation is still playing, please stop is first");
    const LevelLocator* at = locator >= 0 && locator < count ? level->GetLocator(locatorTypeArrest, locator) : nullptr;
    // Asserts can be passed over, so a bad locator or a scene already playing is turned away here,
    // before any actor of the level has been removed.
    if (!at || m_playing) return;
    const float* q = at->orientation;
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The matrix column below is a unit direction only for a quaternion of length 1.
    SSASSERT(std::fabs(length - 1.0f) <= 0.01f, "Arrest Locator quaternion not normalized!");
    // (0, 0, 1) turned by the quaternion: its matrix's third column.
    float facing[3] = {2 * (q[0] * q[2] + q[3] * q[1]), 2 * (q[1] * q[2] - q[3] * q[0]), 1 - 2 * (q[0] * q[0] + q[1] * q[1])};
    // The locator's z axis points the other way from the actors', so z changes sign.
    float position[3] = {at->position[0], at->position[1], -at->position[2]};
    // Unlike the position, the direction changes sign in both x and z, a half turn about the y
    // axis. The quaternion (0, 0, 0, 1) gives (0, 0, 1) and so ends up facing (0, 0, -1).
    facing[0] = -facing[0];
    facing[2] = -facing[2];
    const float flen = std::sqrt(facing[0] * facing[0] + facing[1] * facing[1] + facing[2] * facing[2]);
    SSASSERT(std::fabs(flen - 1.0f) <= 0.01f, "Arrest Direction not normalized!");
    // The vehicles give up their drivers before the actors are removed; EndSequence hands out new
    // ones through InitDrivers.
    if (VehicleManager* vehicles = vehicleManager()) vehicles->ReleaseDrivers();
    RemoveAllActors();
    NewCharacterTable();
    LoadArrestActors();
    m_stopFunction = stop;
    m_stopArgument = argument;
    for (int i = 0; i < NumActors(); ++i) {
        // Only members of the current sequence are placed at the locator and started.
        if (!IsInSequence(i)) continue;
        CharacterActor* actor = GetActor(i);
        actor->SetPosition(position);
        actor->SetDirection(facing);
        actor->Resume();
        actor->ComputeTransform();  // placed now, drawn with the next frame
    }
    if (gCameraDirectors[0]) gCameraDirectors[0]->StartActorCamera();
    m_playing = true;
    SimClock::Get().UpdateSeconds();
}

void CharacterSystem::EndSequence(bool levelEnd) {
    if (!m_playing) return;
    RemoveAllActors();
    FreeCharacterTable();
    FreeSequences();
    // The callback is copied and the state cleared before it is called, so it may itself start
    // another scene, which PlayArrestSequence refuses while m_playing is set.
    StopFunction stop = m_stopFunction;
    const int32_t argument = m_stopArgument;
    m_stopFunction = nullptr;
    m_playing = false;
    if (!levelEnd) {
        NewCharacterTable();
        InitActors(LevelActorCount());
        if (VehicleManager* vehicles = vehicleManager()) vehicles->InitDrivers();
        // Called after the level's actors and the drivers are back, so the callback finds the
        // level as it was set up.
        if (stop) stop(argument);
    }
    SimClock::Get().UpdateSeconds();
}

void CharacterSystem::UpdateActors() {
    CallTrace_Note("CharacterSystem::UpdateActors");
    if (!m_actorList) return;
    m_actorList->UpdateAll();
    // Not inside an actor's own update: stopping deletes the actors.
    if (m_stopRequested) {
        m_stopRequested = false;
        StopSequence();
    }
}

void CharacterSystem::DrawActors(Vexl::ViewPort* view, int argument) {
    CallTrace_Note("CharacterSystem::DrawActors", argument);
    if (m_actorList) m_actorList->DrawAll(view, argument);
}

CharacterActor* CharacterSystem::CreateActor(const char* tag) {
    if (!m_actorList) return nullptr;
    CharacterActor* actor = new (tag ? tag : "CharacterActor", GetMemClass()) CharacterActor;
    if (!actor) return nullptr;
    // This reference belongs to the list and is the one RemoveActor gives back. The caller gets a
    // borrowed pointer, valid while the actor stays in the list.
    actor->addRef();
    m_actorList->Append(actor);
    return actor;
}

void CharacterSystem::RemoveActor(CharacterActor* actor) {
    SSASSERT(actor, "CharacterSystem - Invalid Actor");
    SSASSERT(m_actorList && m_actorList->GetCount() > 0, "CharacterSystem - No actors in list");
    // An actor that is not in the list is left alone, so a second removal cannot release a
    // reference the list no longer holds.
    if (!actor || !m_actorList || !m_actorList->Contains(actor)) return;
    m_actorList->Remove(actor);
    actor->release();
    // Deleted only when no one else holds a reference; otherwise the actor outlives its place in
    // the list.
    if (actor->getRefCount() <= 0) delete actor;
}

void CharacterSystem::RemoveAllActors() {
    if (m_actorList) m_actorList->RemoveAll();
}

int CharacterSystem::NumActors() const { return m_actorList ? m_actorList->GetCount() : 0; }

CharacterActor* CharacterSystem::FindActorById(int32_t id) const {
    return m_actorList ? m_actorList->FindById(id) : nullptr;
}

CharacterActor* CharacterSystem::GetActor(int index) const {
    return m_actorList ? m_actorList->GetByIndex(index) : nullptr;
}

CharacterActor* CharacterSystem::FindActorByName(const char* name) const {
    return m_actorList ? m_actorList->FindByName(name) : nullptr;
}

// Rewinds each actor that does not loop and, if there was one and a scene is playing, ends that
// scene. Outside a scene it only rewinds.
void CharacterSystem::StopSequence() {
    m_stopRequested = false;
    bool oneShot = false;
    for (int i = 0; i < NumActors(); ++i) {
        CharacterActor* actor = GetActor(i);
        if (!actor || actor->IsLooping()) continue;
        actor->PauseAtStart();
        oneShot = true;
    }
    if (!oneShot || !m_playing) return;
    SSASSERT(m_stopFunction, "Character system not initialized, cannot stop.");
    // Comes after the loop because it deletes the actors the loop walks over and fills the list
    // anew.
    EndSequence(false);
}

int CharacterSystem::GetMemClass() const { return CLASS_CHARACTER; }

CharacterTable* CharacterSystem::GetCharacterTable() {
    // Created on first use, so after FreeCharacterTable the next request starts with an empty
    // table.
    if (!m_charTable) m_charTable = new ("CharacterSystem - charTable", GetMemClass()) CharacterTable(GetMemClass());
    return m_charTable;
}

void CharacterSystem::FreeCharacterTable() {
    // The callers here empty the actor list before freeing the table, and the null pointer lets
    // LevelInit and FrontEndInit pass their asserts.
    delete m_charTable;
    m_charTable = nullptr;
}
