/*
 * Turns car states into quantised bit fields and back, and wraps them in the three message forms
 * that carry them. The 13 quantisers are static, so one set serves all streams, and both ends of a
 * connection need the same settings because widths and ranges are not sent. They must be set up,
 * by InitQuantizers or SetDefaultQuantizers, before a state is written or read. Each Write resets
 * the stream and lays down id, header and body; each Read goes through LoadMessage and takes the
 * fields in the same order.
 */
#include "source/sim/network/carbitstream.h"

#include <cstdio>

#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/systemmanager.h"

QuantizedFloat CarBitStream::m_positionX, CarBitStream::m_positionY, CarBitStream::m_positionZ;
QuantizedFloat CarBitStream::m_orientQuatX, CarBitStream::m_orientQuatY, CarBitStream::m_orientQuatZ,
    CarBitStream::m_orientQuatW;
QuantizedFloat CarBitStream::m_linearVelX, CarBitStream::m_linearVelY, CarBitStream::m_linearVelZ;
QuantizedFloat CarBitStream::m_angularVelX, CarBitStream::m_angularVelY, CarBitStream::m_angularVelZ;
bool CarBitStream::m_areQuantizersInitialized = false;

namespace {

struct QuantizerDefault {
    const char* name;     // the member, as messages name it
    const char* section;  // in spamquant.ini
    float min, max;
    int32_t bits;
};

// The order is part of the message format: GetQuantizer's table and the values of
// PackedCarState_GetValues are matched to these rows by index alone. The widths add up to 72 + 80
// + 56 + 36 = 244 bits.
const QuantizerDefault kDefaults[CarBitStream::kNumQuantizers] = {
    {"m_positionX", "positionX", -8192, 8192, 24},     {"m_positionY", "positionY", -8192, 8192, 24},
    {"m_positionZ", "positionZ", -8192, 8192, 24},     {"m_orientQuatX", "orientQuatX", -1, 1, 20},
    {"m_orientQuatY", "orientQuatY", -1, 1, 20},       {"m_orientQuatZ", "orientQuatZ", -1, 1, 20},
    {"m_orientQuatW", "orientQuatW", -1, 1, 20},       {"m_linearVelX", "linearVelX", -512, 512, 20},
    {"m_linearVelY", "linearVelY", -256, 256, 16},     {"m_linearVelZ", "linearVelZ", -512, 512, 20},
    {"m_angularVelX", "angularVelX", -1, 1, 12},       {"m_angularVelY", "angularVelY", -1, 1, 12},
    {"m_angularVelZ", "angularVelZ", -1, 1, 12},
};

constexpr int kIdBits = 8;
constexpr int kCarIndexBits = 8;
constexpr int kClientIdBits = 16;

}  // namespace

QuantizedFloat& CarBitStream::GetQuantizer(int i) {
    static QuantizedFloat* const kAll[kNumQuantizers] = {
        &m_positionX,  &m_positionY,  &m_positionZ,  &m_orientQuatX, &m_orientQuatY,
        &m_orientQuatZ, &m_orientQuatW, &m_linearVelX, &m_linearVelY, &m_linearVelZ,
        &m_angularVelX, &m_angularVelY, &m_angularVelZ};
    // An index out of range gives the first quantiser, so the reference is valid for any i;
    // GetQuantizerSection answers the same index with null.
    return *kAll[i >= 0 && i < kNumQuantizers ? i : 0];
}

const char* CarBitStream::GetQuantizerSection(int i) {
    return i >= 0 && i < kNumQuantizers ? kDefaults[i].section : nullptr;
}

const char* CarBitStream::GetIniPath() {
    // One static buffer serves all calls, so the pointer stays valid but its text is written anew
    // by each call.
    static char path[260];
    std::snprintf(path, sizeof(path), "%sspamquant.ini", GetSaveDataPath());
    return path;
}

void CarBitStream::SetDefaultQuantizers() {
    for (int i = 0; i < kNumQuantizers; ++i)
        GetQuantizer(i).InitBits(kDefaults[i].name, kDefaults[i].min, kDefaults[i].max, kDefaults[i].bits);
    m_areQuantizersInitialized = true;
}

void CarBitStream::InitQuantizers() {
    DEBUGPRINTF("CarBitStream::InitQuantizers\n");
    SetDefaultQuantizers();
    // SetDefaultQuantizers has just set the flag. It is taken back so that car states are refused
    // until the file's settings are in force.
    m_areQuantizersInitialized = false;
    ImportQuantizersFromIni();
    ExportQuantizersToIni();
    DEBUGPRINTF("  compressed / uncompressed = %5.2f\n", ComputeCompressedFloatSizeRatio());
    m_areQuantizersInitialized = true;
}

