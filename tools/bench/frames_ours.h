// The game's own frames from a draw recording (port/d3d8/drawrecord.h), drawn again through the
// software device: the half of the game-frame benchmark that needs no other renderer, which the
// sanitizer checks of the rasteriser's threads draw too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/d3d8/drawrecord.h"
#include "port/d3d8/raster.h"

namespace gameframes {

class OursDevice;

class OursFrames {
public:
    OursFrames();
    ~OursFrames();
    // Reads the recording and makes the device ready: targets, shaders, the first content of
    // every texture, and every draw's vertices unpacked, so that no pass reads the recording's
    // own vertex form. False, with the reason in `error`, when the file cannot be used.
    bool Load(const char* path, std::string* error);
    const D3D8DrawRecord::Recording& Recording() const { return m_rec; }
    // Records [from, to) through the device, the first content of each texture excepted.
    void Steps(size_t from, size_t to);
    // Every frame, or the first `frames`, ending once the last is drawn.
    void All();
    void First(int frames);
    // A checksum of every frame, or of the first `frames`, each taken at its present.
    uint64_t Hash(int frames = -1);
    // The back buffer's row y as B, G, R, X bytes.
    const uint8_t* Row(int y);

private:
    D3D8DrawRecord::Recording m_rec;
    std::unique_ptr<OursDevice> m_device;
    std::vector<std::vector<D3D8Vertex>> m_verts;  // per record; empty but for draws
};

}  // namespace gameframes
