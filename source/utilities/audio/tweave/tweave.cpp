// TUNEWEAVE map files, projects and tracks, and the public operations other than events.
#include "source/utilities/audio/tweave/tweave.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/print.h"
#include "snd/sndsys.h"
#include "source/utilities/audio/tweave/tweavex.h"
#include "source/utilities/debug/ssassert.h"
#include "cmn/tarn/bytes.h"

// Loads music maps into four project slots, creates tracks in caller-supplied memory and applies
// volume, fade, pause and stop to whatever a mask selects. TWV_addmapfile has TWVI_readmap check
// the file before a slot takes it, so the node, branch and sample readers can index the data
// without further bounds tests. TWV_createtrack then builds the track record, opens a voice for it
// and hangs it in its project. Operations on projects and tracks hold this nestable lock, and most
// of them also refuse to run while TWVI_state.status is non-zero.
TWVI_LOCK::TWVI_LOCK() { SNDSYS_lock(); }
TWVI_LOCK::~TWVI_LOCK() { SNDSYS_unlock(); }

// Starts uninitialised, so the first TWV_addmapfile runs TWVI_init. That call leaves the callbacks
// and the default volume alone, so values set earlier survive it.
TWVI_STATE TWVI_state = {false, false, 0, nullptr, nullptr, nullptr, nullptr, 100, " "};
TWV_PROJECT TWVI_projects[TWV_MAXPROJECTS];

namespace {

// Handle 0x12000005 splits into instance bit 0x10000000, id bit 0x02000000 (project id 1) and
// tracks 0 and 2.
const uint32_t kInstanceBits = 0xF0000000u, kIdBits = 0x0F000000u, kTrackBits = 0x00FFFFFFu;

// The status holds the selected project's handle between TWVI_select and TWVI_deselect and
// 0xFFFFFFFF after an abort, so one test against zero covers both.
bool Busy() { return !TWVI_state.initialised || TWVI_state.status != 0; }

// Returns false so that a failed check can report and refuse the map in a single return statement.
bool Damaged(const char* what) {
    TWVI_message("TWV_addmapfile - MAP FILE IS DAMAGED: %s.\n", what);
    return false;
}

void ClearProject(TWV_PROJECT* p) {
    *p = TWV_PROJECT{};
    // Zeroing alone would name track 0 as the master. The null map.data left by the line above is
    // what marks the slot free.
    p->master = -1;
}

void SortProjects() {
    // Loaded projects come first, in rising handle order, and free slots go last. Whole projects
    // move between slots, so a pointer or reference to a slot taken before the sort may afterwards
    // show another project.
    std::stable_sort(std::begin(TWVI_projects), std::end(TWVI_projects), [](const TWV_PROJECT& a, const TWV_PROJECT& b) {
        if (!a.map.data || !b.map.data) return a.map.data && !b.map.data;
        return a.handle < b.handle;
    });
}

bool AnyTrack() {
    for (const TWV_PROJECT& p : TWVI_projects)
        for (TWV_TRACK* t : p.tracks)
            if (t) return true;
    return false;
}

// The display name: the instance digit and the file's base name, its leading letters kept and
// everything from the first non-letter on blanked.
void DisplayName(uint32_t handle, const char* filename, char* out) {
    const char* base = filename;
    // A colon counts as a separator too, so a name such as "c:cops" loses its drive.
    for (const char* c = filename; *c; ++c)
        if (*c == '\\' || *c == '/' || *c == ':') base = c + 1;
    char name[TWV_DISPLAYSIZE + 1];
    // The digit is the instance bit itself, so the four instances show as 1, 2, 4 and 8. The text
    // is cut at eight characters: "cops1.mus" in the first instance becomes "1cops1.m" here and
    // "1cops" plus three blanks after the loop.
    std::snprintf(name, sizeof(name), "%X%s", unsigned(handle >> 28), base);
    bool letters = true;
    for (int i = 1; name[i]; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) letters = false;
        if (!letters) name[i] = ' ';
    }
    std::memcpy(out, name, sizeof(name));
}

