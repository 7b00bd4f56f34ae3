// The game protocol's messages: ids, the length rule of every kind, and one explicit layout per
// payload, walked field by field by the writer and the reader (nothing padded is ever copied).
//
// Byte 0 is the message id. Most messages carry the sender's client id (16-bit) at 2; messages
// from the server about a car carry the car index in byte 1. Multi-byte fields are
// little-endian; only the bit-packed kinds 39 and 40 are written through a BitStream.
#pragma once

#include <cstdint>
#include <vector>

#include "source/sim/network/netcarstate.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netraceresult.h"
#include "source/sim/race/carslot.h"

typedef int16_t NET_CLIENTID;

enum MessageId : uint8_t {
    MSG_NULL = 0,
    MSG_SERVER_GAMEDESCRIPTION = 1,
    MSG_SERVER_GAMEDATA = 2,
    MSG_SERVER_CLIENTJOINED = 3,
    MSG_SERVER_CLIENTUPDATE = 4,
    MSG_SERVER_CLIENTREMOVE = 5,
    MSG_SERVER_RACERREMOVE = 6,
    MSG_SERVER_RACERUPDATE = 7,
    MSG_SERVER_CONNECTIONCONTROL = 8,
    MSG_SERVER_SIGNAL = 9,
    MSG_SERVER_ERROR = 10,
    MSG_SERVER_CARREQUESTDENIED = 11,
    MSG_SERVER_CARDATA = 12,
    MSG_SERVER_CHAT = 13,
    MSG_SERVER_CHATTRIGGER = 14,
    MSG_SERVER_STATS = 15,
    MSG_SERVER_DISCONNECT = 16,
    MSG_SERVER_CHECKPOINTUPDATE = 18,
    MSG_CLIENT_CHECKPOINT = 19,  // the race's checkpoint query
    MSG_CLIENT_CONNECT = 20,
    MSG_CLIENT_DISCONNECT = 21,
    MSG_CLIENT_REQUESTDESCRIPTION = 22,
    MSG_CLIENT_CLIENTDATAUPDATE = 23,
    MSG_CLIENT_REQUESTCAR = 24,
    MSG_CLIENT_OBSERVE = 25,
    MSG_CLIENT_CHAT = 26,
    MSG_CLIENT_CHATTRIGGER = 27,
    MSG_CLIENT_REQUESTCLIENTLIST = 28,
    MSG_CLIENT_ADDCONNECTION = 29,
    MSG_CLIENT_GAMESTATE = 30,
    MSG_CLIENT_REQUESTNAME = 31,
    MSG_SERVER_LAPKO = 33,
    MSG_LAP_COMPLETED_STATS = 34,
    MSG_DIRECTED_MESSAGE = 35,
    MSG_FOCUS = 36,
    MSG_SPAM = 37,
    MSG_DISTANT_SPAM = 38,
    MSG_SPAM_QUANT = 39,
    MSG_DISTANT_SPAM_QUANT = 40,
    MSG_SPAM_BLOCK = 41,
    MSG_PING = 42,
    MSG_PING_REPLY = 43,
    MSG_HEARTBEAT = 44,
    MSG_ACK = 45,
    MSG_CLIENT_VOTE = 46,
    MSG_PING_REPORT = 47,
    MSG_SERVER_GHOST = 48,
    MSG_CLIENT_GHOST = 49,
    MSG_SERVER_ADDDUMMYCAR = 50,
    MSG_SERVER_FORMAT_MSG = 51,
    MSG_SERVER_CHAT_WIDE = 52,
    MSG_CLIENT_CHAT_WIDE = 53,
    MSG_DIRECTED_MESSAGE_WIDE = 54,
    MSG_SERVER_RACERESULT_UPDATE = 55,
    MSG_SERVER_CHECKPOINTTIMER = 56,
    MSG_MAX = 57,
};

enum : uint32_t {
    NET_PROTOCOL_VERSION = 0x011300F0,
    NET_MAX_MESSAGE_SIZE = 65536,
    NET_MAX_BITSTREAM_MESSAGE_SIZE = 536,
};