void CarBitStream::ImportQuantizersFromIni() {
    DEBUGPRINTF("CarBitStream::ImportQuantizersFromIni\n");
    IniLoadFile ini(GetIniPath());
    for (int i = 0; i < kNumQuantizers; ++i) {
        const char* section = kDefaults[i].section;
        float min = 0.0f, max = 0.0f;
        int32_t bits = 0;
        // A section counts only as a whole: if one of the three keys is missing, the quantiser
        // keeps its range and width.
        if (!ini.GetFloat(section, "min", &min) || !ini.GetFloat(section, "max", &max) ||
            !ini.GetInt(section, "bits", &bits))
            continue;
        // A setting no quantiser can take keeps the one in force.
        if (!(min < max) || bits < 1 || bits > 32) {
            DEBUGPRINTF("CarBitStream: spamquant.ini section %s refused\n", section);
            continue;
        }
        GetQuantizer(i).InitBits(kDefaults[i].name, min, max, bits);
    }
}

void CarBitStream::ExportQuantizersToIni() {
    DEBUGPRINTF("CarBitStream::ExportQuantizersToIni\n");
    IniLoadFile ini(GetIniPath());
    for (int i = 0; i < kNumQuantizers; ++i) {
        const QuantizedFloat& q = GetQuantizer(i);
        // The limits go out as whole numbers, so a range set to -100.5 is stored as -100.
        ini.SetInt(kDefaults[i].section, "min", q.GetMinValue());
        ini.SetInt(kDefaults[i].section, "max", q.GetMaxValue());
        ini.SetInt(kDefaults[i].section, "bits", int32_t(q.GetNumBits()));
    }
}

double CarBitStream::ComputeCompressedFloatSizeRatio() {
    DEBUGPRINTF("CarBitStream::ComputeCompressedFloatSizeRatio\n");
    uint32_t bits = 0;
    for (int i = 0; i < kNumQuantizers; ++i) bits += GetQuantizer(i).GetNumBits();
    // Rounds to whole bytes: the default 244 bits are 30.5 bytes, counted as 31, against 52 bytes
    // for 13 floats.
    const double bytes = double(uint32_t(double(bits) / 8.0 + 0.5));
    return bytes / double(kNumQuantizers * sizeof(float));
}

bool CarBitStream::CheckInitialized() {
    SSASSERT_EXPR(m_areQuantizersInitialized, "m_areQuantizersInitialized", "carbitstream");
    return m_areQuantizersInitialized;
}

void CarBitStream::WriteQuantized(float value, QuantizedFloat& quantizer) {
    WriteBits(quantizer.Pack(value), int32_t(quantizer.GetNumBits()));
}

void CarBitStream::ReadQuantized(float& value, QuantizedFloat& quantizer) {
    uint32_t packed = 0;
    ReadBits(&packed, int32_t(quantizer.GetNumBits()));
    // The failure flag stays set, so after one refused read the remaining values of the state are
    // 0 too, and not whatever the quantiser makes of a packed 0.
    value = HasFailed() ? 0.0f : quantizer.Unpack(packed);
}

void CarBitStream::WriteCarState(const PackedCarState& state) {
    if (!CheckInitialized()) return;
    WriteDWORD(state.time);
    // The mask limits the flags to those the message carries, and the field is 15 bits wide.
    WriteBits(state.flags & CARSTATE_FLAGS_CARRIED, kFlagBits);
    float values[kNumQuantizers];
    PackedCarState_GetValues(state, values);
    for (int i = 0; i < kNumQuantizers; ++i) WriteQuantized(values[i], GetQuantizer(i));
}

void CarBitStream::ReadCarState(PackedCarState& state) {
    // Cleared before the check, so the caller gets a zero state and not an old one when the
    // quantisers are not ready.
    state = PackedCarState{};
    if (!CheckInitialized()) return;
    ReadDWORD(&state.time);
    state.flags = uint16_t(ReadBitsValue(kFlagBits));
    float values[kNumQuantizers];
    for (int i = 0; i < kNumQuantizers; ++i) ReadQuantized(values[i], GetQuantizer(i));
    PackedCarState_SetValues(state, values);
}

void CarBitStream::WriteDistantCarState(const DistantCarState& state) {
    if (!CheckInitialized()) return;
    WriteDWORD(state.time);
    // The first three quantisers are the position's, the same ones the full state uses.
    for (int i = 0; i < 3; ++i) WriteQuantized(state.position[i], GetQuantizer(i));
}

void CarBitStream::ReadDistantCarState(DistantCarState& state) {
    state = DistantCarState{};
    if (!CheckInitialized()) return;
    ReadDWORD(&state.time);
    for (int i = 0; i < 3; ++i) ReadQuantized(state.position[i], GetQuantizer(i));
}