// Every track of the mask in the projects it selects.
template <typename Fn>
void ForMaskedTracks(uint32_t mask, Fn fn) {
    for (TWV_PROJECT& p : TWVI_projects) {
        // Free slots never match, so fn is not called for an unloaded project, and the test below
        // skips empty track entries.
        if (!TWVI_projectmatches(p, mask)) continue;
        for (int t = 0; t < TWV_MAXTRACKS; ++t)
            if ((mask & (1u << t)) && p.tracks[t]) fn(p, p.tracks[t]);
    }
}

void PrintAbort(const char* text) { SYS_printf("%s", text); }
void PrintMessage(const char* text) { printf_Link("%s", text); }

}  // namespace

void TWVI_message(const char* format, ...) {
    char text[512];
    va_list a;
    va_start(a, format);
    // Text beyond 511 characters is cut off, and the result is still terminated.
    std::vsnprintf(text, sizeof(text), format, a);
    va_end(a);
    // An installed callback also receives empty text; only the built-in print skips it.
    if (TWVI_state.messagecallback)
        TWVI_state.messagecallback(text);
    else if (text[0])
        printf_Link("%s", text);
}

void TWVI_abort(const char* format, ...) {
    char text[512];
    va_list a;
    va_start(a, format);
    std::vsnprintf(text, sizeof(text), format, a);
    va_end(a);
    if (TWVI_state.abortcallback) {
        TWVI_state.abortcallback(text);
        return;
    }
    printf_Link("\n******** TUNEWEAVE ABORTED ********\n %s\n", text);
    // This value keeps Busy true, and TWVI_select and TWVI_deselect leave it in place, so guarded
    // operations stay refused until TWV_shutdown or TWVI_init sets the status to zero.
    TWVI_state.status = 0xFFFFFFFFu;
    SSASSERT(false, "TUNEWEAVE aborted");
}

void TWVI_init(void) {
    // Only the slots are reset. Track records live in memory owned by the callers and are not
    // freed here.
    for (TWV_PROJECT& p : TWVI_projects) ClearProject(&p);
    TWVI_state.initialised = true;
    TWVI_state.status = 0;
    TWVI_state.current = nullptr;
    TWVI_message("TWVlibauthor: %s\n", TWV_author());
}

void TWVI_select(TWV_PROJECT* project) {
    if (TWVI_state.status == 0xFFFFFFFFu) return;
    // A loaded project's handle is never zero, so storing it also marks the library busy for the
    // guarded operations.
    TWVI_state.status = project->handle;
    TWVI_state.current = project;
}

void TWVI_deselect(void) {
    if (TWVI_state.status != 0xFFFFFFFFu) TWVI_state.status = 0;
    TWVI_state.current = nullptr;
}

bool TWVI_projectmatches(const TWV_PROJECT& project, uint32_t mask) {
    // Instance and id are tested apart because both must agree: mask 0x13000000 takes ids 0 and 1
    // of the first instance, while 0x10000000 alone names no id and takes nothing. Track bits play
    // no part.
    return project.map.data && (project.handle & mask & kInstanceBits) && (project.handle & mask & kIdBits);
}

TWV_TRACK* TWVI_gettrackptr(uint32_t handle) {
    for (TWV_PROJECT& p : TWVI_projects) {
        if (!TWVI_projectmatches(p, handle)) continue;
        const uint32_t tracks = handle & kTrackBits;
        // __builtin_ctz has no defined result for zero, so a handle without track bits leaves for
        // the message below.
        if (!tracks) break;
        // The lowest track bit wins, and only the first matching project is looked at. A mask with
        // several tracks therefore resolves to one of them or to none.
        TWV_TRACK* t = p.tracks[__builtin_ctz(tracks)];
        if (t) return t;
        break;
    }
    TWVI_message("TWVI_gettrackptr invalid trackhandle %x\n", unsigned(handle));
    return nullptr;
}