// Send options of a message.
enum { NET_SEND_TCP = 0, NET_SEND_WAIT = 1, NET_SEND_UDP = 4 };

// The lengths a kind may arrive with; a kind without a layout has none.
struct MessageLayout {
    uint32_t minLength;
    uint32_t maxLength;
};
// Null for an id outside the catalogue or a kind no one reads.
const MessageLayout* NetMsg_GetLayout(int id);
// True when the message's id has a layout and its length lies within it.
bool NetMsg_Check(const uint8_t* data, uint32_t length);

// What a peer's message may be refused for, in the order the checks run.
enum NetMsgVerdict {
    NETMSG_VALID = 0,
    NETMSG_UNKNOWN,         // no layout: a kind no one reads
    NETMSG_SHORT,           // shorter than its kind
    NETMSG_LONG,            // longer than its kind
    NETMSG_UNTERMINATED,    // a text that runs to the message's end without its NUL
    NETMSG_FOREIGN_PLAYER,  // a player id that is not one of the sender's players
    NETMSG_BAD_INDEX,       // an index outside its table
    NETMSG_BAD_FLOAT,       // a float that is not finite
};
// Answers whether the player id is one of the sender's own players.
typedef bool (*NetMsgOwnerCheck)(int16_t playerId, void* context);
// Every check of the message's kind, before any handler reads it: its length, its texts, the
// ownership of its player ids (when owns is given: a server asks it of its clients), its
// indices and its floats. Both ends of the protocol check with it.
NetMsgVerdict NetMsg_Validate(const uint8_t* data, uint32_t length, NetMsgOwnerCheck owns = nullptr,
                              void* context = nullptr);
const char* NetMsg_VerdictName(NetMsgVerdict verdict);

// The walkers: each layout's Walk names its fields with their offsets once, for both.
class MsgWriter {
public:
    MsgWriter(uint8_t* out, uint32_t size) : m_out(out), m_size(size) {}
    void U8(uint32_t at, uint8_t& v);
    void U16(uint32_t at, uint16_t& v);
    void I16(uint32_t at, int16_t& v) { U16(at, reinterpret_cast<uint16_t&>(v)); }
    void U32(uint32_t at, uint32_t& v);
    void I32(uint32_t at, int32_t& v) { U32(at, reinterpret_cast<uint32_t&>(v)); }
    void F32(uint32_t at, float& v);
    void Bytes(uint32_t at, uint8_t* v, uint32_t n);
    // Narrow text of a field of size bytes, always terminated.
    void Text(uint32_t at, char* v, uint32_t size);
    // Wide text of count units, always terminated.
    void WText(uint32_t at, char16_t* v, uint32_t count);
    void Slot(uint32_t at, CarSlot& v);
    void State(uint32_t at, PackedCarState& v);
    void Distant(uint32_t at, DistantCarState& v);
    void Player(uint32_t at, NetPlayerInfo& v);
    bool Fits(uint32_t at, uint32_t n) const { return uint64_t(at) + n <= m_size; }

private:
    uint8_t* m_out;
    uint32_t m_size;
};

// Fields past the end of what arrived read as zero; the length rule is checked before.
class MsgReader {
public:
    MsgReader(const uint8_t* data, uint32_t length) : m_data(data), m_length(length) {}
    void U8(uint32_t at, uint8_t& v);
    void U16(uint32_t at, uint16_t& v);
    void I16(uint32_t at, int16_t& v) { U16(at, reinterpret_cast<uint16_t&>(v)); }
    void U32(uint32_t at, uint32_t& v);
    void I32(uint32_t at, int32_t& v) { U32(at, reinterpret_cast<uint32_t&>(v)); }
    void F32(uint32_t at, float& v);
    void Bytes(uint32_t at, uint8_t* v, uint32_t n);
    // Stops at the first NUL, the field's end or the message's end; always terminated.
    void Text(uint32_t at, char* v, uint32_t size);
    void WText(uint32_t at, char16_t* v, uint32_t count);
    void Slot(uint32_t at, CarSlot& v);
    void State(uint32_t at, PackedCarState& v);
    void Distant(uint32_t at, DistantCarState& v);
    void Player(uint32_t at, NetPlayerInfo& v);

private:
    const uint8_t* Field(uint32_t at, uint32_t n) const;

