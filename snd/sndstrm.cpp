/*
 * Plays queued requests of chunked audio. A reader hands over chunks, the service pass sorts them
 * into headers and data, data blocks wait in a feeder ring, and each channel takes its blocks from
 * the ring at its own pace. Notices from the feeder then return used chunks to the reader and
 * credit played samples to the requests in queue order. A header with a new format waits until the
 * ring has drained before a new voice starts. Streams and feeders share slot numbers, and
 * queueing, purging, destroying and servicing run under the sound system lock. Faders run in a
 * pass of their own and push their value straight to the voice channels.
 */
#include "snd/sndstrm.h"

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "snd/sndadpcm.h"
#include "snd/sndheap.h"
#include "snd/sndoutput.h"
#include "snd/sndpan.h"
#include "snd/sndspeech.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"
#include "cmn/tarn/bytes.h"

namespace {

enum : uint32_t {
    // The first letter sits in the lowest byte, so a tag equals the chunk's first four bytes as a
    // little-endian machine loads them.
    TAG_SCHL = 'S' | 'C' << 8 | 'H' << 16 | uint32_t('l') << 24,
    TAG_SCDL = 'S' | 'C' << 8 | 'D' << 16 | uint32_t('l') << 24,
    TAG_SCEL = 'S' | 'C' << 8 | 'E' << 16 | uint32_t('l') << 24,
};
// BUDGET is both the number of chunks a pass may take while no voice plays and the least number of
// feeder places Create accepts. MAXBUFFERED caps the reader's byte count before it is turned into
// milliseconds.
enum { MAXCONSUMED = 200, BUDGET = 8, MAXBUFFERED = 4000000, STREAMPRIORITY = 101 };

// The index here is the stream's handle, and it also fills the low byte of its request handles.
SNDI_STREAM* gStreams[SNDI_MAXSTREAMS];
// A stream's feeder lies under the stream's own slot number; its memory is part of the block the
// caller gave to Create.
SNDI_FEEDER* gFeeders[SNDI_MAXSTREAMS];
SNDI_LIST gFaders;  // faders on their way, in any stream
// The phase the faders last ran for, so that a second call within one phase does nothing.
int32_t gLastPhase = -1;

// Marks a channel that a block does not carry. It differs from null, which SNDI_feederget returns
// when no block is waiting.
const void* const kNone = reinterpret_cast<const void*>(intptr_t(-1));

// Chunks lie wherever the reader put them, not always on a word boundary: their header is
// read byte-wise.
uint32_t ChunkWord(const StreamChunk* chunk, int k) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(chunk) + 4 * k, 4);
    return v;
}
uint32_t ChunkId(const StreamChunk* chunk) { return ChunkWord(chunk, 0); }
// The top byte of the size word is masked off, so a size reaches at most 16777215. It includes the
// chunk's own header, which is why readers of the payload subtract sizeof(StreamChunk).
uint32_t ChunkBytes(const StreamChunk* chunk) { return ChunkWord(chunk, 1) & 0xFFFFFF; }

SNDI_FEEDER* FeederAt(int32_t slot) { return slot >= 0 && slot < SNDI_MAXSTREAMS ? gFeeders[slot] : nullptr; }

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The node must be in no list: its links are overwritten, not unhooked.
void Append(SNDI_LIST* list, SNDI_LINK* node) {
    node->next = nullptr;
    node->prev = list->tail;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    list->count += 1;
}

// The links alone cannot tell: the single member of a list has null next and prev, just like a
// node that is in none. Hence the walk.
bool Listed(const SNDI_LIST* list, const SNDI_LINK* node) {
    for (const SNDI_LINK* n = list->head; n; n = n->next)
        if (n == node) return true;
    return false;
}

// The cast relies on links being the first member of SNDI_REQUEST. An empty queue gives null.
SNDI_REQUEST* Head(SNDI_STREAM* s) { return reinterpret_cast<SNDI_REQUEST*>(s->requests.head); }

int32_t SlotOf(const SNDI_STREAM* s) {
    for (int32_t i = 0; i < SNDI_MAXSTREAMS; ++i)
        if (gStreams[i] == s) return i;
    return -1;
}

// Null stands for two cases, an uninitialised system and a bad slot; callers ask SNDI_initialised
// again to choose the error code.
SNDI_STREAM* StreamAt(int32_t stream) { return SNDI_initialised() ? SNDI_stream(stream) : nullptr; }

// The product is formed in 64 bits, and a rate of zero, as before the first header, gives 0
// instead of a division by zero. 22050 samples at 44100 give 500.
int64_t Ms(int64_t samples, uint32_t rate) { return rate ? samples * 1000 / rate : 0; }

}  // namespace

SNDI_STREAM* SNDI_stream(int32_t slot) { return slot >= 0 && slot < SNDI_MAXSTREAMS ? gStreams[slot] : nullptr; }

void SNDI_setstream(int32_t slot, SNDI_STREAM* stream) {
    if (slot >= 0 && slot < SNDI_MAXSTREAMS) gStreams[slot] = stream;
}

// ---- feeder -------------------------------------------------------------------------------

uint32_t SNDI_feedersize(int32_t places) {
    // SNDI_FEEDER already holds one place at its end, so that one is taken off before all the
    // places are added.
    return uint32_t(sizeof(SNDI_FEEDER) - sizeof(SNDI_FEEDERPLACE)) + uint32_t(places) * sizeof(SNDI_FEEDERPLACE);
}

// The memory stays the caller's and must hold SNDI_feedersize(places) bytes. A feeder already in
// the slot is replaced without its chunks being released.
int SNDI_createfeeder(int32_t slot, void* memory, int32_t places, SNDI_RELEASEFN release, SNDI_CONSUMEFN consume,
                      void* owner) {
    if (slot < 0 || slot >= SNDI_MAXSTREAMS || !memory || places < 1) return SND_ERR_NOSLOT;
    SNDI_FEEDER* f = static_cast<SNDI_FEEDER*>(memory);
    std::memset(f, 0, SNDI_feedersize(places));
    f->places = places;
    // The clearing above would leave 0 here, and no voice is written as -1.
    f->voice = -1;
    f->release = release;
    f->consume = consume;
    f->owner = owner;
    gFeeders[slot] = f;
    return SND_OK;
}

