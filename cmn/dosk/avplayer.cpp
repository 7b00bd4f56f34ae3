// Feeds a movie's chunks from its stream to the decoder and keeps the clock that tells when a
// frame is due. Construction sets up the streams and starts loading; GetFirstFrame must come next,
// as it makes the sound player, decoder and timer the other calls work with. The decoder takes
// chunks through GetChunk and returns them through ReleaseChunk. IsFrameDue turns elapsed time
// into a frame position, which the caller can hand to GetFrame. While sound runs, GetElapsedMs
// shifts the timer's start so that the pictures follow the sound.
#define DOSK_ASSERT_FILE "cmn\\avplayer"
#include "cmn/dosk/avplayer.h"

#include <cstdlib>

#include "cmn/dosk/dosk_mad_codec.h"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/asyncfile.h"
#include "pc/tarn/filesys.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"

namespace DOSK {

namespace {
// kMaxSpeed is four times 4096, the speed GetFirstFrame and Resume set. kTagSC holds S (0x53) in
// its low byte and C (0x43) above it, as a little-endian read of the two characters gives.
enum { kMaxSpeed = 16384, kTagM = 0x4D, kTagSC = 0x4353 };
// The cast comes before the shift because a byte of 0x80 or more, shifted by 24 as a signed int,
// would reach the sign bit.
uint32_t bigendian(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
}  // namespace

AV_PLAYER::AV_PLAYER(const char* video, int32_t videobuffer, int loadmode, int nosound) {
    Initialise(video, 0, videobuffer, nullptr, 0, 0, loadmode, nosound);
}

AV_PLAYER::AV_PLAYER(const char* video, int32_t videobuffer, const char* audio, int32_t audiobuffer, int loadmode,
                     int nosound) {
    Initialise(video, 0, videobuffer, audio, 0, audiobuffer, loadmode, nosound);
}

AV_PLAYER::AV_PLAYER(const void* video, int32_t videosize, int32_t videobuffer, const void* audio, int32_t audiosize,
                     int32_t audiobuffer, int loadmode, int nosound) {
    Initialise(video, videosize, videobuffer, audio, audiosize, audiobuffer, loadmode, nosound);
}

AV_PLAYER::AV_PLAYER(const void* video, int32_t videosize, int32_t videobuffer, const void* audio, int32_t audiosize,
                     int32_t audiobuffer, int nosound) {
    Initialise(video, videosize, videobuffer, audio, audiosize, audiobuffer, AV_LOADMEMORY, nosound);
}

void AV_PLAYER::Initialise(const void* video, int32_t videosize, int32_t videobuffer, const void* audio,
                           int32_t audiosize, int32_t audiobuffer, int loadmode, int nosound) {
    LoadMode = loadmode;
    // Sound is also off when the sound system is not up, so no AUDIO_PLAYER, which asserts that it
    // is, gets made.
    m_nosound = nosound || !SNDSYS_inited() ? 1 : 0;
    m_video = video;
    m_videosize = videosize;
    m_audio = audio;
    m_audiosize = audiosize;
    m_SndFromDifferentFile = audio ? 1 : 0;
    if (!g_dosk_sys.IsFilled()) {
        DOSK_ASSERT(0, "you must fill in the DOSK::dosk_sys struct first!!!");
        return;
    }
    const uint32_t memclass = g_dosk_sys.MemClass;
    if (m_SndFromDifferentFile) {
        m_videobuffer = g_dosk_sys.Alloc("AV::VideoStreamBuffer", videobuffer, 64, 0, memclass);
        m_audiobuffer = g_dosk_sys.Alloc("AV::AudioStreamBuffer", audiobuffer, 64, 0, memclass);
        if (m_videobuffer) m_videostream = STREAM_create(2, 2, 1, m_videobuffer, videobuffer);
        if (m_audiobuffer) m_audiostream = STREAM_create(2, 2, 1, m_audiobuffer, audiobuffer);
        if (!m_videostream || !m_audiostream) return;
        STREAM_setpriority(m_videostream, 151, 51);
        STREAM_setpriority(m_audiostream, 151, 51);
        STREAM_setfilter(m_videostream, 1, 0xFF, kTagM, 1);
        // A mask of 0 fits any tag, so this catch-all has to come after the filter for the wanted
        // chunks.
        STREAM_setfilter(m_videostream, 2, 0, 0, STREAM_ABORTTAP);
        STREAM_setfilter(m_audiostream, 1, 0xFFFF, kTagSC, m_nosound ? STREAM_DISCARDTAP : 1);
        STREAM_setfilter(m_audiostream, 2, 0, 0, STREAM_ABORTTAP);
    } else {
        m_videobuffer = g_dosk_sys.Alloc("AV::VideoStreamBuffer", videobuffer, 64, 0, memclass);
        if (m_videobuffer) m_videostream = STREAM_create(2, 3, 2, m_videobuffer, videobuffer);
        if (!m_videostream) return;
        // This is a tap of the video stream, not a stream of its own, so the destructor must not
        // destroy it separately.
        m_audiostream = STREAM_taphandle(m_videostream, 2);
        STREAM_setpriority(m_videostream, 151, 51);
        STREAM_setpriority(m_audiostream, 151, 51);
        STREAM_setfilter(m_videostream, 1, 0xFF, kTagM, 1);
        STREAM_setfilter(m_videostream, 2, 0xFFFF, kTagSC, m_nosound ? STREAM_DISCARDTAP : 2);
        STREAM_setfilter(m_videostream, 3, 0, 0, STREAM_ABORTTAP);
    }
    switch (LoadMode) {
        case AV_LOADASYNC:
            // Only starts the reads; nothing is queued and the request IDs stay 0 until
            // GetFirstFrame has collected the files.
            m_AyncVideoFileHandle = ASYNCFILE_load(static_cast<const char*>(m_video), memclass);
            DOSK_ASSERT(m_AyncVideoFileHandle != 0, "m_AyncVideoFileHandle != 0");
            if (m_SndFromDifferentFile) {
                m_AyncAudioFileHandle = ASYNCFILE_load(static_cast<const char*>(m_audio), memclass);
                DOSK_ASSERT(m_AyncAudioFileHandle != 0, "m_AyncAudioFileHandle != 0");
            }
            break;
        case AV_LOADSTREAM:
            m_VideoStreamRequestID = STREAM_queuefile(m_videostream, static_cast<const char*>(m_video), 0, 0);
            DOSK_ASSERT(m_VideoStreamRequestID != 0, "m_VideoStreamRequestID != 0");
            if (m_SndFromDifferentFile) {
                m_AudioStreamRequestID = STREAM_queuefile(m_audiostream, static_cast<const char*>(m_audio), 0, 0);
                DOSK_ASSERT(m_AudioStreamRequestID != 0, "m_AudioStreamRequestID != 0");
            }
            break;
        case AV_LOADMEMORY:
            // The block remains the caller's: the destructor does not free it.
            m_VideoStreamRequestID = STREAM_queuemem(m_videostream, m_video, m_videosize, 0);
            DOSK_ASSERT(m_VideoStreamRequestID != 0, "m_VideoStreamRequestID != 0");
            if (m_SndFromDifferentFile) {
                m_AudioStreamRequestID = STREAM_queuemem(m_audiostream, m_audio, m_audiosize, 0);
                DOSK_ASSERT(m_AudioStreamRequestID != 0, "m_AudioStreamRequestID != 0");
            }
            break;
        default: DOSK_ASSERT(0, "bad LoadMode"); break;
    }
}

// Teardown runs from user to used: the decoder and sound player, which work on the streams, go
// first, then the streams, and last the loaded files and buffers the streams read from and write
// to.
AV_PLAYER::~AV_PLAYER() {
    Destroy(m_pdecoder);
    Destroy(m_ap);
    Destroy(m_MSTimer);
    if (m_videostream) STREAM_destroy(m_videostream);
    if (m_SndFromDifferentFile && m_audiostream) STREAM_destroy(m_audiostream);
    // The loaded files are the file system's blocks; the stream buffers are ours.
    if (m_asyncvideo) FILESYS_freemem(m_asyncvideo);
    if (m_asyncaudio) FILESYS_freemem(m_asyncaudio);
    if (m_videobuffer) g_dosk_sys.Free(m_videobuffer);
    if (m_audiobuffer) g_dosk_sys.Free(m_audiobuffer);
}

// Waits for the whole files in async mode, then decodes frame 0. Returns null without a video
// stream or decoder; the clock and sound start only once the timer exists.
FRAME* AV_PLAYER::GetFirstFrame(int32_t user, int32_t offsetms) {
    if (!m_videostream) return nullptr;
    STREAM_setpriority(m_videostream, 150, 50);
    STREAM_setpriority(m_audiostream, 150, 50);
    if (LoadMode == AV_LOADASYNC) {
        int32_t size = 0;
        PRINT_printf(2, "Please Wait for video data to finish loading...\n");
        int ret = ASYNCFILE_release(m_AyncVideoFileHandle, &m_asyncvideo, &size);
        DOSK_ASSERT(ret == 1, "ret == ASYNCFILE_DONE");
        PRINT_printf(2, "Done\n");
        if (m_asyncvideo) m_VideoStreamRequestID = STREAM_queuemem(m_videostream, m_asyncvideo, size, 0);
        if (m_AyncAudioFileHandle) {
            DOSK_ASSERT(m_SndFromDifferentFile == 1, "m_SndFromDifferentFile==1");
            PRINT_printf(2, "Please Wait for audio data to finish loading...\n");
            ret = ASYNCFILE_release(m_AyncAudioFileHandle, &m_asyncaudio, &size);
            DOSK_ASSERT(ret == 1, "ret == ASYNCFILE_DONE");
            PRINT_printf(2, "Done\n");
            if (m_asyncaudio) m_AudioStreamRequestID = STREAM_queuemem(m_audiostream, m_asyncaudio, size, 0);
        }
    }
    // With a single file, sound and pictures arrive through the same request.
    if (!m_SndFromDifferentFile) m_AudioStreamRequestID = m_VideoStreamRequestID;
    if (!m_nosound) {
        m_ap = Make<AUDIO_PLAYER>("DOSK::AUDIO_PLAYER", m_audiostream, m_AudioStreamRequestID);
        DOSK_ASSERT(m_ap != nullptr, "m_ap");
        // Has to be settled before the first DecodeFrame: GetChunk throws sound away while this is
        // 0, and the opening of the sound would be lost.
        m_audiorunning = m_ap && m_ap->GetStreamHandle() >= 0 ? 1 : 0;
    }
    const DECODER_CALLBACKS callbacks = {m_context, GetChunk, ReleaseChunk, user};
    m_pdecoder = Make<DECODER>("DOSK::DECODER", callbacks);
    DOSK_ASSERT(m_pdecoder != nullptr, "m_pdecoder");
    FRAME* first = m_pdecoder ? m_pdecoder->DecodeFrame(0) : nullptr;
    if (m_pdecoder && m_pdecoder->GetCodec()) m_current = m_pdecoder->GetFrameNumber();
    m_MSTimer = Make<AV_MS_TIMER>("DOSK::AV_MS_TIMER");
    DOSK_ASSERT(m_MSTimer != nullptr, "m_MSTimer");
    if (!m_MSTimer) return first;
    // Taken after the first frame is decoded, so loading and decoding do not count as playing
    // time.
    m_start = int32_t(m_MSTimer->GetTime());
    m_lastaudio = 0;
    m_drift = 0;
    m_offset = offsetms;
    if (m_ap) m_ap->Start();
    SetSpeed(4096);
    return first;
}

// Polls until a MAD chunk arrives. The result stays null at the end of the stream or when no CHUNK
// can be made; in the latter case the stream's chunk is given back here.
void AV_PLAYER::GetChunk(DECODER* decoder, void* context, CHUNK** out) {
    AV_PLAYER* self = static_cast<AV_PLAYER*>(context);
    *out = nullptr;
    StreamChunk* c = nullptr;
    for (;;) {
        c = STREAM_get(self->m_videostream);
        SYNCTASK_update(0);
        // Sound that nothing plays would fill the buffer and stall the pictures behind it.
        if (!self->m_audiorunning) self->DiscardAudio();
        if (c) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(c);
            const uint32_t tag = bigendian(b);
            // The stream's filter compares just the first letter, so the full tag is checked here
            // and strangers are released.
            if (MAD_istag(tag)) break;
            const char text[5] = {char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24), 0};
            PRINT_printf(2, "Bad STREAM_release %s\n", text);
            STREAM_release(self->m_videostream, c);
            continue;
        }
        if (STREAM_isendofstream(self->m_videostream)) {
            PRINT_printf(2, "done\n");
            return;
        }
        Sleep(0);  // the file system's thread is still reading: let it go on
    }
    CHUNK* chunk = Make<CHUNK>("DOSK::CHUNK");
    if (!chunk) {
        STREAM_release(self->m_videostream, c);
        return;
    }
    chunk->chunk = c;
    chunk->data = reinterpret_cast<const uint8_t*>(c);
    // The size is in the low 24 bits; the top byte is masked off, so 0x02001000 gives 0x1000, or
    // 4096 bytes.
    chunk->size = c->size & 0x00FFFFFF;
    if (!decoder->GetCodec()) {
        MAD_CODEC_INTERNAL* codec = Make<MAD_CODEC_INTERNAL>("DOSK::MAD_CODEC_INTERNAL");
        // The codec is set up from the first chunk. Any result but 2 drops it again, and the chunk
        // is handed out either way.
        if (!codec || decoder->SetCodec(codec, chunk) != 2) {
            if (codec) decoder->DropCodec();
            DOSK_ASSERT(0, "This file is not a MAD file");
        }
    }
    *out = chunk;
}

