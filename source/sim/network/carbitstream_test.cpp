/*
 * Checks the quantiser settings and the quantised messages against a real settings file in a test
 * folder. The quantisers are static and outlive a test, so the fixture puts the defaults back at
 * the end and the message tests set them at the start. The message tests write with one stream
 * object and read with another, then compare within the error that packing allows.
 */
#include "source/sim/network/carbitstream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/tarn/filetestkit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "tools/datakit/lib/spamquant.h"

namespace carbitstream_test {

// The file system started in a folder of its own, the working folder (the save-data folder is
// the working folder without a path system).
class CarBitStreamTest : public filetestkit::FileSystemTest {
protected:
    // The folder is named before the base class runs, as its SetUp starts the file system there.
    void SetUp() override {
        folder = "spamquant";
        FileSystemTest::SetUp();
    }
    void TearDown() override {
        // Without this, a range imported by one test would still be in force in the next.
        CarBitStream::SetDefaultQuantizers();
        // Flushed while the file system is still up, so no cached settings pass into the next
        // test's folder.
        IniCache_Flush();
        FileSystemTest::TearDown();
    }
    // Runs the full set-up and returns what it printed; the ratio line is checked from this text.
    static std::string Init() {
        testing::internal::CaptureStdout();
        CarBitStream::InitQuantizers();
        return testing::internal::GetCapturedStdout();
    }
};

std::string ReadText(const char* path) {
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[4096];
        // A single read, so at most the first 4096 bytes come back; a file that cannot be opened
        // gives an empty text.
        text.append(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    return text;
}

TEST_F(CarBitStreamTest, DefaultsGiveTheRatioAndAreWrittenOut) {
    const std::string out = Init();
    EXPECT_NE(out.find("CarBitStream::InitQuantizers\n"), std::string::npos);
    // 31 / 52 is 0.596, and the %5.2f field pads 0.60 to five places, hence the two spaces after
    // the equals sign.
    EXPECT_NE(out.find("  compressed / uncompressed =  0.60\n"), std::string::npos) << out;
    EXPECT_DOUBLE_EQ(CarBitStream::ComputeCompressedFloatSizeRatio(), 31.0 / 52.0);
    EXPECT_TRUE(CarBitStream::AreQuantizersInitialized());
    IniLoadFile ini("spamquant.ini");
    for (int i = 0; i < CarBitStream::kNumQuantizers; ++i) {
        const char* section = CarBitStream::GetQuantizerSection(i);
        int32_t min = 0, max = 0, bits = 0;
        EXPECT_TRUE(ini.GetInt(section, "min", &min) && ini.GetInt(section, "max", &max) &&
                    ini.GetInt(section, "bits", &bits))
            << section;
        EXPECT_EQ(bits, int32_t(CarBitStream::GetQuantizer(i).GetNumBits())) << section;
        // Holds because each default range is symmetric about zero and has whole limits, which the
        // integer form in the file keeps.
        EXPECT_EQ(max, -min) << section;
    }
}

TEST_F(CarBitStreamTest, ImportsWholeSectionsOnly) {
    std::string error;
    // One section is good and three are not: no width, an empty range from 5 to 5, and 40 bits
    // where 32 is the limit.
    ASSERT_TRUE(datakit::IniWriteFile(Host("spamquant.ini"),
                                      datakit::SpamQuantIni({{"positionX", "-100.5", "100.75", "10"},
                                                             {"positionY", "-50", "50", ""},
                                                             {"linearVelX", "5", "5", "8"},
                                                             {"angularVelZ", "-2", "2", "40"}}),
                                      &error))
        << error;
    // Imports the file prepared above and then writes it back, so the checks below see both the
    // quantisers and the new file.
    Init();
    const QuantizedFloat& x = CarBitStream::GetQuantizer(0);
    EXPECT_EQ(x.GetMinFloat(), -100.5f);
    EXPECT_EQ(x.GetMaxFloat(), 100.75f);
    EXPECT_EQ(x.GetNumBits(), 10u);
    // No "bits": the defaults stay; a range or a width no quantiser can take is refused.
    EXPECT_EQ(CarBitStream::GetQuantizer(1).GetMinFloat(), -8192.0f);
    EXPECT_EQ(CarBitStream::GetQuantizer(7).GetNumBits(), 20u);
    EXPECT_EQ(CarBitStream::GetQuantizer(12).GetNumBits(), 12u);
    IniLoadFile ini("spamquant.ini");
    int32_t min = 0, max = 0;
    EXPECT_TRUE(ini.GetInt("positionX", "min", &min));
    EXPECT_TRUE(ini.GetInt("positionX", "max", &max));
    // The quantiser holds -100.5 and 100.75, but the file gets whole numbers with the fraction cut
    // off.
    EXPECT_EQ(min, -100);
    EXPECT_EQ(max, 100);
    // The refused section is in the file as well, since the export writes all 13 in turn.
    EXPECT_NE(ReadText(Host("spamquant.ini").c_str()).find("[positionY]"), std::string::npos);
}

MsgSpam SampleSpam() {
    CarNetState s{};
    s.time = 0x00012345;
    s.position[0] = 1234.5f;
    s.position[1] = -20.25f;
    s.position[2] = 8000.0f;
    // A quarter turn about the second axis, given as a 3 by 3 matrix, so the quaternion made from
    // it is not the identity.
    const float turn[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i) s.orientation[i] = turn[i];
    s.velocity[0] = 55.5f;
    s.velocity[1] = -3.0f;
    s.velocity[2] = -100.0f;
    s.angularVelocity[1] = 0.75f;
    // Bit 15 is clear, so the value fits the 15-bit field and can come back equal.
    s.flags = 0x7E1B;
    MsgSpam spam{};
    spam.carIndex = 17;
    // A negative id shows that the sign survives the 16-bit field.
    spam.clientId = -3;
    spam.state = PackCarState(s);
    return spam;
}

// Time and flags must match exactly, while the 13 values may differ by the rounding of packing.
void ExpectSameState(const PackedCarState& got, const PackedCarState& sent) {
    EXPECT_EQ(got.time, sent.time);
    EXPECT_EQ(got.flags, sent.flags);
    float a[CARSTATE_NUM_VALUES], b[CARSTATE_NUM_VALUES];
    PackedCarState_GetValues(got, a);
    PackedCarState_GetValues(sent, b);
    // Within the quantiser's step and the packed form's 1/256.
    for (int i = 0; i < CARSTATE_NUM_VALUES; ++i)
        EXPECT_NEAR(a[i], b[i], CarBitStream::GetQuantizer(i).GetMaxError() + 1.0f / 256.0f) << i;
    // Shows that the received state still decodes to a position, beyond the comparison of packed
    // values.
    EXPECT_NE(CarNetStateQueue::DecodeState(got).position[0], 0.0f);
}

TEST_F(CarBitStreamTest, QuantisedFullStatesCarryTheWholeState) {
    CarBitStream::SetDefaultQuantizers();
    const MsgSpam sent = SampleSpam();

    ClientSpamBitStream client;
    client.Write(sent.state, sent.clientId);
    // 315 bits, so 40 bytes with 5 bits of padding. The server's form has an 8-bit index in place
    // of the 16-bit id: 307 bits in 39 bytes.
    EXPECT_EQ(client.GetWritePosition(), 8 + 16 + 32 + 15 + 244);
    EXPECT_EQ(client.GetNumBytes(), 40);
    EXPECT_EQ(client.GetBuffer()[0], MSG_SPAM_QUANT);
    EXPECT_EQ(client.GetBuffer()[1], 0xFF);  // the client id, big-endian
    EXPECT_EQ(client.GetBuffer()[2], 0xFD);
    MsgSpam fromClient{};
    ClientSpamBitStream clientReader;
    ASSERT_TRUE(clientReader.Read(client.GetBuffer(), uint32_t(client.GetNumBytes()), &fromClient));
    EXPECT_EQ(fromClient.clientId, -3);
    ExpectSameState(fromClient.state, sent.state);

    ServerSpamBitStream server;
    server.Write(sent);
    EXPECT_EQ(server.GetNumBytes(), 39);
    MsgSpam fromServer{};
    ServerSpamBitStream serverReader;
    ASSERT_TRUE(serverReader.Read(server.GetBuffer(), uint32_t(server.GetNumBytes()), &fromServer));
    EXPECT_EQ(fromServer.carIndex, 17);
    ExpectSameState(fromServer.state, sent.state);
    // The rebuilt message is a plain MSG_SPAM.
    EXPECT_EQ(NetMsg_Build(fromServer)[0], MSG_SPAM);
}

TEST_F(CarBitStreamTest, QuantisedDistantStateIsFifteenBytes) {
    CarBitStream::SetDefaultQuantizers();
    MsgDistantSpam sent{};
    sent.carIndex = 5;
    sent.state = {4242, {-8000.0f, 12.5f, 0.001f}};
    ServerSmallSpamBitStream stream;
    stream.Write(sent);
    // 8 + 8 + 32 + 3 * 24 bits, which end exactly on a byte boundary.
    EXPECT_EQ(stream.GetWritePosition(), 120);
    EXPECT_EQ(stream.GetNumBytes(), 15);
    MsgDistantSpam got{};
    ServerSmallSpamBitStream reader;
    ASSERT_TRUE(reader.Read(stream.GetBuffer(), 15, &got));
    EXPECT_EQ(got.carIndex, 5);
    EXPECT_EQ(got.state.time, 4242u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got.state.position[i], sent.state.position[i], CarBitStream::GetQuantizer(i).GetMaxError());
}

TEST_F(CarBitStreamTest, ShortOrForeignMessagesAreRefused) {
    CarBitStream::SetDefaultQuantizers();
    ServerSpamBitStream server;
    server.Write(SampleSpam());
    MsgSpam out{};
    // A marker value: it must still be there after the refused reads.
    out.carIndex = 99;
    ServerSpamBitStream reader;
    gAssertExpression = nullptr;
    // One byte less leaves 304 bits for a message of 307, so LoadMessage turns it away before the
    // stream's own checks could assert.
    EXPECT_FALSE(reader.Read(server.GetBuffer(), uint32_t(server.GetNumBytes() - 1), &out));
    EXPECT_EQ(gAssertExpression, nullptr);  // a peer's short message is no assert
    EXPECT_EQ(out.carIndex, 99);
    ServerSmallSpamBitStream small;
    MsgDistantSpam distant{};
    // The bytes are a whole message, but the id is that of the full state.
    EXPECT_FALSE(small.Read(server.GetBuffer(), uint32_t(server.GetNumBytes()), &distant));
    EXPECT_FALSE(reader.Read(nullptr, 10, &out));
    // The id is right and the rest zero, so it is the length, 600 against 536, that gets it
    // refused.
    const uint8_t big[600] = {MSG_SPAM_QUANT};
    EXPECT_FALSE(reader.Read(big, sizeof big, &out));
}

}  // namespace carbitstream_test