// Reset only marks the places as released; the notify call hands their chunks back. It has to run
// before the slot is emptied, since it skips empty slots. It also delivers the pending notices of
// the other feeders.
void SNDI_freefeeder(int32_t slot) {
    SNDI_feederreset(slot);
    SNDI_feedernotify();
    if (slot >= 0 && slot < SNDI_MAXSTREAMS) gFeeders[slot] = nullptr;
}

void SNDI_feederbind(int32_t slot, int32_t voice) {
    if (SNDI_FEEDER* f = FeederAt(slot)) f->voice = voice;
}

int32_t SNDI_feedervoice(int32_t slot) {
    SNDI_FEEDER* f = FeederAt(slot);
    return f ? f->voice : -1;
}

int32_t SNDI_feederfree(int32_t slot) {
    SNDI_FEEDER* f = FeederAt(slot);
    // write and freed are running counts, not ring indexes, so their difference is the number of
    // places in use. With 8 places, write at 10 and freed at 5, 3 are free.
    return f ? f->places - (f->write - f->freed) : 0;
}

// On success the feeder holds the chunk until its release notice; on an error the chunk is still
// the caller's to release.
int SNDI_feederput(int32_t slot, int32_t count, int32_t flag, const void* const* data, int32_t channels,
                   StreamChunk* chunk) {
    SNDI_FEEDER* f = FeederAt(slot);
    if (!f || channels < 1 || channels > SNDI_MAXCHANNELS) return SND_ERR_BADHANDLE;
    if (f->write - f->freed >= f->places) return SND_ERR_FULL;
    // The samples queued are counted in a word: a block that would carry the count past it is refused.
    if ((count & 0x7FFFFFFF) > INT32_MAX - (f->queued > 0 ? f->queued : 0)) return SND_ERR_REFUSED;
    SNDI_FEEDERPLACE& p = f->ring[f->write % f->places];
    // The flag travels in the top bit and the count in the lower 31; SNDI_feederget takes them
    // apart again.
    p.count = uint32_t(count & 0x7FFFFFFF) | (flag ? 0x80000000u : 0u);
    // Channels the block lacks get the marker, so that old pointers from the place's last use
    // cannot be taken for data.
    for (int32_t c = 0; c < SNDI_MAXCHANNELS; ++c) p.data[c] = c < channels ? data[c] : kNone;
    p.chunk = chunk;
    f->channels = channels;
    f->write += 1;
    f->queued += count & 0x7FFFFFFF;
    return SND_OK;
}

namespace {

// A place every channel has moved past (taken the next one) goes back: its chunk is released
// after the pass. The place a channel still decodes from stays.
void FreeTaken(SNDI_FEEDER* f) {
    // Before the first put no channel count is known; one channel is assumed so that read[0] still
    // decides.
    const int32_t channels = f->channels > 0 ? f->channels : 1;
    for (;;) {
        int32_t least = f->read[0];
        for (int32_t c = 1; c < channels; ++c) least = f->read[c] < least ? f->read[c] : least;
        // A channel that has taken n blocks is still decoding block n - 1. If the slowest channel
        // has taken 3, places 0 and 1 go back and place 2 stays, so freed stops at 2. The last
        // block taken is therefore held until another is taken or the feeder is reset.
        if (f->freed >= least - 1) return;
        f->freed += 1;
        f->released += 1;
    }
}

}  // namespace

// Hands one channel its next block. On null, length, flag and bytes are left unwritten; the marker
// for a missing channel is a valid result and comes with its length.
const void* SNDI_feederget(int32_t slot, int32_t channel, int32_t* length, int32_t* flag, uint32_t* bytes) {
    SNDI_FEEDER* f = FeederAt(slot);
    if (!f || channel < 0 || channel >= SNDI_MAXCHANNELS || f->read[channel] >= f->write) return nullptr;
    const SNDI_FEEDERPLACE& p = f->ring[f->read[channel] % f->places];
    f->read[channel] += 1;
    *length = int32_t(p.count & 0x7FFFFFFF);
    if (flag) *flag = p.count >> 31 ? 1 : 0;
    // The block's samples leave the queue count once, when channel 0 takes it, not when they have
    // been played.
    if (channel == 0) f->queued -= int32_t(p.count & 0x7FFFFFFF);
    const void* data = p.data[channel];
    uint32_t left = 0;
    if (data != kNone && p.chunk) {
        // The bound is the end of the whole chunk, not the start of the next channel's data, and
        // it tells the decoder how far it may read.
        const uint8_t* end = reinterpret_cast<const uint8_t*>(p.chunk) + ChunkBytes(p.chunk);
        left = uint32_t(end - static_cast<const uint8_t*>(data));
    } else if (data != kNone) {
        left = 0xFFFFFFFFu;  // a block put without its chunk: its owner answers for it
    }
    f->blockbytes[channel] = left;
    if (bytes) *bytes = left;
    // Places hold on to their chunks until each channel has moved past them.
    FreeTaken(f);
    return data;
}

void SNDI_feederconsumed(int32_t slot, int32_t channel, int32_t samples) {
    SNDI_FEEDER* f = FeederAt(slot);
    if (!f || channel < 0 || channel >= SNDI_MAXCHANNELS) return;
    // Each channel keeps its own total, but only channel 0 adds to the notice, or a stereo block
    // would be credited to the requests twice.
    f->consumed[channel] += samples;
    if (channel == 0) f->noticed += samples;
}

int32_t SNDI_feederqueued(int32_t slot) {
    SNDI_FEEDER* f = FeederAt(slot);
    return f ? f->queued : 0;
}

int32_t SNDI_feederconsumedtotal(int32_t slot, int32_t channel) {
    SNDI_FEEDER* f = FeederAt(slot);
    return f && channel >= 0 && channel < SNDI_MAXCHANNELS ? f->consumed[channel] : 0;
}

