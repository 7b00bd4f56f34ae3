// TUNEWEAVE's voice layer over the sound library: a stream per stream track, a bank per bank
// track whose beats are played one patch at a time.
#include "source/utilities/audio/tweave/tweavex.h"

#include <cstring>

#include "cmn/tarn/file.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/timer.h"
#include "snd/sndvoice.h"
#include "source/utilities/audio/tweave/tweave.h"
#include "source/utilities/file/fcache.h"

// The index into this array is the voice number handed to callers. A negative handle marks a free
// slot, which TWVX_init sets up before voices are opened.
TWVX_SLOT TWVX_slots[TWVX_MAXSLOTS];

namespace {

// Calls to the sound library go through this table so that TWVX_setbackend can swap them.
// Designated initialisers must stay in the order in which the struct declares its members.
const TWVX_BACKEND kSoundLibrary = {
    .streammemsize = SNDSTRM_memsize,
    .streamcreate = SNDSTRM_create,
    .streamdestroy = SNDSTRM_destroy,
    .queuefile = SNDSTRM_queuefile,
    .purge = SNDSTRM_purge,
    .streamstatus = SNDSTRM_status,
    .requeststatus = SNDSTRM_requeststatus,
    .modifyhold = SNDSTRM_modifyhold,
    .streamvolume = SNDSTRM_volume,
    .streamgetvolume = SNDSTRM_getvolume,
    .streamfade = SNDSTRM_fade,
    .streamrate = SNDSTRM_rate,
    .bankadd = SNDBANK_add,
    .banksize = SNDBANK_size,
    .bankmove = SNDBANK_move,
    .bankremove = SNDBANK_remove,
    .bankplay = SNDBANK_play,
    .patchinfo = SNDBANK_patchinfo,
    .stop = SND_stop,
    .volume = SND_volume,
    .getvolume = SND_getvolume,
    .fade = SND_fade,
    .rate = SND_rate,
    .getposition = SND_getposition,
    .addcallback = SNDSYS_addcallback,
    .removecallback = SNDSYS_removecallback,
    .addsynctask = SYNCTASK_add,
    .removesynctask = SYNCTASK_remove,
    .fileexists = FCache_FileExists,
};

const TWVX_BACKEND* gSound = &kSoundLibrary;
TWVX_SERVICES gServices;
bool gRunning = false;

// Returns null for a number out of range or a free slot. The public functions turn that into an
// error, so a stale voice number does no harm once the slot is free.
TWVX_SLOT* Slot(int32_t slot) {
    if (slot < 0 || slot >= TWVX_MAXSLOTS || TWVX_slots[slot].handle < 0) return nullptr;
    return &TWVX_slots[slot];
}

// Releases nothing; the caller does that first. Zero can be a valid handle, so these fields need
// -1 to mean none.
void FreeSlot(TWVX_SLOT* s) {
    *s = TWVX_SLOT{};
    s->handle = s->voice = s->request = s->patch = s->fadetarget = -1;
}

int32_t PatchLengthMs(TWVX_SLOT* s) {
    SNDI_FORMAT format{};
    SNDBANK_SAMPLEINFO sample{};
    SNDBANK_LOOPINFO loop{};
    const int r = gSound->patchinfo(s->handle, s->patch, &format, &sample, &loop);
    if (r < 0) {
        TWVI_message("( %s )  TWVX_status: SNDBANK_patchinfo error %d", s->name, r);
        return r;
    }
    // 44100 samples at a rate of 22050 give 2000 ms. The product needs 64 bits, since 5000000
    // samples times 1000 no longer fit in 32. A rate of 0 yields length 0.
    return format.rate ? int32_t(int64_t(sample.length) * 1000 / format.rate) : 0;
}

}  // namespace

// Null brings the sound library back. Change it only while the layer is stopped, because
// TWVX_release removes its callbacks through whichever backend is set then.
void TWVX_setbackend(const TWVX_BACKEND* backend) { gSound = backend ? backend : &kSoundLibrary; }

uint32_t TWVX_memsize(int32_t maxrequests, int32_t maxchunks) { return gSound->streammemsize(maxrequests, maxchunks); }

uint32_t TWVX_time(void) {
    const int hz = TIMER_gethz();
    if (hz <= 0) return 0;
    // Ticks to ms: 250 ticks at 100 Hz are 2500. The product is taken in 64 bits, and the result
    // wraps as an unsigned 32-bit value.
    return uint32_t(int64_t(TIMER_ticks()) * 1000 / hz);
}