// Neither this nor the byte reader below checks the offset; callers must derive it from the tables
// that TWVI_readmap located.
uint32_t TWVI_word(const TWV_PROJECT& project, uint32_t offset) { return BYTES_get32(project.map.data + offset); }
uint32_t TWVI_statebyte(const TWV_PROJECT& project, uint32_t offset) { return project.map.data[offset]; }

bool TWVI_node(const TWV_PROJECT& project, int32_t node, TWV_NODE* out) {
    const TWV_MAP& m = project.map;
    if (!m.data || node < 0 || node >= m.nodes) return false;
    // The index holds positions in 4-byte units, so an entry of 20 puts the record at byte 80.
    // Negative entries were refused by FindNodes.
    const uint8_t* r = m.data + uint32_t(int16_t(BYTES_get16(m.data + m.nodeindex + 2 * uint32_t(node)))) * 4;
    out->sample = int16_t(BYTES_get16(r));
    out->track = r[2];
    // One byte carries two fields: 0x85 means section 5 with the permanent flag set.
    out->section = r[3] & 0x7F;
    out->permanent = r[3] >> 7;
    out->bars = r[4];
    out->beats = r[5];
    out->unit = r[6];
    out->interval = r[7];
    out->firstbeat = r[8];
    out->repeat = r[9];
    out->remap = r[10];
    out->branches = r[11];
    return true;
}

// Unlike TWVI_node this checks nothing, so node must be in range and index below that node's
// branch count. Branches are four bytes each after the 12-byte header, which puts branch 2 at byte
// 20 of the record.
TWV_BRANCH TWVI_branch(const TWV_PROJECT& project, int32_t node, int32_t index) {
    const TWV_MAP& m = project.map;
    const uint8_t* r = m.data + uint32_t(int16_t(BYTES_get16(m.data + m.nodeindex + 2 * uint32_t(node)))) * 4;
    const uint8_t* b = r + TWV_NODEHEADER + 4 * uint32_t(index);
    return TWV_BRANCH{int8_t(b[0]), int8_t(b[1]), int16_t(BYTES_get16(b + 2))};
}

bool TWVI_sample(const TWV_PROJECT& project, int32_t node, uint32_t* position, int32_t* length) {
    TWV_NODE n;
    // Marker nodes (0) and loop nodes (-1) have no sample; for them the outputs are left
    // untouched.
    if (!TWVI_node(project, node, &n) || n.sample < 1) return false;
    // Samples count from 1 and take eight bytes each, so sample 3 is found 16 bytes into the
    // table.
    const uint32_t at = project.map.sampletable + 8 * uint32_t(n.sample - 1);
    *position = BYTES_get32(project.map.data + at);
    *length = int32_t(BYTES_get32(project.map.data + at + 4));
    return true;
}