void SNDI_feederreset(int32_t slot) {
    SNDI_FEEDER* f = FeederAt(slot);
    if (!f) return;
    // Every place not yet given back is released with the next notices.
    f->released += f->write - f->freed;
    // freed moves only after released has taken the difference. With write at 7 and freed at 4,
    // three places are marked and freed becomes 7.
    f->freed = f->write;
    // Moving the readers up to write makes the next get find nothing until a new block is put.
    for (int32_t c = 0; c < SNDI_MAXCHANNELS; ++c) f->read[c] = f->write;
    f->queued = 0;
    // Samples played but not yet reported are dropped, so the next notify does not credit them to
    // any request.
    f->noticed = 0;
}

// The one place where the callbacks run: takes and resets only count up what is due.
void SNDI_feedernotify(void) {
    for (int32_t slot = 0; slot < SNDI_MAXSTREAMS; ++slot) {
        SNDI_FEEDER* f = gFeeders[slot];
        if (!f) continue;
        for (; f->released > 0; --f->released) {
            // The places due are the last ones before freed, oldest first. With freed at 5 and 2
            // released, this visits place 3 and then place 4.
            SNDI_FEEDERPLACE& p = f->ring[(f->freed - f->released) % f->places];
            if (p.chunk && f->release) f->release(f->owner, p.chunk);
            p.chunk = nullptr;
        }
        // The count is copied and cleared before the call, so that samples noted while the
        // callback runs are kept for the next notice.
        if (f->noticed && f->consume) {
            const int32_t n = f->noticed;
            f->noticed = 0;
            f->consume(f->owner, n);
        }
    }
}

// ---- format and requests ------------------------------------------------------------------

int32_t SNDI_streambytes(const SNDI_STREAMFORMAT* format) {
    const int64_t rc = int64_t(format->format.rate) * format->format.channels;
    switch (format->format.codec) {
        case 10: return int32_t(rc * 136 >> 8);
        case 4: return int32_t(rc * 51 >> 8);
        case 22: return int32_t(rc * 102 >> 8);
        case 9: return int32_t(rc);
        case 8: return int32_t(rc * 2);
        case 16:
        case 23: return format->format.channels * 8;
        default: return 0;
    }
}

