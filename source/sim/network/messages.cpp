/*
 * Decides which lengths and field values each message kind may arrive with, and moves payload
 * fields between structs and wire bytes. Two tables drive the checks: kLayouts bounds the length,
 * then kFieldRules names the offsets of texts, player ids, indices and floats that NetMsg_Validate
 * tests. MsgWriter and MsgReader offer the same field calls, so one Walk per payload serves both
 * directions and the offsets cannot drift apart. Neither reports an error: a field that does not
 * fit is skipped when writing and zeroed when reading, texts being cut instead. Callers therefore
 * rely on the length having been checked first.
 */
#include "source/sim/network/messages.h"

#include <cmath>
#include <cstring>

#include "cmn/tarn/bytes.h"
#include "source/sim/race/checkpointlogic.h"

namespace {

// Lengths from the kinds' layouts; the bit-packed kinds are checked again by their streams.
struct LayoutRow {
    uint8_t id;
    MessageLayout layout;
};

constexpr uint32_t kBits = NET_MAX_BITSTREAM_MESSAGE_SIZE;

// The minimum is also the length sent for payloads without their own Length(), so it must reach
// the end of the last field walked, or the writer silently drops that field.
// MSG_LAP_COMPLETED_STATS, for example, has its last float at 20, hence 20 + 4 = 24. Text kinds
// span a range: MSG_CLIENT_CHAT runs from 12 for an empty text to 12 + 128 = 140.
constexpr LayoutRow kLayouts[] = {
    {MSG_SERVER_GAMEDATA, {GameDataSetup::kOffset + GameDataSetup::kSize, GameDataSetup::kOffset + GameDataSetup::kSize}},
    {MSG_SERVER_CLIENTJOINED, {30, 30}},
    {MSG_SERVER_CLIENTUPDATE, {4 + sizeof(NetPlayerInfo), 4 + sizeof(NetPlayerInfo)}},
    {MSG_SERVER_CLIENTREMOVE, {4, 4}},
    {MSG_SERVER_RACERUPDATE, {124, 124}},
    {MSG_SERVER_CONNECTIONCONTROL, {6, 6}},
    {MSG_SERVER_CARREQUESTDENIED, {1, 4}},
    {MSG_SERVER_CARDATA, {4 + MsgServerCarData::kBlockSize, 4 + MsgServerCarData::kBlockSize}},
    {MSG_SERVER_CHAT, {9, MsgServerChat::kMaxWireLength}},
    {MSG_SERVER_STATS, {12, 12}},
    {MSG_SERVER_DISCONNECT, {8, 8}},
    // The race's checkpoint messages: the update record and the client's query.
    {MSG_SERVER_CHECKPOINTUPDATE, {CheckPointLogic::kServerMessageSize, CheckPointLogic::kServerMessageSize}},
    {MSG_CLIENT_CHECKPOINT, {CheckPointLogic::kClientMessageSize, CheckPointLogic::kClientMessageSize}},
    {MSG_CLIENT_CONNECT, {92, 92}},
    {MSG_CLIENT_REQUESTCAR, {4 + sizeof(CarSlot), 4 + sizeof(CarSlot)}},
    {MSG_CLIENT_OBSERVE, {4, 4}},
    {MSG_CLIENT_CHAT, {12, 12 + MsgClientChat::kTextSize - 1}},
    {MSG_CLIENT_ADDCONNECTION, {6, 6}},
    {MSG_CLIENT_GAMESTATE, {6, 6}},
    {MSG_CLIENT_REQUESTNAME, {28, 28}},
    {MSG_SERVER_LAPKO, {8, 8}},
    {MSG_LAP_COMPLETED_STATS, {24, 24}},
    // The server cuts a private message's text to what a chat line carries.
    {MSG_DIRECTED_MESSAGE, {20, NET_MAX_MESSAGE_SIZE}},
    {MSG_FOCUS, {6, 6}},
    {MSG_SPAM, {MsgSpam::kSize, MsgSpam::kSize}},
    {MSG_DISTANT_SPAM, {MsgDistantSpam::kSize, MsgDistantSpam::kSize}},
    {MSG_SPAM_QUANT, {2, kBits}},
    {MSG_DISTANT_SPAM_QUANT, {2, kBits}},
    {MSG_SPAM_BLOCK, {uint32_t(MsgSpamBlock::kCount) * MsgSpam::kSize, uint32_t(MsgSpamBlock::kCount) * MsgSpam::kSize}},
    {MSG_PING, {8, 8}},
    {MSG_PING_REPLY, {8, 8}},
    {MSG_CLIENT_VOTE, {24, 24}},
    {MSG_PING_REPORT, {8, 8}},
    {MSG_SERVER_GHOST, {9, 12}},
    {MSG_CLIENT_GHOST, {16, 16}},
    {MSG_SERVER_ADDDUMMYCAR, {8 + sizeof(CarSlot), 8 + sizeof(CarSlot) + 4}},
    {MSG_SERVER_FORMAT_MSG, {20, 20}},
    {MSG_SERVER_CHAT_WIDE, {10, MsgServerChatWide::kMaxLength}},
    {MSG_CLIENT_CHAT_WIDE, {13, 13 + 2 * (MsgClientChatWide::kTextCount - 1)}},
    {MSG_SERVER_RACERESULT_UPDATE, {32, 124}},
    // Only its id is read; the server sends the update's length, a client the query's.
    {MSG_SERVER_CHECKPOINTTIMER, {1, CheckPointLogic::kServerMessageSize}},
};

// What each kind's fields must hold beyond its length. Offsets are from the message's start.
struct FieldRule {
    // Offset 0 can stand for "none" in the fields below because byte 0 of a message is its id, so
    // no checked field can start there.
    uint8_t id;
    uint8_t players[2];   // 16-bit player ids the sender must own; 0 ends the list
    uint8_t floats[2];    // 32-bit floats that must be finite; 0 ends the list
    uint8_t textAt;       // a text that must end inside the message; 0 none
    // Nonzero when the text is made of 16-bit units, which changes what counts as its terminator.
    uint8_t textWide;
    uint8_t indexAt;      // a 32-bit index, 0 none
    int32_t indexLimit;   // valid: 0 <= index < limit
};

// An offset listed here is read without a further bounds check, so the field must end within the
// kind's minimum in kLayouts. In MSG_CLIENT_REQUESTCAR the slot starts at 4 and its mDifficulty
// lies 68 further on, which gives 72.
constexpr FieldRule kFieldRules[] = {
    {MSG_CLIENT_REQUESTCAR, {2, 0}, {4 + 68, 0}, 0, 0, 0, 0},
    {MSG_CLIENT_OBSERVE, {2, 0}, {0, 0}, 0, 0, 0, 0},
    {MSG_CLIENT_CHAT, {2, 0}, {0, 0}, 8, 0, 0, 0},
    {MSG_CLIENT_GAMESTATE, {2, 0}, {0, 0}, 0, 0, 0, 0},
    {MSG_CLIENT_REQUESTNAME, {2, 0}, {0, 0}, 0, 0, 0, 0},
    {MSG_LAP_COMPLETED_STATS, {2, 0}, {16, 20}, 0, 0, 4, kMaxCars},
    {MSG_DIRECTED_MESSAGE, {2, 0}, {0, 0}, 18, 0, 0, 0},
    {MSG_FOCUS, {2, 0}, {0, 0}, 0, 0, 0, 0},
    {MSG_SPAM, {2, 0}, {0, 0}, 0, 0, 0, 0},
    {MSG_CLIENT_VOTE, {4, 0}, {0, 0}, 0, 0, 0, 0},
    {MSG_PING_REPORT, {2, 0}, {0, 0}, 0, 0, 0, 0},
    // +2 is the player whose car was ghosted, +4 the sender's own
    {MSG_CLIENT_GHOST, {4, 0}, {0, 0}, 0, 0, 0, 0},
    {MSG_CLIENT_CHAT_WIDE, {2, 0}, {0, 0}, 8, 1, 0, 0},
    {MSG_SERVER_CHAT, {0, 0}, {0, 0}, 8, 0, 0, 0},
    {MSG_SERVER_CHAT_WIDE, {0, 0}, {0, 0}, 8, 1, 0, 0},
    {MSG_SERVER_RACERESULT_UPDATE, {0, 0}, {24, 28}, 0, 0, 4, kMaxCars},
    {MSG_SERVER_LAPKO, {0, 0}, {0, 0}, 0, 0, 4, kMaxCars},
};

// Null means the kind has no field rule, and NetMsg_Validate then accepts it on its length alone.
const FieldRule* FieldRuleOf(uint8_t id) {
    for (const FieldRule& rule : kFieldRules)
        if (rule.id == id) return &rule;
    return nullptr;
}

// Wide text is tested in whole units counted from its start, so two zero bytes that belong to
// neighbouring units do not end it: 41 00 00 01 is two nonzero units. An odd byte left at the end
// is ignored.
bool TextEnds(const uint8_t* data, uint32_t length, uint32_t at, bool wide) {
    if (!wide) {
        for (uint32_t i = at; i < length; ++i)
            if (!data[i]) return true;
        return false;
    }
    for (uint32_t i = at; i + 2 <= length; i += 2)
        if (!data[i] && !data[i + 1]) return true;
    return false;
}

// The text's length within its field: up to the first NUL, at most size - 1.
uint32_t TextLength(const char* text, uint32_t size) {
    // The bound is tested before the character is read, and the last position is never looked at.
    // A full field of 129 without a NUL thus gives 128, leaving room for the terminator.
    uint32_t n = 0;
    while (n + 1 < size && text[n]) ++n;
    return n;
}

// Counts 16-bit units, not bytes; callers double the result for wire lengths.
uint32_t WTextLength(const char16_t* text, uint32_t count) {
    uint32_t n = 0;
    while (n + 1 < count && text[n]) ++n;
    return n;
}

// The car slot's 24 words and the player record, one walk for the writer and the reader.
template <class F>
void WalkCarSlot(F& f, uint32_t at, CarSlot& v) {
    // The order of these pointers is the wire order: entry i lies at 4 * i, so the nine words fill
    // 0..35. Reordering them changes the protocol.
    int32_t* head[] = {&v.mAIDifficulty, &v.mDifficultyTable, &v.mHuman,        &v.mRemote,       &v.mCop,
                       &v.mRoadblock,    &v.mTraffic,         &v.mPlayerNumber, &v.mStartPosition};
    for (int i = 0; i < 9; ++i) f.I32(at + 4 * i, *head[i]);
    f.Text(at + 36, v.mName, CarSlot::kNameSize);
    f.Bytes(at + 62, v.mPad, sizeof(v.mPad));
    f.I32(at + 64, v.mKind);
    f.F32(at + 68, v.mDifficulty);
    // Six more words at 72..95 complete the 96 bytes of the slot.
    int32_t* tail[] = {&v.mVehicleId, &v.mSkin, &v.mTransmission, &v.mAIPrototype, &v.mScale, &v.mReserved};
    for (int i = 0; i < 6; ++i) f.I32(at + 72 + 4 * i, *tail[i]);
}

// Bytes the game does not use travel unchanged.
template <class F>
void WalkPlayer(F& f, uint32_t at, NetPlayerInfo& v) {
    f.I16(at + 0, v.clientId);
    f.I16(at + 2, v.connectionId);
    f.Text(at + 4, v.name, NetPlayerInfo::kNameSize);
    f.I16(at + 28, v.carIndex);
    f.I16(at + 30, v.unused0);
    // The slot fills 32..127, which is why the next field starts at 128.
    WalkCarSlot(f, at + 32, v.carSlot);
    f.I16(at + 128, v.state);
    f.I16(at + 130, v.gameState);
    f.U8(at + 132, v.carFlag);
    f.U8(at + 133, v.unused1);
    f.I16(at + 134, v.winsOther);
    f.I16(at + 136, v.racesOther);
    f.I16(at + 138, v.winsKnockout);
    f.I16(at + 140, v.racesKnockout);
    f.I16(at + 142, v.unused2);
    f.I32(at + 144, v.ping);
    f.Bytes(at + 148, v.unused3, sizeof(v.unused3));
}

}  // namespace