namespace {

// The node records lie between the index and the event table, which follows the last one.
bool FindNodes(TWV_MAP* m) {
    const uint8_t* data = m->data;
    const uint32_t indexEnd = m->nodeindex + 2u * m->nodes;
    if (indexEnd > m->size) return Damaged("node index");
    uint32_t lastEnd = 0;
    // Walking backwards meets the last node first. Its end fixes where the event table starts, and
    // every other record must end at or before that point.
    for (int32_t n = m->nodes - 1; n >= 0; --n) {
        const int32_t word = int16_t(BYTES_get16(data + m->nodeindex + 2 * uint32_t(n)));
        // Signed 64-bit arithmetic keeps a negative position negative, so the comparison with
        // indexEnd catches it.
        const int64_t at = int64_t(word) * 4;
        if (at < indexEnd || at + TWV_NODEHEADER > m->size) return Damaged("node position");
        // The branch count in byte 11 may be read only because the whole header was just shown to
        // fit in the file.
        const uint32_t end = uint32_t(at) + TWV_NODEHEADER + 4u * data[at + 11];
        if (end > m->size || (lastEnd && end > lastEnd)) return Damaged("node record");
        if (n == m->nodes - 1) lastEnd = end;
    }
    m->eventtable = lastEnd;
    return true;
}

// The event table, the states, the offset table with the remap lists, the track table, and the
// sample table to the end of the file.
bool FindTables(TWV_MAP* m) {
    const uint8_t* data = m->data;
    const uint32_t tableBytes = uint32_t(m->tracks) * m->events * m->sections;
    // Rounds up to a multiple of four: a 50-byte event table occupies 52.
    m->statetable = m->eventtable + ((tableBytes + 3) & ~3u);
    m->offsettable = m->statetable + 4u * m->states;
    const uint32_t offsetsEnd = m->offsettable + 4u * (m->remaps + 1u);
    // The event table and states lie before this end, so the one test covers all three tables.
    if (offsetsEnd > m->size) return Damaged("event table");
    uint32_t previous = offsetsEnd;
    // There is one position more than there are remap lists. They may not run backwards, and after
    // the loop previous holds the last one, the start of the track table.
    for (uint32_t k = 0; k <= m->remaps; ++k) {
        // Widened before multiplying, so that a huge position cannot wrap round to a small,
        // plausible one.
        const uint64_t at = uint64_t(BYTES_get32(data + m->offsettable + 4 * k)) * 4;
        if (at < previous || at > m->size) return Damaged("offset table");
        previous = uint32_t(at);
    }
    const uint64_t trackEnd = uint64_t(previous) + 4u * m->tracks;
    if (trackEnd > m->size) return Damaged("track table");
    m->sampletable = uint32_t(trackEnd);
    // A remainder of fewer than eight bytes at the end of the file is not counted as a sample.
    m->samplecount = (m->size - m->sampletable) / 8;
    for (uint32_t i = 0; i < tableBytes; ++i)
        if (data[m->eventtable + i] >= m->states) return Damaged("event table entry");
    // The target is the signed upper half of the state word. Only its upper limit is tested, so
    // negative values are accepted.
    for (uint32_t v = 0; v < m->states; ++v)
        if (int16_t(BYTES_get16(data + m->statetable + 4 * v + 2)) >= int32_t(m->nodes)) return Damaged("event state");
    // All remap lists lie end to end, so one walk from the first position to the track table
    // covers them. With no lists the two are equal and the loop does not run.
    for (uint32_t at = BYTES_get32(data + m->offsettable) * 4; at + 4 <= previous; at += 4) {
        const int32_t to = int16_t(BYTES_get16(data + at));
        if (to < 0 || to >= m->nodes) return Damaged("remap entry");
    }
    return true;
}

// Every index a node holds: its track, sample, remap list and branch targets.
bool CheckNodes(const TWV_MAP& m) {
    // The node and branch readers take a project, so the map is wrapped in a temporary one; they
    // read nothing else from it.
    TWV_PROJECT probe{};
    probe.map = m;
    for (int32_t n = 0; n < m.nodes; ++n) {
        TWV_NODE node;
        TWVI_node(probe, n, &node);
        if (node.track >= TWV_MAXTRACKS) return Damaged("node track");
        if (node.sample < -1 || (node.sample > 0 && uint32_t(node.sample) > m.samplecount))
            return Damaged("sample index");
        // Lists are numbered from 1 and 0 means none, so with two lists the values 0, 1 and 2 all
        // pass.
        if (node.remap > m.remaps) return Damaged("remap list");
        for (int b = 0; b < node.branches; ++b)
            if (TWVI_branch(probe, n, b).target >= int32_t(m.nodes)) return Damaged("branch target");
    }
    return true;
}

}  // namespace

