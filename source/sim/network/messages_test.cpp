/*
 * Pins the wire form of the network messages with literal sizes and offsets, so a changed struct,
 * field order or writer shows up as a failed number. Most cases fill a struct, pass it through
 * RoundTrip and then look up single fields in the bytes it returns. The later tests feed damaged
 * or foreign bytes to the reader, the checker and the validator, and compare the names used in the
 * log.
 */
#include "source/sim/network/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cmn/tarn/bytes.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/nettestkit_test.h"

namespace messages_test {

// Builds the message, checks its size and a few fields by offset, reads it back and checks
// that the copy writes the same bytes.
template <class T>
std::vector<uint8_t> RoundTrip(const T& msg, uint32_t size) {
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    EXPECT_EQ(bytes.size(), size) << int(T::kId);
    EXPECT_EQ(bytes[0], T::kId);
    EXPECT_TRUE(NetMsg_Check(bytes.data(), uint32_t(bytes.size()))) << int(T::kId);
    T back;
    EXPECT_TRUE(NetMsg_Read(bytes.data(), uint32_t(bytes.size()), &back)) << int(T::kId);
    // Bytes are compared rather than structs because building may alter text: a name filled to its
    // last byte goes out with a 0 there, so msg and back can differ while their wire forms agree.
    EXPECT_EQ(NetMsg_Build(back), bytes) << int(T::kId);
    return bytes;
}

TEST(NetMessages, ClientConnectIsNinetyTwoBytesWithTerminatedFields) {
    MsgClientConnect m{};
    m.connectionId = 0x0102;
    m.version = NET_PROTOCOL_VERSION;
    std::memset(m.name, 'n', sizeof m.name);  // unterminated: the last byte goes out as 0
    std::memset(m.password, 'p', sizeof m.password);
    const std::vector<uint8_t> b = RoundTrip(m, 92);
    EXPECT_EQ(BYTES_get16(&b[2]), 0x0102);
    // The literal spells out NET_PROTOCOL_VERSION, so changing that constant fails here until this
    // number is changed too.
    EXPECT_EQ(BYTES_get32(&b[4]), 0x011300F0u);
    EXPECT_EQ(b[8], 'n');
    EXPECT_EQ(b[30], 'n');
    // Byte 31 is the last of the name and byte 55 the last of the password; both were filled to
    // the end, so these zeros come from the writer.
    EXPECT_EQ(b[31], 0);
    EXPECT_EQ(b[54], 'p');
    EXPECT_EQ(b[55], 0);
    for (int i = 56; i < 92; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(NetMessages, FixedKindsHaveTheirSizesAndOffsets) {
    MsgSpam spam{};
    spam.carIndex = 23;
    spam.clientId = 7;
    spam.state.time = 0x11223344;
    spam.state.flags = 0x1234;
    std::vector<uint8_t> b = RoundTrip(spam, 40);
    EXPECT_EQ(b[1], 23);
    EXPECT_EQ(BYTES_get16(&b[2]), 7);
    EXPECT_EQ(BYTES_get32(&b[4]), 0x11223344u);
    EXPECT_EQ(BYTES_get16(&b[38]), 0x1234);

    MsgDistantSpam distant{};
    distant.carIndex = 4;
    distant.state = {99, {1.5f, -2.0f, 3.25f}};
    b = RoundTrip(distant, 20);
    EXPECT_EQ(BYTES_get32(&b[4]), 99u);
    EXPECT_EQ(BYTES_getfloat(&b[8]), 1.5f);
    EXPECT_EQ(BYTES_getfloat(&b[16]), 3.25f);

    MsgSpamBlock block{};
    // Only the car index is set here, yet each 40-byte entry must carry its own id byte. For i = 3
    // that is byte 120, with the index at 121.
    for (int i = 0; i < MsgSpamBlock::kCount; ++i) block.spam[i].carIndex = uint8_t(i);
    b = RoundTrip(block, 320);
    for (int i = 0; i < MsgSpamBlock::kCount; ++i) {
        EXPECT_EQ(b[40 * i], MSG_SPAM_BLOCK);
        EXPECT_EQ(b[40 * i + 1], i);
    }

    // The wire order differs from the order of these assignments: car, lap, ticks, top speed,
    // speed, from byte 4 in steps of 4. The values all differ, so two swapped fields cannot pass.
    MsgLapCompletedStats lap{};
    lap.clientId = 3;
    lap.carIndex = 5;
    lap.topSpeed = 81.5f;
    lap.speed = 12.0f;
    lap.lap = 2;
    lap.raceTicks = 2202.0f;
    b = RoundTrip(lap, 24);
    EXPECT_EQ(BYTES_get32(&b[4]), 5u);
    EXPECT_EQ(BYTES_get32(&b[8]), 2u);
    EXPECT_EQ(BYTES_getfloat(&b[12]), 2202.0f) << "the race clock's ticks, a float on the wire";
    EXPECT_EQ(BYTES_getfloat(&b[16]), 81.5f);
    EXPECT_EQ(BYTES_getfloat(&b[20]), 12.0f);

    MsgServerFormatMsg format{};
    format.textId = 600;
    format.argument = 4;
    format.sender = -2;
    format.flags = MsgServerFormatMsg::FLAG_ARGUMENT | MsgServerFormatMsg::FLAG_ARGUMENT_IS_CLIENT;
    b = RoundTrip(format, 20);
    EXPECT_EQ(BYTES_get32(&b[4]), 600u);
    // BYTES_get16 is compared through int16_t because the two bytes of -2 read unsigned are 65534.
    EXPECT_EQ(int16_t(BYTES_get16(&b[12])), -2);
    EXPECT_EQ(b[16], 3);

    MsgServerRacerUpdate racer{};
    racer.clientId = 9;
    racer.carIndex = -1;
    racer.state = CLIENT_STATE_RACER;
    racer.slot.mVehicleId = 12;
    racer.slot.mDifficulty = 0.75f;
    std::strcpy(racer.slot.mName, "Ann");
    b = RoundTrip(racer, 124);
    EXPECT_EQ(int16_t(BYTES_get16(&b[4])), -1);
    EXPECT_EQ(BYTES_get16(&b[6]), CLIENT_STATE_RACER);
    // The slot starts at byte 8, so its vehicle id at 72 lands on byte 80. The same slot layout is
    // used in the client update below.
    EXPECT_EQ(BYTES_get32(&b[8 + 72]), 12u);
    EXPECT_EQ(BYTES_getfloat(&b[8 + 68]), 0.75f);
    EXPECT_EQ(b[8 + 36], 'A');
    for (int i = 104; i < 124; ++i) EXPECT_EQ(b[i], 0) << i;

    MsgServerClientUpdate update{};
    update.player.clientId = 4;
    update.player.carIndex = 2;
    update.player.state = CLIENT_STATE_LOADING;
    update.player.ping = 120;
    update.player.carSlot.mSkin = 16;
    b = RoundTrip(update, 172);
    EXPECT_EQ(BYTES_get16(&b[4 + 28]), 2);
    EXPECT_EQ(BYTES_get16(&b[4 + 128]), CLIENT_STATE_LOADING);
    EXPECT_EQ(BYTES_get32(&b[4 + 144]), 120u);
    // Three offsets add up: the player starts at 4, its car slot at 32 within it, and the skin at
    // 76 within the slot, giving byte 112.
    EXPECT_EQ(BYTES_get32(&b[4 + 32 + 76]), 16u);

    // These go out with no field set, so only the size, the id byte and the read back are covered;
    // a swapped pair of fields would not be noticed.
    RoundTrip(MsgClientRequestCar{}, 100);
    RoundTrip(MsgServerClientJoined{}, 30);
    RoundTrip(MsgServerStats{}, 12);
    RoundTrip(MsgClientAddConnection{}, 6);
    RoundTrip(MsgClientRequestName{}, 28);
    RoundTrip(MsgFocus{}, 6);
    RoundTrip(MsgClientVote{}, 24);
    RoundTrip(MsgClientGhost{}, 16);
    RoundTrip(MsgServerAddDummyCar{}, 104);
    RoundTrip(MsgServerRaceResultUpdate{}, 32);
    RoundTrip(MsgServerCarData{}, 1580);
}

TEST(NetMessages, GameDataSetupBlockSitsAtTwentyEight) {
    MsgServerGameData m{};
    std::strcpy(m.gameName, "Night run");
    m.serverState = 5;
    m.setup.numLaps = 3;
    m.setup.track = 7;
    m.setup.serverCarCount = 8;
    m.setup.remotePhysicsOff = 1;
    m.setup.handlingFactor = 1.25f;
    m.setup.humanTimeComp = 1.3f;
    const std::vector<uint8_t> b = RoundTrip(m, 104);
    // The name follows the id byte directly, without padding, and has to end before the server
    // state at byte 26.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[1])), "Night run");
    EXPECT_EQ(BYTES_get16(&b[26]), 5);
    EXPECT_EQ(BYTES_get32(&b[28 + 16]), 3u);
    EXPECT_EQ(BYTES_get32(&b[28 + 8]), 7u);
    EXPECT_EQ(b[28 + 44], 8);
    EXPECT_EQ(BYTES_get32(&b[28 + 60]), 1u);
    EXPECT_EQ(BYTES_getfloat(&b[28 + 64]), 1.25f);
    // 28 + 72 is byte 100, so this float fills the last four bytes of the 104.
    EXPECT_EQ(BYTES_getfloat(&b[28 + 72]), 1.3f);
}

TEST(NetMessages, TextKindsAreSentWithTheirTextsLengths) {
    MsgClientChat chat{};
    std::strcpy(chat.text, "hello");
    // The size grows with the text: "hello" takes bytes 8 to 12, its terminator byte 13, and the
    // message still runs to 17 bytes.
    std::vector<uint8_t> b = RoundTrip(chat, 5 + 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8])), "hello");

