// TUNEWEAVE sequencing: walking the node graph, the event queue, synchronised starts and the two
// service passes (streams on the main thread, banks on the sound library's service thread).
#include <algorithm>
#include <climits>
#include <cstring>

#include "snd/sndsys.h"
#include "source/utilities/audio/tweave/tweave.h"
#include "source/utilities/audio/tweave/tweavex.h"

namespace {

// A queue entry's mask has a clear bit for each track that still has to take the event. kAll
// therefore means nobody is left to serve, and a mask of 0 marks an empty slot.
const uint32_t kAll = 0xFFFFFFFFu, kInstanceBits = 0xF0000000u, kIdBits = 0x0F000000u;
// A state that neither jumps nor sets a volume.
const uint32_t kNoState = 0xFFFF00FFu;

// Dereferences the selected project, so the helpers that use it must run between TWVI_select and
// TWVI_deselect.
TWV_PROJECT& Current() { return *TWVI_state.current; }

// The latency alone decides the kind: 49 ms makes a bank track, 50 ms a stream track. It also
// decides which service pass handles the track.
bool IsBank(const TWV_TRACK* t) { return t->latency < 50; }

// A state word holds a signed volume in the low byte, flags in the next and a signed target node
// in the upper half. kNoState unpacks to volume -1, no flags and target -1.
int8_t StateVolume(uint32_t state) { return int8_t(state & 0xFF); }
uint8_t StateFlags(uint32_t state) { return uint8_t(state >> 8); }
int16_t StateTarget(uint32_t state) { return int16_t(state >> 16); }

// Beats in the whole node, as beats is per bar: 4 bars of 3 beats give 12. The result is 0 when
// either is 0, so callers check before dividing by it.
int32_t Beats(const TWV_NODE& n) { return int32_t(n.bars) * n.beats; }

// Sample length, beat length and bar length of a playable node, in ms; 0 for a marker.
struct Timing {
    int32_t length = 0, beat = 0, bar = 0;
};
// Without bars or beats the whole sample counts as one beat, and without bars as one bar. A sample
// of 8000 ms with 4 bars of 4 beats gives a beat of 500 and a bar of 2000.
Timing TimingOf(int32_t node) {
    Timing t;
    TWV_NODE n;
    uint32_t position;
    if (!TWVI_node(Current(), node, &n) || !TWVI_sample(Current(), node, &position, &t.length)) return t;
    if (t.length < 0) t.length = 0;
    t.beat = n.beats && n.bars ? t.length / Beats(n) : t.length;
    t.bar = n.bars ? t.length / n.bars : t.length;
    return t;
}

int32_t Clamp32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// value plus as many steps as it takes to reach at least floor (none for a step below 1).
int64_t RaiseBySteps(int64_t value, int64_t floor, int64_t step) {
    // Rounds the number of steps up. With value 100, floor 450 and step 200 it adds (350 + 199) /
    // 200 = 2 steps and returns 500. The step test also keeps a zero out of the division.
    if (value < floor && step > 0) value += (floor - value + step - 1) / step * step;
    return value;
}

double Seconds(uint32_t ms) { return double(ms) / 1000.0; }

// Leaves sectionnode and eventrestore as they are, so TWVI_endevent can still find the track and
// give it its old volume back.
void StopTrack(TWV_TRACK* t) {
    TWVX_stop(t->voice);
    t->request = -1;
    t->node = -1;
}

// Null while no track qualifies as master. The index is only as fresh as the last assignment from
// TWVI_findmaster, which ServicePass repeats for each project.
TWV_TRACK* Master() {
    const int32_t m = Current().master;
    return m >= 0 ? Current().tracks[m] : nullptr;
}

// Finds what an event means for one track in one section. An event, track or section beyond the
// map's counts yields kNoState.
uint32_t StateAt(int32_t event, int32_t trackindex, int32_t section) {
    const TWV_MAP& m = Current().map;
    if (event < 0 || event >= m.events || trackindex >= m.tracks || section >= m.sections) return kNoState;
    // One byte per combination, ordered by track, then event, then section. With 10 events and 3
    // sections, track 2, event 4, section 1 is byte 2 * 30 + 4 * 3 + 1 = 73. That byte selects a
    // 4-byte word in the state table.
    const uint32_t at = m.eventtable + uint32_t(trackindex) * m.events * m.sections + uint32_t(event) * m.sections +
                        uint32_t(section);
    const uint32_t state = TWVI_word(Current(), m.statetable + 4 * TWVI_statebyte(Current(), at));
    TWV_NODE target;
    // A jump to a permanent node makes the state itself permanent, so the end of the event does
    // not undo it.
    if (TWVI_node(Current(), StateTarget(state), &target) && target.permanent)
        return state | uint32_t(TWV_STATE_PERMANENT) << 8;
    return state;
}

}  // namespace