// The sections are found in the file's order and every position and index is checked against
// the file before the map is taken: a bad map is refused whole.
bool TWVI_readmap(const uint8_t* data, uint32_t size, TWV_MAP* map) {
    // The size test comes first because the comparison and the version check below read the first
    // six bytes.
    if (!data || size < 6 || std::memcmp(data, "xVWT", 4) != 0) {
        TWVI_message("TWV_addmapfile - TUNEWEAVE MAP FILE ID IS INCORRECT.\n");
        return false;
    }
    if (data[4] != 3 || data[5] != 2) {
        TWVI_message("LIBRARY IS VERSION %d.%d, GENERATED DATA IS VERSION %d.%d.\n", 3, 2, data[4], data[5]);
        return false;
    }
    if (size < TWV_MAPHEADER) return Damaged("short header");
    TWV_MAP m{};
    // The map points into the caller's data instead of copying it, so that memory must stay valid
    // and unchanged while the project is loaded.
    m.data = data;
    m.size = size;
    m.projectid = data[12];
    m.tracks = data[13];
    m.sections = data[14];
    m.events = data[15];
    m.states = data[16];
    m.remaps = data[17];
    m.nodes = BYTES_get16(data + 18);
    m.nodeindex = TWV_MAPHEADER;
    // The id becomes a shift for the handle; above 3 it would leave the four id bits and run into
    // the instance bits.
    if (m.projectid > 3) return Damaged("project id");
    if (m.nodes == 0) return Damaged("no nodes");
    // The order matters: FindTables starts from the event table position that FindNodes sets, and
    // CheckNodes needs both the proven record bounds and the sample count. The caller's map is
    // written only after all three succeed.
    if (!FindNodes(&m) || !FindTables(&m) || !CheckNodes(m)) return false;
    *map = m;
    return true;
}

const char* TWV_author(void) { return "TUNEWEAVE interactive music library, version 3.2"; }

void TWV_setnodecallback(TWV_NODECALLBACK callback) { TWVI_state.nodecallback = callback; }

int TWV_addmapfile(const void* file, uint32_t size) {
    TWVI_LOCK lock;
    // Must precede the status test and the slot search, since it resets both.
    if (!TWVI_state.initialised) TWVI_init();
    if (TWVI_state.status) return TWV_ERR_BUSY;
    TWV_MAP map;
    if (!TWVI_readmap(static_cast<const uint8_t*>(file), size, &map)) return TWV_ERR_FAILED;
    int instance = 0;
    TWV_PROJECT* slot = nullptr;
    for (TWV_PROJECT& p : TWVI_projects) {
        if (p.map.data && p.map.projectid == map.projectid) ++instance;
        if (!p.map.data && !slot) slot = &p;
    }
    if (!slot || instance >= 4) {
        TWVI_message("TWV_addmapfile - can't add any more projects.");
        return TWV_ERR_FAILED;
    }
    ClearProject(slot);
    slot->map = map;
    // The second loaded map with project id 2 gets 0x04000000 | 0x20000000 = 0x24000000.
    slot->handle = (0x1000000u << map.projectid) | (0x10000000u << instance);
    slot->streamwindow = 50;
    slot->bankwindow = 10;
    slot->twinfade = 1000;
    slot->initcontrol = 0;
    // The result is the project id, 0 to 3, not the handle that other operations take.
    return map.projectid;
}

uint32_t TWV_trackmemsize(int32_t maxrequests, int32_t maxchunks) {
    uint32_t stream = 0;
    if (maxchunks > 0) stream = TWVX_memsize(maxrequests, maxchunks) + 0x20000;
    const uint32_t bytes = TWV_TRACKRECORD + 12u * uint32_t(maxrequests) + stream;
    // Always moves up to the next multiple of 16, even from an exact one. Four requests without
    // chunks need 216 + 48 = 264 bytes and give 272, the same figure TWV_createtrack computes as
    // streamAt.
    return (bytes / 16 + 1) * 16;
}

