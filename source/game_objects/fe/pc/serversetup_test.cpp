/*
 * Runs the set-up dialog against a real server kept on loopback and checks the settings, the
 * record and the messages that result. A test usually saves a record, opens a dialog built by hand
 * from named children, changes its lists or fields and then exits with a result code. SaveRecord
 * has to come before Open, because the dialog reads the saved file as it begins. The fixture
 * resets the game kind, network preferences and bandwidth results around each test, since the
 * player limit depends on them.
 */
#include "source/game_objects/fe/pc/serversetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libs/plexa/include/gui/gbutton.h"
#include "cmn/tarn/bytes.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "port/sock/sock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

namespace serversetup_test {

using namespace TextIds;

// The children Open builds as toggle buttons; edit fields and push buttons have their own lists
// there.
const char* const kLists[] = {"<TRACK>", "<DIRECTION>", "<RACETYPE>", "<CLASS>", "<TLAPS>", "<TMAXCLIENTS>", "<COLLISIONS>"};

// Owns the dialog under test and puts the global network state back afterwards.
class ServerSetupTest : public aitest::SystemsTest {
protected:
    ServerSetupTest() : SystemsTest("serversetup") {}
    void SetUp() override {
        // Set before the systems come up, so that sockets they open are already held to loopback.
        Sock::SetLoopbackOnly(true);
        SystemsTest::SetUp();
        gGameSpyServer = GameSpyServer();
        // Port zero leaves the choice of a free port to the system, so a port already in use does
        // not fail the test.
        if (gNet) {
            gNet->SetTCPPort(0);
            gNet->SetUDPPort(0);
        }
        NetPrefs::ResetForTest();
        BandwidthDetect::ResetForTest();
        // On a LAN the player limit is 8 whatever the bandwidth; tests of the limit pick another
        // kind themselves.
        GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
    }
    void TearDown() override {
        // The dialog goes first and the server stops next, while the systems both rely on still
        // exist.
        if (dialog) {
            dialog->End();
            GUI_Destroy(dialog);
        }
        if (server() && server()->IsRunning()) server()->Shutdown();
        GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
        NetPrefs::ResetForTest();
        BandwidthDetect::ResetForTest();
        SystemsTest::TearDown();
        gNetLogFile.Close();
        gAudioEnabled = true;
        minimc::ReleaseInstanceMutex();
        Sock::SetLoopbackOnly(false);
    }
    // The record as the server saved it last in "server.ini".
    static void SaveRecord(const GameSpyServer& record) {
        // The export works on the global record, which is blanked afterwards: values the dialog
        // then shows must have come from the file.
        gGameSpyServer = record;
        gGameSpyServer.ExportToIni();
        gGameSpyServer = GameSpyServer();
    }
    // The dialog with every child, or without the ones named in `missing`.
    void Open(const std::string& missing = "") {
        // A test may open several dialogs in turn; the old one is ended and destroyed before its
        // pointer is replaced.
        if (dialog) {
            dialog->End();
            GUI_Destroy(dialog);
        }
        dialog = new ServerSetup;
        // `missing` is searched for the whole tag, brackets included, so several tags can be
        // listed in one string.
        const auto wanted = [&](const char* tag) { return missing.find(tag) == std::string::npos; };
        for (const char* tag : kLists)
            if (wanted(tag)) (new ToggleButton(dialog))->SetName(tag);
        for (const char* tag : {"<SERVERNAME>", "<PASSWORD>"})
            if (wanted(tag)) (new GEditText(dialog))->SetName(tag);
        for (const char* tag : {"<ACCEPT>", "<CANCEL>", "<DEDICATED>"})
            if (wanted(tag)) (new GButton(dialog))->SetName(tag);
        if (auto* dedicated = Button("<DEDICATED>")) dedicated->mButtonStyle = BS_CHECK;
        // A known text, so that a test can tell whether the dialog relabelled the button.
        if (auto* accept = Button("<ACCEPT>")) accept->SetText(GUIStr("Accept"));
        // Comes last because the dialog looks its children up by tag when it begins.
        dialog->Begin();
    }
    // These casts are unchecked: the tag must name a child built with that type, and the result is
    // null for one left out.
    ToggleButton* List(const char* tag) const { return static_cast<ToggleButton*>(dialog->FindChild(tag)); }
    GButton* Button(const char* tag) const { return static_cast<GButton*>(dialog->FindChild(tag)); }
    GEditText* Edit(const char* tag) const { return static_cast<GEditText*>(dialog->FindChild(tag)); }
    int Data(const char* tag) const { return List(tag)->GetSelectedData(); }
    // The child gets the event first, so a list has already stepped on when the dialog's OnNotify
    // reads its selection. The tag must name an existing child.
    void Press(const char* tag) {
        GUI* child = dialog->FindChild(tag);
        child->SendEvent(BEVENT_PRESSED, 0, 0);
        dialog->OnNotify(child, BEVENT_PRESSED, 0, 0);
    }
    // Picks the server's sent messages by their first byte, the message kind, skipping empty ones.
    static std::vector<nettest::SentMessage> Sent(uint8_t kind) {
        std::vector<nettest::SentMessage> out;
        for (const nettest::SentMessage& sent : nettest::Sent(server()))
            if (!sent.bytes.empty() && sent.bytes[0] == kind) out.push_back(sent);
        return out;
    }