// Takes the first branch whose range holds the track's control value, or at the armed loop node
// the loop counter. Returns -1 when no branch fits.
int32_t TWVI_nextnode(TWV_TRACK* t, int32_t n) {
    TWV_NODE node;
    if (TWVI_node(Current(), n, &node)) {
        int32_t value = t->control;
        if (n == t->loopnode && node.repeat != 0) {
            // A count of 3 offers the branches 3, 2, 1 and then 0 on successive visits. The visit
            // with 0 also disarms the loop, so that a later arrival loads the count afresh.
            value = t->loopcount & 0x7F;
            if (t->loopcount == 0)
                t->loopnode = -1;
            else
                --t->loopcount;
        }
        for (int b = 0; b < node.branches; ++b) {
            const TWV_BRANCH branch = TWVI_branch(Current(), n, b);
            if (branch.low <= value && value <= branch.high) {
                // A matching branch with a negative target ends the path, even if a later branch
                // would match too.
                if (branch.target < 0) break;
                return branch.target;
            }
        }
    }
    TWVI_message("( %s )  Dead end.\n", t->displayname);
    return -1;
}

// Substitutes a target according to the remap list of the node being left. A node without a list
// returns the target unchanged.
int32_t TWVI_remap(int32_t from, int32_t target) {
    TWV_NODE node;
    if (from < 0 || !TWVI_node(Current(), from, &node) || node.remap == 0) return target;
    const TWV_MAP& m = Current().map;
    // Lists are numbered from 1, and offsets count 4-byte words. List k runs from offset k - 1 up
    // to offset k, so the offset table needs one entry more than there are lists.
    const uint32_t begin = TWVI_word(Current(), m.offsettable + 4u * (node.remap - 1u)) * 4;
    const uint32_t end = TWVI_word(Current(), m.offsettable + 4u * node.remap) * 4;
    for (uint32_t at = begin; at + 4 <= end; at += 4) {
        const uint32_t entry = TWVI_word(Current(), at);
        // The upper half is the node to replace, the lower half its replacement. The scan goes on
        // after a hit, so entries chain: 5 to 9 followed by 9 to 12 turns 5 into 12.
        if (int16_t(entry >> 16) == target) target = int16_t(entry & 0xFFFF);
    }
    return target;
}

// Walks from target to the first node with a sample and returns it, or -1 at a dead end. The walk
// changes the track's section and loop counters on the way, so a caller that may have to retry
// must keep a copy of the track.
int32_t TWVI_nextplayable(TWV_TRACK* t, int32_t from, int32_t target) {
    int32_t n = TWVI_remap(from, target);
    // Markers and loops that never reach a sample would walk for ever: a graph that does is a
    // dead end.
    int32_t steps = int32_t(Current().map.nodes) * 130 + 16;
    TWV_NODE node;
    while (TWVI_node(Current(), n, &node) && node.sample <= 0) {
        if (--steps < 0) {
            TWVI_message("( %s )  Dead end.\n", t->displayname);
            return -1;
        }
        // Sample 0 marks a section: passing it makes it the track's current section and reports it
        // to the callback. A negative sample is a node that only steers the walk.
        if (node.sample == 0) {
            t->sectionnode = int16_t(n);
            if (TWVI_state.nodecallback) TWVI_state.nodecallback(TWVI_state.status, n);
        } else if (node.repeat != 0 && t->loopnode != n) {
            // Loaded only when the loop is not armed yet. Reloading on each pass would put the
            // counter back to its start and the loop would not run out.
            t->loopcount = node.repeat;
            t->loopnode = int16_t(n);
        }
        const int32_t next = TWVI_nextnode(t, n);
        if (next < 0) return -1;
        n = TWVI_remap(from, next);
    }
    if (n < 0) return -1;
    return TWVI_remap(from, n);
}

// The section comes from the track's own node. For a silent track it comes from the first track in
// index order that has a node, and failing that it is section 0.
uint32_t TWVI_eventindex(int32_t event, int32_t trackindex) {
    TWV_PROJECT& p = Current();
    int32_t section = 0;
    TWV_NODE node;
    const TWV_TRACK* own = trackindex >= 0 && trackindex < TWV_MAXTRACKS ? p.tracks[trackindex] : nullptr;
    if (own && own->node >= 0 && TWVI_node(p, own->node, &node)) {
        section = node.section;
    } else {
        for (const TWV_TRACK* t : p.tracks)
            if (t && t->node >= 0 && TWVI_node(p, t->node, &node)) {
                section = node.section;
                break;
            }
    }
    return StateAt(event, trackindex, section);
}

// Writes *state only when the event jumps or sets a volume, so the caller must fill it beforehand.
// The target is returned either way.
int32_t TWVI_eventnode(int32_t event, int32_t trackindex, uint32_t* state) {
    const uint32_t s = TWVI_eventindex(event, trackindex);
    if ((StateFlags(s) & TWV_STATE_JUMP) || StateVolume(s) >= 0) *state = s;
    return StateTarget(s);
}

// Picks the running, unpaused track with the largest latency, so a stream wins over a bank. On a
// tie the lower index stays. It stores masterlatency, but the caller has to assign the result to
// master.
int32_t TWVI_findmaster(TWV_PROJECT* p) {
    int32_t master = -1;
    for (int i = 0; i < TWV_MAXTRACKS; ++i) {
        const TWV_TRACK* t = p->tracks[i];
        if (!t || t->node < 0 || t->sectionnode < 0 || t->paused) continue;
        if (master < 0 || t->latency > p->tracks[master]->latency) master = i;
    }
    p->masterlatency = master >= 0 ? p->tracks[master]->latency : 0;
    return master;
}

