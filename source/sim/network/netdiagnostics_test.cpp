/*
 * Checks the counters, the names and the drawn views by recording the calls made on a fake drawing
 * context and comparing them as text. The fixture resets the static state of the diagnostics,
 * preferences, arguments and editor around each test, because it would otherwise leak from one to
 * the next. Time comes from a virtual clock, so the frame-rate result is exact. Tests typically
 * set preferences or counters, call Draw and then read the output with Drawn, which also empties
 * the record.
 */
#include "source/sim/network/netdiagnostics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "libs/plexa/source/gdcrecord.h"
#include "libs/plexa/source/guitest.h"
#include "port/win/clock.h"
#include "source/game_objects/prop/propobjecteditor.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netplayerlist.h"
#include "source/sim/network/netprefs.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"

namespace netdiagnostics_test {

// Each test gets its own recorder, while the diagnostics keep a static pointer to the one last
// drawn on; that is why both SetUp and TearDown forget the context.
class NetDiagnosticsTest : public GuiTest {
protected:
    // The game's heap, as the other game suites in this binary build it.
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    void SetUp() override {
        // The frame rate reads the tick count, which the test moves by hand.
        Clock::SetVirtual(true);
        GuiTest::SetUp();
        // Also clears the cached font id, so the first Draw looks the font up again in this test's
        // recorder.
        NetDiagnostics::ForgetContext();
        NetDiagnostics::Init();
        // Runs after Init and keeps the names, which the description checks below depend on.
        NetDiagnostics::Reset();
        ArgManager::Clear();
        Show(false, false, false, false);
        // The id is kept so that a test can check which font was selected.
        plist = dc.AddFont("Plist");
    }
    void TearDown() override {
        Show(false, false, false, false);
        // Has to happen while dc still exists, or the static pointer would outlive the recorder.
        NetDiagnostics::ForgetContext();
        PropObjectEditor::Get().Deselect();
        ArgManager::Clear();
        GuiTest::TearDown();
    }
    static void Show(bool fps, bool traffic, bool players, bool cars) {
        NetPrefs::SetShowFps(fps);
        NetPrefs::SetShowDiagnostics(traffic);
        NetPrefs::SetShowPlayerData(players);
        NetPrefs::SetShowCarData(cars);
    }
    // The texts drawn, each as "text x,y".
    std::string Drawn() {
        std::string out;
        for (const std::string& call : dc.calls) {
            // A match at position 0 means the call starts with "DrawText "; font calls are left
            // out.
            if (call.rfind("DrawText ", 0) != 0) continue;
            const std::string rest = call.substr(9);
            // Searching from the end finds the colour field even if the drawn text holds the same
            // characters. Everything from there on is cut, leaving the text and its position.
            const size_t colour = rest.rfind(" ffffffff ");
            out += (out.empty() ? "" : " | ") + rest.substr(0, colour);
        }
        // Each call therefore reports only what was drawn since the one before.
        dc.calls.clear();
        return out;
    }
    GDCRecorder dc;
    uint32_t plist = 0;
};

TEST_F(NetDiagnosticsTest, CountersAddPacketsAndBytesPerTransportAndKind) {
    NetDiagnostics::CountSent(MSG_SERVER_GAMEDATA, 10, 0);
    NetDiagnostics::CountSent(MSG_SERVER_GAMEDATA, 11, 1);  // waiting for the send is still TCP
    NetDiagnostics::CountReceived(MSG_SPAM, 40, 4);
    NetDiagnostics::CountReceived(60, 5, 4);  // beyond the catalogue: counted as MSG_NULL

    const NetStat& tcp = NetDiagnostics::GetStat(NetDiagnostics::kStatTcp);
    const NetStat& udp = NetDiagnostics::GetStat(NetDiagnostics::kStatUdp);
    const NetStat& all = NetDiagnostics::GetCombined();
    EXPECT_EQ(tcp.GetSentCount(), 2u);
    EXPECT_EQ(tcp.GetSentBytes(), 21u);
    EXPECT_EQ(udp.GetReceivedCount(), 2u);
    EXPECT_EQ(udp.GetReceivedBytes(), 45u);
    // Two sent and two received: each message enters the combined total once, although three
    // counters record it.
    EXPECT_EQ(all.GetSentCount() + all.GetReceivedCount(), 4u);
    EXPECT_EQ(NetDiagnostics::GetMessageStat(MSG_SERVER_GAMEDATA).GetSentBytes(), 21u);
    EXPECT_EQ(NetDiagnostics::GetMessageStat(MSG_NULL).GetReceivedBytes(), 5u);
    // Reading folds id 60 into slot 0 just as counting did, so both lookups see the same 5 bytes.
    EXPECT_EQ(NetDiagnostics::GetMessageStat(60).GetReceivedBytes(), 5u);
    EXPECT_STREQ(tcp.GetDescription(), "TCP");
    EXPECT_STREQ(all.GetDescription(), "Combined");
    EXPECT_STREQ(NetDiagnostics::GetMessageStat(MSG_SPAM).GetDescription(), "MSG_SPAM");
    // 66 bytes over 4 messages: 16.5, rounded up
    EXPECT_EQ(all.GetAverageSize(), 17u);

    NetDiagnostics::Reset();
    // The reference taken before the reset still shows the live counter.
    EXPECT_EQ(all.GetSentCount() + all.GetReceivedCount(), 0u);
}

// Covers both ends of the range: -1 and the first number past each table give the fallback.
// Message id 41 lies in a gap of the named ids.
TEST_F(NetDiagnosticsTest, NamesCarryNoFamilyPrefixAndUnknownsGiveTheLastEntry) {
    // Each call overwrites its family's buffer, so every answer is copied at once.
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {NetDiagnostics::GetClientStateName(9), "RACER"},
        {NetDiagnostics::GetClientStateName(-1), "Unknown"},
        {NetDiagnostics::GetNetGameStateName(NETGAME_STATE_RESULTS), "RESULTS"},
        {NetDiagnostics::GetNetGameStateName(7), "Unknown"},
        {NetDiagnostics::GetPosStateName(5), "SIMULATE"},
        {NetDiagnostics::GetPosStateName(7), "Unknown"},
        {NetDiagnostics::GetMessageName(MSG_SPAM), "MSG_SPAM"},
        {NetDiagnostics::GetMessageName(41), "Unknown"},
        {NetDiagnostics::GetMessageName(MSG_SERVER_RACERESULT_UPDATE), "Unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(NetDiagnosticsTest, TextNeedsAContextAndStaysInsideItsBuffer) {
    // No context is held yet, so this must leave no trace in the record compared below.
    NetDiagnostics::DrawText(1, 2, "early");
    NetDiagnostics::Draw(&dc);
    // The list font is lent for the lines and the race's own font given back.
    EXPECT_EQ(dc.Take(), "FindFont Plist | SelectFont " + std::to_string(plist) + " | SelectFont 0");
    // Draw has returned, but its context is still in use.
    NetDiagnostics::DrawText(5, 6, "%s", "late");
    EXPECT_EQ(Drawn(), "late 5,6");

    // a player name that fills its field with no terminator, and a text longer than the buffer
    NetPlayerInfo p{};
    // Fills the whole field, leaving no zero byte to end the name.
    std::memset(p.name, 'N', sizeof p.name);
    p.clientId = 3;
    p.state = CLIENT_STATE_RACER;
    p.gameState = NETGAME_STATE_RACING;
    p.ping = 42;
    p.racesOther = 4;
    p.winsOther = 1;
    NetDiagnostics::DrawPlayerRow(&p);
    const std::string row = Drawn();
    // 24 letters directly followed by the x position show that the read stopped at the end of the
    // field.
    EXPECT_NE(row.find(std::string(24, 'N') + " 5,"), std::string::npos) << row;
    EXPECT_NE(row.find("RACER 300,"), std::string::npos) << row;
    EXPECT_NE(row.find("RACING 400,"), std::string::npos) << row;
    // Each number is padded to three places and followed by a separator, hence three spaces after
    // a single digit. The zeros come from the value-initialised struct.
    EXPECT_NE(row.find("4   1   0   0   650,"), std::string::npos) << row;
    const std::string huge(3000, 'x');
    NetDiagnostics::DrawText(0, 0, "%s", huge.c_str());
    // The buffer of 1024 keeps 1023 characters and the terminator.
    EXPECT_EQ(Drawn(), std::string(NetDiagnostics::kTextSize - 1, 'x') + " 0,0");
}

TEST_F(NetDiagnosticsTest, TrafficViewListsTotalsAndEveryKindWithTraffic) {
    Show(false, true, false, false);
    NetDiagnostics::Draw(&dc);
    std::string empty = Drawn();
    EXPECT_NE(empty.find("Item 5,120 | SentP 300,120 | SentB 375,120 | SentB% 450,120 | RecdP 525,120"), std::string::npos);
    // The double space before 0.00 comes from padding the percentage to five places.
    EXPECT_NE(empty.find("TCP 5,150 | 0 300,150 | 0 375,150 |  0.00 450,150 | 0 525,150 | 0 600,150 |  0.00 675,150 | 0 750,150"),
              std::string::npos)
        << empty;
    // Rows for single message kinds start at y 210, below the totals.
    EXPECT_EQ(empty.find(",210"), std::string::npos) << "no kind has traffic";

    // 8 bytes over UDP and 24 over TCP make 32 in all, hence the shares of 25.00 and 75.00 below.
    NetDiagnostics::CountSent(MSG_PING, 8, 4);
    NetDiagnostics::CountSent(MSG_SERVER_CHAT, 24, 0);
    NetDiagnostics::Draw(&dc);
    const std::string some = Drawn();
    EXPECT_NE(some.find("UDP 5,165 | 1 300,165 | 8 375,165 | 25.00 450,165"), std::string::npos) << some;
    EXPECT_NE(some.find("MSG_SERVER_CHAT 5,210 | 1 300,210 | 24 375,210 | 75.00 450,210"), std::string::npos) << some;
    // Sent first but listed second: the rows follow the message ids, not the order of sending.
    EXPECT_NE(some.find("MSG_PING 5,225"), std::string::npos) << some;
}

TEST_F(NetDiagnosticsTest, FrameRateFollowsTheSystemTickCount) {
    Show(true, false, false, false);
    NetDiagnostics::Draw(&dc);  // the first frame sets the mark
    // The rate stays 0 until a window of at least 1000 ms has closed.
    EXPECT_EQ(Drawn().substr(0, 15), "fps 0 510,20 | ");
    // The clock stands still here, so these frames only add to the count.
    for (int i = 0; i < 29; ++i) NetDiagnostics::Draw(&dc);
    // 1500 ms is enough to close the window. The Draw below counts itself before dividing, so 31 *
    // 1000 / 1500 is cut to 20.
    Clock::AdvanceNs(1500ull * 1000000);
    dc.calls.clear();
    NetDiagnostics::Draw(&dc);  // 30 frames in 1.5 s
    const std::string line = Drawn();
    EXPECT_EQ(line.substr(0, 16), "fps 20 510,20 | ");
    // The build's date and time ("Dec 17 2026 23:59:01"), from the game's own compile, which may
    // be another day's than this test's.
    EXPECT_TRUE(std::regex_search(line, std::regex("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} 510,32")))
        << line;
}

TEST_F(NetDiagnosticsTest, ObjectEditorViewTakesThePlaceOfTheOthers) {
    // Both views are switched on so that their absence below proves the editor view replaces them.
    Show(true, true, false, false);
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    NetDiagnostics::Draw(&dc);
    EXPECT_EQ(Drawn(), "") << "nothing selected";

    PropObjectEditor::Get().Select({PropObjectEditor::kKindProp, "cone", 77});
    PropObjectEditor::Get().SetEditMode(PropObjectEditor::EDIT_ORIENTATION_YX);
    NetDiagnostics::Draw(&dc);
    EXPECT_EQ(Drawn(), "Obj cone 620,20 | Time = 77 620,32 | Mode: EditOrientationYX 620,44");
    // A kind other than a prop loses the name and time lines, and mode 4 lies one past the last
    // mode name.
    PropObjectEditor::Get().Select({1, "tree", 5});
    PropObjectEditor::Get().SetEditMode(4);
    NetDiagnostics::Draw(&dc);
    EXPECT_EQ(Drawn(), "Mode: UNKOWN 620,44");
}

}  // namespace netdiagnostics_test