    // Null until Open; TearDown destroys it.
    ServerSetup* dialog = nullptr;
};

TEST_F(ServerSetupTest, TheDialogStartsFromWhatServerIniSaved) {
    GameSpyServer saved;
    saved.SetHostName("Harbour Nights");
    saved.SetTrackId(9);
    saved.SetClassRestriction(40);
    saved.SetGameType(kMultiplayGameType_LapKnockout);
    saved.SetDirection(kBackwardMirrored);
    saved.SetLaps(4);
    saved.SetPassword("secret");
    saved.SetDedicated(true);
    SaveRecord(saved);
    // Set on the server rather than in the record, because that is where the dialog reads
    // collisions from.
    server()->GetSettings().collisionsOff = 1;
    Open();
    EXPECT_EQ(Data("<TRACK>"), 9);
    EXPECT_EQ(Data("<CLASS>"), 40);
    EXPECT_EQ(Data("<RACETYPE>"), kMultiplayGameType_LapKnockout);
    EXPECT_EQ(Data("<DIRECTION>"), kBackwardMirrored);
    EXPECT_EQ(Data("<TLAPS>"), 4);
    EXPECT_EQ(Data("<COLLISIONS>"), ServerSetup::kCollisionsOff) << "collisions follow the server";
    // The random entry and twelve tracks.
    EXPECT_EQ(List("<TRACK>")->GetCount(), 13);
    EXPECT_EQ(List("<TRACK>")->GetItemData(0, 0), uint32_t(kRandomTrack));
    EXPECT_EQ(Edit("<SERVERNAME>")->GetText().ToNarrow(), "Harbour Nights");
    EXPECT_EQ(Edit("<PASSWORD>")->GetText().ToNarrow(), "") << "shown only over a running server";
    EXPECT_EQ(Button("<DEDICATED>")->GetCheck(), 0u) << "the file's flag is not read back";

    // A record without a name offers the player's own game.
    SaveRecord(GameSpyServer());
    // With an empty host name in the record, the dialog builds one from player 0's display name.
    std::strcpy(gameRules()->GetPlayerSetup(0)->mDisplayName, "Kit");
    server()->GetSettings().collisionsOff = 0;
    Open();
    EXPECT_EQ(Edit("<SERVERNAME>")->GetText().ToNarrow(), "Kit's Game");
    EXPECT_EQ(Data("<CLASS>"), GameSpyServer::kNoClassRestriction);
    EXPECT_EQ(Data("<TLAPS>"), 1) << "no laps saved: the first";
    EXPECT_EQ(Data("<COLLISIONS>"), ServerSetup::kCollisionsOn);
}

TEST_F(ServerSetupTest, OneLapTracksAndLapKnockoutFixTheLaps) {
    GameSpyServer saved;
    saved.SetLaps(4);
    SaveRecord(saved);
    Open();
    for (int track : {2, 5, 8, 11}) {
        List("<TRACK>")->SelectData(track);
        // No frame loop runs here, so the test calls OnIdle itself to have the rules applied.
        dialog->OnIdle(0);
        EXPECT_EQ(Data("<TLAPS>"), 1) << track;
        EXPECT_EQ(Data("<RACETYPE>"), kMultiplayGameType_StandardRace) << track;
        EXPECT_FALSE(List("<TLAPS>")->IsEnabled()) << track;
        EXPECT_FALSE(List("<RACETYPE>")->IsEnabled()) << track;
    }
    // Track 3 is not a one-lap track, so both lists must be released again.
    List("<TRACK>")->SelectData(3);
    dialog->OnIdle(0);
    EXPECT_TRUE(List("<RACETYPE>")->IsEnabled());
    EXPECT_TRUE(List("<TLAPS>")->IsEnabled());

    // The loop above left 1 in the record. Only a press on the lap list stores a new number there,
    // so the 4 to be restored later has to come from one.
    List("<TLAPS>")->SelectData(3);
    Press("<TLAPS>");  // steps on to 4: the player's laps
    ASSERT_EQ(Data("<TLAPS>"), 4);
    // The laps are one fewer than the players: 6 players give 5 laps.
    struct Case {
        int players, laps;
    } cases[] = {{6, 5}, {2, 1}, {8, 7}};
    List("<RACETYPE>")->SelectData(kMultiplayGameType_LapKnockout);
    for (const Case& c : cases) {
        List("<TMAXCLIENTS>")->SelectData(c.players);
        dialog->OnIdle(0);
        EXPECT_EQ(Data("<TLAPS>"), c.laps) << c.players;
        EXPECT_FALSE(List("<TLAPS>")->IsEnabled());
    }
    // The press steps from the second race type round to the first, and OnNotify puts the record's
    // 4 laps back over the forced 7.
    Press("<RACETYPE>");  // back to a single race
    ASSERT_EQ(Data("<RACETYPE>"), kMultiplayGameType_StandardRace);
    dialog->OnIdle(0);
    EXPECT_EQ(Data("<TLAPS>"), 4) << "the player's laps come back";
    EXPECT_TRUE(List("<TLAPS>")->IsEnabled());
}

TEST_F(ServerSetupTest, ThePlayerLimitFollowsTheUpstreamInThePublicGame) {
    // The measured rates 37, 59, 93 and 174 lie just under the four bounds, and 175 is the first
    // rate to reach 8. The override of 200 must win over the measured 20.
    struct Case {
        int kind;
        uint32_t override;
        int32_t measured;  // -1: nothing measured
        int limit;
    } cases[] = {
        {GameSpyBrowser::kGameKindLan, 0, 20, 8},
        {GameSpyBrowser::kGameKindPrivate, 0, 20, 8},
        {GameSpyBrowser::kGameKindInternet, 0, 59, 5},
        {GameSpyBrowser::kGameKindInternet, 200, 20, 8},
        {GameSpyBrowser::kGameKindInternet, 0, -1, 4},
        {GameSpyBrowser::kGameKindInternet, 0, 37, 4},
        {GameSpyBrowser::kGameKindInternet, 0, 93, 6},
        {GameSpyBrowser::kGameKindInternet, 0, 174, 7},
        {GameSpyBrowser::kGameKindInternet, 0, 175, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.override) + " " + std::to_string(c.measured));
        GameSpyBrowser::SetGameKindDirect(c.kind);
        NetPrefs::SetBandwidthOverrideUpKbps(c.override);
        // Clears the previous case's measurement, so that the -1 case really has none.
        BandwidthDetect::ResetForTest();
        if (c.measured >= 0) BandwidthDetect::SetResultsForTest(c.measured, 0);
        EXPECT_EQ(ServerSetup::MaxPlayersLimit(), c.limit);
        // The limit is read while the lists are filled, so each case needs a new dialog.
        Open();
        ToggleButton* players = List("<TMAXCLIENTS>");
        // A limit of 5 gives 2, 3, 4 and 5: four entries.
        EXPECT_EQ(players->GetCount(), c.limit - 1) << "2 .. the limit";
        EXPECT_EQ(players->GetItemData(0, 0), 2u);
        EXPECT_EQ(Data("<TMAXCLIENTS>"), c.limit);
    }
}

