// TUNEWEAVE, the interactive music library. Music is a graph of nodes per track, compiled into a
// map file; each track streams its file (or plays a sound bank beat by beat), walks the graph by
// its control level, and events redirect the tracks in priority order, synchronised to the beat
// of a master track.
//
// Handles: a project is (0x1000000 << project id) | (0x10000000 << instance), a track is its
// project | (1 << track id). Masks take the same form: bits 28..31 select instances, 24..27 ids,
// 0..23 tracks; 0xFFFFFFFF selects everything.
//
// Map file, little-endian; a word position is an offset from the file start in 4-byte units:
//   0 "xVWT", 4 major 3, 5 minor 2, 12 project id, 13 T tracks, 14 S sections, 15 E events,
//   16 V event states, 17 R remap lists, 18 N nodes (u16), 36 node index (N signed word
//   positions), node records (node N-1 last), event table (T x E x S bytes, padded to 4), event
//   states (V words), offset table (R + 1 word positions: remap list k runs from offset[k-1] to
//   offset[k], offset[R] is the track table), track table (T words), sample table (position and
//   length in ms per sample, to the end of the file).
#pragma once

#include <cstdint>

#include "snd/sndbank.h"

enum : int32_t {
    TWV_ERR_FAILED = -1,  // after a message
    TWV_ERR_BADHANDLE = -8,
    TWV_ERR_NOSLOT = -9,  // every voice slot is taken
    TWV_ERR_INUSE = -13,
    TWV_ERR_BUSY = -18,  // not initialised, a pass is running, or aborted
    TWV_ERR_NOBANK = -39,
};

enum {
    TWV_MAXPROJECTS = 4,
    TWV_MAXTRACKS = 24,
    TWV_MAXEVENTS = 16,
    TWV_TRACKRECORD = 216,
    TWV_NAMESIZE = 128,
    TWV_DISPLAYSIZE = 8,
    TWV_MAPHEADER = 36,
    TWV_NODEHEADER = 12,
};

// Event-state flags (byte 1 of a state word).
enum { TWV_STATE_JUMP = 0x03, TWV_STATE_PERMANENT = 0x04, TWV_STATE_TWIN = 0x40, TWV_STATE_SYNC = 0x80 };
// Node flags of a track.
enum { TWV_NODE_TWIN = 0x40 };
// Sync modes of a marker node.
enum { TWV_SYNC_END = 127, TWV_SYNC_BEAT = 255 };

// One node record of the map, read out of the file.
struct TWV_NODE {
    int16_t sample;  // from 1; 0 marker node, -1 loop node
    uint8_t track;
    uint8_t section;    // bits 0..6
    uint8_t permanent;  // a jump here does not return
    uint8_t bars, beats, unit;  // unit: beat note value, or a marker's sync mode
    uint8_t interval, firstbeat;  // marker nodes: sync interval and first sync beat
    uint8_t repeat;  // loop nodes
    uint8_t remap;   // list number from 1, 0 none
    uint8_t branches;
};
struct TWV_BRANCH {
    int8_t low, high;
    int16_t target;
};

// The sections of a map file, found and checked when it is added.
struct TWV_MAP {
    const uint8_t* data;  // null: the project slot is free
    uint32_t size;
    uint8_t projectid, tracks, sections, events, states, remaps;
    uint16_t nodes;
    uint32_t nodeindex, eventtable, statetable, offsettable, sampletable, samplecount;
};

// One request a track has queued: its node, beat and the voice layer's request handle.
struct TWV_REQUEST {
    int32_t node;
    int32_t beat;
    int32_t request;  // -1 free
};
static_assert(sizeof(TWV_REQUEST) == 12);

struct TWV_TRACK {
    uint8_t id;
    uint8_t control;  // 0..127
    uint8_t paused;
    int8_t fadetarget;  // -1 none
    int8_t volume;      // percent
    uint8_t loopcount;
    int8_t beat;
    uint8_t maxrequests;
    uint8_t ringpos;
    uint8_t pad9;
    uint16_t latency;  // ms; below 50 a bank track
    int16_t loopnode;
    int16_t eventrestore;  // event whose end restores the track, -1
    int16_t sectionnode;   // the marker node of the current section, -1
    uint8_t nodevolume;
    uint8_t nodeflags;
    int16_t node;  // the node last queued, -1 stopped
    uint8_t savedvolume;
    uint8_t returnmode;  // 1 back to the saved node, 2 stop
    int16_t savednode;
    int16_t pad26;
    int32_t beatlength;  // ms, bank tracks
    uint32_t waituntil;  // ms, 0 none
    uint32_t holdrelease;  // ms
    int32_t voice;
    int32_t request;  // last request, -1
    char filename[TWV_NAMESIZE];
    char displayname[TWV_DISPLAYSIZE + 1];
    uint8_t pad185[3];
    TWV_REQUEST* ring;  // maxrequests entries after the record
    uint8_t pending;  // the node waits for its synchronised start and is not queued yet
    uint8_t spare[23];  // the record's size is fixed: track memory is laid out from it
};
static_assert(sizeof(TWV_TRACK) == TWV_TRACKRECORD);

struct TWV_EVENT {
    int16_t event;  // 0..E-1, or -1 - n for a jump to node n
    int8_t priority;
    uint8_t sync;
    uint8_t twin;
    uint8_t pad[3];
    int32_t synctrack;
    uint32_t deadline;  // ms, 0 none
    uint32_t endtime;   // ms
    uint32_t mask;      // one bit per track that took it; 0 free
};