// Adapts the stream pass to the signature of a sync task. The pointer is null after TWVX_shutdown
// has cleared the services.
int TWVX_callstreams(int, int) {
    if (gServices.streams) gServices.streams();
    return 0;
}

// Slots and services must be ready before the callbacks are registered, because either pass may be
// called from then on.
void TWVX_init(const TWVX_SERVICES* services) {
    for (TWVX_SLOT& s : TWVX_slots) FreeSlot(&s);
    gServices = *services;
    gSound->addcallback(gServices.banks);
    gSound->addsynctask(TWVX_callstreams, 5, 100);
    TWVI_usedefaultprinters();
    gRunning = true;
}

bool TWVX_running(void) { return gRunning; }

// Does nothing when not running, so it may be called twice. gServices must still hold the bank
// callback that was registered, as it is removed by that pointer.
void TWVX_release(void) {
    if (!gRunning) return;
    gSound->removecallback(gServices.banks);
    gSound->removesynctask(TWVX_callstreams);
    gRunning = false;
}

void TWVX_shutdown(void) {
    if (!gRunning) return;
    TWVI_message("( FFFFFFFF )  STOPPED.\n");
    TWVX_release();
    // The pointer is saved before the services are cleared. As gRunning is already false, a
    // shutdown callback that calls back in here returns at once.
    void (*shutdown)(void) = gServices.shutdown;
    gServices = TWVX_SERVICES{};
    if (shutdown) shutdown();
}

// Opens a bank when maxchunks is below 1, otherwise a stream in the caller's memory. Returns the
// slot number or a negative error, with the slot freed again on failure.
int TWVX_open(const char* filename, const char* name, const SND_PLAYPARAMS* play, int32_t maxrequests,
              int32_t maxchunks, void* memory, uint32_t memsize, const void* bankimage) {
    int32_t slot = 0;
    while (slot < TWVX_MAXSLOTS && TWVX_slots[slot].handle >= 0) ++slot;
    if (slot == TWVX_MAXSLOTS) {
        TWVI_message("( %s )  TWVX_open - no free voice slot.\n", name);
        return TWV_ERR_NOSLOT;
    }
    TWVX_SLOT& s = TWVX_slots[slot];
    FreeSlot(&s);
    // Copies one byte less than the field holds. FreeSlot has zeroed the name, so it stays
    // terminated even when cut.
    std::strncpy(s.name, name, sizeof(s.name) - 1);
    if (play)
        s.play = *play;
    else
        SND_defaultplayparams(&s.play);
    s.pitch = s.play.rate;
    TWVI_LOCK lock;
    if (maxchunks < 1) {
        s.bank = 1;
        const int bank = TWVX_addbank(slot, filename, bankimage);
        if (bank < 0) {
            FreeSlot(&s);
            return bank;
        }
        s.handle = bank;
        return slot;
    }
    const int stream = gSound->streamcreate(&s.play, maxrequests, maxchunks, memory, memsize);
    if (stream < 0) {
        TWVI_message("( %s )  SNDSTRM_create error %d: maxrequests %d, maxchunks %d, memsize %d.\n", s.name, stream,
                     maxrequests, maxchunks, int(memsize));
        FreeSlot(&s);
        return stream;
    }
    s.handle = stream;
    return slot;
}

int TWVX_addbank(int32_t slot, const char* filename, const void* bankimage) {
    // Indexed directly because the slot has no handle until TWVX_open stores the result of this
    // call, so Slot would return null.
    TWVX_SLOT& s = TWVX_slots[slot];
    void* block = nullptr;
    // An image the caller holds answers for its own size; a file is held to what was read.
    uint32_t size = bankimage ? SNDI_imagesize(static_cast<const uint8_t*>(bankimage)) : 0;
    if (!bankimage) {
        const int32_t bytes = FILE_size(filename);
        if (bytes > 0) block = MEM_tryalloc("TWVXbnk", bytes, 0);
        // A short read counts as a failure: the block is freed and the function ends with
        // TWV_ERR_NOBANK.
        if (block && FCache_LoadFileAt(filename, block, bytes) != bytes) {
            MEM_free(block);
            block = nullptr;
        }
        bankimage = block;
        size = block ? uint32_t(bytes) : 0;
    }
    if (!bankimage) return TWV_ERR_NOBANK;
    int32_t bank = -1;
    const int status = gSound->bankadd(&bank, bankimage, size);
    if (status < 0) {
        if (block) MEM_free(block);
        return status;
    }
    if (status == 7) {
        // Only the header must stay in main memory: keep it, drop the image.
        void* header = MEM_tryalloc("TWVXbkh", gSound->banksize(bank), 0);
        // If there is no memory for the header, the full image is kept instead. An image passed in
        // by the caller is not freed here, since block is null for it.
        if (header) {
            gSound->bankmove(header, bank);
            if (block) MEM_free(block);
            block = header;
        }
    }
    s.bankmemory = block;
    TWVI_message("( %s )  added bank handle %d, status %d\n", s.name, bank, status);
    return bank;
}