// Returns the beat, counted from 1, at which target should start, and in *wait the ms until then.
// With no master, no usable section or no sync unit the answer is beat 1 at once.
int32_t TWVI_choosebeat(TWV_TRACK* t, int32_t target, int32_t section, int32_t* wait) {
    *wait = 0;
    TWV_TRACK* master = Master();
    TWV_NODE sec, masterNode;
    if (!master || master->sectionnode < 0 || !TWVI_node(Current(), section, &sec) || sec.unit == 0) return 1;
    if (!TWVI_node(Current(), master->node, &masterNode)) return 1;
    const Timing m = TimingOf(master->node), tg = TimingOf(target);
    int32_t elapsed = -1, remaining = -1;
    if (TWVX_status(master->voice, &elapsed, &remaining) < 0 || elapsed < 0 || remaining < 0) {
        TWVI_abort("TWVI_choosebeat: can't synch to idle track.\n");
        return 1;
    }
    // 64 bits: the lengths come from the map file.
    int64_t left = remaining, played = elapsed;
    // A bank voice plays one beat, so its status covers that beat alone, and master->beat already
    // names the next one. With 16 beats of 500 ms and beat 5 next, 12 beats or 6000 ms are added
    // to what is left.
    if (IsBank(master) && master->beat > 0) {
        left += int64_t(master->beatlength) * (Beats(masterNode) - (master->beat - 1));
        played = m.length - left;
    }
    // Moves the position on to the earliest moment at which this track can be heard.
    played += t->latency;
    // Lines up the two ends. With 3000 ms left, a target of 8000, a master of 10000 and a latency
    // of 100, -5000 is raised by one master length to 5000. The target then ends at 13000,
    // together with the master's next round.
    if (sec.unit == TWV_SYNC_END) {
        *wait = Clamp32(RaiseBySteps(left - tg.length, t->latency, m.length));
        return 1;
    }
    if (sec.unit == TWV_SYNC_BEAT) {
        if (tg.length <= 0 || tg.beat <= 0) return 1;
        // With 1300 ms played and beats of 500 ms, the next boundary is at 1500, so the wait is
        // 200. Two beats are over and the third is sounding, hence beat 1300 / 500 + 2 = 4.
        played %= tg.length;
        *wait = Clamp32((played / tg.beat + 1) * tg.beat - played);
        return int32_t(played / tg.beat + 2);
    }
    // The remaining units need a bar grid. Without the master's beats, or the section's first beat
    // and interval, there is nothing to align to, and the track starts at once.
    if (!masterNode.beats || !sec.firstbeat || !sec.interval || m.bar <= 0) return 1;
    // Converts the master's beat into the section's unit, multiplying first to lose less in the
    // division. A master beat of 500 ms in unit 4 is 250 ms in unit 8.
    const int64_t unit = int64_t(m.beat) * masterNode.unit / sec.unit;
    const int64_t pos = played % m.bar;
    // Sync points lie at this offset into the bar and then every interval * unit ms. With first 0,
    // position 1300, interval 2 and unit 500, -1300 is raised by two steps of 1000, so the next
    // point is 700 ms away.
    const int64_t first = (sec.firstbeat - 1) * unit;
    const int32_t bar = int32_t(played / m.bar + 1);
    TWVI_message("                master streambeatlen %d ms, ends %d ms\n", m.beat, Clamp32(left));
    TWVI_message("                earliest overlay time at %d ms in bar %d\n", int32_t(pos), bar);
    TWVI_message("                first synch time at %d ms in bar %d\n", Clamp32(first), bar);
    // The wait counts from the start of the master's bar, as the library has always done.
    const int64_t next = RaiseBySteps((first > 0 ? first : 0) - pos, 0, sec.interval * unit);
    const int32_t w = Clamp32(next + played - pos);
    TWVI_message("                next synchable time in %d ms\n", w);
    *wait = w;
    return 1;
}

// Undoes the event on each track that recorded it in eventrestore. Return mode 2 stops a track
// that was silent before, mode 1 sends it back into the graph at savednode. Any other mode
// restores just the volume.
void TWVI_endevent(int32_t event) {
    for (TWV_TRACK* t : Current().tracks) {
        if (!t || t->sectionnode < 0 || t->eventrestore != event) continue;
        // The mask keeps the value within 0 to 127, the range TWVX_volume accepts. The track
        // volume then scales it as a percentage: node volume 80 at 50 gives 40.
        t->nodevolume = t->savedvolume & 0x7F;
        TWVX_volume(t->voice, t->nodevolume * t->volume / 100);
        if (t->returnmode == 2) {
            t->request = -1;
            t->node = -1;
            t->waituntil = 0;
            t->sectionnode = -1;
        } else if (t->returnmode == 1) {
            t->node = int16_t(TWVI_nextplayable(t, 0, t->savednode));
            t->beat = 1;
            t->waituntil = 0;
            // Must be cleared before the call. If the walk found no node, TWVI_queuenode ends the
            // event named in eventrestore, and the two functions would call each other without
            // end.
            t->eventrestore = -1;
            TWVI_queuenode(t, false);
        }
        t->eventrestore = -1;
    }
}

