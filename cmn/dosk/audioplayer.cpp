// Drives one SND stream that plays a movie's sound from the movie's own stream. The constructor
// allocates control memory, creates the stream in it and queues the single request; Start lifts
// that request's hold. The handles stay negative when a step fails, and Start, SetSpeed and
// SetVolume then return 0. Stream calls are made under the sound system's lock, and SNDSYS must be
// up for the object's whole life, destructor included.
#define DOSK_ASSERT_FILE "cmn\\audioplayer"
#include "cmn/dosk/audioplayer.h"

#include "cmn/dosk/doskbase.h"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"

namespace DOSK {

namespace {
enum { kRequests = 1, kChunks = 30 };
}

AUDIO_PLAYER::AUDIO_PLAYER(STREAM_HANDLE stream, uint32_t request) {
    DOSK_ASSERT(SNDSYS_inited(), "SNDSYS_inited()");
    SND_PLAYPARAMS play;
    SND_defaultplayparams(&play);
    const uint32_t size = SNDSTRM_controlsize(kRequests, kChunks);
    m_control = g_dosk_sys.Alloc("AV::audiobuff", int32_t(size), 16, 0, g_dosk_sys.MemClass);
    if (!m_control) return;
    SNDSYS_lock();
    m_stream = SNDSTRM_createonstream(stream, &play, kRequests, kChunks, m_control, size);
    if (m_stream >= 0) m_request = SNDSTRM_queuerequest(m_stream, -1, request);
    SNDSYS_unlock();
}

AUDIO_PLAYER::~AUDIO_PLAYER() {
    DOSK_ASSERT(SNDSYS_inited(), "SNDSYS_inited()");
    if (!m_control) return;
    SNDSYS_lock();
    // The stream works in m_control, so it has to be destroyed before that memory is freed.
    if (m_stream >= 0) SNDSTRM_destroy(m_stream);
    SNDSYS_unlock();
    // Given back the way it was made.
    g_dosk_sys.Free(m_control);
}

int AUDIO_PLAYER::Start() {
    DOSK_ASSERT(SNDSYS_inited(), "SNDSYS_inited()");
    if (m_request < 0) return 0;
    SNDSYS_lock();
    const int r = SNDSTRM_modifyhold(m_request, 0);
    SNDSYS_unlock();
    return r;
}

int AUDIO_PLAYER::SetSpeed(int32_t speed) {
    DOSK_ASSERT(SNDSYS_inited(), "SNDSYS_inited()");
    if (m_stream < 0) return 0;
    SNDSYS_lock();
    const int r = SNDSTRM_rate(m_stream, speed);
    SNDSYS_unlock();
    return r;
}

int AUDIO_PLAYER::SetVolume(int32_t volume) {
    DOSK_ASSERT(SNDSYS_inited(), "SNDSYS_inited()");
    if (m_stream < 0) return 0;
    SNDSYS_lock();
    const int r = SNDSTRM_volume(m_stream, volume);
    SNDSYS_unlock();
    return r;
}

bool AUDIO_PLAYER::IsDone() {
    DOSK_ASSERT(SNDSYS_inited(), "SNDSYS_inited()");
    SNDSYS_lock();
    SNDSTRM_STATUS status{0, -1, 0};
    // Starts zeroed: if the status call leaves it untouched, remainingms is 0 and the sound counts
    // as done.
    SNDSTRM_REQUESTSTATUS request{};
    SNDSTRM_status(m_stream, &status);
    SNDSTRM_requeststatus(status.head, &request);
    SNDSYS_unlock();
    return request.remainingms == 0;
}

}  // namespace DOSK