int TWV_createtrack(uint32_t project, int32_t trackid, const char* filename, int32_t latency,
                    const SND_PLAYPARAMS* play, int32_t maxrequests, int32_t maxchunks, void* memory,
                    uint32_t memsize, const void* bankimage) {
    TWVI_LOCK lock;
    if (Busy()) return TWV_ERR_BUSY;
    if (trackid < 0 || trackid > 23) {
        TWVI_message("TWV_createtrack - trackID cannot exceed 23.\n");
        return TWV_ERR_FAILED;
    }
    TWV_PROJECT* p = nullptr;
    for (TWV_PROJECT& q : TWVI_projects)
        if (TWVI_projectmatches(q, project)) {
            p = &q;
            break;
        }
    if (!p) {
        TWVI_message("TWV_createtrack - invalid project handle.\n");
        return TWV_ERR_FAILED;
    }
    // Chunks and a latency of 50 ms or more must come together: latency 20 with chunks is refused,
    // and so is latency 50 without them.
    if ((maxchunks != 0) != (latency >= 50)) {
        TWVI_message("TWV_createtrack - latency cannot be < 50 if maxchunks is non-zero.\n");
        return TWV_ERR_FAILED;
    }
    if (p->tracks[trackid]) return TWV_ERR_INUSE;
    // Leaves room for the terminator in the 128-byte field that strcpy fills below.
    if (!filename || std::strlen(filename) >= TWV_NAMESIZE) {
        TWVI_message("TWV_createtrack - file name must be shorter than %d characters.\n", TWV_NAMESIZE);
        return TWV_ERR_FAILED;
    }
    const uint32_t ringEnd = TWV_TRACKRECORD + 12u * uint32_t(maxrequests);
    const uint32_t streamAt = (ringEnd / 16 + 1) * 16;
    // The upper limit of 255 is what the record's one-byte maxrequests can hold.
    if (maxrequests < 1 || maxrequests > 255 || !memory || memsize < streamAt) {
        TWVI_message("TWV_createtrack - track memory too small for %d requests.\n", maxrequests);
        return TWV_ERR_FAILED;
    }
    // The record sits at the very start of the caller's block, which is why TWV_destroytrack can
    // return the track pointer as the memory to free. The request ring follows it, then the voice
    // layer's share from streamAt.
    TWV_TRACK* t = static_cast<TWV_TRACK*>(memory);
    *t = TWV_TRACK{};
    t->id = uint8_t(trackid);
    t->control = p->initcontrol;
    t->fadetarget = -1;
    t->volume = int8_t(TWVI_state.defaultvolume);
    t->maxrequests = uint8_t(maxrequests);
    t->latency = uint16_t(latency);
    t->loopnode = t->eventrestore = t->sectionnode = t->node = t->savednode = -1;
    t->nodevolume = 127;
    t->voice = -1;
    t->request = -1;
    t->ring = reinterpret_cast<TWV_REQUEST*>(static_cast<uint8_t*>(memory) + TWV_TRACKRECORD);
    for (int i = 0; i < maxrequests; ++i) t->ring[i] = TWV_REQUEST{-1, 0, -1};
    std::strcpy(t->filename, filename);
    DisplayName(p->handle, filename, t->displayname);
    // Remembers whether this call started the voice layer, so that a failed open undoes only its
    // own start.
    const bool started = !TWVX_running();
    if (started) {
        // Static, so the table outlives this call after its address has been handed over.
        static const TWVX_SERVICES kServices = {TWVI_servicestreams, TWVI_servicebanks, TWV_shutdown};
        TWVX_init(&kServices);
    }
    const int slot = TWVX_open(filename, t->displayname, play, maxrequests, maxchunks,
                               static_cast<uint8_t*>(memory) + streamAt, memsize - streamAt, bankimage);
    // The track is not in its project yet, so on failure nothing here refers to the caller's
    // memory any more.
    if (slot < 0) {
        if (started && !AnyTrack()) TWVX_release();
        return slot;
    }
    t->voice = slot;
    p->tracks[trackid] = t;
    return int(p->handle | (1u << trackid));
}