// Hands the track's current node, or a bank's current beat, to the voice. Returns the request or
// voice number, 0 when the track stops or was sent back by the end of its event, and a negative
// error. Track fields may already have changed when it fails, so callers restore their own copy.
int TWVI_queuenode(TWV_TRACK* t, bool flush) {
    TWV_PROJECT& p = Current();
    const uint32_t now = TWVX_time();
    if (t->node < 0) {
        t->request = -1;
        if (t->sectionnode >= 0) {
            const int32_t event = t->eventrestore;
            // Ending the event can give this track a node again, and in that case the nested call
            // has already queued it. That is why node is tested once more below.
            if (event >= 0) TWVI_endevent(event);
            // Unless the end of the event sent it back into the graph, the track stops here.
            if (t->node < 0) {
                t->sectionnode = -1;
                TWVI_message("( %-8s )%.1s Will stop at %.3f\n", t->displayname, TWVI_state.tag,
                             Seconds(now + uint32_t(TWVX_buffered(t->voice))));
                if (event >= 0) TWVI_message("                restored track volumes before event %d\n", event);
            }
        }
        return 0;
    }
    const bool bank = IsBank(t);
    const int32_t buffered = TWVX_buffered(t->voice);
    int32_t hold = 0;
    if (!bank) {
        // Nothing is playing, so the buffer is filled but held, and ReleaseHold lets it go at
        // holdrelease. That time is the synchronised start if one is set, otherwise one latency
        // from now.
        if (buffered == 0) {
            hold = -1;
            t->holdrelease = t->waituntil ? t->waituntil : now + t->latency;
            if (t->waituntil)
                TWVI_message("( %-8s )  Set buffer hold, release at %.3f\n", t->displayname, Seconds(t->holdrelease));
        } else {
            hold = 100;
        }
        t->beat = 0;
    } else if (t->beat == 0) {
        t->beat = 1;
    }
    // While an event is in the queue and sound is still buffered, -1 leaves the voice's volume
    // alone. A new level would otherwise be heard on the sound still playing out.
    const int32_t volume = p.queue[0].mask == 0 || buffered == 0 ? t->nodevolume * t->volume / 100 : -1;
    uint32_t position = 0;
    int32_t length = 0;
    TWVI_sample(p, t->node, &position, &length);
    TWVI_message("( %-8s )%.1s Queue node %d, offset 0x%X, beat %d\n", t->displayname, TWVI_state.tag, t->node,
                 unsigned(position), t->beat);
    const int r = TWVX_queuefile(t->voice, hold, t->filename, position, volume, t->beat, flush);
    if (r < 0) {
        TWVI_message("TWVI_queuenode - TWVX_queuefile failed, result = %d\n", r);
        return r;
    }
    // Kept before the bank branch advances t->beat, so the ring records the beat that was really
    // queued.
    const int32_t beat = t->beat;
    if (bank) {
        TWV_NODE node, sec;
        TWVI_node(p, t->node, &node);
        t->beatlength = Beats(node) ? length / Beats(node) : length;
        t->waituntil = 0;
        TWV_TRACK* master = Master();
        if (master && master != t && TWVI_node(p, t->sectionnode, &sec) && sec.unit == TWV_SYNC_BEAT) {
            const int32_t masterBeat = TimingOf(master->node).beat;
            int32_t elapsed = 0, remaining = 0;
            if (masterBeat > 0 && TWVX_status(master->voice, &elapsed, &remaining) >= 0 && remaining >= 0) {
                // The next beat is timed to the master's beat boundary. With 1700 ms remaining and
                // master beats of 500 the boundary is 200 ms away. That is under half of an own
                // beat of 500, so one master beat is added and the wait is 700.
                int32_t w = remaining % masterBeat;
                if (w < t->beatlength / 2) w += masterBeat;
                t->waituntil = now + uint32_t(w);
            }
        }
        // After the last beat the counter becomes 0, which tells TWVI_nextqueue that the node is
        // finished and the graph must be followed.
        if (++t->beat > Beats(node)) t->beat = 0;
    }
    t->ring[t->ringpos] = TWV_REQUEST{t->node, beat, r};
    // Wraps at maxrequests, which must be above 0. The oldest entry is overwritten.
    t->ringpos = uint8_t((t->ringpos + 1) % t->maxrequests);
    t->request = r;
    return r;
}

// Moves a track on by one step: the next beat of a bank's node, a start that was waiting for its
// time, or the next node in the graph.
int TWVI_nextqueue(TWV_TRACK* t) {
    // If queueing fails, the copy undoes the walk as well, loop counter and section included. The
    // next pass can then repeat the same step rather than skip one.
    const TWV_TRACK copy = *t;
    TWV_NODE node;
    const bool insideBeats = IsBank(t) && TWVI_node(Current(), t->node, &node) && t->beat >= 1 && t->beat <= Beats(node);
    // A synchronised start chose this node and waited for its time: it plays now, a stream
    // held until that time.
    const bool pending = t->pending;
    t->pending = 0;
    if (!pending && !insideBeats) {
        const int32_t next = TWVI_nextnode(t, t->node);
        t->node = int16_t(next < 0 ? -1 : TWVI_nextplayable(t, t->node, next));
    }
    // A pending start keeps its time until TWVI_queuenode has read it as the hold's release time.
    // Afterwards a stream drops it, while a bank's value was replaced with the time of its next
    // beat.
    if (!pending) t->waituntil = 0;
    const int r = TWVI_queuenode(t, false);
    if (pending && !IsBank(t)) t->waituntil = 0;
    if (r < 0) *t = copy;
    return r;
}