int32_t CarBitStream::GetCarStateBits() {
    // With the default widths 32 + 15 + 244 = 291 bits. It is computed on each call because the
    // settings file can change the widths.
    int32_t bits = 32 + kFlagBits;
    for (int i = 0; i < kNumQuantizers; ++i) bits += int32_t(GetQuantizer(i).GetNumBits());
    return bits;
}

int32_t CarBitStream::GetDistantCarStateBits() {
    int32_t bits = 32;
    for (int i = 0; i < 3; ++i) bits += int32_t(GetQuantizer(i).GetNumBits());
    return bits;
}

bool CarBitStream::LoadMessage(const uint8_t* data, uint32_t length, uint8_t id, int32_t headerBits,
                               int32_t bodyBits) {
    // Load refuses a stream that is already loaded, so this is what lets one reader object take
    // message after message.
    Reset();
    // The length is tested before data[0] is touched. Another id is turned away here without a
    // line in the log, since it is merely another kind of message.
    if (!m_areQuantizersInitialized || !data || length == 0 || data[0] != id) return false;
    // The 64-bit product cannot overflow. This is a lower limit: a server message of 16 + 291 =
    // 307 bits is refused at 38 bytes (304 bits) and taken at 39, where the spare bits are
    // ignored.
    if (length > uint32_t(MAX_SIZE_BYTES) || int64_t(length) * BIT_DEPTH < int64_t(headerBits) + bodyBits) {
        DEBUGPRINTF("CarBitStream: message %d of %u bytes refused\n", int(id), length);
        return false;
    }
    Load(data, int32_t(length));
    // Steps over the id already compared above, so the caller's next read is the header field
    // after it.
    ReadBitsValue(kIdBits);
    return !HasFailed();
}

// ---- the message streams ---------------------------------------------------------------------

void ClientSpamBitStream::Write(const PackedCarState& state, NET_CLIENTID clientId) {
    Reset();
    WriteBits(MSG_SPAM_QUANT, kIdBits);
    // The cast keeps the low 16 bits of a signed id: -3 travels as 0xFFFD, and Read goes back
    // through uint16_t to regain the sign.
    WriteBits(uint16_t(clientId), kClientIdBits);
    WriteCarState(state);
}

bool ClientSpamBitStream::Read(const uint8_t* data, uint32_t length, MsgSpam* out) {
    if (!LoadMessage(data, length, MSG_SPAM_QUANT, kIdBits + kClientIdBits, GetCarStateBits())) return false;
    // Filled apart from the caller's message, so that *out stays untouched when a read fails. The
    // car index stays 0, as a client's message does not carry one.
    MsgSpam spam{};
    spam.clientId = NET_CLIENTID(uint16_t(ReadBitsValue(kClientIdBits)));
    ReadCarState(spam.state);
    if (HasFailed()) return false;
    *out = spam;
    return true;
}

void ServerSpamBitStream::Write(const MsgSpam& packet) {
    Reset();
    WriteBits(MSG_SPAM_QUANT, kIdBits);
    WriteBits(packet.carIndex, kCarIndexBits);
    WriteCarState(packet.state);
}

bool ServerSpamBitStream::Read(const uint8_t* data, uint32_t length, MsgSpam* out) {
    if (!LoadMessage(data, length, MSG_SPAM_QUANT, kIdBits + kCarIndexBits, GetCarStateBits())) return false;
    // The client id stays 0 here: the server's form names the car by its index.
    MsgSpam spam{};
    spam.carIndex = uint8_t(ReadBitsValue(kCarIndexBits));
    ReadCarState(spam.state);
    if (HasFailed()) return false;
    *out = spam;
    return true;
}

void ServerSmallSpamBitStream::Write(const MsgDistantSpam& packet) {
    Reset();
    WriteBits(MSG_DISTANT_SPAM_QUANT, kIdBits);
    WriteBits(packet.carIndex, kCarIndexBits);
    WriteDistantCarState(packet.state);
}

bool ServerSmallSpamBitStream::Read(const uint8_t* data, uint32_t length, MsgDistantSpam* out) {
    // The distant form has its own id, so a full state is turned away by LoadMessage before its
    // length is looked at.
    if (!LoadMessage(data, length, MSG_DISTANT_SPAM_QUANT, kIdBits + kCarIndexBits, GetDistantCarStateBits()))
        return false;
    MsgDistantSpam spam{};
    spam.carIndex = uint8_t(ReadBitsValue(kCarIndexBits));
    ReadDistantCarState(spam.state);
    if (HasFailed()) return false;
    *out = spam;
    return true;
}
