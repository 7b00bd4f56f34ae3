// Animation banks: clips (compound anims) of child channel data and attribute tables, the anim
// and name tables and the bank record under an "AnimationBank" symbol. Also the frame-delta
// block encoder the delta channels store their values in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

// One channel's data, written as given (it starts with its anim type and id).
struct AnimChannel {
    Bytes data;
    // Words of data that hold an event id: an undefined "event.<name>" symbol the game's
    // resolver turns into the id.
    std::vector<std::pair<uint32_t, std::string>> events;
    // Words of data holding an offset into data itself (a table of the anim): written as
    // addresses the loader fixes up.
    std::vector<uint32_t> references;
};

struct AnimAttribute {
    uint16_t key = 0;
    // Up to 4 bytes sit in the entry; longer values are written beside it and pointed at.
    Bytes value;
};

struct AnimClip {
    std::string name;
    int16_t id = 0;
    uint16_t length = 0;                     // frames
    std::vector<AnimAttribute> attributes;   // sorted by key when written
    bool withAttributes = true;              // false: no table at all
    std::vector<AnimChannel> children;
    // The single child is the bank's anim itself, with no compound record around it.
    bool bare = false;
};

struct AnimBankOptions {
    // Names as "AnimName" symbols at each clip's data instead of a name table.
    bool namesAsSymbols = false;
    uint32_t reserved = 0;  // the two words the library does not read
    uint32_t user = 0;
};

// Writes the clips (sorted by name, byte-wise) into a new data section under the bank symbol and
// returns the section; the bank record is its last 24 bytes. -1 with a message for duplicate
// names or a clip with more than 65535 children.
int AddAnimBank(ElfWriter* writer, const std::string& symbol, std::vector<AnimClip> clips,
                 const AnimBankOptions& options, std::string* error);

// Anim data of a single channel type: the header and the body.
Bytes AnimData(uint16_t type, int16_t id, const Bytes& body = Bytes());

// The frame-delta block: per DOF {offset, step, start}, then one row of quantised deltas per
// frame step. quant[d] = {offset, step, start}; rows[f][d] the stored delta of DOF d.
// bits 4, 8 or 16; any other width is written as given (for refusal paths).
Bytes DeltaData(uint32_t bits, const std::vector<std::array<float, 3>>& quant,
                const std::vector<std::vector<uint32_t>>& rows);
// Quantises frames[f][d] (all frames the same width) into a delta block: each DOF's step and
// offset span its frame-to-frame changes, and each row is chosen against the decoded value so
// far, so rounding does not drift.
Bytes EncodeDeltaData(uint32_t bits, const std::vector<std::vector<float>>& frames);

// Frame-delta channels over a DeltaData block: one row per frame (types 10, 11; frames steps) or
// per key (12, 13; keys at keyTimes, the frames of keys 1..K-1). indices: one pose index per DOF
// (10, 12) or per group of four (11, 13).
AnimChannel DeltaChanRecord(uint16_t type, int16_t id, const Bytes& deltaData, uint16_t frames,
                            const std::vector<uint16_t>& indices);
AnimChannel KeyDeltaChanRecord(uint16_t type, int16_t id, const Bytes& deltaData, uint16_t keys,
                               const std::vector<uint16_t>& keyTimes, const std::vector<uint16_t>& indices);

// An event channel: events in ascending time, each id left as the "event.<name>" symbol.
struct AnimEventSpec {
    std::string name;
    float time = 0;
    std::array<float, 2> payload = {0, 0};
};
AnimChannel EventChanRecord(int16_t id, const std::vector<AnimEventSpec>& events);
// A sample channel: frames[f] holds one float per output index.
AnimChannel RawChanRecord(int16_t id, const std::vector<uint16_t>& indices, const std::vector<std::vector<float>>& frames);

// A phase channel: frames, start frame, flags (bit 1 cyclic, the sample rate in bits 3..6), the
// extra bytes (at least two are written) and one sample byte per sample.
AnimChannel PhaseChanRecord(int16_t id, uint16_t frames, uint16_t start, uint8_t flags, const Bytes& extra,
                            const Bytes& samples);