int TWVX_close(int32_t slot) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    TWVI_LOCK lock;
    if (s->bank) {
        // The order matters: the voice uses the bank and the bank uses its memory, so they go in
        // that sequence. For a stream the memory came from the caller and is not freed here.
        if (s->voice >= 0) gSound->stop(s->voice);
        gSound->bankremove(s->handle);
        if (s->bankmemory) MEM_free(s->bankmemory);
    } else {
        gSound->streamdestroy(s->handle);
    }
    FreeSlot(s);
    return 0;
}

// Starts one beat of a bank or queues a file on a stream. Returns the voice or request number, or
// a negative error.
int TWVX_queuefile(int32_t slot, int32_t hold, const char* filename, uint32_t position, int32_t volume, int32_t beat,
                   bool flush) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    TWVI_LOCK lock;
    // Values outside 0 to 127, such as the -1 from TWVI_queuenode, leave the volume as it is.
    // TWVX_volume locks again inside this lock, so TWVI_LOCK has to allow nesting.
    if (volume >= 0 && volume <= 127) {
        s->play.volume = uint8_t(volume);
        TWVX_volume(slot, volume);
    }
    if (s->bank) {
        // Position counts patches from the node's first beat, and beats count from 1. Position 10
        // gives patch 10 for beat 1 and patch 12 for beat 3.
        const int32_t patch = int32_t(position) - 1 + beat;
        const int voice = gSound->bankplay(s->handle, patch, &s->play);
        if (voice < 0) {
            TWVI_message("( %s )  SNDBANK_play error %d patch %d (offset %d, beat %d)\n", s->name, voice, patch,
                         int(position), beat);
            return voice;
        }
        s->voice = voice;
        s->patch = patch;
        return voice;
    }
    if (!gSound->fileexists(filename)) {
        TWVI_message("( %s )  file does not exist: %s\n", s->name, filename);
        return TWV_ERR_FAILED;
    }
    // Purged only after the file is known to exist, so a missing file does not cut off what is
    // playing.
    if (flush) gSound->purge(s->handle);
    // The stored position counts 4-byte units: 256 becomes byte offset 1024.
    const int request = gSound->queuefile(s->handle, hold, filename, int32_t(4 * position));
    if (request < 0) {
        TWVI_message("( %s )  SNDSTRM_queuefile err %d\n : sndhandle %d\n offset %d : %s\n", s->name, request,
                     s->handle, int(4 * position), filename);
        return request;
    }
    TWVI_message("( %s )  SNDSTRM_queuefile requesthandle %d\n", s->name, request);
    s->request = request;
    return request;
}

// For a bank the times cover the current patch, which is one beat, and not the whole node. The
// return value is negative when nothing has been played or queued.
int TWVX_status(int32_t slot, int32_t* elapsed, int32_t* remaining) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    TWVI_LOCK lock;
    if (s->bank) {
        if (s->voice < 0) return TWV_ERR_BADHANDLE;
        const int32_t length = PatchLengthMs(s);
        if (length < 0) return length;
        // The position comes in steps of 10 ms. A negative one is passed out in both times while
        // the call still succeeds, so callers must test the times as well.
        const int position = gSound->getposition(s->voice);
        *elapsed = position < 0 ? position : position * 10;
        *remaining = position < 0 ? position : length - position * 10;
        return s->voice;
    }
    if (s->request < 0) return TWV_ERR_BADHANDLE;
    SNDSTRM_REQUESTSTATUS status{};
    const int r = gSound->requeststatus(s->request, &status);
    if (r < 0) return r;
    *elapsed = status.playedms;
    *remaining = status.remainingms;
    return s->request;
}