    const uint8_t* m_data;
    uint32_t m_length;
};

// ---- the payloads ---------------------------------------------------------------------------

// The set-up block of MSG_SERVER_GAMEDATA (at 28); offsets from the block.
struct GameDataSetup {
    enum { kOffset = 28, kSize = 76 };
    uint32_t raceType, setupField3, track, direction, numLaps, numRaces, night, weather;
    uint32_t numCops, numNetRacers, oppCarClass;
    uint8_t serverCarCount;
    uint32_t serverData;
    uint8_t serverData2, serverData3;
    uint32_t raceClock, remotePhysicsOff;
    float handlingFactor, catchUpFactor, humanTimeComp;
    template <class F>
    void Walk(F& f, uint32_t b) {
        f.U32(b + 0, raceType);
        f.U32(b + 4, setupField3);
        f.U32(b + 8, track);
        f.U32(b + 12, direction);
        f.U32(b + 16, numLaps);
        f.U32(b + 20, numRaces);
        f.U32(b + 24, night);
        f.U32(b + 28, weather);
        f.U32(b + 32, numCops);
        f.U32(b + 36, numNetRacers);
        f.U32(b + 40, oppCarClass);
        f.U8(b + 44, serverCarCount);
        f.U32(b + 48, serverData);
        f.U8(b + 52, serverData2);
        f.U8(b + 53, serverData3);
        f.U32(b + 56, raceClock);
        f.U32(b + 60, remotePhysicsOff);
        f.F32(b + 64, handlingFactor);
        f.F32(b + 68, catchUpFactor);
        f.F32(b + 72, humanTimeComp);
    }
};

struct MsgServerGameData {
    static constexpr uint8_t kId = MSG_SERVER_GAMEDATA;
    char gameName[24];
    uint16_t serverState;
    GameDataSetup setup;
    template <class F>
    void Walk(F& f) {
        f.Text(1, gameName, 24);
        f.U16(26, serverState);
        setup.Walk(f, GameDataSetup::kOffset);
    }
};

struct MsgServerClientJoined {
    static constexpr uint8_t kId = MSG_SERVER_CLIENTJOINED;
    NET_CLIENTID clientId;
    uint16_t connectionId;
    char name[24];
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.U16(4, connectionId);
        f.Text(6, name, 24);
    }
};

struct MsgServerClientUpdate {
    static constexpr uint8_t kId = MSG_SERVER_CLIENTUPDATE;
    NetPlayerInfo player;
    template <class F>
    void Walk(F& f) {
        f.Player(4, player);
    }
};

// Also MSG_CLIENT_OBSERVE's layout.
struct MsgServerClientRemove {
    static constexpr uint8_t kId = MSG_SERVER_CLIENTREMOVE;
    NET_CLIENTID clientId;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
    }
};

struct MsgClientObserve {
    static constexpr uint8_t kId = MSG_CLIENT_OBSERVE;
    NET_CLIENTID clientId;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
    }
};

// 124 bytes: the car slot at 8..103, the rest zero.
struct MsgServerRacerUpdate {
    static constexpr uint8_t kId = MSG_SERVER_RACERUPDATE;
    NET_CLIENTID clientId;
    int16_t carIndex;  // -1 none
    uint16_t state;    // CLIENT_STATE_
    CarSlot slot;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.I16(4, carIndex);
        f.U16(6, state);
        f.Slot(8, slot);
    }
};

struct MsgServerConnectionControl {
    static constexpr uint8_t kId = MSG_SERVER_CONNECTIONCONTROL;
    uint16_t connectionId;
    uint16_t udpPort;
    template <class F>
    void Walk(F& f) {
        f.U16(2, connectionId);
        f.U16(4, udpPort);
    }
};

struct MsgServerCarRequestDenied {
    static constexpr uint8_t kId = MSG_SERVER_CARREQUESTDENIED;
    template <class F>
    void Walk(F&) {}
};