// With m_nosound the filters already discard sound. This matters when sound was wanted but its
// player got no stream: the chunks still reach the tap.
void AV_PLAYER::DiscardAudio() {
    if (!m_audiostream) return;
    while (StreamChunk* c = STREAM_get(m_audiostream)) STREAM_release(m_audiostream, c);
}

void AV_PLAYER::ReleaseChunk(DECODER*, void* context, CHUNK* chunk) {
    AV_PLAYER* self = static_cast<AV_PLAYER*>(context);
    // The stream's chunk goes back first, as its pointer lives in the CHUNK destroyed next; data
    // points into it and is dead from here on.
    STREAM_release(self->m_videostream, chunk->chunk);
    Destroy(chunk);
}

// At 30 frames a second, 110 ms give a target of 3.3: with frame 2 showing, 2 + 1 <= 3.3 makes the
// next one due, while with frame 3 it is not. After a delay the target may lie several frames
// ahead.
bool AV_PLAYER::IsFrameDue() {
    if (!m_pdecoder) return false;
    const int32_t t = GetElapsedMs() + m_offset;
    m_target = float(m_pdecoder->GetFramesPerSecond() * 0.001 * t);
    return float(m_current) + 1.0f <= m_target;
}

FRAME* AV_PLAYER::GetFrame(float position) {
    if (!m_pdecoder) return nullptr;
    FRAME* frame = m_pdecoder->DecodeFrame(int(position));
    // Taken from the decoder rather than from position, so IsFrameDue compares against the frame
    // the decoder reports.
    m_current = m_pdecoder->GetFrameNumber();
    return frame;
}