// The result points into the static table, so it stays valid and must not be freed.
const MessageLayout* NetMsg_GetLayout(int id) {
    for (const LayoutRow& row : kLayouts)
        if (row.id == id) return &row.layout;
    return nullptr;
}

// Looks at the length only; the contents are left to NetMsg_Validate. NetMsg_Read uses this as its
// gate before walking the fields.
bool NetMsg_Check(const uint8_t* data, uint32_t length) {
    if (!data || length == 0) return false;
    const MessageLayout* layout = NetMsg_GetLayout(data[0]);
    return layout && length >= layout->minLength && length <= layout->maxLength;
}

// The length checks must come first, since the field checks below read at fixed offsets. The first
// failure decides the verdict, so a message that is both too short and badly filled is reported as
// short.
NetMsgVerdict NetMsg_Validate(const uint8_t* data, uint32_t length, NetMsgOwnerCheck owns, void* context) {
    if (!data || length == 0) return NETMSG_SHORT;
    const MessageLayout* layout = NetMsg_GetLayout(data[0]);
    if (!layout) return NETMSG_UNKNOWN;
    if (length < layout->minLength) return NETMSG_SHORT;
    if (length > layout->maxLength) return NETMSG_LONG;
    const FieldRule* rule = FieldRuleOf(data[0]);
    if (!rule) return NETMSG_VALID;
    // The layout's minimum covers every fixed field named here.
    if (rule->textAt && !TextEnds(data, length, rule->textAt, rule->textWide)) return NETMSG_UNTERMINATED;
    // Without an owner callback the player ids are not checked at all. The id is read as 16 bits
    // and made signed, so FF FF reaches the callback as -1.
    for (uint8_t at : rule->players)
        if (at && owns && !owns(int16_t(BYTES_get16(data + at)), context)) return NETMSG_FOREIGN_PLAYER;
    if (rule->indexAt) {
        // The signed conversion turns FFFFFFFF into -1, which the lower bound then refuses.
        const int32_t index = int32_t(BYTES_get32(data + rule->indexAt));
        if (index < 0 || index >= rule->indexLimit) return NETMSG_BAD_INDEX;
    }
    for (uint8_t at : rule->floats)
        if (at && !std::isfinite(BYTES_getfloat(data + at))) return NETMSG_BAD_FLOAT;
    return NETMSG_VALID;
}