// Destroys at most one track per call, the first that matches. To empty a mask, a caller repeats
// the call and frees each result until it gets null.
void* TWV_destroytrack(uint32_t mask) {
    void* memory = nullptr;
    {
        TWVI_LOCK lock;
        if (Busy()) return nullptr;
        for (TWV_PROJECT& p : TWVI_projects) {
            if (!TWVI_projectmatches(p, mask)) continue;
            for (int id = 0; id < TWV_MAXTRACKS && !memory; ++id) {
                TWV_TRACK* t = p.tracks[id];
                if (!(mask & (1u << id)) || !t) continue;
                TWVX_close(t->voice);
                p.tracks[id] = nullptr;
                memory = t;
            }
            // Nothing matched in this project, so the search goes on to the next.
            if (!memory) continue;
            // Losing its last track unloads the project: the slot and its map pointer are cleared,
            // and the map must be added again before new tracks can be created.
            if (std::none_of(std::begin(p.tracks), std::end(p.tracks), [](TWV_TRACK* t) { return t != nullptr; })) {
                ClearProject(&p);
                // After the sort p may show a different project, so the loop must end here, as the
                // break below does.
                SortProjects();
            }
            break;
        }
    }
    // The lock's block has closed by now, so this call is made without it. A call that destroyed
    // nothing does not shut the voice layer down, even when no tracks are left.
    if (memory && !AnyTrack()) TWVX_shutdown();
    return memory;
}

void TWV_shutdown(void) {
    TWV_destroytrack(0xFFFFFFFFu);
    TWVI_LOCK lock;
    // Guarded operations are refused from here on, and the next TWV_addmapfile runs TWVI_init,
    // which resets every slot.
    TWVI_state.initialised = false;
    TWVI_state.status = 0;
    TWVI_state.current = nullptr;
}

int TWV_status(uint32_t track, TWV_STATUS* status) {
    TWVI_LOCK lock;
    // There is no Busy test, so a track can be queried even while a project is selected.
    TWV_TRACK* t = TWVI_gettrackptr(track);
    if (!t || !status) {
        TWVI_message("TWV_status - bad trackhandle %d\n", int(track));
        return TWV_ERR_BADHANDLE;
    }
    int32_t elapsed = 0, remaining = 0;
    const int r = TWVX_status(t->voice, &elapsed, &remaining);
    *status = TWV_STATUS{-1, 0, 0, 0, t->node};
    // With a negative result the caller still gets a filled structure: node -1, zero times and the
    // node queued last.
    if (r >= 0) {
        status->totalms = elapsed + remaining;
        status->remainingms = remaining;
        // The voice layer reports only a request handle; the ring maps it back to the node and
        // beat it was queued for.
        for (int i = 0; i < t->maxrequests; ++i)
            if (t->ring[i].request == r) {
                status->node = t->ring[i].node;
                status->beat = t->ring[i].beat;
            }
    }
    return r;
}

int TWV_latency(uint32_t track, int32_t ms) {
    TWVI_LOCK lock;
    TWV_TRACK* t = TWVI_gettrackptr(track);
    if (!t) {
        TWVI_message("TWV_latency - bad trackhandle %d\n", int(track));
        return TWV_ERR_BADHANDLE;
    }
    // Limits the value to what the 16-bit field can hold instead of letting it wrap.
    t->latency = uint16_t(std::clamp(ms, 0, 0xFFFF));
    return 0;
}

int TWV_control(uint32_t mask, int32_t value) {
    TWVI_LOCK lock;
    if (Busy()) return TWV_ERR_BUSY;
    if (value < 0 || value > 127) {
        TWVI_message("TWV_control - CONTROLLER VALUE OUT OF RANGE.\n");
        return TWV_ERR_FAILED;
    }
    // The track bits are all switched on, so even a single track's handle changes the control
    // level of its whole project.
    ForMaskedTracks(mask | kTrackBits, [&](TWV_PROJECT&, TWV_TRACK* t) { t->control = uint8_t(value); });
    return 0;
}

