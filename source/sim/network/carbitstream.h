// Car states through bit streams: the 13 quantisers shared by every car stream, their settings
// file "spamquant.ini" in the save-data folder, and the quantised message forms.
//
//   MSG_SPAM_QUANT from a client:  8 bits id 39, 16 bits client id, the full body
//   MSG_SPAM_QUANT from the server: 8 bits id 39, 8 bits car index, the full body
//   MSG_DISTANT_SPAM_QUANT:         8 bits id 40, 8 bits car index, the distant body
//
// The full body is 32 bits time, 15 bits flags (bits 0..14), then the 13 values of the packed
// state through their quantisers in table order; the distant body is 32 bits time and the three
// position values.
#pragma once

#include <cstdint>

#include "source/sim/network/bitstream.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/quantizedfloat.h"

class CarBitStream : public BitStream {
public:
    enum { kNumQuantizers = CARSTATE_NUM_VALUES, kFlagBits = 15 };

    // Once at the network game's start: defaults, then the file's settings, then the file
    // written back with the settings in force.
    static void InitQuantizers();
    // The defaults alone, without the settings file (tools and tests).
    static void SetDefaultQuantizers();
    static void ImportQuantizersFromIni();
    static void ExportQuantizersToIni();
    static double ComputeCompressedFloatSizeRatio();
    static bool AreQuantizersInitialized() { return m_areQuantizersInitialized; }
    // The quantiser of value i in table order.
    static QuantizedFloat& GetQuantizer(int i);
    static const char* GetQuantizerSection(int i);
    // The settings file's full name.
    static const char* GetIniPath();

    // Bits of the bodies with the quantisers in force.
    static int32_t GetCarStateBits();
    static int32_t GetDistantCarStateBits();

    void WriteCarState(const PackedCarState& state);
    void ReadCarState(PackedCarState& state);
    void WriteDistantCarState(const DistantCarState& state);
    void ReadDistantCarState(DistantCarState& state);
    void WriteQuantized(float value, QuantizedFloat& quantizer);
    void ReadQuantized(float& value, QuantizedFloat& quantizer);

protected:
    // Loads a received message of the given id whose header and body take headerBits and
    // bodyBits; false, quietly, when the bytes cannot be one: a peer's short message must not
    // reach the stream's own checks.
    bool LoadMessage(const uint8_t* data, uint32_t length, uint8_t id, int32_t headerBits, int32_t bodyBits);
    static bool CheckInitialized();

    static QuantizedFloat m_positionX, m_positionY, m_positionZ;
    static QuantizedFloat m_orientQuatX, m_orientQuatY, m_orientQuatZ, m_orientQuatW;
    static QuantizedFloat m_linearVelX, m_linearVelY, m_linearVelZ;
    static QuantizedFloat m_angularVelX, m_angularVelY, m_angularVelZ;
    static bool m_areQuantizersInitialized;
};

// A client's own car state.
class ClientSpamBitStream : public CarBitStream {
public:
    void Write(const PackedCarState& state, NET_CLIENTID clientId);
    // The plain MSG_SPAM; false when the bytes are not a whole message of this kind.
    bool Read(const uint8_t* data, uint32_t length, MsgSpam* out);
};

// A car's full state from the server.
class ServerSpamBitStream : public CarBitStream {
public:
    void Write(const MsgSpam& packet);
    bool Read(const uint8_t* data, uint32_t length, MsgSpam* out);
};

// A car's distant state from the server.
class ServerSmallSpamBitStream : public CarBitStream {
public:
    void Write(const MsgDistantSpam& packet);
    bool Read(const uint8_t* data, uint32_t length, MsgDistantSpam* out);
};