// Block-delta anims: keys in blocks of 2^shift, each block's first key in full and the later keys
// as rows of small deltas. The encoders quantise the given curves and report, per key, the values
// the game decodes playing forward, so tests compare against what was really stored.
struct DeltaFloatSpec {
    uint32_t width = 1;  // 1: anim type 21, 3: type 20 (vectors)
    int16_t id = 0;
    uint8_t shift = 2;
    std::vector<uint16_t> indices;         // pose float index of each DOF (vector's x)
    std::vector<uint16_t> keyTimes;        // frames of keys 1..N-1; empty: one key per frame
    bool withKeyTimes = false;             // a table even when keyTimes is empty
    std::vector<std::vector<float>> keys;  // keys[k]: width values per DOF
    std::vector<uint16_t> constIndices;
    std::vector<float> constValues;        // width values per constant
};
// decoded[k]: width values per DOF.
AnimChannel EncodeDeltaFloat(const DeltaFloatSpec& desc, std::vector<std::vector<float>>* decoded = nullptr);

// DeltaQ (type 17) and DeltaQFast (type 18): quaternions (x, y, z, w) per rotation per key.
struct DeltaQuatSpec {
    uint16_t type = 17;
    int16_t id = 0;
    uint8_t shift = 2;
    std::vector<uint8_t> bones;
    std::vector<uint16_t> keyTimes;
    bool withKeyTimes = false;
    std::vector<std::vector<std::array<float, 4>>> keys;  // keys[k][rotation]
    std::vector<uint8_t> constBones;
    std::vector<std::array<float, 4>> constKeys;
};
// decoded[k][rotation]: the quaternion decoded playing forward; constDecoded likewise.
AnimChannel EncodeDeltaQuat(const DeltaQuatSpec& desc, std::vector<std::vector<std::array<float, 4>>>* decoded = nullptr,
                            std::vector<std::array<float, 4>>* constDecoded = nullptr);

// DeltaSingleQ (type 19): one animated Euler angle per bone, the single-axis quaternion per key.
struct DeltaSingleQSpec {
    int16_t id = 0;
    uint8_t shift = 2;
    std::vector<uint8_t> bones;
    std::vector<uint8_t> axes;                        // 0 X, 1 Y, 2 Z
    std::vector<std::array<float, 2>> fixedAngles;    // radians
    std::vector<uint16_t> keyTimes;
    bool withKeyTimes = false;
    std::vector<std::vector<std::array<float, 2>>> keys;  // keys[k][rotation]: axis component, w
};
AnimChannel EncodeDeltaSingleQ(const DeltaSingleQSpec& desc,
                               std::vector<std::vector<std::array<float, 2>>>* decoded = nullptr);

// A state channel (type 16): field descriptors (StateField) and keys of keySize bytes, each its
// time and then the packed field bytes as given.
uint16_t StateField(int code, int outSize, int offset);
struct StateKeySpec {
    float time = 0;
    Bytes bytes;
};
AnimChannel StateChanRecord(int16_t id, uint16_t length, const std::vector<uint16_t>& fields, uint8_t keySize,
                            const std::vector<StateKeySpec>& keys);
// A signature channel (type 0): per bone its element codes (0 quaternion, 1 Euler degrees, 2
// translation), the same list twice, then the frames of floats in list order.
AnimChannel SignatureChanRecord(int16_t id, const std::vector<std::vector<uint32_t>>& boneCodes,
                                const std::vector<std::vector<float>>& frames);

// Blender clips: a cycle of `frames` frames whose root turns by yawPerFrame degrees a frame (a
// signature channel), with a phase channel (start frame, step lengths e0 and e1, cyclic or
// not); and a velocity clip holding a constant (vx, vz) for the same frames.
AnimClip BlenderCycleClip(const std::string& name, uint16_t frames, uint16_t start, uint8_t e0, uint8_t e1, bool cyclic,
                          float yawPerFrame);
AnimClip BlenderVelocityClip(const std::string& name, uint16_t frames, float vx, float vz);

// Copies the channel into memory at `at` (aligned to 4) with its references fixed up to `at`.
void PlaceAnimChannel(const AnimChannel& channel, uint8_t* at);

}  // namespace datakit
