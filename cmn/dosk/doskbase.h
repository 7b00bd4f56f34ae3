// The media library's base: the system record every object and buffer is made through, the
// decoder front end that hands chunks to a codec, the chunk record and the millisecond timer.
#pragma once
#include <cstdint>
#include <new>
#include <utility>

#include "cmn/tarn/stream.h"

namespace DOSK {

typedef void* (*ALLOC_FUNC)(const char* name, int32_t size, uint32_t alignment, uint32_t offset, uint32_t memclass);
typedef void (*FREE_FUNC)(void* block);

struct dosk_sys {
    ALLOC_FUNC Alloc = nullptr;
    FREE_FUNC Free = nullptr;
    uint32_t MemClass = 0;

    virtual ~dosk_sys() = default;
    // The platform library's reporting aligned allocation and its free.
    void Fill();
    bool IsFilled() const { return Alloc && Free; }
};
extern dosk_sys g_dosk_sys;

// Objects of the library live in blocks of the system record, named by their class.
template <class T, class... A>
T* Make(const char* name, A&&... args) {
    void* p = g_dosk_sys.Alloc(name, int32_t(sizeof(T)), alignof(T) < 16 ? 16 : alignof(T), 0, g_dosk_sys.MemClass);
    return p ? new (p) T(std::forward<A>(args)...) : nullptr;
}
template <class T>
void Destroy(T* object) {
    if (!object) return;
    object->~T();
    g_dosk_sys.Free(object);
}

struct CHUNK {
    StreamChunk* chunk;  // the streamer's
    const uint8_t* data;  // the chunk's first byte: the codec sees tag and size too
    uint32_t size;
};

struct FRAME {};  // a codec's picture
class DECODER;

class CODEC {
public:
    virtual ~CODEC() = default;
    virtual int Init(DECODER* decoder, CHUNK* first) = 0;
    virtual FRAME* DecodeFrame(int target) = 0;
    virtual int GetFrameNumber() = 0;
    virtual float GetFramesPerSecond() = 0;
    virtual void ReleaseFrame(FRAME* frame) = 0;
};

struct DECODER_CALLBACKS {
    void* context;
    // Next chunk into *chunk (null at the end).
    void (*GetChunk)(DECODER* decoder, void* context, CHUNK** chunk);
    void (*ReleaseChunk)(DECODER* decoder, void* context, CHUNK* chunk);
    int32_t user;
};

class DECODER {
public:
    explicit DECODER(const DECODER_CALLBACKS& callbacks) : m_callbacks(callbacks) {}
    virtual ~DECODER();

    int SetCodec(CODEC* codec, CHUNK* first);
    // Deletes a codec that refused the stream.
    void DropCodec();
    FRAME* DecodeFrame(int target);
    int GetFrameNumber();
    float GetFramesPerSecond();
    void ReleaseFrame(FRAME* frame);
    CHUNK* GetNextChunk();
    void ReleaseChunk(CHUNK* chunk);
    int32_t GetUserValue() const { return m_callbacks.user; }
    CODEC* GetCodec() const { return m_codec; }

private:
    CHUNK* m_pending = nullptr;
    DECODER_CALLBACKS m_callbacks;
    CODEC* m_codec = nullptr;
};

// Milliseconds of the clock source, run at a speed in 1/4096 (4096 normal, 0 stopped).
class AV_MS_TIMER {
public:
    AV_MS_TIMER();
    uint32_t GetTime();
    void SetSpeed(int32_t speed);

private:
    uint32_t m_last;
    uint64_t m_ms = 0;
    int32_t m_speed = 4096;
};

}  // namespace DOSK

// Asserts with the library's own texts.
#define DOSK_ASSERT(cond, text)                                              \
    do {                                                                     \
        if (!(cond) && ASSERT_fail(DOSK_ASSERT_FILE, __LINE__, text)) SYS_debugbreak(); \
    } while (0)
