// The MAD movie codec: turns a movie's "MADk"/"MADm"/"MADe" chunks into planar YUV 4:2:0
// pictures in frames of a fixed pool that the caller hands back. Key frames are intra coded
// (DCT blocks in the manner of MPEG-1 intra blocks); the others code a block either afresh or as
// a motion-compensated copy of the reference picture with a brightness offset.
#pragma once
#include <cstdint>

#include "cmn/dosk/doskbase.h"

namespace DOSK {

enum : uint32_t {
    MAD_TAG_KEY = 0x4D41446B,  // "MADk", read big-endian
    MAD_TAG_REF = 0x4D41446D,  // "MADm"
    MAD_TAG_NONREF = 0x4D414465,  // "MADe"
};
enum { MAD_HEADER_BYTES = 24, MAD_SHAPETYPE = 108, MAD_MAXSIZE = 2048 };
// One of the three MAD tags.
bool MAD_istag(uint32_t bigendiantag);

struct MAD_FRAME : FRAME {
    int32_t one = 1;
    // A 16-byte shape header (type 108, u16 width at 4, u16 height at 6), then the Y plane and
    // the U and V planes at half size each way.
    uint8_t* m_Shape = nullptr;
    MAD_FRAME* prev = nullptr;
    MAD_FRAME* next = nullptr;
    int32_t m_ReferenceCount = 0;

    uint8_t* Y() const { return m_Shape + 16; }
};

class MAD_CODEC_INTERNAL : public CODEC {
public:
    MAD_CODEC_INTERNAL();
    ~MAD_CODEC_INTERNAL() override;
    int Init(DECODER* decoder, CHUNK* first) override;
    FRAME* DecodeFrame(int target) override;
    int GetFrameNumber() override { return m_framecount; }
    float GetFramesPerSecond() override { return m_fps; }
    void ReleaseFrame(FRAME* frame) override;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    bool SetUp(const CHUNK* chunk);
    MAD_FRAME* Create(int count, const char* who);
    MAD_FRAME* Decode(const CHUNK* chunk);

    float m_fps = 0.0f;
    uint32_t m_duration = 0;
    int m_first = 1;
    int m_width = 0, m_height = 0;
    MAD_FRAME* m_reference = nullptr;
    int m_framecount = 0;
    MAD_FRAME m_inuse, m_free;  // list heads
    DECODER* m_decoder = nullptr;
};

}  // namespace DOSK
