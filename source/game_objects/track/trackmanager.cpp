/*
 * Keeps the table of tracks and the name of the current one, and builds and tears down what a
 * level needs. SystemInit fills the table from the ini file and then selects track 0, while
 * LevelInit and LevelDeInit bracket each level played. Both halves share the global object
 * database: LevelInit makes it, and LevelDeInit or SystemDeInit deletes it. Whoever deletes it
 * also nulls the pointer, because LevelInit asserts that it is null.
 */
#include "source/game_objects/track/trackmanager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "port/win/crt.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/prop/boominit.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/loadprogress.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace {
enum { kTracksFolder = 2, kStringSize = 80 };
}  // namespace

TrackManager::~TrackManager() { SystemDeInit(); }

std::string TrackManager::TablePath() {
    return std::string(GamePath(kTracksFolder)) + "Tracks.ini";
}

void TrackManager::SystemInit() {
    ReadTable(TablePath().c_str());
    SetCurrentTrack(0);
}

// Sections track0, track1 and so on are read until one has no name or 32 records are held, so a
// gap ends the table. Starting with SystemDeInit also drops a level's object database. The current
// index and name are not touched here, so SystemInit selects a track afterwards.
void TrackManager::ReadTable(const char* path) {
    SystemDeInit();
    GameRules* rules = gameRules();
    PlayerSetup* player = rules ? rules->GetPlayerSetup(0) : nullptr;
    IniLoadFile ini(path);
    char section[32], key[32], text[kStringSize];
    while (m_count < kMaxTracks) {
        std::snprintf(section, sizeof(section), "track%d", m_count);
        text[0] = 0;
        if (!ini.GetString(section, "name", text, sizeof(text))) break;
        // The empty parentheses zero the whole record, so a key missing from the section leaves 0
        // in its field.
        TrackDataEntry* track = new ("TrackDataEntry", CLASS_LEVEL) TrackDataEntry();
        if (!track) break;
        // Names longer than the field are cut and always terminated.
        Crt_FormatTrunc(track->name, sizeof(track->name), "%s", text);
        // Cleared so that the name read above cannot pass for a missing displayName.
        text[0] = 0;
        ini.GetString(section, "displayName", text, sizeof(text));
        TextSys_IdFromName(text, &track->displayName);
        ini.GetInt(section, "id", &track->id);
        int32_t loop = 0;
        ini.GetInt(section, "loop", &loop);
        track->loop = loop != 0;
        for (int d = 0; d < TrackDataEntry::kNumDirections; ++d) {
            std::snprintf(key, sizeof(key), "m_price[%d]", d);
            track->price[d] = 0;
            ini.GetInt(section, key, &track->price[d]);
            track->free[d] = track->price[d] == 0;
            // The free flag is set for any record, but the profile is told only of tracks 0 to 11:
            // a zero price on track 20 unlocks nothing.
            if (track->free[d] && m_count < kRandomTrack && player) player->UnlockTrack(m_count, d);
        }
        text[0] = 0;
        ini.GetString(section, "trackDescrip", text, sizeof(text));
        TextSys_IdFromName(text, &track->description);
        ini.GetFloat(section, "length", &track->length);
        // The count rises only once the record is complete; until then m_count is the index of the
        // track being read.
        m_tracks[m_count++] = track;
    }
}

// Can run repeatedly, as ReadTable and the destructor both call it: the pointers are nulled and
// the count is zeroed.
void TrackManager::SystemDeInit() {
    // A shutdown in the middle of a level must not hand its database to the next start.
    delete gGOBDatabase;
    gGOBDatabase = nullptr;
    for (int i = m_count - 1; i >= 0; --i) {
        delete m_tracks[i];
        m_tracks[i] = nullptr;
    }
    m_count = 0;
}

void TrackManager::SetTrackName(const char* name) { std::snprintf(m_name, sizeof(m_name), "%s", name); }

// Returns the name of the track that is current afterwards, so a refused index yields the old
// name. With an empty table even index 0 is refused.
const char* TrackManager::SetCurrentTrack(int index) {
    CallTrace_Note("TrackManager::SetCurrentTrack", index);
    SSASSERT(index >= 0, "Invalid Track Index < 0");
    // Execution can go on after a failed assertion, so the range is tested again below.
    SSASSERT(index < kRandomTrack, "Invalid Track Index > Max");
    // An index without a record would name the track from nothing: keep the current one.
    if (index < 0 || index >= kRandomTrack || index >= m_count || !m_tracks[index]) {
        DEBUGPRINTF("TrackManager: no track %d of %d; track %d stays current\n", index, int(m_count), int(m_current));
        return m_name;
    }
    m_current = index;
    SetTrackName(m_tracks[index]->name);
    return m_name;
}

void TrackManager::LevelInit() {
    LoadProgress progress(4);
    SSASSERT(!gGOBDatabase, "TrackManager::LevelInit");
    // Going on after the assertion must not leak the old database.
    delete gGOBDatabase;
    gGOBDatabase = new ("GOBManager", CLASS_TRACK) GOBManager();
    progress.Step();
    Boom_InitAll();
    progress.Step();
    StaticRefs_Reset();
    progress.Step();
    Boom_Restart();
    progress.Step();
}

// Keeps the database and static-object grid; only the last stage of LevelInit is repeated.
void TrackManager::LevelReset() { Boom_Restart(); }

void TrackManager::LevelDeInit() {
    printf_Link("track manager: start level deinit\n");
    StaticRefs_Free();
    printf_Link("track manager: boom deinit\n");
    Boom_FreeAll();
    printf_Link("track manager: sky deinit\n");
    // The test guards the log line as well as the delete, so a level without a database logs no
    // deletion.
    if (gGOBDatabase) {
        printf_Link("track manager: delete gGOBDatabase\n");
        delete gGOBDatabase;
        gGOBDatabase = nullptr;
    }
    if (gGOBDefs) {
        printf_Link("track manager: delete gGOBDefs\n");
        delete gGOBDefs;
        gGOBDefs = nullptr;
    }
    printf_Link("track manager: end level deinit\n");
}