struct TWV_PROJECT {
    int32_t master;  // track index, -1 none
    int32_t masterlatency;
    int32_t streamwindow;  // ms
    int32_t bankwindow;
    int32_t twinfade;
    uint8_t initcontrol;
    uint32_t handle;
    TWV_MAP map;
    TWV_EVENT queue[TWV_MAXEVENTS];
    TWV_TRACK* tracks[TWV_MAXTRACKS];
};

struct TWV_STATUS {
    int32_t node;  // now playing, -1
    int32_t totalms;
    int32_t remainingms;
    int32_t beat;
    int32_t queued;  // the node queued last
};

typedef void (*TWV_NODECALLBACK)(uint32_t status, int32_t node);
typedef void (*TWV_PRINTCALLBACK)(const char* text);

// Map files and tracks.
int TWV_addmapfile(const void* map, uint32_t size);
int TWV_createtrack(uint32_t project, int32_t trackid, const char* filename, int32_t latency,
                    const SND_PLAYPARAMS* play, int32_t maxrequests, int32_t maxchunks, void* memory,
                    uint32_t memsize, const void* bankimage = nullptr);
uint32_t TWV_trackmemsize(int32_t maxrequests, int32_t maxchunks);
// The memory of the destroyed track, for the caller to free; null when none matched.
void* TWV_destroytrack(uint32_t mask);
int TWV_status(uint32_t track, TWV_STATUS* status);
int TWV_latency(uint32_t track, int32_t ms);
int TWV_control(uint32_t mask, int32_t value);
int TWV_volume(uint32_t mask, int32_t percent);
int TWV_fade(uint32_t mask, int32_t target, int32_t ms);
int TWV_pause(uint32_t mask, int32_t flag);
int TWV_stop(uint32_t mask);
int TWV_setwindows(uint32_t mask, int32_t streamms, int32_t bankms);
int TWV_settwinfade(uint32_t mask, int32_t ms);
void TWV_setnodecallback(TWV_NODECALLBACK callback);
const char* TWV_author(void);
void TWV_shutdown(void);

// Events.
int TWV_event(uint32_t mask, int32_t event, int32_t flags);
int TWV_jump(uint32_t mask, int32_t node, int32_t sync);
int TWV_clearevents(uint32_t mask);
int TWV_eventcount(uint32_t mask);
int TWV_currentevent(uint32_t mask, uint32_t* deadline);

// The bank pass runs on the sound library's service thread: every operation, both passes and the
// voice layer hold the library's (nestable) lock while they touch projects, tracks and voices.
struct TWVI_LOCK {
    TWVI_LOCK();
    ~TWVI_LOCK();
};

// The library's state, shared by its files.
struct TWVI_STATE {
    bool initialised;
    bool paused;
    uint32_t status;  // the selected project's handle during an operation; 0xFFFFFFFF aborted
    TWV_PROJECT* current;
    TWV_NODECALLBACK nodecallback;
    TWV_PRINTCALLBACK abortcallback;
    TWV_PRINTCALLBACK messagecallback;
    int32_t defaultvolume;
    const char* tag;  // printed in queue messages: " ", "B" in the bank pass
};
extern TWVI_STATE TWVI_state;
extern TWV_PROJECT TWVI_projects[TWV_MAXPROJECTS];

void TWVI_init(void);
void TWVI_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TWVI_abort(const char* format, ...) __attribute__((format(printf, 1, 2)));
TWV_TRACK* TWVI_gettrackptr(uint32_t handle);
bool TWVI_projectmatches(const TWV_PROJECT& project, uint32_t mask);
// A checked map file: the sections, or false after a message.
bool TWVI_readmap(const uint8_t* data, uint32_t size, TWV_MAP* map);
bool TWVI_node(const TWV_PROJECT& project, int32_t node, TWV_NODE* out);
TWV_BRANCH TWVI_branch(const TWV_PROJECT& project, int32_t node, int32_t index);
// Sample position and length in ms of a playable node; false for markers and loop nodes.
bool TWVI_sample(const TWV_PROJECT& project, int32_t node, uint32_t* position, int32_t* length);
uint32_t TWVI_statebyte(const TWV_PROJECT& project, uint32_t offset);
uint32_t TWVI_word(const TWV_PROJECT& project, uint32_t offset);

// Sequencing.
int32_t TWVI_nextnode(TWV_TRACK* track, int32_t node);
int32_t TWVI_remap(int32_t from, int32_t target);
int32_t TWVI_nextplayable(TWV_TRACK* track, int32_t from, int32_t target);
uint32_t TWVI_eventindex(int32_t event, int32_t trackindex);
int32_t TWVI_eventnode(int32_t event, int32_t trackindex, uint32_t* state);
bool TWVI_startevent(TWV_TRACK* track);
void TWVI_endevent(int32_t event);
int32_t TWVI_choosebeat(TWV_TRACK* track, int32_t target, int32_t section, int32_t* wait);
int TWVI_queuenode(TWV_TRACK* track, bool flush);
int TWVI_nextqueue(TWV_TRACK* track);
int32_t TWVI_findmaster(TWV_PROJECT* project);
void TWVI_servicestreams(void);
void TWVI_servicebanks(void);
void TWVI_setvolumes(uint32_t mask);
void TWVI_setdeadline(int32_t event, uint32_t deadline);
void TWVI_pauseall(uint32_t mask, int32_t flag);
void TWVI_stopall(uint32_t mask);
// The voice layer's printers: the platform print for aborts, the game's log for messages.
void TWVI_usedefaultprinters(void);
void TWVI_select(TWV_PROJECT* project);
void TWVI_deselect(void);