// Errors and idle voices both count as 0 ms, which callers treat as an empty buffer.
int32_t TWVX_buffered(int32_t slot) {
    int32_t elapsed = 0, remaining = 0;
    if (TWVX_status(slot, &elapsed, &remaining) < 0) return 0;
    return remaining < 0 ? 0 : remaining;
}

// A bank can take a beat at any time. A stream needs data when its queue has room and its latest
// request is finished or nearly so, or when its status cannot be read.
bool TWVX_needsdata(int32_t slot, int32_t maxrequests) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return false;
    if (s->bank) return true;
    TWVI_LOCK lock;
    SNDSTRM_STATUS status{};
    if (gSound->streamstatus(s->handle, &status) < 0) return true;
    if (status.queued >= maxrequests) return false;
    if (s->request < 0) return true;
    SNDSTRM_REQUESTSTATUS request{};
    if (gSound->requeststatus(s->request, &request) < 0) return true;
    // At its end: everything it has left to play is already in the voice's feed.
    return request.state == 3 || (request.state == 2 && request.remainingms <= request.feederms);
}

int TWVX_getvolume(int32_t slot) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    TWVI_LOCK lock;
    if (!s->bank) return gSound->streamgetvolume(s->handle);
    const int v = s->voice >= 0 ? gSound->getvolume(s->voice) : -1;
    // Without a voice, or if the library reports an error, the volume stored for the next patch is
    // returned.
    return v < 0 ? s->play.volume : v;
}

int TWVX_volume(int32_t slot, int32_t volume) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    if (volume < 0 || volume > 127) {
        TWVI_message("TWVX_volume invalid volume %d\n", volume);
        return TWV_ERR_FAILED;
    }
    TWVI_LOCK lock;
    if (s->fadetarget >= 0) {
        // A fade in progress rejects new volumes until its target is reached. Only then is the
        // fade forgotten and the volume set.
        if (TWVX_getvolume(slot) != s->fadetarget) return TWV_ERR_BADHANDLE;
        s->fadetarget = -1;
    }
    if (!s->bank) return gSound->streamvolume(s->handle, volume);
    // Stored as well, because each beat starts a new voice from these parameters and would
    // otherwise fall back to the old level.
    s->play.volume = uint8_t(volume);
    return s->voice >= 0 ? gSound->volume(s->voice, volume) : 0;
}

int TWVX_fade(int32_t slot, int32_t target, int32_t ms) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    TWVI_LOCK lock;
    // Remembered so that TWVX_volume does not break into the fade.
    s->fadetarget = target;
    if (!s->bank) return gSound->streamfade(s->handle, ms, target);
    // Bank fades are given in steps of 10 ms, stream fades in ms: 250 ms becomes 25.
    return s->voice >= 0 ? gSound->fade(s->voice, ms / 10, target) : 0;
}

int TWVX_pause(int32_t slot, int32_t flag) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    TWVI_LOCK lock;
    // Pausing sets the rate to 0 and resuming restores the rate the slot was opened with. Queued
    // data stays in place.
    const int32_t rate = flag ? 0 : s->play.rate;
    if (!s->bank) return gSound->streamrate(s->handle, rate);
    return s->voice >= 0 ? gSound->rate(s->voice, rate) : 0;
}

// Silences the voice but keeps the slot open for the next queueing. With voice and request
// cleared, TWVX_buffered reports 0 afterwards.
int TWVX_stop(int32_t slot) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    TWVI_LOCK lock;
    int r = 0;
    if (s->bank) {
        if (s->voice >= 0) r = gSound->stop(s->voice);
        s->voice = -1;
    } else {
        r = gSound->purge(s->handle);
    }
    s->request = -1;
    return r;
}

int TWVX_modifyhold(int32_t slot, int32_t request, int32_t hold) {
    TWVX_SLOT* s = Slot(slot);
    if (!s) return TWV_ERR_BADHANDLE;
    // Banks have no held requests, so this counts as success.
    if (s->bank) return 0;
    TWVI_LOCK lock;
    const int r = gSound->modifyhold(request, hold);
    if (r < 0) TWVI_message("( %s )  SNDSTRM_modifyhold err %d\n", s->name, r);
    return r;
}

bool TWVX_isbank(int32_t slot) {
    const TWVX_SLOT* s = Slot(slot);
    return s && s->bank;
}