int TWV_volume(uint32_t mask, int32_t percent) {
    TWVI_LOCK lock;
    if (Busy()) return TWV_ERR_BUSY;
    percent = std::clamp(percent, 0, 100);
    // Only the exact full mask changes the default that later tracks start with.
    if (mask == 0xFFFFFFFFu) TWVI_state.defaultvolume = percent;
    ForMaskedTracks(mask, [&](TWV_PROJECT&, TWV_TRACK* t) {
        t->volume = int8_t(percent);
        // The track's percentage scales the node's own volume: 127 at 50 percent gives 63.
        TWVX_volume(t->voice, t->nodevolume * percent / 100);
    });
    return 0;
}

int TWV_fade(uint32_t mask, int32_t target, int32_t ms) {
    TWVI_LOCK lock;
    if (Busy()) return TWV_ERR_BUSY;
    target = std::clamp(target, 0, 127);
    ForMaskedTracks(mask, [&](TWV_PROJECT&, TWV_TRACK* t) {
        TWVX_fade(t->voice, target, ms);
        t->fadetarget = int8_t(target);
        // Converts the 0..127 target to the nearest percentage, so that later volume changes start
        // from it: 64 gives 6463 / 127 = 50, and 127 gives 100.
        t->volume = int8_t((target * 100 + 63) / 127);
        TWVX_volume(t->voice, t->nodevolume * t->volume / 100);
    });
    return 0;
}

// Pause and stop as the event queue needs them, without the guard of the public operations.
void TWVI_pauseall(uint32_t mask, int32_t flag) {
    // The library-wide flag follows only the exact full mask; pausing by a narrower mask marks
    // just the tracks.
    if (mask == 0xFFFFFFFFu) TWVI_state.paused = flag != 0;
    ForMaskedTracks(mask, [&](TWV_PROJECT&, TWV_TRACK* t) {
        TWVX_pause(t->voice, flag);
        t->paused = flag != 0;
    });
}

void TWVI_stopall(uint32_t mask) {
    // Stopping ignores the mask's track bits and takes every track of the selected projects.
    ForMaskedTracks(mask | kTrackBits, [&](TWV_PROJECT&, TWV_TRACK* t) {
        TWVX_stop(t->voice);
        t->node = -1;
    });
}

int TWV_pause(uint32_t mask, int32_t flag) {
    TWVI_LOCK lock;
    if (Busy()) return TWV_ERR_BUSY;
    TWVI_pauseall(mask, flag);
    return 0;
}

int TWV_stop(uint32_t mask) {
    TWVI_LOCK lock;
    if (Busy()) return TWV_ERR_BUSY;
    TWVI_stopall(mask);
    return 0;
}

int TWV_setwindows(uint32_t mask, int32_t streamms, int32_t bankms) {
    TWVI_LOCK lock;
    if (Busy()) return TWV_ERR_BUSY;
    // The windows belong to the project, so track bits in the mask make no difference.
    for (TWV_PROJECT& p : TWVI_projects)
        if (TWVI_projectmatches(p, mask)) {
            p.streamwindow = streamms;
            p.bankwindow = bankms;
        }
    return 0;
}

int TWV_settwinfade(uint32_t mask, int32_t ms) {
    TWVI_LOCK lock;
    if (Busy()) return TWV_ERR_BUSY;
    for (TWV_PROJECT& p : TWVI_projects)
        if (TWVI_projectmatches(p, mask)) p.twinfade = ms;
    return 0;
}

void TWVI_usedefaultprinters(void) {
    // Replaces any callbacks installed before. TWVI_abort then hands its text to PrintAbort and
    // returns without reaching its built-in print.
    TWVI_state.abortcallback = PrintAbort;
    TWVI_state.messagecallback = PrintMessage;
}
