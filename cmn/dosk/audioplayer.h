// Plays a movie's sound: an SND stream on the movie's audio tap, queued with the movie's
// streamer request and held until the player starts it.
#pragma once
#include <cstdint>

#include "cmn/tarn/stream.h"

namespace DOSK {

class AUDIO_PLAYER {
public:
    AUDIO_PLAYER(STREAM_HANDLE stream, uint32_t request);
    ~AUDIO_PLAYER();
    int Start();
    int SetSpeed(int32_t speed);
    int SetVolume(int32_t volume);
    bool IsDone();
    int32_t GetStreamHandle() const { return m_stream; }
    int32_t GetRequestHandle() const { return m_request; }

private:
    float m_one = 1.0f;
    void* m_control = nullptr;
    uint32_t m_unused = 0;
    int32_t m_stream = -1;
    int32_t m_request = -1;
};

}  // namespace DOSK
