// Capture: a looping capture buffer of whole blocks (about 300 ms in all); reads hand out each
// block once it has been captured completely, in order.
#include "snd/sndds.h"

#include <cstring>

namespace {

struct Capture {
    IDirectSoundCapture* device;
    IDirectSoundCaptureBuffer* buffer;
    uint32_t ringframes;
    uint32_t blockframes;
    uint32_t captured;  // running totals, frames
    uint32_t consumed;
    uint32_t last;  // frames
    uint32_t shift;  // bytes to frames
} C;

// The buffer goes before the device that made it. Clearing the record also zeroes the totals and
// lets the next open pass its already-open test.
void Release() {
    if (C.buffer) C.buffer->Release();
    if (C.device) C.device->Release();
    C = Capture{};
}

}  // namespace

int SNDCAP_open(int32_t blockframes, int32_t bits, int32_t rate) {
    if (C.device) return -18;
    if (blockframes <= 0 || (bits != 8 && bits != 16) || rate <= 0) return -1;
    // At 22050 Hz with blocks of 1024 frames, 6615 frames hold 6 whole blocks, plus one: 7 blocks,
    // a ring of 7168 frames.
    uint32_t blocks = uint32_t(rate) * 300 / 1000 / uint32_t(blockframes) + 1;
    if (blocks < 3) blocks = 3;
    C.blockframes = uint32_t(blockframes);
    C.ringframes = blocks * C.blockframes;
    // 16 bits give 2 / 2 = 1 and 8 bits give 1 / 2 = 0, so the shift fits mono frames only.
    C.shift = uint32_t(bits / 8) / 2;
    if (DirectSoundCaptureCreate(nullptr, &C.device, nullptr) != DS_OK) {
        C.device = nullptr;
        Release();
        return -1;
    }
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, DWORD(rate), DWORD(rate) * DWORD(bits / 8), WORD(bits / 8), WORD(bits), 0};
    DSCBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwBufferBytes = C.ringframes * uint32_t(bits) / 8;
    desc.lpwfxFormat = &f;
    if (C.device->CreateCaptureBuffer(&desc, &C.buffer, nullptr) != DS_OK) {
        C.buffer = nullptr;
        Release();
        return -1;
    }
    if (C.buffer->Start(DSCBSTART_LOOPING) != DS_OK) {
        Release();
        return -1;
    }
    return 0;
}

int SNDCAP_read(void* dest) {
    if (!C.buffer || !dest) return -1;
    DWORD capture = 0, read = 0;
    if (C.buffer->GetCurrentPosition(&capture, &read) != DS_OK) return -1;
    // Data is complete only up to the read cursor; the capture cursor runs ahead of it.
    const uint32_t position = read >> C.shift;
    // The distance is known only modulo the ring, so reads must come more often than once per trip
    // round it. In a ring of 7168, going from 7000 to 100 wraps, and adding the ring gives 268.
    uint32_t distance = position - C.last;
    if (position < C.last) distance += C.ringframes;
    C.captured += distance;
    C.last = position;
    // The same -1 means no full block yet; the progress just counted is kept for the next call.
    if (C.captured - C.consumed < C.blockframes) return -1;
    void *p1, *p2;
    DWORD b1, b2;
    const DWORD at = (C.consumed % C.ringframes) << C.shift;
    const DWORD bytes = C.blockframes << C.shift;
    if (C.buffer->Lock(at, bytes, &p1, &b1, &p2, &b2, 0) != DS_OK) return -1;
    std::memcpy(dest, p1, b1);  // blocks tile the ring, so one never wraps
    C.buffer->Unlock(p1, b1, p2, b2);
    // Moves on only after the copy, so a failed lock leaves the same block for the next read.
    C.consumed += C.blockframes;
    return 0;
}

int SNDCAP_close(void) {
    Release();
    return 0;
}