namespace {

// The request's memory goes back to the free list for reuse. active must not keep pointing at it,
// or later data would be booked to a request that is gone.
void RequestDone(SNDI_STREAM* s, SNDI_REQUEST* r) {
    SNDI_listunlink(&s->requests, &r->links);
    if (s->active == r) s->active = nullptr;
    Append(&s->free, &r->links);
}

// The output has played these samples: they go to the requests in queue order.
void Consume(void* owner, int32_t samples) {
    SNDI_STREAM* s = static_cast<SNDI_STREAM*>(owner);
    // The samples may span several requests. With 100 and 300 left in the first two, 250 samples
    // finish the first and credit 150 to the second.
    for (int32_t n = 0; samples > 0; ++n) {
        SNDI_REQUEST* r = Head(s);
        if (!r || !r->started) return;  // a request is only credited once its header is read
        if (n == MAXCONSUMED) {  // enough for one call: the one it stands at is done
            RequestDone(s, r);
            return;
        }
        // A request with nothing left takes 0 samples and is done at once, so an empty one does
        // not block those behind it.
        const uint32_t left = r->total > r->played ? r->total - r->played : 0;
        const uint32_t take = uint32_t(samples) < left ? uint32_t(samples) : left;
        r->played += take;
        r->infeeder = r->infeeder > take ? r->infeeder - take : 0;
        samples -= int32_t(take);
        if (r->played < r->total) return;
        RequestDone(s, r);
    }
}

void Release(void* owner, StreamChunk* chunk) {
    SNDI_STREAM* s = static_cast<SNDI_STREAM*>(owner);
    if (s->platform) STREAM_release(s->platform, chunk);
}

// The voice channel of fader channel k, by the voice's channel count; -1 when it lacks it.
int32_t FaderVoice(const SNDI_STREAM* s, int32_t channel) {
    const SNDI_VOICE* v = SNDI_voice(s->voice & 0xFF);
    // The low byte of a voice handle is the lead voice's number. SNDI_voiceindex is asked as well,
    // because the handle may have outlived its voice.
    if (s->voice < 0 || !v || SNDI_voiceindex(s->voice) < 0) return -1;
    if (channel >= v->channels) return -1;
    return v->channelvoices[channel];
}

// A fader's value goes at once to its voice channel.
void ApplyFader(void* argument, int32_t channel, float value) {
    SNDI_STREAM* s = static_cast<SNDI_STREAM*>(argument);
    const int32_t cv = FaderVoice(s, channel);
    if (cv < 0) return;
    SNDI_VOICE* v = SNDI_voice(cv);
    v->fadelevel = value;
    // The level is set on the channel's own voice, but the volume is computed through the lead
    // voice.
    const int32_t lead = s->voice & 0xFF;
    SNDI_computevolume(lead);
    SNDI_applyvolume(lead);
    SNDI_computefxsend(lead, 0);
}

void StopVoice(SNDI_STREAM* s) {
    if (s->voice >= 0) {
        // The feeder is unbound first, so that it does not go on naming a voice that is being
        // stopped.
        SNDI_feederbind(s->feeder, -1);
        SND_stop(s->voice);
    }
    s->voice = -1;
}

// One voice per channel at a priority nothing steals, fed by the stream's feeder.
int StartVoice(SNDI_STREAM* s) {
    // An old voice goes first, also on a format switch. If a later step fails, the stream is left
    // with voice -1.
    StopVoice(s);
    const SNDI_STREAMFORMAT& f = s->current;
    const SNDSYS_CONFIG* c = SNDI_config();
    int32_t handle;
    const int32_t channels = f.format.channels < 1 ? 1 : f.format.channels > 6 ? 6 : f.format.channels;
    if (SNDI_allocvoices(channels, STREAMPRIORITY, &handle, 0, c->swvoices) < 0) return SND_ERR_NOSLOT;
    const int32_t lead = handle & 0xFF;
    SNDI_VOICE* v = SNDI_voice(lead);
    for (int32_t k = 0; k < channels; ++k) {
        SNDI_VOICE* cv = SNDI_voice(v->channelvoices[k]);
        cv->flags = 0x04;
        cv->codec = f.format.codec;
        // Only the lead voice carries the channel count; the others count as single.
        cv->channels = k == 0 ? uint8_t(channels) : 1;
        cv->samplerate = f.format.rate;
        cv->samplelength = 0;
        cv->loopend = -1;
        cv->bank = -1;
        // Starting from the faders' present volume lets a fade carry on across a format switch,
        // and keeps a volume set while no voice was playing.
        cv->fadelevel = s->faders[k].volume;
        cv->fadestep = 0.0f;
    }
    v->level = s->play.level;
    v->volumefactor = 127;
    v->volumecurve = v->bendcurve = v->leveltable = v->pitchtable = nullptr;
    v->leveltablelength = v->pitchtablelength = 0;
    v->volumesequence = nullptr;
    v->seqsteps = 1;
    v->seqcurrent = 0;
    v->seqposition = 127 << 16;
    SNDI_loadstep(v);
    v->bend = s->play.bend;
    v->bendrange = 0;
    v->basecents = 0;
    // The stream's own rate is used, not the one in play, so that an earlier SNDSTRM_rate call
    // still holds for a new voice.
    v->multiplier = s->rate;
    v->stretch = s->play.stretch;
    v->ratio = 0;
    SNDI_computerate(lead);
    // With several channels the header's angles are added to the standard source angles, and the
    // sum wraps at 16 bits. Places beyond the channel count are zeroed.
    for (int32_t k = 0; k < 6; ++k)
        v->angleoffsets[k] = k < channels ? uint16_t(SNDI_sourceangle(channels, k) + (channels > 1 ? f.angles[k] : 0)) : 0;
    v->baseangle = 0;
    // Azimuth and spread apply to mono streams alone, and azimuth stays 0 when the output itself
    // has a single channel.
    v->azimuth = channels == 1 ? (SNDI_config()->channels <= 1 ? 0 : s->play.azimuth) : 0;
    v->spread = channels == 1 ? s->play.spread : 0;
    v->patchsend = 127;
    v->voicesend[0] = v->voicesend[1] = s->play.fxsend;
    SNDI_feederbind(s->feeder, handle);
    // The call gets a copy to work on, so it cannot change s->current through the pointer.
    SNDI_STREAMFORMAT format = f;
    if (SNDI_bindstream(0, lead, s->play.stretch, 0, s->play.lowpass, s->play.highpass, 0, &format) < 0) {
        SNDI_feederbind(s->feeder, -1);
        SND_stop(handle);
        return SND_ERR_NOSLOT;
    }
    SNDI_computefxsend(lead, 0);
    SNDI_computefxsend(lead, 1);
    SNDI_computevolume(lead);
    SNDI_applypan(lead);
    SNDI_applyvolume(lead);
    s->voice = handle;
    // The tap is kept in the stream and added again here, so it survives each change of voice.
    if (s->tap.key) SNDI_voiceaddtap(lead, &s->tap);
    s->state = SNDSTRM_PLAYING;
    return SND_OK;
}

// Length, byte order and angles are left out: a difference in them alone does not start a new
// voice. Byte order is kept per request instead.
bool SameFormat(const SNDI_STREAMFORMAT& a, const SNDI_STREAMFORMAT& b) {
    return a.format.rate == b.format.rate && a.format.channels == b.format.channels && a.format.codec == b.format.codec &&
           a.subtype == b.subtype;
}

void Header(SNDI_STREAM* s, StreamChunk* chunk) {
    // If every queued request already has its header, the head is used; with an empty queue r
    // stays null and the header only sets the format.
    SNDI_REQUEST* r = Head(s);
    // The request whose header this is: the first one without its data yet.
    for (SNDI_LINK* n = s->requests.head; n; n = n->next) {
        SNDI_REQUEST* q = reinterpret_cast<SNDI_REQUEST*>(n);
        if (!q->started) {
            r = q;
            break;
        }
    }
    const uint8_t* header = reinterpret_cast<const uint8_t*>(chunk) + sizeof(StreamChunk);
    const uint32_t bytes = ChunkBytes(chunk) > sizeof(StreamChunk) ? ChunkBytes(chunk) - sizeof(StreamChunk) : 0;
    SNDI_FORMAT format{};
    SNDI_PLAY play;
    SNDI_DATA data;
    uint8_t gstr = 0;
    const int ok = SNDI_parseheader(header, header, bytes, &format, &play, &data, &gstr);
    SNDI_STREAMFORMAT next{};
    next.format = format;
    next.length = data.length;
    next.subtype = play.byte7;
    next.bigendian = play.byte6 != 0;
    std::memcpy(next.angles, play.angles, sizeof next.angles);
    // Sequences that came with the parsed header are not used by a stream, so they are freed here.
    if (ok == 0) SNDI_freesequences(&play);
    // The chunk goes back only now, after the last read through header; what is needed later has
    // been copied into next.
    STREAM_release(s->platform, chunk);
    if (ok != 0 || next.format.channels < 1 || next.format.channels > 6) return;  // a header it cannot read
    s->next = next;
    if (r) {
        // started is 0 before the header, 1 after it and 2 once a block has been queued.
        r->started = 1;
        r->total = next.length;
        r->bigendian = next.bigendian;
        r->bytespersecond = SNDI_streambytes(&next);
        // Data goes to this request from here on, while the head of the queue may still be playing
        // an earlier one.
        s->active = r;
    }
    const bool running = s->voice >= 0 && SNDI_voiceindex(s->voice) >= 0;
    // With an equal format the blocks simply follow in the same ring, and the voice plays on
    // without a break.
    if (running && SameFormat(s->current, next)) return;
    if (running) {
        // The ring still holds blocks in the old format. Service starts the new voice once they
        // have been taken.
        s->state = SNDSTRM_SWITCHING;
        return;
    }
    s->current = next;
    StartVoice(s);
}

// Whether one channel's data of count samples fits in `available` bytes.
bool Fits(const SNDI_STREAMFORMAT& f, const uint8_t* data, uint32_t available, int32_t count) {
    switch (f.format.codec) {
        // 1000 samples need 2000 bytes, starting at an even address.
        case 8: return uint64_t(count) * 2 <= available && (uintptr_t(data) & 1) == 0;  // read as 16-bit words
        case 9: return uint64_t(count) <= available;
        case 10: {
            // For these subtypes four bytes stand before the coded data, so they must be there and
            // do not count toward it.
            if (f.subtype < 2) {
                if (available < 4) return false;
                data += 4, available -= 4;
            }
            return SNDDEC_adpcmbytes(data, available, count) >= 0;
        }
        case 4:
        case 22: return available >= 1;  // its decoder reads within the chunk
        default: return uint64_t(count) * 2 <= available && (uintptr_t(data) & 1) == 0;  // read as 16-bit PCM
    }
}

// A negative result comes only from a feeder that refuses the block, and it ends the service pass.
// Blocks that cannot be read are released and count as success, so the stream moves on.
int Data(SNDI_STREAM* s, StreamChunk* chunk) {
    SNDI_REQUEST* r = s->active;
    uint8_t* p = reinterpret_cast<uint8_t*>(chunk) + sizeof(StreamChunk);
    const uint32_t bytes = ChunkBytes(chunk) > sizeof(StreamChunk) ? ChunkBytes(chunk) - sizeof(StreamChunk) : 0;
    const int32_t channels = s->next.format.channels;
    const bool swap = r ? r->bigendian : s->next.bigendian;
    // A block opens with a sample count and one offset per channel: 12 bytes in stereo. The size
    // is checked against this before any of those words are read.
    const uint32_t head = 4 + 4 * uint32_t(channels);
    if (!r || channels < 1 || bytes < head) {
        STREAM_release(s->platform, chunk);
        return SND_OK;
    }
    const uint32_t word = swap ? Be32(p) : BYTES_get32(p);
    const int32_t count = int32_t(word & 0x7FFFFFFF);
    // A block that cannot be queued (none, or more samples than the queue can count beside what
    // it holds) is passed over like any other block it cannot read.
    const int32_t queued = SNDI_feederqueued(s->feeder);
    // The same limit as in SNDI_feederput, tested first because a refusal there would stop the
    // pass instead of skipping the block.
    if (count == 0 || count > INT32_MAX - (queued > 0 ? queued : 0)) {
        STREAM_release(s->platform, chunk);
        return SND_OK;
    }
    // Every channel's offset, and the data its count needs, must lie inside the chunk.
    const void* data[SNDI_MAXCHANNELS] = {};
    for (int32_t k = 0; k < channels; ++k) {
        const uint32_t off = swap ? Be32(p + 4 + 4 * k) : BYTES_get32(p + 4 + 4 * k);
        // Offsets count from the end of the block's head. The first test must come first, or the
        // subtraction could wrap. In a stereo block of 2012 bytes, 2000 follow the head, so an
        // offset of 1000 leaves 1000 for that channel.
        if (off > bytes - head || !Fits(s->next, p + head + off, bytes - head - off, count)) {
            STREAM_release(s->platform, chunk);
            return SND_OK;
        }
        data[k] = p + head + off;
    }
    const int32_t flag = r->started > 1 ? 1 : 0;  // every block but the request's first continues
    const int result = SNDI_feederput(s->feeder, count, flag, data, channels, chunk);
    // The feeder did not take the chunk, so it is given back here. After a successful put the
    // release notice does that.
    if (result < 0) {
        STREAM_release(s->platform, chunk);
        return result;
    }
    r->started = 2;
    r->infeeder += uint32_t(count);
    return SND_OK;
}

// Tells whether the active request must still wait. A positive hold is the buffered time to wait
// for in milliseconds, a negative one waits until SNDSTRM_modifyhold changes it, and 0 does not
// wait. As active is set by the header, the header is read and the voice can start before the wait
// begins.
bool Held(SNDI_STREAM* s) {
    SNDI_REQUEST* r = s->active;
    if (!r || r->bytespersecond == 0 || r->hold == 0) return false;
    if (r->hold < 0) return true;
    int32_t buffered = s->platform ? STREAM_bufferusage(s->platform) : 0;
    if (buffered > MAXBUFFERED) buffered = MAXBUFFERED;
    // 40000 bytes buffered at 80000 per second are 500 ms, which ends a hold of 500.
    const int64_t ms = int64_t(buffered) * 1000 / r->bytespersecond;
    if (ms >= r->hold || (s->platform && STREAM_state(s->platform) == 2)) {
        // Once cleared, the hold does not come back if the buffer runs low later.
        r->hold = 0;
        return false;
    }
    // The wait goes on while there is room for more requests. With no free request left it ends,
    // unless the reader's state is 1.
    if (s->free.count > 0 || (s->platform && STREAM_state(s->platform) == 1)) return true;
    r->hold = 0;
    return false;
}

void Service(SNDI_STREAM* s) {
    if (s->state == SNDSTRM_SWITCHING) {
        // Until the old blocks are taken nothing more is read, so the ring does not mix two
        // formats.
        if (SNDI_feederqueued(s->feeder) > 0) return;
        // The old voice has taken everything before the new format: the requests it played are
        // done, whatever of their last samples it had not yet reported.
        while (Head(s) && Head(s) != s->active) RequestDone(s, Head(s));
        s->current = s->next;
        StartVoice(s);
    }
    if (Held(s)) return;
    // A playing stream may fill every free place; otherwise a pass takes at most 8 chunks.
    int32_t budget = s->state == SNDSTRM_PLAYING ? SNDI_feederfree(s->feeder) : BUDGET;
    while (budget-- > 0 && SNDI_feederfree(s->feeder) > 0) {  // a block taken always finds a place
        StreamChunk* chunk = STREAM_get(s->platform);
        if (!chunk) return;
        const uint32_t id = ChunkId(chunk);
        if (id == TAG_SCDL) {
            // A refusal from the feeder ends the pass; Data has already released the chunk.
            if (Data(s, chunk) < 0) return;
        } else if (id == TAG_SCHL) {
            Header(s, chunk);
            // A header may have put the stream into SNDSTRM_SWITCHING. Leaving now makes the next
            // pass check that before any block of the new format is taken.
            return;
        } else {
            // Any other chunk, TAG_SCEL among them, carries nothing to play and goes straight
            // back.
            STREAM_release(s->platform, chunk);
        }
    }
}

// Brings the stream back to idle with all requests free; it can be queued to again. The stream
// must already be in gStreams, as its slot is looked up there.
void Purge(SNDI_STREAM* s) {
    StopVoice(s);
    const int32_t slot = SlotOf(s);
    // The chunks go back to the reader before its requests are killed. The reset also clears the
    // unreported samples, so the notify does not credit this stream's requests.
    SNDI_feederreset(slot);
    SNDI_feedernotify();
    // A reader the caller supplied is left running.
    if (!s->external && s->platform) STREAM_kill(s->platform);
    for (void*& b : s->buffers) {
        SNDI_free(b);
        b = nullptr;
    }
    while (SNDI_LINK* n = SNDI_listpop(&s->requests)) Append(&s->free, n);
    s->active = nullptr;
    s->state = SNDSTRM_IDLE;
    s->current = SNDI_STREAMFORMAT{};
    s->next = SNDI_STREAMFORMAT{};
}

// The faders are members of the stream, so the shared list would point into dead memory if they
// stayed linked when the stream goes.
void StopFaders(SNDI_STREAM* s) {
    for (SNDI_FADER& f : s->faders)
        if (Listed(&gFaders, &f.links)) SNDI_listunlink(&gFaders, &f.links);
}

// Carves the stream, its requests, its feeder and, without an external reader, the reader's memory
// out of one block, in that order. The block belongs to the caller and must last until the stream
// is destroyed. Returns the slot, or a negative code.
int Create(STREAM_HANDLE external, const SND_PLAYPARAMS* play, int32_t maxrequests, int32_t maxchunks, void* memory,
           uint32_t memsize) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const int32_t configured = SNDI_config()->streams;
    const int32_t slots = configured < int32_t(SNDI_MAXSTREAMS) ? configured : int32_t(SNDI_MAXSTREAMS);
    int32_t slot = -1;
    for (int32_t i = 0; i < slots && slot < 0; ++i)
        if (!gStreams[i]) slot = i;
    if (slot < 0 || !memory || maxrequests < 1 || maxchunks < BUDGET) return SND_ERR_NOSLOT;
    const uint32_t control = SNDSTRM_controlsize(maxrequests, maxchunks);
    if (memsize < control) return SND_ERR_NOSLOT;
    uint8_t* m = static_cast<uint8_t*>(memory);
    SNDI_STREAM* s = reinterpret_cast<SNDI_STREAM*>(m);
    std::memset(s, 0, sizeof *s);
    SNDI_REQUEST* requests = reinterpret_cast<SNDI_REQUEST*>(m + sizeof(SNDI_STREAM));
    for (int32_t i = 0; i < maxrequests; ++i) {
        std::memset(&requests[i], 0, sizeof(SNDI_REQUEST));
        // All requests start out free; their number is the limit on what can be queued at once.
        Append(&s->free, &requests[i].links);
    }
    uint8_t* feeder = m + sizeof(SNDI_STREAM) + sizeof(SNDI_REQUEST) * uint32_t(maxrequests);
    SNDI_createfeeder(slot, feeder, maxchunks, Release, Consume, s);
    s->feeder = slot;
    if (external) {
        s->platform = external;
        s->external = 1;
    } else {
        // The reader refuses (loudly) a buffer below its least: refuse it first.
        const uint64_t least = uint64_t(STREAM_memsize(maxrequests + 2, 1, 1)) + STREAM_MINBUFFER;
        // The upper limit is there because the size is passed on as a signed 32-bit number.
        if (memsize - control < least || memsize - control > 0x7FFFFFFF) {
            // The feeder was already entered in its table. It is taken out again, as the memory
            // goes back to the caller.
            gFeeders[slot] = nullptr;
            return SND_ERR_NOSLOT;
        }
        s->platform = STREAM_create(maxrequests + 2, 1, 1, m + control, int32_t(memsize - control));
        if (!s->platform) {
            gFeeders[slot] = nullptr;
            return SND_ERR_NOSLOT;
        }
    }
    s->voice = -1;
    s->sequence = 0;
    s->play = play ? *play : SND_PLAYPARAMS{};
    if (!play) SND_defaultplayparams(&s->play);
    s->rate = s->play.rate > 16384 ? 16384 : s->play.rate;
    for (int32_t k = 0; k < SNDI_MAXCHANNELS; ++k) {
        s->faders[k].channel = k;
        s->faders[k].volume = float(s->play.volume) / 127.0f;
        s->faders[k].target = s->faders[k].volume;
        s->faders[k].step = ApplyFader;
        s->faders[k].argument = s;
    }
    bool first = true;
    // This must look before the new stream is entered below: the hooks are installed once, with
    // the first stream, and removed with the last.
    for (SNDI_STREAM* other : gStreams) first = first && !other;
    gStreams[slot] = s;
    if (first) {
        SNDI_addhook(SNDI_servicestreams);
        SNDI_shutdownhooks[SNDI_HOOKSTREAMS] = SNDSTRM_destroyall;
    }
    if (!external) SNDSTRM_greedylevel(slot, STREAM_buffersize(s->platform) / 3);
    // Purge finds the slot through gStreams, so it can only run after the stream has been entered.
    Purge(s);
    return slot;
}