TEST_F(ServerSetupTest, AcceptingStartsTheServerWithTheChoices) {
    SaveRecord(GameSpyServer());
    Open();
    // Not a one-lap track, and OnIdle is not called here, so the 6 laps below stay as chosen.
    List("<TRACK>")->SelectData(4);
    List("<CLASS>")->SelectData(41);
    List("<DIRECTION>")->SelectData(kBackward);
    List("<TLAPS>")->SelectData(6);
    List("<TMAXCLIENTS>")->SelectData(5);
    List("<COLLISIONS>")->SelectData(ServerSetup::kCollisionsOff);
    Edit("<SERVERNAME>")->SetText(GUIStr(""));
    // Longer than the 23 characters a settings field holds, so it must arrive cut.
    Edit("<PASSWORD>")->SetText(GUIStr("a password well over twenty-three"));
    // Exits with the code directly; OnExit does the accepting whether or not a button was pressed.
    dialog->Exit(ServerSetup::kExitAccept);
    const ServerSettings& settings = server()->GetSettings();
    EXPECT_STREQ(settings.hostName, "Unnamed KRV-TZ2 Server") << "an empty name";
    EXPECT_STREQ(netgame()->GetGameName(), "Unnamed KRV-TZ2 Server");
    EXPECT_STREQ(settings.password, "a password well over tw");
    EXPECT_EQ(settings.track, 4);
    // The track goes to the record as well as to the settings.
    EXPECT_EQ(gGameSpyServer.GetTrackId(), 4);
    EXPECT_EQ(settings.classRestriction, 41);
    EXPECT_EQ(settings.direction, kBackward);
    EXPECT_EQ(settings.laps, 6);
    EXPECT_EQ(settings.maxPlayers, 5);
    EXPECT_EQ(settings.collisionsOff, 1);
    EXPECT_TRUE(server()->IsRunning());
    EXPECT_FALSE(server()->IsDedicated());
    EXPECT_TRUE(Sent(MSG_SERVER_FORMAT_MSG).empty()) << "a new server announces nothing";
}

