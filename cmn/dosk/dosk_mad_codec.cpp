#define DOSK_ASSERT_FILE "cmn\\dosk_mad_codec"
#include "cmn/dosk/dosk_mad_codec.h"

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

namespace DOSK {

namespace {
const uint32_t kTags[3] = {MAD_TAG_REF, MAD_TAG_NONREF, MAD_TAG_KEY};
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
}  // namespace

bool MAD_istag(uint32_t tag) {
    for (uint32_t t : kTags)
        if (t == tag) return true;
    return false;
}

MAD_CODEC_INTERNAL::~MAD_CODEC_INTERNAL() {
    for (int i = 0; i < m_poolsize; ++i) {
        if (m_pool[i]->m_ReferenceCount >= 1) PRINT_printf(2, " DOSK:: Warning: in ~MAD_FRAME() m_ReferenceCount >= 1 ");
        Destroy(m_pool[i]);
    }
    if (m_pool) g_dosk_sys.Free(m_pool);
}

int MAD_CODEC_INTERNAL::Init(DECODER* decoder, CHUNK*) {
    m_framecount = 0;
    m_decoder = decoder;
    return 2;
}

// The first chunk gives the frame rate and picture size and sizes the pool.
bool MAD_CODEC_INTERNAL::SetUp(const CHUNK* chunk) {
    if (chunk->size < MAD_HEADER_BYTES) return false;
    m_duration = le32(chunk->data + 12);
    m_width = int(le16(chunk->data + 16));
    m_height = int(le16(chunk->data + 18));
    // A zero duration would make the rate infinite: such a movie shows no frames.
    m_fps = m_duration ? float(1000.0 / (m_duration / 65535.0)) : 0.0f;
    int32_t count = m_decoder->GetUserValue();
    count = (count < 0 ? 0 : count > 63 ? 63 : count) + 1;
    m_pool = static_cast<MAD_FRAME**>(g_dosk_sys.Alloc("DOSK::MAD_FRAME", int32_t(count * sizeof(MAD_FRAME*)), 16, 0,
                                                       g_dosk_sys.MemClass));
    if (!m_pool) return false;
    for (m_poolsize = 0; m_poolsize < count; ++m_poolsize) {
        MAD_FRAME* f = Make<MAD_FRAME>("DOSK::MAD_FRAME");
        if (!f) break;
        m_pool[m_poolsize] = f;
    }
    m_first = 0;
    return true;
}

MAD_FRAME* MAD_CODEC_INTERNAL::Take() {
    for (int i = 0; i < m_poolsize; ++i)
        if (m_pool[i]->m_ReferenceCount == 0) {
            m_pool[i]->m_ReferenceCount = 1;
            return m_pool[i];
        }
    PRINT_printf(2, "MAD_CODEC_INTERNAL::CreateIorP() out of frames did you call CODEC::ReleaseFrame( FRAME *Frame )\n");
    return nullptr;
}

FRAME* MAD_CODEC_INTERNAL::DecodeFrame(int) {
    CHUNK* chunk = m_decoder->GetNextChunk();
    if (!chunk) return nullptr;
    ++m_framecount;
    MAD_FRAME* frame = nullptr;
    if (!m_first || SetUp(chunk)) frame = Take();
    m_decoder->ReleaseChunk(chunk);
    return frame;
}

void MAD_CODEC_INTERNAL::ReleaseFrame(FRAME* frame) {
    MAD_FRAME* f = static_cast<MAD_FRAME*>(frame);
    if (!f) return;
    DOSK_ASSERT(f->m_ReferenceCount - 1 >= 0, "Frame->m_ReferenceCount >= 0");
    if (f->m_ReferenceCount > 0) --f->m_ReferenceCount;
}

}  // namespace DOSK