// With a name the file is queued on the stream's reader; without one platformid must name a
// request already queued there. Returns the new request's handle.
int Queue(int32_t stream, int32_t hold, const char* name, int32_t offset, uint32_t platformid) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    SNDI_STREAM* s = SNDI_stream(stream);
    if (!s) return SND_ERR_BADHANDLE;
    if (s->free.count == 0) return SND_ERR_FULL;
    SNDSYS_lock();
    uint32_t id = platformid;
    if (name) id = STREAM_queuefile(s->platform, name, offset, TAG_SCEL);
    // Tested before a request is taken from the free list, so a refusal leaves both lists as they
    // were.
    if (id == 0) {
        SNDSYS_unlock();
        return SND_ERR_REFUSED;
    }
    SNDI_REQUEST* r = reinterpret_cast<SNDI_REQUEST*>(SNDI_listpop(&s->free));
    std::memset(r, 0, sizeof *r);
    Append(&s->requests, &r->links);
    // Steps of 256 leave the low byte free for the slot. The third request on stream 2 gets 768 |
    // 2 = 770, and request & 0xFF finds the stream again.
    s->sequence += 256;
    if (s->sequence < 0) s->sequence = 0;
    r->platformid = id;
    r->hold = hold;
    r->handle = s->sequence | stream;
    SNDSYS_unlock();
    return r->handle;
}

}  // namespace