TEST_F(ServerSetupTest, AcceptingOverARunningServerAnnouncesTheChangeAndStartsTheNextRace) {
    SaveRecord(GameSpyServer());
    Open();
    Edit("<PASSWORD>")->SetText(GUIStr("first"));
    // The first acceptance starts the server and stores the password that the second one must
    // leave alone.
    dialog->Exit(ServerSetup::kExitAccept);
    ASSERT_TRUE(server()->IsRunning());
    const std::string accept = TextSys_GetNarrowString(kTxtAcceptRestart);

    // The server runs but the game is still in set-up, so there is no race to restart and the
    // label must not change.
    netgame()->SetMode(NETGAME_STATE_SETUP);
    Open();
    EXPECT_EQ(Button("<ACCEPT>")->GetText().ToNarrow(), "Accept") << "the set-up keeps its layout text";
    netgame()->SetMode(NETGAME_STATE_RACING);
    Open();
    EXPECT_EQ(Button("<ACCEPT>")->GetText().ToNarrow(), accept) << "accepting restarts the game";
    EXPECT_NE(Button("<ACCEPT>")->GetText().ToNarrow(), "Accept");
    // Thirty characters, of which 23 fit.
    Edit("<SERVERNAME>")->SetText(GUIStr(std::string(30, 'n').c_str()));
    Edit("<PASSWORD>")->SetText(GUIStr(""));
    List("<TRACK>")->SelectData(7);
    // Drops what was sent up to now, so that the count below covers the second acceptance alone.
    nettest::ClearSent(server());
    dialog->Exit(ServerSetup::kExitAccept);
    const ServerSettings& settings = server()->GetSettings();
    EXPECT_EQ(std::string(settings.hostName), std::string(23, 'n'));
    EXPECT_STREQ(settings.password, "first") << "an empty password keeps the old one";
    const auto announced = Sent(MSG_SERVER_FORMAT_MSG);
    ASSERT_EQ(announced.size(), 1u);
    // The text id lies at byte 4 of the message and the sender at byte 12, both read as 32-bit
    // words.
    EXPECT_EQ(BYTES_get32(announced[0].bytes.data() + 4), uint32_t(kTxtServeChangeTrac));
    EXPECT_EQ(int32_t(BYTES_get32(announced[0].bytes.data() + 12)), int32_t(Server::kServerSender));
    // Accept writes only `track`; the current track changes when the server moves on to the next
    // race.
    EXPECT_EQ(settings.currentTrack, 7) << "the next race runs on the new track";
}

TEST_F(ServerSetupTest, MissingChildrenKeepTheirSettings) {
    SaveRecord(GameSpyServer());
    // A reference to the server's own settings, so the checks below see what Accept did to them.
    ServerSettings& settings = server()->GetSettings();
    settings.laps = 3;
    settings.maxPlayers = 6;
    settings.track = 10;
    std::strcpy(settings.hostName, "Kept");
    Open("<TLAPS> <TMAXCLIENTS> <TRACK> <SERVERNAME> <DEDICATED>");
    // With lists missing, the idle rules must be skipped rather than reach through null pointers.
    dialog->OnIdle(0);
    dialog->Exit(ServerSetup::kExitAccept);
    EXPECT_EQ(settings.laps, 3);
    EXPECT_EQ(settings.maxPlayers, 6);
    EXPECT_STREQ(settings.hostName, "Kept");
    EXPECT_STREQ(netgame()->GetGameName(), "Kept") << "the name goes to the network game all the same";
    EXPECT_TRUE(server()->IsRunning());
    // Without the dedicated button the server starts as an ordinary one.
    EXPECT_FALSE(server()->IsDedicated());
}

TEST_F(ServerSetupTest, CancellingChangesNothing) {
    SaveRecord(GameSpyServer());
    Open();
    // A choice that must stay in the dialog: cancelling never reaches Accept, so neither the
    // settings nor the server change.
    List("<TLAPS>")->SelectData(8);
    dialog->Exit(ServerSetup::kExitCancel);
    EXPECT_NE(server()->GetSettings().laps, 8);
    EXPECT_FALSE(server()->IsRunning());
}

}  // namespace serversetup_test
