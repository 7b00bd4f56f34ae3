// The game's own frames, from a draw recording (port/d3d8/drawrecord.h), drawn again through
// the software device and through Mesa's llvmpipe (OSMesa), for bench-native.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gameframes {

class Replays {
public:
    virtual ~Replays() = default;
    // One pass over every recorded frame, each ending with its present.
    virtual void Ours() = 0;
    // Only the first `frames` frames through ours, for a profiler.
    virtual void OursFirst(int frames) = 0;
    virtual void Reference() = 0;
    // Draws every frame through both and compares each pair of images: the largest of the
    // frames' mean absolute differences per channel. With `dumpDir`, the middle frame of each is
    // written there as ours_game.png and llvmpipe_game.png.
    virtual double Compare(const char* dumpDir) = 0;
    virtual int Frames() const = 0;
    // A checksum of our frames, each taken at its present, to see a change leave the images alone.
    virtual uint64_t OursHash() = 0;
};

// Reads the recording and makes both replays ready: textures made, draws converted. Null, with
// the reason in `error`, when the file cannot be used.
std::unique_ptr<Replays> Load(const char* path, std::string* error);

}  // namespace gameframes