// Create places the reader's memory right behind this many bytes, so the sum must match the layout
// used there.
uint32_t SNDSTRM_controlsize(int32_t maxrequests, int32_t maxchunks) {
    if (maxrequests < 0 || maxchunks < 0) return 0;
    return uint32_t(sizeof(SNDI_STREAM)) + uint32_t(sizeof(SNDI_REQUEST)) * uint32_t(maxrequests) +
           SNDI_feedersize(maxchunks);
}

// The reader's buffer is not included: for a stream with its own reader, Create also asks for at
// least STREAM_MINBUFFER bytes on top.
uint32_t SNDSTRM_memsize(int32_t maxrequests, int32_t maxchunks) {
    if (maxrequests < 0 || maxchunks < 0) return 0;
    return SNDSTRM_controlsize(maxrequests, maxchunks) + STREAM_memsize(maxrequests + 2, 1, 1);
}

int SNDSTRM_create(const SND_PLAYPARAMS* play, int32_t maxrequests, int32_t maxchunks, void* memory, uint32_t memsize) {
    return Create(nullptr, play, maxrequests, maxchunks, memory, memsize);
}

int SNDSTRM_createonstream(STREAM_HANDLE platform, const SND_PLAYPARAMS* play, int32_t maxrequests,
                           int32_t maxchunks, void* memory, uint32_t memsize) {
    // Create reads a null reader as a wish for a new one, so null has to be turned away here.
    if (!platform) return SND_ERR_NOSLOT;
    return Create(platform, play, maxrequests, maxchunks, memory, memsize);
}

