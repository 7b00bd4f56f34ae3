// Hands calls for pictures, frame numbers and rates to one bound codec, and feeds that codec
// chunks from the owner's callbacks. A codec can be bound by SetCodec from within the first
// GetChunk call; its chunk then waits in m_pending, so that GetNextChunk returns it before asking
// for new data.
#define DOSK_ASSERT_FILE "cmn\\doskbase"
#include "cmn/dosk/doskbase.h"

#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "port/win/win.h"

namespace DOSK {

dosk_sys g_dosk_sys;

namespace {
void* AllocReporting(const char* name, int32_t size, uint32_t alignment, uint32_t offset, uint32_t memclass) {
    return MEM_allocaligna(name, size, alignment, offset, memclass, true);
}
void FreeBlock(void* block) { MEM_free(block); }
}  // namespace

void dosk_sys::Fill() {
    Alloc = AllocReporting;
    Free = FreeBlock;
    MemClass = 0;
}

DECODER::~DECODER() { Destroy(m_codec); }

int DECODER::SetCodec(CODEC* codec, CHUNK* first) {
    m_codec = codec;
    m_pending = first;
    return codec->Init(this, first);
}

void DECODER::DropCodec() {
    Destroy(m_codec);
    m_codec = nullptr;
    // The chunk is forgotten here, not released. When this runs inside the first data call back
    // and that call back still returns the chunk, DecodeFrame finds it different from m_pending
    // and releases it.
    m_pending = nullptr;
}

FRAME* DECODER::DecodeFrame(int target) {
    if (!m_codec) {
        // The first data call back chooses the codec; its chunk stays pending for the codec.
        CHUNK* chunk = nullptr;
        m_callbacks.GetChunk(this, m_callbacks.context, &chunk);
        // A chunk left in m_pending must survive, because the codec fetches it later through
        // GetNextChunk.
        if (chunk && chunk != m_pending) ReleaseChunk(chunk);
    }
    if (!m_codec) {
        PRINT_printf(2, "Please choose a codec during the first data call back\n");
        return nullptr;
    }
    return m_codec->DecodeFrame(target);
}

int DECODER::GetFrameNumber() {
    if (!m_codec) {
        PRINT_printf(2, "Please choose a codec during the first data call back\n");
        return 0;
    }
    return m_codec->GetFrameNumber();
}

float DECODER::GetFramesPerSecond() {
    if (!m_codec) {
        PRINT_printf(2, "Please choose a codec during the first data call back\n");
        return 0.0f;
    }
    return m_codec->GetFramesPerSecond();
}

void DECODER::ReleaseFrame(FRAME* frame) {
    DOSK_ASSERT(m_codec != nullptr, "m_codec != NULL");
    if (m_codec) m_codec->ReleaseFrame(frame);
}

CHUNK* DECODER::GetNextChunk() {
    if (m_pending) {
        CHUNK* c = m_pending;
        m_pending = nullptr;
        return c;
    }
    CHUNK* c = nullptr;
    m_callbacks.GetChunk(this, m_callbacks.context, &c);
    return c;
}

void DECODER::ReleaseChunk(CHUNK* chunk) {
    if (chunk) m_callbacks.ReleaseChunk(this, m_callbacks.context, chunk);
}

AV_MS_TIMER::AV_MS_TIMER() : m_last(timeGetTime()) {}

uint32_t AV_MS_TIMER::GetTime() {
    const uint32_t now = timeGetTime();
    // Unsigned subtraction survives the wrap of the 32-bit clock: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const uint32_t delta = now - m_last;
    // At speed 2048 a delta of 30 adds 15. The 64-bit product keeps long gaps from overflowing.
    if (m_speed == 4096)
        m_ms += delta;
    else
        m_ms += (uint64_t(delta) * uint64_t(uint32_t(m_speed))) / 4096;
    m_last = now;
    return uint32_t(m_ms);
}

void AV_MS_TIMER::SetSpeed(int32_t speed) {
    GetTime();  // the time so far runs at the old speed
    m_speed = speed;
}

}  // namespace DOSK