namespace {

// A jump queued by TWV_jump: the track goes straight to the node.
void StartJump(TWV_TRACK* t, const TWV_EVENT& head) {
    // Jumps are coded as -1 - node, which keeps them apart from event numbers: node 7 is stored as
    // -8, and -1 - (-8) gives 7 again.
    const int32_t n = -1 - head.event;
    t->node = int16_t(TWVI_nextplayable(t, t->node, n));
    TWVI_queuenode(t, head.sync);
    TWV_NODE node;
    // The walk may have passed further markers and left the last one in sectionnode. A jump to a
    // marker makes that marker the section.
    if (TWVI_node(Current(), n, &node) && node.sample == 0) t->sectionnode = int16_t(n);
}

// The state's node volume; unless permanent, the event's end gives the old one back.
void ApplyVolume(TWV_TRACK* t, const TWV_EVENT& head, uint8_t flags, int8_t volume) {
    if (flags & TWV_STATE_PERMANENT) {
        t->returnmode = 0;
        t->savednode = -1;
        t->eventrestore = -1;
    } else {
        t->savedvolume = t->nodevolume;
        t->returnmode = t->nodeflags;
        t->savednode = t->node;
        t->eventrestore = head.event;
    }
    t->nodevolume = uint8_t(volume);
}

// The jump of an event state to its target. False when the track must try again later: its
// stop was put off to the event's end time.
bool JumpTo(TWV_TRACK* t, TWV_EVENT& head, const TWV_TRACK& before, uint8_t flags, int32_t target, bool* queued) {
    *queued = true;
    if (!(flags & TWV_STATE_PERMANENT)) {
        // A track that was in a section goes back into the graph when the event ends (1), while
        // one that was not is stopped again (2).
        t->returnmode = t->sectionnode >= 0 ? 1 : 2;
        t->savednode = int16_t(target);
        t->eventrestore = head.event;
    }
    const int32_t next = TWVI_nextplayable(t, t->node, target);
    if (next < 0) {
        // A playing track that would fall silent does so at the event's end time instead. The
        // deadline then equals endtime, so this test fails on the next try and the stop goes
        // through.
        if (before.node >= 0 && !head.sync && head.deadline < head.endtime) {
            head.deadline = head.endtime;
            TWVI_message("( %-8s )  *** Delay stop till %d ms.\n", t->displayname, int(head.deadline));
            return false;
        }
        if (!head.sync)
            TWVI_message("( %-8s )  Finish buffer (%d ms) then stop.\n", t->displayname, TWVX_buffered(t->voice));
        else
            TWVX_stop(t->voice);
        t->request = -1;
        t->sectionnode = -1;
        t->node = -1;
        return true;
    }
    int32_t beat = 1, wait = 0;
    // The master is the reference the others align to, so it starts at beat 1 without waiting.
    if (t->id != Current().master) beat = TWVI_choosebeat(t, next, t->sectionnode, &wait);
    t->node = int16_t(next);
    t->beat = int8_t(beat);
    if (wait <= 0) {
        *queued = TWVI_queuenode(t, head.sync) >= 0;
        return true;
    }
    // The node is chosen but not queued yet. TWVI_nextqueue sees the flag when waituntil comes due
    // and queues it without walking on.
    t->pending = 1;
    t->waituntil = TWVX_time() + uint32_t(wait);
    TWVI_message("                start buffering at %.3f\n", Seconds(t->waituntil));
    // Keeps RetireHead from removing the event before the delayed start has come.
    if (t->waituntil > head.endtime) head.endtime = t->waituntil;
    return true;
}

}  // namespace

// Applies the head event to one track and marks the track as served in the event's mask. A put-off
// stop returns before that with the track restored, so a later pass tries again.
bool TWVI_startevent(TWV_TRACK* t) {
    TWV_EVENT& head = Current().queue[0];
    const TWV_TRACK before = *t;
    const uint32_t bit = 1u << t->id;
    if (head.event < 0) {
        StartJump(t, head);
        head.mask |= bit;
        return true;
    }
    // TWVI_eventnode may leave this untouched. It then restates what the track has: volume 90 on
    // node 12 gives 0x000C005A without flags, and the same volume is applied again.
    uint32_t state = uint32_t(t->nodevolume) | uint32_t(uint16_t(t->node)) << 16;
    TWVI_eventnode(head.event, t->id, &state);
    uint8_t flags = StateFlags(state);
    if (head.twin) flags |= TWV_STATE_TWIN;
    const int8_t volume = StateVolume(state);
    const bool applied = volume >= 0;
    if (applied) ApplyVolume(t, head, flags, volume);
    if (flags & TWV_STATE_TWIN) {
        t->nodeflags |= TWV_NODE_TWIN;
        // A playing twin keeps its node, as the other instance fades it out when taking over. A
        // silent one starts at volume 0 and is faded up in ReleaseHold.
        if (t->node >= 0) {
            TWVI_message("( %-8s )  No change, vol now %d. Twin will trigger fade to 0.\n", t->displayname,
                         t->nodevolume);
            head.mask |= bit;
            return true;
        }
        TWVI_message("( %-8s )  Jump to node, begin with volume 0.\n", t->displayname);
        t->nodevolume = 0;
    }
    bool ok = applied;
    if (flags & TWV_STATE_JUMP) {
        t->waituntil = 0;
        const int32_t target = StateTarget(state);
        if (target >= 0 && !JumpTo(t, head, before, flags, target, &ok)) {
            *t = before;
            return false;
        }
    }
    head.mask |= bit;
    // A jump without a volume that queued nothing gives the track its former fields back. Its bit
    // is already set, so the event does not wait for it.
    if (!ok && !applied) {
        *t = before;
        return false;
    }
    return ok;
}