int SNDSTRM_queuefile(int32_t stream, int32_t hold, const char* name, int32_t offset) {
    // Queue would take a null name to mean that an id is given.
    if (!name) return SND_ERR_REFUSED;
    return Queue(stream, hold, name, offset, 0);
}

int SNDSTRM_queuerequest(int32_t stream, int32_t hold, uint32_t platformid) {
    return Queue(stream, hold, nullptr, 0, platformid);
}

int SNDSTRM_purge(int32_t stream) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    SNDI_STREAM* s = SNDI_stream(stream);
    if (!s) return SND_ERR_BADHANDLE;
    SNDSYS_lock();
    Purge(s);
    SNDSYS_unlock();
    return SND_OK;
}

int SNDSTRM_destroy(int32_t stream) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    SNDI_STREAM* s = SNDI_stream(stream);
    if (!s) return SND_ERR_BADHANDLE;
    SNDSYS_lock();
    // The order matters: Purge needs the stream's slot and feeder, and the reader must outlive the
    // release of its chunks, so it is destroyed last.
    Purge(s);
    StopFaders(s);
    SNDI_freefeeder(stream);
    gStreams[stream] = nullptr;
    if (!s->external && s->platform) STREAM_destroy(s->platform);
    s->platform = nullptr;
    bool any = false;
    // With the last stream gone, the service and shutdown hooks are taken out again.
    for (SNDI_STREAM* other : gStreams) any = any || other;
    if (!any) {
        SNDI_removehook(SNDI_servicestreams);
        SNDI_shutdownhooks[SNDI_HOOKSTREAMS] = nullptr;
    }
    SNDSYS_unlock();
    return SND_OK;
}

// Also installed as the shutdown hook. The system must still count as initialised when it runs, or
// SNDSTRM_destroy returns early.
void SNDSTRM_destroyall(void) {
    for (int32_t i = 0; i < SNDI_MAXSTREAMS; ++i)
        if (gStreams[i]) SNDSTRM_destroy(i);
}

int SNDSTRM_status(int32_t stream, SNDSTRM_STATUS* status) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    SNDI_STREAM* s = SNDI_stream(stream);
    if (!s || !status) return SND_ERR_BADHANDLE;
    SNDSYS_lock();
    SNDI_REQUEST* head = Head(s);
    status->queued = s->requests.count;
    status->head = head ? head->handle : -1;
    const int32_t queued = SNDI_feederqueued(s->feeder);
    int64_t ms = 0;
    // The time comes from the feeder's samples if there are any, otherwise from the reader's
    // bytes; the two are not added. 11025 samples at 44100 give 250 ms.
    if (queued > 0) {
        ms = Ms(queued, s->current.format.rate);
    } else if (head && head->bytespersecond > 0 && s->platform) {
        int64_t buffered = STREAM_bufferusage(s->platform);
        if (buffered > MAXBUFFERED) buffered = MAXBUFFERED;
        ms = buffered * 1000 / head->bytespersecond;  // 64 bits: 4000000 x 1000 does not fit 32
    }
    status->bufferedms = int32_t(ms);
    SNDSYS_unlock();
    return SND_OK;
}

int SNDSTRM_requeststatus(int32_t request, SNDSTRM_REQUESTSTATUS* status) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    if (!status) return SND_ERR_BADHANDLE;
    SNDSYS_lock();
    // An unknown or finished handle is no error: the call still returns SND_OK, with state 3.
    SNDI_REQUEST* r = SNDI_findrequest(request);
    *status = SNDSTRM_REQUESTSTATUS{3, 0, 0, 0};
    if (r) {
        SNDI_STREAM* s = SNDI_stream(request & 0xFF);
        // 0 means no block has been queued yet, 2 that the request is at the head with data, and 1
        // that its data waits behind another request.
        status->state = r->started < 2 ? 0 : Head(s) == r ? 2 : 1;
        // A request behind the head may belong to the format that is still to come, so its samples
        // are timed at the next rate.
        const uint32_t rate = status->state == 1 ? s->next.format.rate : s->current.format.rate;
        status->playedms = int32_t(Ms(r->played, rate));
        status->remainingms = int32_t(Ms(r->total > r->played ? r->total - r->played : 0, rate));
        status->feederms = int32_t(Ms(r->infeeder, rate));
    }
    SNDSYS_unlock();
    return SND_OK;
}

int SNDSTRM_modifyhold(int32_t request, int32_t ms) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    SNDI_REQUEST* r = SNDI_findrequest(request);
    if (!r) return SND_ERR_BADHANDLE;
    // 0 lets the request go at the next service pass, a negative value holds it until changed
    // again.
    r->hold = ms;
    return SND_OK;
}