    MsgDirectedMessage directed{};
    directed.one = 1;
    directed.addressee = 6;
    std::strcpy(directed.text, "hi");
    b = RoundTrip(directed, 2 + 20);
    EXPECT_EQ(b[18], 'h');

    MsgServerChat server{};
    server.sender = -2;
    std::memset(server.text, 'x', sizeof server.text);  // cut to the longest line
    b = RoundTrip(server, MsgServerChat::kMaxLength);
    EXPECT_EQ(b.back(), 0);

    MsgClientChatWide wide{};
    wide.text[0] = u'\u00e9';
    wide.text[1] = u'a';
    // Wide text counts two bytes a character: two characters take bytes 8 to 11 and the terminator
    // 12 and 13, within 17 bytes.
    b = RoundTrip(wide, 4 + 13);
    EXPECT_EQ(BYTES_get16(&b[8]), 0xE9);

    MsgServerChatWide serverWide{};
    serverWide.text[0] = u'z';
    RoundTrip(serverWide, 8 + 4);
}

TEST(NetMessages, ReadersRefuseWrongLengthsAndKinds) {
    std::vector<uint8_t> spam = NetMsg_Build(MsgSpam{});
    MsgSpam out{};
    out.carIndex = 77;
    EXPECT_FALSE(NetMsg_Read(spam.data(), 39, &out));
    // The extra byte is really appended, so the 41 passed next stays within the buffer.
    spam.push_back(0);
    EXPECT_FALSE(NetMsg_Read(spam.data(), 41, &out));
    MsgDistantSpam distant;
    // 40 bytes is the right length for the kind in the buffer, but the struct asked for is another
    // kind.
    EXPECT_FALSE(NetMsg_Read(spam.data(), 40, &distant));
    // A refused read must leave its target as it was, so 77 survives both failures.
    EXPECT_EQ(out.carIndex, 77);

    std::vector<uint8_t> chat(MsgServerChat::kMaxWireLength + 1, 'a');
    chat[0] = MSG_SERVER_CHAT;
    MsgServerChat line;
    EXPECT_FALSE(NetMsg_Read(chat.data(), uint32_t(chat.size()), &line));
    // An unterminated line is read up to what arrived and terminated.
    EXPECT_TRUE(NetMsg_Read(chat.data(), 20, &line));
    // The text starts at byte 8, so 20 bytes received leave 12 characters; the terminator is added
    // by the reader.
    EXPECT_EQ(std::string(line.text), std::string(12, 'a'));

    const uint8_t none[4] = {MSG_SERVER_GAMEDESCRIPTION, 0, 0, 0};
    EXPECT_FALSE(NetMsg_Check(none, 4));
    const uint8_t beyond[4] = {MSG_MAX, 0, 0, 0};
    EXPECT_FALSE(NetMsg_Check(beyond, 4));
    // An id past the table yields null, so callers have to test the layout before using it.
    EXPECT_EQ(NetMsg_GetLayout(200), nullptr);
}