// Brings the voices of the masked tracks to their node volume.
void TWVI_setvolumes(uint32_t mask) {
    for (int i = 0; i < TWV_MAXTRACKS; ++i) {
        TWV_TRACK* t = Current().tracks[i];
        if (!t || !(mask & (1u << i)) || t->node < 0) continue;
        // A fade still under way is left alone. Once the voice has reached the target, a fade to 0
        // stops the track, and other targets give way to the node volume.
        if (t->fadetarget >= 0 && t->fadetarget * t->volume / 100 != TWVX_getvolume(t->voice)) continue;
        if (t->fadetarget == 0) {
            StopTrack(t);
        } else {
            const int r = TWVX_volume(t->voice, t->nodevolume * t->volume / 100);
            if (r < 0) TWVI_message("( %-8s )  TWVI_setvolumes error %d\n", t->displayname, r);
        }
        t->fadetarget = -1;
    }
}

// Gives the same deadline to each loaded project with this event at its head, so twin instances
// start together.
void TWVI_setdeadline(int32_t event, uint32_t deadline) {
    for (TWV_PROJECT& p : TWVI_projects)
        if (p.map.data && p.queue[0].mask && p.queue[0].event == event) p.queue[0].deadline = deadline;
}

namespace {

// Tells whether the track still has to take the event. An empty slot has a mask of 0, so without
// the first test it would look as if it were waiting for all tracks.
bool Involved(const TWV_EVENT& head, const TWV_TRACK* t) { return head.mask != 0 && !(head.mask & (1u << t->id)); }

// Step 1 of both passes: a synchronised or dated head event starts once its deadline is within
// the window. False when the start failed and the track is skipped.
bool StartDueEvent(TWV_TRACK* t, uint32_t horizon, int32_t window) {
    TWV_EVENT& head = Current().queue[0];
    if (!Involved(head, t) || !(head.sync || head.deadline)) return true;
    // The difference is taken unsigned and read as signed, so a missed deadline comes out negative
    // and counts as due. Without a deadline a synchronised event is due at once.
    const int32_t eventwait = head.deadline ? int32_t(head.deadline - horizon) : 0;
    if (eventwait > window) return true;
    TWVI_message("( %-8s )  eventstart @ eventwait %d deadline %d\n", t->displayname, eventwait, int(head.deadline));
    return TWVI_startevent(t);
}

// Step 2: the deadline follows the buffer end of the sync track (or the master), and a track
// whose buffer runs out takes the event at this node boundary or moves on.
void FeedTrack(TWV_TRACK* t, uint32_t now, uint32_t horizon, int32_t window) {
    TWV_PROJECT& p = Current();
    TWV_EVENT& head = p.queue[0];
    // While a buffer is held nothing more is queued, because its start time is still open.
    if (t->node < 0 || t->holdrelease || !TWVX_needsdata(t->voice, t->maxrequests)) return;
    const int32_t buffered = TWVX_buffered(t->voice);
    if (Involved(head, t) && !head.sync) {
        int64_t left = buffered;
        TWV_NODE node;
        if (IsBank(t) && t->beat > 0 && TWVI_node(p, t->node, &node))
            left += int64_t(t->beatlength) * (Beats(node) - t->beat + 1);
        const uint32_t end = now + uint32_t(Clamp32(left));
        // The deadline moves to this track's buffer end if the track already sets it, if it ends
        // earlier, or if no deadline exists and it is the master. StartDueEvent acts on it in a
        // later pass.
        if (head.synctrack == t->id || end < head.deadline || (head.deadline == 0 && t->id == p.master)) {
            head.deadline = end;
            head.synctrack = t->id;
            if (head.twin) TWVI_setdeadline(head.event, end);
        }
    }
    const bool due = t->waituntil ? t->waituntil <= horizon + uint32_t(window) : buffered <= t->latency;
    if (!due) return;
    // A track that took the event is done for this pass, as the event decides what it plays.
    // Otherwise it goes on with its own sequence.
    if (Involved(head, t) && TWVI_startevent(t)) return;
    if (t->fadetarget == 0 && TWVX_getvolume(t->voice) == 0) {
        StopTrack(t);
        return;
    }
    TWVI_message("( %-8s )  Current buffer ends %.3f, seek next\n", t->displayname, Seconds(now + uint32_t(buffered)));
    TWVI_nextqueue(t);
}

// Step 3: a held buffer is released at its time; a twin track first takes over from its twin.
void ReleaseHold(TWV_TRACK* t, uint32_t now, int32_t window) {
    TWV_PROJECT& p = Current();
    // Released up to half a window early, since waiting for the exact time could mean missing it
    // until the following pass. With a window of 100 ms, 50 ms ahead is close enough.
    if (!t->holdrelease || int32_t(t->holdrelease - now) > window / 2) return;
    if (t->nodeflags & TWV_NODE_TWIN) {
        // Same id bits, inverted instance bits, own track bit. Handle 0x12000000 and track 3 give
        // 0xE2000008.
        const uint32_t twinHandle =
            (~p.handle & kInstanceBits) | (p.handle & kIdBits) | (1u << t->id);
        TWV_TRACK* twin = nullptr;
        for (TWV_PROJECT& q : TWVI_projects)
            if (&q != &p && TWVI_projectmatches(q, twinHandle) && q.tracks[t->id]) {
                twin = q.tracks[t->id];
                break;
            }
        if (twin) {
            TWVI_message("( %-8s )  fade up, fade down twin tracks %x\n", t->displayname, unsigned(twinHandle));
            TWVI_message("( %-8s )  track vol %d node %d, twintrack %s vol %d node %d \n", t->displayname, t->volume,
                         t->nodevolume, twin->displayname, twin->volume, twin->nodevolume);
            // Takes over the twin's levels first, then starts both fades with the same duration so
            // the two cross.
            t->nodevolume = twin->nodevolume;
            t->volume = twin->volume;
            TWVX_fade(t->voice, twin->nodevolume, p.twinfade);
            TWVX_fade(twin->voice, 0, p.twinfade);
            twin->volume = 0;
            TWVI_message("( %-8s )  now it's %d\n", t->displayname, TWVX_getvolume(t->voice));
        }
        // Cleared whether or not a twin was found, so the takeover is tried once for each start.
        t->nodeflags &= uint8_t(~TWV_NODE_TWIN);
    }
    TWVI_message("( %-8s )  Release hold for %.3f.\n", t->displayname, Seconds(t->holdrelease));
    TWVX_modifyhold(t->voice, t->request, 0);
    t->holdrelease = 0;
}

// Removes the head event once its tracks have been served and its end time has passed. Only the
// stream pass calls it.
void RetireHead(uint32_t now) {
    TWV_EVENT* queue = Current().queue;
    if (queue[0].mask != kAll || queue[0].endtime > now) return;
    TWVI_message("( FFFFFFFF )  event %d done\n", queue[0].event);
    TWVI_setvolumes(kAll);
    // Moves the later events up by one. The last slot has to be cleared, or it would remain as a
    // copy of the one before it.
    std::memmove(&queue[0], &queue[1], sizeof(TWV_EVENT) * (TWV_MAXEVENTS - 1));
    queue[TWV_MAXEVENTS - 1] = TWV_EVENT{};
    if (queue[0].mask)
        TWVI_message("( FFFFFFFF )  event %d next, deadline %d synchtime %d\n", queue[0].event, int(queue[0].deadline),
                     int(queue[0].endtime));
}

bool PassAllowed() { return TWVI_state.initialised && !TWVI_state.paused && TWVI_state.status == 0; }

}  // namespace