// The car parameter block travels as the bytes the car holds.
struct MsgServerCarData {
    static constexpr uint8_t kId = MSG_SERVER_CARDATA;
    enum { kBlockSize = 1576 };
    uint8_t block[kBlockSize];
    template <class F>
    void Walk(F& f) {
        f.Bytes(4, block, kBlockSize);
    }
};

struct MsgServerChat {
    static constexpr uint8_t kId = MSG_SERVER_CHAT;
    // A server line is cut to 128 characters; a relayed private message to 512.
    enum { kMaxLength = 140, kTextSize = kMaxLength - 8, kMaxPrivateText = 512, kMaxWireLength = 12 + kMaxPrivateText };
    int16_t sender;  // a client id; -1 a local system line, -2 the server
    uint32_t whisper;
    char text[kTextSize];
    uint32_t Length() const;
    template <class F>
    void Walk(F& f) {
        f.I16(2, sender);
        f.U32(4, whisper);
        f.Text(8, text, kTextSize);
    }
};

struct MsgServerStats {
    static constexpr uint8_t kId = MSG_SERVER_STATS;
    NET_CLIENTID clientId;
    int16_t counters[4];  // wins and races of other kinds, wins and races of lap knockouts
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        for (int i = 0; i < 4; ++i) f.I16(4 + 2 * i, counters[i]);
    }
};

struct MsgServerDisconnect {
    static constexpr uint8_t kId = MSG_SERVER_DISCONNECT;
    uint32_t reason;
    template <class F>
    void Walk(F& f) {
        f.U32(4, reason);
    }
};

// 92 bytes; the name and password fields always end in a NUL; 56..91 are zero.
struct MsgClientConnect {
    static constexpr uint8_t kId = MSG_CLIENT_CONNECT;
    uint16_t connectionId;
    uint32_t version;
    char name[24];
    char password[24];
    template <class F>
    void Walk(F& f) {
        f.U16(2, connectionId);
        f.U32(4, version);
        f.Text(8, name, 24);
        f.Text(32, password, 24);
    }
};

struct MsgClientRequestCar {
    static constexpr uint8_t kId = MSG_CLIENT_REQUESTCAR;
    NET_CLIENTID clientId;
    CarSlot slot;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.Slot(4, slot);
    }
};

// Sent with the text's length + 12 bytes.
struct MsgClientChat {
    static constexpr uint8_t kId = MSG_CLIENT_CHAT;
    enum { kTextSize = 129 };
    NET_CLIENTID clientId;
    uint32_t zero;
    char text[kTextSize];
    uint32_t Length() const;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.U32(4, zero);
        f.Text(8, text, kTextSize);
    }
};

struct MsgClientAddConnection {
    static constexpr uint8_t kId = MSG_CLIENT_ADDCONNECTION;
    uint16_t connectionId;
    uint16_t udpPort;
    template <class F>
    void Walk(F& f) {
        f.U16(2, connectionId);
        f.U16(4, udpPort);
    }
};

struct MsgClientGameState {
    static constexpr uint8_t kId = MSG_CLIENT_GAMESTATE;
    NET_CLIENTID clientId;
    uint16_t state;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.U16(4, state);
    }
};

struct MsgClientRequestName {
    static constexpr uint8_t kId = MSG_CLIENT_REQUESTNAME;
    NET_CLIENTID clientId;
    char name[24];
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.Text(4, name, 24);
    }
};

struct MsgServerLapKO {
    static constexpr uint8_t kId = MSG_SERVER_LAPKO;
    uint32_t carIndex;
    template <class F>
    void Walk(F& f) {
        f.U32(4, carIndex);
    }
};

struct MsgLapCompletedStats {
    static constexpr uint8_t kId = MSG_LAP_COMPLETED_STATS;
    NET_CLIENTID clientId;
    uint32_t carIndex;
    uint32_t lap;      // the lap just completed
    float raceTicks;   // the race clock's ticks at the line
    float topSpeed;    // the car's best of the race, metres a second
    float speed;       // at the line, metres a second
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.U32(4, carIndex);
        f.U32(8, lap);
        f.F32(12, raceTicks);
        f.F32(16, topSpeed);
        f.F32(20, speed);
    }
};

