// Plays a MAD movie: video chunks go to the MAD codec through a decoder, the sound to an SND
// stream. The player neither draws nor owns a thread: its caller asks, once per display frame,
// whether the next frame is due and fetches it. The movie clock runs on a millisecond timer
// pulled toward the sound's played time.
#pragma once
#include <cstdint>

#include "cmn/dosk/audioplayer.h"
#include "cmn/dosk/doskbase.h"
#include "cmn/tarn/stream.h"

namespace DOSK {

// One audio update of the drift smoothing: the accumulator keeps eight times the smoothed
// difference between the sound's and the timer's clocks; once that passes 33 ms the timer's
// start moves by it (the result) and the accumulator starts over.
int32_t AV_driftstep(int32_t* accumulator, int32_t diff);

enum { AV_LOADSTREAM = 0, AV_LOADASYNC = 1, AV_LOADMEMORY = 2 };

class AV_PLAYER {
public:
    AV_PLAYER(const char* video, int32_t videobuffer, int loadmode, int nosound);
    AV_PLAYER(const char* video, int32_t videobuffer, const char* audio, int32_t audiobuffer, int loadmode,
              int nosound);
    AV_PLAYER(const void* video, int32_t videosize, int32_t videobuffer, const void* audio, int32_t audiosize,
              int32_t audiobuffer, int loadmode, int nosound);
    AV_PLAYER(const void* video, int32_t videosize, int32_t videobuffer, const void* audio, int32_t audiosize,
              int32_t audiobuffer, int nosound);
    ~AV_PLAYER();

    FRAME* GetFirstFrame(int32_t user, int32_t offsetms);
    bool IsFrameDue();
    FRAME* GetFrame(float position);
    float GetTargetPosition() const { return m_target; }
    int SetSpeed(int32_t speed);
    int Pause() { return SetSpeed(0); }
    int Resume() { return SetSpeed(4096); }
    int SetVolume(int32_t volume);
    bool IsAudioDone();
    int32_t GetElapsedMs();
    DECODER* GetDecoder() const { return m_pdecoder; }
    AUDIO_PLAYER* GetAudioPlayer() const { return m_ap; }
    int32_t GetDriftAccumulator() const { return m_drift; }
    int32_t GetStartTime() const { return m_start; }

private:
    // Gives back the sound chunks that no audio player takes.
    void DiscardAudio();
    void Initialise(const void* video, int32_t videosize, int32_t videobuffer, const void* audio, int32_t audiosize,
                    int32_t audiobuffer, int loadmode, int nosound);
    static void GetChunk(DECODER* decoder, void* context, CHUNK** out);
    static void ReleaseChunk(DECODER* decoder, void* context, CHUNK* chunk);

    AUDIO_PLAYER* m_ap = nullptr;
    void* m_videobuffer = nullptr;
    void* m_audiobuffer = nullptr;
    const void* m_video = nullptr;
    int32_t m_videosize = 0;
    const void* m_audio = nullptr;
    int32_t m_audiosize = 0;
    uint8_t m_SndFromDifferentFile = 0;
    int LoadMode = 0;
    int m_nosound = 0;
    void* m_asyncvideo = nullptr;
    uint32_t m_AyncVideoFileHandle = 0;
    void* m_asyncaudio = nullptr;
    uint32_t m_AyncAudioFileHandle = 0;
    STREAM_HANDLE m_videostream = nullptr;
    STREAM_HANDLE m_audiostream = nullptr;
    uint32_t m_VideoStreamRequestID = 0;
    uint32_t m_AudioStreamRequestID = 0;
    int32_t m_offset = 0;
    int32_t m_current = 0;
    float m_target = 0.0f;
    int32_t m_start = 0;
    int32_t m_lastaudio = 0;
    uint8_t m_audiorunning = 0;
    int32_t m_drift = 0;
    AV_MS_TIMER* m_MSTimer = nullptr;
    void* m_context = this;
    DECODER* m_pdecoder = nullptr;
};

}  // namespace DOSK