int SNDSTRM_volume(int32_t stream, int32_t volume) {
    SNDI_STREAM* s = StreamAt(stream);
    if (!s) return SNDI_initialised() ? SND_ERR_BADHANDLE : SND_ERR_NOTINIT;
    SNDSYS_lock();
    // A fade still running would overwrite the new volume at its next step.
    StopFaders(s);
    const float v = float(volume < 0 ? 0 : volume > 127 ? 127 : volume) / 127.0f;
    for (SNDI_FADER& f : s->faders) {
        f.volume = f.target = v;
        f.delta = 0.0f;
        // Called directly, so the change does not wait for the fader pass. Without a voice only
        // the stored volume changes, and StartVoice picks it up.
        f.step(f.argument, f.channel, v);
    }
    SNDSYS_unlock();
    return SND_OK;
}

int SNDSTRM_fade(int32_t stream, int32_t ms, int32_t volume) {
    // A time below 1 would divide by zero or run backwards, so the volume is set at once.
    if (ms < 1) return SNDSTRM_volume(stream, volume);
    SNDI_STREAM* s = StreamAt(stream);
    if (!s) return SNDI_initialised() ? SND_ERR_BADHANDLE : SND_ERR_NOTINIT;
    SNDSYS_lock();
    const float target = float(volume < 0 ? 0 : volume > 127 ? 127 : volume) / 127.0f;
    for (SNDI_FADER& f : s->faders) {
        // A fader already on its way stays linked and just heads for the new target from where it
        // is.
        if (!Listed(&gFaders, &f.links)) {
            // New faders go at the head of the list.
            f.links.prev = nullptr;
            f.links.next = gFaders.head;
            if (gFaders.head)
                gFaders.head->prev = &f.links;
            else
                gFaders.tail = &f.links;
            gFaders.head = &f.links;
            gFaders.count += 1;
        }
        f.target = target;
        // The change per service period. From 1.0 to 0 in 1000 ms with a period of 10, each step
        // is -0.01.
        f.delta = (target - f.volume) / float(ms) * SNDI_serviceperiod();
    }
    SNDSYS_unlock();
    return SND_OK;
}

int SNDSTRM_getvolume(int32_t stream) {
    SNDI_STREAM* s = StreamAt(stream);
    if (!s) return SNDI_initialised() ? SND_ERR_BADHANDLE : SND_ERR_NOTINIT;
    if (s->voice >= 0 && SNDI_voiceindex(s->voice) >= 0) return SND_getvolume(s->voice);
    // Adding a half rounds to the nearest step, so that a stored 64 / 127 comes back as 64 despite
    // float rounding.
    return int32_t(s->faders[0].volume * 127.0f + 0.5f);
}

int SNDSTRM_rate(int32_t stream, int32_t multiplier) {
    SNDI_STREAM* s = StreamAt(stream);
    if (!s) return SNDI_initialised() ? SND_ERR_BADHANDLE : SND_ERR_NOTINIT;
    // The clamped value is also kept for voices started later.
    s->rate = uint16_t(multiplier < 0 ? 0 : multiplier > 16384 ? 16384 : multiplier);
    if (s->voice >= 0) SND_rate(s->voice, s->rate);
    return SND_OK;
}

int SNDSTRM_addtap(int32_t stream, const SNDMIX_USERUNIT* tap) {
    SNDI_STREAM* s = StreamAt(stream);
    if (!s) return SNDI_initialised() ? SND_ERR_BADHANDLE : SND_ERR_NOTINIT;
    // A stream holds one tap, and a key of 0 means none. A second tap is ignored and still
    // reported as SND_OK.
    if (s->tap.key || !tap) return SND_OK;
    s->tap = *tap;
    if (s->voice >= 0 && SNDI_voiceindex(s->voice) >= 0) SNDI_voiceaddtap(s->voice & 0xFF, &s->tap);
    return SND_OK;
}

int SNDSTRM_removetap(int32_t stream, int32_t key) {
    SNDI_STREAM* s = StreamAt(stream);
    if (!s) return SNDI_initialised() ? SND_ERR_BADHANDLE : SND_ERR_NOTINIT;
    if (!s->tap.key || s->tap.key != key) return SND_OK;
    // The voice was given the address of s->tap, so the tap is removed there before the copy is
    // cleared.
    if (s->voice >= 0 && SNDI_voiceindex(s->voice) >= 0) SNDI_voiceremovetap(s->voice & 0xFF, key);
    s->tap = SNDMIX_USERUNIT{};
    return SND_OK;
}

void SNDI_servicestreams(void) {
    SNDSYS_lock();
    // A stream with an empty queue is passed over, so it leaves its reader's chunks alone.
    for (SNDI_STREAM* s : gStreams)
        if (s && s->requests.count > 0) Service(s);
    SNDSYS_unlock();
}

// ---- faders -------------------------------------------------------------------------------

int32_t SNDI_faderphase;

bool SNDI_faderstep(SNDI_FADER* f) {
    f->volume += f->delta;
    // Within a thousandth of a step counts as there: the steps' rounding must not add one more.
    const float left = (f->target - f->volume) * (f->delta >= 0.0f ? 1.0f : -1.0f);
    const bool reached = left <= std::fabs(f->delta) * 0.001f;
    // Overshoot and rounding are removed before the value goes out. From 0.5 to 0 by -0.25, the
    // second step arrives and the fader ends on exactly 0.
    if (reached) f->volume = f->target;
    f->step(f->argument, f->channel, f->volume);
    return reached;
}

void SNDI_runfaders(void) {
    if (SNDI_faderphase == gLastPhase) return;
    gLastPhase = SNDI_faderphase;
    for (SNDI_LINK* n = gFaders.head; n;) {
        // Read before the step, because unlinking may change the node's links.
        SNDI_LINK* next = n->next;
        // The list holds the links member, so its offset is taken off to reach the fader around
        // it.
        SNDI_FADER* f = reinterpret_cast<SNDI_FADER*>(reinterpret_cast<uint8_t*>(n) - offsetof(SNDI_FADER, links));
        if (SNDI_faderstep(f)) SNDI_listunlink(&gFaders, n);
        n = next;
    }
}