// Sent with the text's length + 20 bytes.
struct MsgDirectedMessage {
    static constexpr uint8_t kId = MSG_DIRECTED_MESSAGE;
    enum { kTextSize = 129 };
    NET_CLIENTID clientId;
    uint16_t one;
    uint16_t addressee;
    char text[kTextSize];
    uint32_t Length() const;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.U16(4, one);
        f.U16(6, addressee);
        f.Text(18, text, kTextSize);
    }
};

struct MsgFocus {
    static constexpr uint8_t kId = MSG_FOCUS;
    NET_CLIENTID clientId;
    uint8_t compartment;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.U8(4, compartment);
    }
};

// A full car state: the car index from the server, the client id from a client.
struct MsgSpam {
    static constexpr uint8_t kId = MSG_SPAM;
    enum { kSize = 40 };
    uint8_t carIndex;
    NET_CLIENTID clientId;
    PackedCarState state;
    template <class F>
    void Walk(F& f) {
        f.U8(1, carIndex);
        f.I16(2, clientId);
        f.State(4, state);
    }
};

struct MsgDistantSpam {
    static constexpr uint8_t kId = MSG_DISTANT_SPAM;
    enum { kSize = 20 };
    uint8_t carIndex;
    DistantCarState state;
    template <class F>
    void Walk(F& f) {
        f.U8(1, carIndex);
        f.Distant(4, state);
    }
};

// The server's relay block: the full states of cars 0..7 as eight records of MSG_SPAM's layout
// back to back, each beginning with this kind's id; a receiver handles each as a MSG_SPAM.
struct MsgSpamBlock {
    static constexpr uint8_t kId = MSG_SPAM_BLOCK;
    enum { kCount = 8 };
    MsgSpam spam[kCount];
    template <class F>
    void Walk(F& f);
};

// MSG_PING and MSG_PING_REPLY.
struct MsgPing {
    static constexpr uint8_t kId = MSG_PING;
    uint32_t clock;  // ms
    template <class F>
    void Walk(F& f) {
        f.U32(4, clock);
    }
};

struct MsgPingReply {
    static constexpr uint8_t kId = MSG_PING_REPLY;
    uint32_t clock;
    template <class F>
    void Walk(F& f) {
        f.U32(4, clock);
    }
};

struct MsgClientVote {
    static constexpr uint8_t kId = MSG_CLIENT_VOTE;
    uint16_t clientId;
    uint8_t kind;
    uint32_t value;
    template <class F>
    void Walk(F& f) {
        f.U16(4, clientId);
        f.U8(6, kind);
        f.U32(8, value);
    }
};

struct MsgPingReport {
    static constexpr uint8_t kId = MSG_PING_REPORT;
    NET_CLIENTID clientId;
    uint32_t roundTrip;  // ms
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.U32(4, roundTrip);
    }
};

struct MsgServerGhost {
    static constexpr uint8_t kId = MSG_SERVER_GHOST;
    uint8_t carIndex;
    uint32_t ticks;
    uint8_t ghostTicks;
    template <class F>
    void Walk(F& f) {
        f.U8(1, carIndex);
        f.U32(4, ticks);
        f.U8(8, ghostTicks);
    }
};

struct MsgClientGhost {
    static constexpr uint8_t kId = MSG_CLIENT_GHOST;
    NET_CLIENTID ghostedClientId;
    NET_CLIENTID senderId;
    uint32_t ticks;
    uint8_t ghostTicks;
    template <class F>
    void Walk(F& f) {
        f.I16(2, ghostedClientId);
        f.I16(4, senderId);
        f.U32(8, ticks);
        f.U8(12, ghostTicks);
    }
};

struct MsgServerAddDummyCar {
    static constexpr uint8_t kId = MSG_SERVER_ADDDUMMYCAR;
    uint32_t slotIndex;
    CarSlot slot;
    template <class F>
    void Walk(F& f) {
        f.U32(4, slotIndex);
        f.Slot(8, slot);
    }
};