namespace {

// One service pass over every loaded project's tracks of one kind (banks or streams): each
// project's master is found again, then `visit` (track, now, horizon, project) runs for every
// running track, and `after` (now) once per project.
template <typename Visit, typename After>
void ServicePass(const char* tag, bool banks, Visit visit, After after) {
    TWVI_state.tag = tag;
    // One time for the whole pass, so tracks of different projects are judged against the same
    // clock. The horizon adds the track's latency, the time sound queued now needs until it is
    // heard.
    const uint32_t now = TWVX_time();
    for (TWV_PROJECT& p : TWVI_projects) {
        if (!p.map.data) continue;
        TWVI_select(&p);
        p.master = TWVI_findmaster(&p);
        for (TWV_TRACK* t : p.tracks) {
            if (!t || t->paused || IsBank(t) != banks) continue;
            visit(t, now, now + t->latency, p);
        }
        after(now);
        TWVI_deselect();
    }
}

}  // namespace

void TWVI_servicestreams(void) {
    TWVI_LOCK lock;
    if (!PassAllowed()) return;
    ServicePass(
        " ", false,
        [](TWV_TRACK* t, uint32_t now, uint32_t horizon, TWV_PROJECT& p) {
            // A failed start skips the rest for this track, so it is not fed with its old sequence
            // in the same pass.
            if (!StartDueEvent(t, horizon, p.streamwindow)) return;
            FeedTrack(t, now, horizon, p.streamwindow);
            ReleaseHold(t, now, p.streamwindow);
        },
        [](uint32_t now) { RetireHead(now); });
}

void TWVI_servicebanks(void) {
    TWVI_LOCK lock;
    if (!PassAllowed()) return;
    ServicePass(
        "B", true,
        [](TWV_TRACK* t, uint32_t, uint32_t horizon, TWV_PROJECT& p) {
            // The event may have stopped the track, so node is tested after it. Banks need no hold
            // step: their beats are played when they come due.
            if (!StartDueEvent(t, horizon, p.bankwindow) || t->node < 0) return;
            const bool due = t->waituntil ? t->waituntil <= horizon : TWVX_buffered(t->voice) <= t->latency;
            if (due) TWVI_nextqueue(t);
        },
        [](uint32_t) {});
    TWVI_state.tag = " ";
}