const char* NetMsg_VerdictName(NetMsgVerdict verdict) {
    // Indexed by the verdict's number, so the order must follow NetMsgVerdict; NETMSG_BAD_INDEX is
    // 6 and picks "index out of range".
    static const char* const kNames[] = {"valid", "unknown kind", "short", "long", "unterminated text",
                                         "foreign player", "index out of range", "non-finite float"};
    // The unsigned cast sends negative values past the end of the table too, so they also give
    // "?".
    return unsigned(verdict) < sizeof(kNames) / sizeof(kNames[0]) ? kNames[verdict] : "?";
}

// Eight bytes before the text, then the text and its NUL: "hi" takes 11.
uint32_t MsgServerChat::Length() const { return 8 + TextLength(text, kTextSize) + 1; }
// The text starts at 8, so the 12 covers its NUL and three zero bytes after it: "hi" takes 14.
uint32_t MsgClientChat::Length() const { return TextLength(text, kTextSize) + 12; }
// Here the text starts at 18, so the 20 covers the NUL and one zero byte: "hi" takes 22.
uint32_t MsgDirectedMessage::Length() const { return TextLength(text, kTextSize) + 20; }
uint32_t MsgServerChatWide::Length() const { return 8 + 2 * (WTextLength(text, kTextCount) + 1); }
// Two units give 17 bytes: text at 8..11, its NUL at 12..13 and three zero bytes. The length is
// odd for every text.
uint32_t MsgClientChatWide::Length() const { return 2 * WTextLength(text, kTextCount) + 13; }