struct MsgServerFormatMsg {
    static constexpr uint8_t kId = MSG_SERVER_FORMAT_MSG;
    enum { FLAG_ARGUMENT = 1, FLAG_ARGUMENT_IS_CLIENT = 2 };
    uint32_t textId;
    uint32_t argument;
    int16_t sender;
    uint8_t flags;
    template <class F>
    void Walk(F& f) {
        f.U32(4, textId);
        f.U32(8, argument);
        f.I16(12, sender);
        f.U8(16, flags);
    }
};

struct MsgServerChatWide {
    static constexpr uint8_t kId = MSG_SERVER_CHAT_WIDE;
    enum { kMaxLength = 268, kTextCount = (kMaxLength - 8) / 2 };
    int16_t sender;
    uint32_t whisper;
    char16_t text[kTextCount];
    uint32_t Length() const;
    template <class F>
    void Walk(F& f) {
        f.I16(2, sender);
        f.U32(4, whisper);
        f.WText(8, text, kTextCount);
    }
};

// Sent with the text's bytes + 13.
struct MsgClientChatWide {
    static constexpr uint8_t kId = MSG_CLIENT_CHAT_WIDE;
    enum { kTextCount = 129 };
    NET_CLIENTID clientId;
    uint32_t zero;
    char16_t text[kTextCount];
    uint32_t Length() const;
    template <class F>
    void Walk(F& f) {
        f.I16(2, clientId);
        f.U32(4, zero);
        f.WText(8, text, kTextCount);
    }
};

struct MsgServerRaceResultUpdate {
    static constexpr uint8_t kId = MSG_SERVER_RACERESULT_UPDATE;
    uint32_t carIndex;
    NetRaceSummary summary;
    uint32_t lapsCompleted;
    float topSpeed;
    float speed;
    template <class F>
    void Walk(F& f) {
        f.U32(4, carIndex);
        f.U32(8, summary.stillRacing);
        f.U32(12, summary.finalLap);
        f.I32(16, summary.lapTicks);
        f.U32(20, lapsCompleted);
        f.F32(24, topSpeed);
        f.F32(28, speed);
    }
};

template <class F>
void MsgSpamBlock::Walk(F& f) {
    for (int i = 0; i < kCount; ++i) {
        const uint32_t at = uint32_t(i) * MsgSpam::kSize;
        uint8_t id = MSG_SPAM_BLOCK;
        f.U8(at, id);
        f.U8(at + 1, spam[i].carIndex);
        f.I16(at + 2, spam[i].clientId);
        f.State(at + 4, spam[i].state);
    }
}

// ---- writing and reading --------------------------------------------------------------------

// The length a message is sent with: its own for texts, else its kind's.
template <class T>
uint32_t NetMsg_Length(const T& msg) {
    if constexpr (requires { msg.Length(); })
        return msg.Length();
    else
        return NetMsg_GetLayout(T::kId)->minLength;
}

// Writes the whole message (id, fields, zeroed gaps); 0 when out is too small.
template <class T>
uint32_t NetMsg_Write(const T& msg, uint8_t* out, uint32_t size) {
    const uint32_t length = NetMsg_Length(msg);
    if (length > size) return 0;
    for (uint32_t i = 0; i < length; ++i) out[i] = 0;
    out[0] = T::kId;
    MsgWriter writer(out, length);
    const_cast<T&>(msg).Walk(writer);
    return length;
}

// The message as a byte vector: the builder of senders and tests.
template <class T>
std::vector<uint8_t> NetMsg_Build(const T& msg) {
    std::vector<uint8_t> bytes(NetMsg_Length(msg));
    NetMsg_Write(msg, bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

// False, with msg untouched, unless the message is of kind T and its length fits the kind.
template <class T>
bool NetMsg_Read(const uint8_t* data, uint32_t length, T* msg) {
    if (!data || length == 0 || data[0] != T::kId || !NetMsg_Check(data, length)) return false;
    T read{};
    MsgReader reader(data, length);
    read.Walk(reader);
    *msg = read;
    return true;
}