int AV_PLAYER::SetSpeed(int32_t speed) {
    if (!m_MSTimer) {
        DOSK_ASSERT(0, "SetSpeed can not be called before AV_PLAYER::GetFirstFrame");
        return 0;
    }
    if (speed > kMaxSpeed) speed = kMaxSpeed;
    if (speed < 0) speed = 0;
    // Sound and timer get the same clamped speed, or their clocks would part; 20000, for example,
    // becomes 16384 for both.
    if (m_ap) m_ap->SetSpeed(speed);
    m_MSTimer->SetSpeed(speed);
    return 0;
}

int AV_PLAYER::SetVolume(int32_t volume) {
    if (!m_ap) {
        DOSK_ASSERT(0, "You can set Volume if you are not using sound");
        return 0;
    }
    return m_ap->SetVolume(volume);
}

// A steady difference of 40 builds up as 40, 75, 106 and so on to 266 on the thirteenth call,
// which returns 266 / 8 = 33. A single difference of 300 returns 37 at once.
int32_t AV_driftstep(int32_t* accumulator, int32_t diff) {
    *accumulator = *accumulator - *accumulator / 8 + diff;
    // A steady 33 settles at 264, where the eighth taken off equals what is added, and so never
    // causes a shift.
    if (std::abs(*accumulator) <= 264) return 0;
    const int32_t shift = *accumulator / 8;
    *accumulator = 0;
    return shift;
}

