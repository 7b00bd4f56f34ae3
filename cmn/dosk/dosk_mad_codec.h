// The MAD movie codec: turns a movie's "MADk"/"MADm"/"MADe" chunks into frames of a fixed pool
// that the caller hands back. This form keeps the frame timing and the pool; pictures are not
// decoded yet.
#pragma once
#include <cstdint>

#include "cmn/dosk/doskbase.h"

namespace DOSK {

enum : uint32_t {
    MAD_TAG_KEY = 0x4D41446B,  // "MADk", read big-endian
    MAD_TAG_REF = 0x4D41446D,  // "MADm"
    MAD_TAG_NONREF = 0x4D414465,  // "MADe"
};
enum { MAD_HEADER_BYTES = 24 };
// One of the three MAD tags.
bool MAD_istag(uint32_t bigendiantag);

struct MAD_FRAME : FRAME {
    int32_t one = 1;
    uint8_t* m_Shape = nullptr;
    MAD_FRAME* prev = nullptr;
    MAD_FRAME* next = nullptr;
    int32_t m_ReferenceCount = 0;
};

class MAD_CODEC_INTERNAL : public CODEC {
public:
    ~MAD_CODEC_INTERNAL() override;
    int Init(DECODER* decoder, CHUNK* first) override;
    FRAME* DecodeFrame(int target) override;
    int GetFrameNumber() override { return m_framecount; }
    float GetFramesPerSecond() override { return m_fps; }
    void ReleaseFrame(FRAME* frame) override;

private:
    bool SetUp(const CHUNK* chunk);
    MAD_FRAME* Take();

    float m_fps = 0.0f;
    uint32_t m_duration = 0;
    int m_first = 1;
    int m_width = 0, m_height = 0;
    int m_framecount = 0;
    MAD_FRAME** m_pool = nullptr;
    int m_poolsize = 0;
    DECODER* m_decoder = nullptr;
};

}  // namespace DOSK