// The low byte of event is its number and bits 8 and 9 choose the project id: 0x0203 is event 3
// with id bit 0x4000000. In flags the low byte is the priority, 0x40 asks for a synchronised
// start, 0x08 for twins, and a negative value ends the event.
int TWV_event(uint32_t mask, int32_t event, int32_t flags) {
    TWVI_LOCK lock;
    if (!TWVI_state.initialised || TWVI_state.status) return TWV_ERR_BUSY;
    const int32_t number = event & 0xFF;
    const uint32_t idBit = 0x1000000u << ((event >> 8) & 0x3);
    for (TWV_PROJECT& p : TWVI_projects) {
        if (!(p.handle & idBit) || !TWVI_projectmatches(p, mask)) continue;
        TWVI_select(&p);
        if (number >= p.map.events) {
            TWVI_message("TWV_event - EVENT OUT OF RANGE.\n");
            TWVI_deselect();
            return TWV_ERR_FAILED;
        }
        TWV_EVENT entry{};
        entry.event = int16_t(number);
        entry.priority = int8_t(flags & 0xFF);
        entry.synctrack = -1;
        entry.mask = kAll;
        p.master = TWVI_findmaster(&p);
        for (int t = 0; t < TWV_MAXTRACKS; ++t) {
            if (!(mask & (1u << t)) || !p.tracks[t]) continue;
            // Starts from a full mask and clears the bits of the addressed tracks that exist.
            // Absent tracks count as served and cannot block the queue.
            entry.mask &= ~(1u << t);
            const uint32_t state = StateAt(number, t, 0);
            if ((flags & 0x40) || (StateFlags(state) & TWV_STATE_SYNC)) entry.sync = 1;
            if ((flags & 0x08) || (StateFlags(state) & TWV_STATE_TWIN)) entry.twin = 1;
        }
        // Without a master no buffer end would set a deadline, so the event must start by itself.
        if (p.master < 0) entry.sync = 1;
        if (flags < 0) {
            TWVI_endevent(number);
            TWVI_deselect();
            return 0;
        }
        int place = 0;
        while (place < TWV_MAXEVENTS && p.queue[place].mask && p.queue[place].priority >= flags) ++place;
        if (place == TWV_MAXEVENTS) {
            TWVI_message("TWV_event - no slot for event??\n");
            TWVI_deselect();
            continue;
        }
        // Higher priorities stand in front, and equal ones keep their order of arrival. Inserting
        // into a full queue pushes the last event out.
        std::memmove(&p.queue[place + 1], &p.queue[place], sizeof(TWV_EVENT) * (TWV_MAXEVENTS - 1 - place));
        if ((flags & 0xFF) == 2) {
            // Placed by its value of 2 but stored as 1, so a later event of priority 2 goes in
            // front of it.
            entry.priority = 1;
            entry.sync = 1;
        }
        p.queue[place] = entry;
        if ((flags & 0xFF) == 2 && place == 0) {
            TWVI_stopall(kAll);
            TWVI_pauseall(kAll, 0);
        }
        TWVI_deselect();
    }
    return 0;
}

// Replaces the head event with a jump for one track. The mask should name just the node's own
// track, because the loop returns at the first addressed track that is not.
int TWV_jump(uint32_t mask, int32_t node, int32_t sync) {
    TWVI_LOCK lock;
    if (!TWVI_state.initialised || TWVI_state.status) return TWV_ERR_BUSY;
    for (TWV_PROJECT& p : TWVI_projects) {
        if (!TWVI_projectmatches(p, mask)) continue;
        TWVI_select(&p);
        uint8_t synced = sync ? 1 : 0;
        // With nothing playing there is no boundary to wait for, so the jump is made immediate.
        if (TWVI_findmaster(&p) < 0) synced = 1;
        TWV_NODE n;
        if (!TWVI_node(p, node, &n)) {
            TWVI_message("TWV_jump - ILLEGAL NODE %d\n", node);
            TWVI_deselect();
            return TWV_ERR_FAILED;
        }
        for (int t = 0; t < TWV_MAXTRACKS; ++t) {
            if (!(mask & (1u << t))) continue;
            if (n.track != t) {
                TWVI_deselect();
                return 0;
            }
            p.queue[0] = TWV_EVENT{};
            p.queue[0].event = int16_t(-1 - node);
            p.queue[0].priority = 1;
            p.queue[0].sync = synced;
            p.queue[0].synctrack = -1;
            p.queue[0].mask = ~(1u << t);
            p.queue[1].mask = 0;
        }
        TWVI_deselect();
    }
    return 0;
}

// Empties the queues only. Tracks that already took an event keep its volume, node and restore
// data.
int TWV_clearevents(uint32_t mask) {
    TWVI_LOCK lock;
    if (!TWVI_state.initialised || TWVI_state.status) return TWV_ERR_BUSY;
    for (TWV_PROJECT& p : TWVI_projects)
        if (TWVI_projectmatches(p, mask))
            for (TWV_EVENT& e : p.queue) e = TWV_EVENT{};
    return 0;
}

// Looks at the first project alone and counts the slots in use, which includes an event that is
// partly served.
int TWV_eventcount(uint32_t mask) {
    TWVI_LOCK lock;
    const TWV_PROJECT& p = TWVI_projects[0];
    if (!TWVI_state.initialised || !TWVI_projectmatches(p, mask)) return 0;
    return int(std::count_if(std::begin(p.queue), std::end(p.queue), [](const TWV_EVENT& e) { return e.mask != 0; }));
}

// Reports the head of the first matching project that has one queued. A jump comes back in its
// negative form, and *deadline is left untouched when nothing is found.
int TWV_currentevent(uint32_t mask, uint32_t* deadline) {
    TWVI_LOCK lock;
    if (!TWVI_state.initialised) return -1;
    for (const TWV_PROJECT& p : TWVI_projects) {
        if (!TWVI_projectmatches(p, mask) || !p.queue[0].mask) continue;
        if (deadline) *deadline = p.queue[0].deadline;
        return p.queue[0].event;
    }
    return -1;
}