// ---- writer ----------------------------------------------------------------------------------

void MsgWriter::U8(uint32_t at, uint8_t& v) {
    if (Fits(at, 1)) m_out[at] = v;
}

void MsgWriter::U16(uint32_t at, uint16_t& v) {
    if (Fits(at, 2)) BYTES_put16(m_out + at, v);
}

void MsgWriter::U32(uint32_t at, uint32_t& v) {
    if (Fits(at, 4)) BYTES_put32(m_out + at, v);
}

void MsgWriter::F32(uint32_t at, float& v) {
    if (Fits(at, 4)) BYTES_putfloat(m_out + at, v);
}

void MsgWriter::Bytes(uint32_t at, uint8_t* v, uint32_t n) {
    if (Fits(at, n)) std::memcpy(m_out + at, v, n);
}

// Writes the used characters and a NUL, not the whole field. The bytes after them keep what the
// buffer held, which NetMsg_Write has zeroed beforehand.
void MsgWriter::Text(uint32_t at, char* v, uint32_t size) {
    const uint32_t n = TextLength(v, size);
    if (Fits(at, n + 1)) {
        std::memcpy(m_out + at, v, n);
        m_out[at + n] = 0;
    }
}

void MsgWriter::WText(uint32_t at, char16_t* v, uint32_t count) {
    const uint32_t n = WTextLength(v, count);
    if (!Fits(at, 2 * (n + 1))) return;
    // The last pass, i == n, writes the terminator as a literal 0, because v[n] may be nonzero
    // when the text fills its field.
    for (uint32_t i = 0; i <= n; ++i) BYTES_put16(m_out + at + 2 * i, i < n ? uint16_t(v[i]) : 0);
}