// A movie without a sound player counts as done, so a caller waiting for the sound is not held up.
bool AV_PLAYER::IsAudioDone() { return !m_ap || m_ap->IsDone(); }

int32_t AV_PLAYER::GetElapsedMs() {
    if (!m_MSTimer) return 0;
    int32_t elapsed = int32_t(m_MSTimer->GetTime()) - m_start;
    // Past this line m_ap is set, since m_audiorunning is 1 only with a player that has a stream.
    if (!m_audiorunning) return elapsed;
    SNDSYS_lock();
    SNDSTRM_STATUS status{0, -1, 0};
    SNDSTRM_REQUESTSTATUS request{};
    SNDSTRM_status(m_ap->GetStreamHandle(), &status);
    SNDSTRM_requeststatus(status.head, &request);
    SNDSYS_unlock();
    const int32_t audio = request.playedms - SNDSYS_getlatency();
    // Each sound position is counted once, however often this is called. Early on, 20 ms played
    // less 50 ms latency is -30 and is ignored.
    if (audio > m_lastaudio) {
        m_lastaudio = audio;
        const int32_t shift = AV_driftstep(&m_drift, audio - elapsed);
        if (shift) {
            // Sound ahead of the timer gives a positive shift, and an earlier start makes elapsed
            // larger: at 1000 ms a shift of 37 gives about 1037.
            m_start -= shift;
            elapsed = int32_t(m_MSTimer->GetTime()) - m_start;
        }
    }
    return elapsed;
}

}  // namespace DOSK