TEST(NetMessages, LogNamesFollowTheLogTable) {
    // MSG_MAX has a log name although NetMsg_Check refuses it as a kind, and ids without a name
    // give "unknown" rather than null.
    const struct {
        int id;
        const char* name;
    } cases[] = {{37, "MSG_SPAM"}, {0, "MSG_NULL"}, {57, "MSG_MAX"}, {17, "unknown"},
                 // the race's checkpoint messages, which the game sends, by their names
                 {18, "MSG_SERVER_CHECKPOINTUPDATE"}, {19, "MSG_CLIENT_CHECKPOINT"}, {56, "MSG_SERVER_CHECKPOINTTIMER"},
                 {32, "unknown"}, {41, "unknown"}, {200, "unknown"}};
    for (const auto& c : cases) EXPECT_STREQ(GetMessageName(c.id), c.name) << c.id;
}

// The checks both ends run before a handler reads a message; a client has no owners to ask.
TEST(NetMessages, ValidationNamesWhatIsWrong) {
    using nettest::MsgBuilder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows sit on the edges. A 12-byte chat has four bytes for text from byte 8: "hi" leaves room
    // for its end, "abcd" does not. For the race state 124 bytes pass the length check and 125 do
    // not.
    const struct {
        const char* what;
        std::vector<uint8_t> message;
        NetMsgVerdict verdict;
    } rows[] = {
        {"whole chat line", MsgBuilder(MSG_SERVER_CHAT, 12).Text(8, "hi"), NETMSG_VALID},
        {"line without its end", MsgBuilder(MSG_SERVER_CHAT, 12).Text(8, "abcd"), NETMSG_UNTERMINATED},
        {"wide line without its end", MsgBuilder(MSG_SERVER_CHAT_WIDE, 10).U16(8, 'a'), NETMSG_UNTERMINATED},
        {"knockout of car 24", MsgBuilder(MSG_SERVER_LAPKO, 8).U32(4, 24), NETMSG_BAD_INDEX},
        {"race state of a speed not a number", MsgBuilder(MSG_SERVER_RACERESULT_UPDATE, 124).F32(28, nan), NETMSG_BAD_FLOAT},
        {"long race state", MsgBuilder(MSG_SERVER_RACERESULT_UPDATE, 125), NETMSG_LONG},
        {"short game data", MsgBuilder(MSG_SERVER_GAMEDATA, 103), NETMSG_SHORT},
        {"no such kind", MsgBuilder(MSG_SERVER_GAMEDESCRIPTION, 4), NETMSG_UNKNOWN},
        {"private line of 512", MsgBuilder(MSG_SERVER_CHAT, 12 + 512), NETMSG_VALID},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NetMsg_Validate(row.message.data(), uint32_t(row.message.size())), row.verdict) << row.what;
    // With owners to ask, a player id must be the sender's.
    const auto onlySeven = [](int16_t id, void*) { return id == 7; };
    const std::vector<uint8_t> focus = MsgBuilder(MSG_FOCUS, 6).U16(2, 8);
    // The focus message names player 8 while the callback accepts only 7. The same bytes are valid
    // without a callback, so the verdict comes from ownership alone.
    EXPECT_EQ(NetMsg_Validate(focus.data(), 6, onlySeven, nullptr), NETMSG_FOREIGN_PLAYER);
    EXPECT_EQ(NetMsg_Validate(focus.data(), 6), NETMSG_VALID);
    EXPECT_STREQ(NetMsg_VerdictName(NETMSG_FOREIGN_PLAYER), "foreign player");
}

}  // namespace messages_test