// Defined here because WalkCarSlot is local to this source; the header's templates reach it
// through this call.
void MsgWriter::Slot(uint32_t at, CarSlot& v) { WalkCarSlot(*this, at, v); }

void MsgWriter::State(uint32_t at, PackedCarState& v) {
    if (Fits(at, PackedCarState::kSize)) PackedCarState_Write(v, m_out + at);
}

void MsgWriter::Distant(uint32_t at, DistantCarState& v) {
    if (Fits(at, DistantCarState::kSize)) DistantCarState_Write(v, m_out + at);
}

// ---- reader ----------------------------------------------------------------------------------

const uint8_t* MsgReader::Field(uint32_t at, uint32_t n) const {
    // The sum is taken in 64 bits so that a large offset cannot wrap: FFFFFFFF + 2 would be 1 in
    // 32 bits and pass.
    return uint64_t(at) + n <= m_length ? m_data + at : nullptr;
}

void MsgReader::U8(uint32_t at, uint8_t& v) {
    const uint8_t* p = Field(at, 1);
    v = p ? *p : 0;
}

void MsgReader::U16(uint32_t at, uint16_t& v) {
    const uint8_t* p = Field(at, 2);
    v = p ? BYTES_get16(p) : 0;
}

// A field that is only partly present reads as zero as a whole; its available bytes are not used.
void MsgReader::U32(uint32_t at, uint32_t& v) {
    const uint8_t* p = Field(at, 4);
    v = p ? BYTES_get32(p) : 0;
}

void MsgReader::F32(uint32_t at, float& v) {
    const uint8_t* p = Field(at, 4);
    v = p ? BYTES_getfloat(p) : 0.0f;
}

void MsgReader::Bytes(uint32_t at, uint8_t* v, uint32_t n) {
    const uint8_t* p = Field(at, n);
    if (p)
        std::memcpy(v, p, n);
    else
        std::memset(v, 0, n);
}

void MsgReader::Text(uint32_t at, char* v, uint32_t size) {
    uint32_t n = 0;
    // Field() would not do here, since a text message is usually shorter than its full field: "hi"
    // in MSG_CLIENT_CHAT arrives as 14 bytes while the field reaches to 136. Each byte's position
    // is therefore tested before it is read.
    for (; n + 1 < size && uint64_t(at) + n < m_length && m_data[at + n]; ++n) v[n] = char(m_data[at + n]);
    // Clearing the rest terminates the text and leaves no earlier contents behind it.
    for (uint32_t i = n; i < size; ++i) v[i] = 0;
}

void MsgReader::WText(uint32_t at, char16_t* v, uint32_t count) {
    uint32_t n = 0;
    // A unit is taken only when both its bytes have arrived, so a trailing odd byte is dropped.
    for (; n + 1 < count && uint64_t(at) + 2 * n + 2 <= m_length; ++n) {
        const uint16_t unit = BYTES_get16(m_data + at + 2 * n);
        if (!unit) break;
        v[n] = char16_t(unit);
    }
    for (uint32_t i = n; i < count; ++i) v[i] = 0;
}

void MsgReader::Slot(uint32_t at, CarSlot& v) { WalkCarSlot(*this, at, v); }

void MsgReader::State(uint32_t at, PackedCarState& v) {
    uint8_t bytes[PackedCarState::kSize];
    // Going through Bytes means a record cut short is decoded from zeros, not from uninitialised
    // stack memory.
    Bytes(at, bytes, sizeof(bytes));
    v = PackedCarState_Read(bytes);
}

void MsgReader::Distant(uint32_t at, DistantCarState& v) {
    uint8_t bytes[DistantCarState::kSize];
    Bytes(at, bytes, sizeof(bytes));
    v = DistantCarState_Read(bytes);
}

void MsgReader::Player(uint32_t at, NetPlayerInfo& v) { WalkPlayer(*this, at, v); }

void MsgWriter::Player(uint32_t at, NetPlayerInfo& v) { WalkPlayer(*this, at, v); }
