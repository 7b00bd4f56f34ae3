/*
 * Drives the race overlay without a screen: chat and system lines, typed text, slash commands and
 * the ping light are fed in, and the lists, colours, settings and outgoing messages that result
 * are checked. A fixture puts the shared game systems on a virtual clock and loopback sockets,
 * then fills the text table with known strings. Each test takes the client or host role before it
 * acts, because the same command behaves differently on each side. Client, server, netgame and
 * preferences are shared by the whole process, so teardown or the test itself puts back what was
 * changed. Time moves only when a test advances the clock, and the overlay reacts to it in OnIdle.
 */
#include "source/sim/network/netgamefe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gnames.h"
#include "port/fs/path.h"
#include "port/sock/sock.h"
#include "port/win/clock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/texttable.h"

namespace netgamefe_test {

using namespace TextIds;

// Replies are checked by their text id: each reply text of the fixture's table is "#<id>".
std::string Id(int id) { return "#" + std::to_string(id); }

// A reply id missing from this list would read "x" in the fixture's table, and a comparison with
// Id() would fail.
const int kReplyIds[] = {
    kTxtCarNotSpeci,     kTxtCarNameNotFou,  kTxtIncorrectClass,  kTxtReqCarServ2,     kTxtReqRejected,
    kTxtNoNameSpec,      kTxtNameExists,     kTxtNoPlaySpec,      kTxtPlayNotFound,    kTxtNoTrackSpec,
    kTxtTrackNotFound,   kTxtForceStart,     kTxtNoSettingSpec,   kTxtNoValueSpec,     kTxtServerSettingUpda,
    kTxtBootFailNoPlay,  kTxtBanFailNoPlay,  kTxtBootFailPlayNot, kTxtBanFailNotFound, kTxtPlayConNotFound,
    kTxtCantBootSelf,    kTxtCantBanSelf,    kTxtPlayBoot,        kTxtPlayBan,         kTxtSpecifyPlaySend,
    kTxtSendFailed,      kTxtSpecifyMessage, kTxtServeChangeTrac, kTxtUnknownCom,      kTxtPressEsc1,
    kTxtPressEsc2,
};

// Keeps the low byte of each character, so it suits plain Latin text only: U+4E2D would come out
// as 0x2D, a hyphen.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += char(c);
    return out;
}

// Shared set-up for the tests: systems, text table, the two roles, and helpers that run a command
// or pick sent messages by id. The overlay has no child widgets, so tests hand it typed text
// directly and read its lines through the getters.
class NetgameFETest : public aitest::SystemsTest {
protected:
    NetgameFETest() : SystemsTest("netgamefe") {}
    // The clock is virtual before the comm layer's thread starts.
    void SetUp() override {
        // Both switches are process-wide and are thrown before the base set-up starts the systems;
        // TearDown puts them back after the base has shut down.
        Clock::SetVirtual(true);
        Sock::SetLoopbackOnly(true);
        SystemsTest::SetUp();
        gNetLogFile.Close();
        WriteFixtureTexts();
        // From here on, lines that netgame delivers land in this overlay.
        netgame()->SetNetgameFE(&overlay);
    }
    void TearDown() override {
        // Detached while the overlay still exists: it is a member of the fixture, and netgame
        // would otherwise keep a pointer to a destroyed object.
        netgame()->SetNetgameFE(nullptr);
        client()->SetActive(false);
        server()->SetRunning(false);
        nettest::ResetClients(server());
        netgame()->SetState(false, false);
        netgame()->Clear();
        TextSys_Unload();
        SystemsTest::TearDown();
        gNetLogFile.Close();
        Sock::SetLoopbackOnly(false);
        Clock::SetVirtual(wasVirtual);
    }
    void WriteFixtureTexts() {
        // Filling the table with "x" makes a reply with an unexpected id visible instead of empty.
        std::vector<std::string> texts(datakit::TEXT_STRING_COUNT, "x");
        for (int id : kReplyIds) texts[size_t(id)] = Id(id);
        // Replaces the "#<id>" the loop just wrote, so it must come after it. The placeholder
        // shows that the car's name is filled in: "/request beta" answers "#req beta".
        texts[kTxtReqCarServ2] = "#req %s";
        texts[kTxtSpace] = " ";
        texts[kTxtColon] = ":";
        // The names overlap on purpose of matching: "Dock" is a prefix of "Docks Run", and "Winds"
        // and "Wine" share three letters. The position is the zero-based track number, so "/track
        // 4" means index 3.
        const char* tracks[] = {"Harbour", "Forest", "Scenic", "Dock", "Docks Run", "Sunset",
                                "Winds",   "Alpine", "Autumn", "Wine", "Calypso",   "Paradise"};
        for (int i = 0; i < 12; ++i) texts[size_t(NetGame::GetTrackTextId(i))] = tracks[i];
        // Random follows the twelve named tracks: "/track 13" gives track 12.
        texts[kTxtEngRandom] = "Random";
        WriteTexts(texts);
    }
    // A client (id 3, "Me") in a game with Bob (4) and Cy (7).
    void BeClient() {
        // The client gets its identity before the players join, and player 3 in the game is this
        // same client. A test that was the host before must stop the server or clear that role
        // itself.
        client()->SetActive(true);
        client()->SetClientId(3);
        client()->SetName("Me");
        client()->SetState(CLIENT_STATE_JOINED);
        nettest::ClearSent(client());
        netgame()->OnPlayerJoined(3, "Me", 5);
        netgame()->OnPlayerJoined(4, "Bob", 6);
        netgame()->OnPlayerJoined(7, "Cy", 8);
    }
    // A host whose own client (connection 1, player 1 "Host") is local, with Bob on connection 2.
    void BeHost() {
        Server* s = server();
        // Players and settings left from an earlier role are dropped first, so the host starts
        // with exactly two players and default settings.
        netgame()->Clear();
        s->ResetSettings();
        nettest::ResetClients(s);
        s->SetRunning(true);
        for (int16_t id : {1, 2}) {
            ClientRecord record{};
            record.m_id = id;
            // Connection 1 is the host's own client; connection 2 stands for a remote machine.
            // Player ids equal connection ids here, which lets tests check a message's target by
            // the player's number.
            record.m_local = id == 1;
            record.m_active = 1;
            s->Add(&record, "client");
        }
        netgame()->OnPlayerJoined(1, "Host", 1);
        netgame()->OnPlayerJoined(2, "Bob", 2);
        // Cleared last, so that messages caused by the joins don't count as output of the command
        // under test.
        nettest::ClearSent(s);
    }
    // The texts of the lines a command added, and clears the lists.
    std::vector<std::string> Run(const char* line) {
        // Lines present before the command are left out by index. This needs a list that stays
        // below 100 lines: at the cap the oldest line goes as a new one comes, the size stops
        // growing and nothing would be returned. A command that empties the list gives an empty
        // result too.
        const size_t before = overlay.GetMessages().size();
        EXPECT_EQ(overlay.ProcessCommand(line), 1) << line;
        std::vector<std::string> out;
        for (size_t i = before; i < overlay.GetMessages().size(); ++i) out.push_back(Narrow(overlay.GetMessages()[i].text));
        return out;
    }
    // Gives the last line added, or an empty string when the command was silent. The two can't be
    // confused, because the overlay never adds an empty line.
    std::string Reply(const char* line) {
        const std::vector<std::string> lines = Run(line);
        return lines.empty() ? std::string() : lines.back();
    }
    // The first byte of a message is its id. Messages pile up until ClearSent, so a count covers
    // everything sent since then.
    std::vector<std::vector<uint8_t>> ClientSent(uint8_t id) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : nettest::Sent(client()))
            if (m[0] == id) out.push_back(m);
        return out;
    }
    // Unlike the client's messages, these also carry the connection they were sent to.
    std::vector<nettest::SentMessage> ServerSent(uint8_t id) {
        std::vector<nettest::SentMessage> out;
        for (const auto& m : nettest::Sent(server()))
            if (m.bytes[0] == id) out.push_back(m);
        return out;
    }
    // The cast comes before the multiplication because 5200 ms is already 5,200,000,000 ns, more
    // than 32 bits hold.
    static void AdvanceMs(uint32_t ms) { Clock::AdvanceNs(uint64_t(ms) * 1000000ull); }

    // Read while the fixture is constructed, before SetUp turns the virtual clock on; TearDown
    // returns to this value.
    bool wasVirtual = Clock::IsVirtual();
    NetgameFE overlay;
};

// ---- lines ------------------------------------------------------------------------------------

TEST_F(NetgameFETest, LinesCarryTheSendersNameAndOnlyServerLinesReachTheSystemLine) {
    BeClient();
    overlay.AddMessage(u"hi there", 4, false, false, false);
    overlay.AddMessage(u"psst", 4, true, false, false);
    // No player has id 42, so the name is empty but the separator stays. This and the empty text
    // after it explain the count of 4 from five calls.
    overlay.AddMessage(u"unknown", 42, false, false, false);
    overlay.AddMessage(u"", 4, false, false, false);
    overlay.AddMessage(u"server says", -2, false, false, false);
    ASSERT_EQ(overlay.GetMessages().size(), 4u);
    EXPECT_EQ(overlay.GetMessages()[0].text, u"Bob : hi there");
    EXPECT_EQ(overlay.GetMessages()[1].text, u"Bob [Me] : psst");
    EXPECT_EQ(overlay.GetMessages()[2].text, u" : unknown");
    EXPECT_EQ(overlay.GetMessages()[3].text, u"server says");
    EXPECT_EQ(overlay.GetMessages()[3].sender, -2);
    EXPECT_EQ(overlay.GetChatLines().size(), 3u) << "server lines stay out of the chat lines";

    overlay.AddMessage(u"racing mode", -3, false, false, false);
    EXPECT_EQ(overlay.GetModeLine(), u"racing mode");
    EXPECT_EQ(overlay.GetMessages().size(), 4u) << "a mode line goes nowhere else";

    // The last two flags each shut one list out: here the chat lines, in the next call the message
    // list.
    overlay.AddMessage(u"list only", -1, false, false, true);
    overlay.AddMessage(u"chat only", -1, false, true, false);
    EXPECT_EQ(overlay.GetMessages().back().text, u"list only");
    EXPECT_EQ(overlay.GetChatLines().back().text, u"chat only");
}

TEST_F(NetgameFETest, TheHundredAndFirstLineDropsTheOldestAndMovesTheSystemLineBack) {
    BeClient();
    for (int i = 0; i < 100; ++i) {
        const std::u16string text = u"line " + std::u16string(1, char16_t('a' + i % 26));
        overlay.AddMessage(text.c_str(), 4, false, false, false);
    }
    // A single idle call walks past all 100 lines, since lines from players don't make the system
    // line stop.
    overlay.OnIdle(0);
    ASSERT_EQ(overlay.GetSystemLinePosition(), 100) << "no server line: the position stays at the count";
    EXPECT_EQ(overlay.GetSystemLine(), u"");
    overlay.AddMessage(u"newest", 4, false, false, false);
    EXPECT_EQ(overlay.GetMessages().size(), 100u);
    EXPECT_EQ(overlay.GetChatLines().size(), 100u);
    EXPECT_EQ(overlay.GetMessages().front().text, u"Bob : line b");
    EXPECT_EQ(overlay.GetChatLines().front().text, u"Bob : line b");
    EXPECT_EQ(overlay.GetMessages().back().text, u"Bob : newest");
    // The position is an index into the list. With the front line gone everything moves down by
    // one, so 100 becomes 99, which is the index of the new line that has not been looked at yet.
    EXPECT_EQ(overlay.GetSystemLinePosition(), 99);
}

TEST_F(NetgameFETest, TheSystemLineStepsThroughServerLines200msApart) {
    BeClient();
    overlay.AddMessage(u"local", -1, false, false, false);
    overlay.OnIdle(0);
    EXPECT_EQ(overlay.GetSystemLine(), u"") << "a local line is never shown there";
    EXPECT_EQ(overlay.GetSystemLinePosition(), 1);
    AdvanceMs(300);
    overlay.OnIdle(0);
    EXPECT_EQ(overlay.GetSystemLine(), u"");

    // A chat line sits between two server lines, to show that it is passed over and costs no step
    // of its own.
    overlay.AddMessage(u"first", -2, false, false, false);
    overlay.AddMessage(u"chat", 4, false, false, false);
    overlay.AddMessage(u"second", -2, false, false, false);
    overlay.OnIdle(0);
    EXPECT_EQ(overlay.GetSystemLine(), u"first");
    // 199 ms and then 1 ms test both sides of the 200 ms step.
    AdvanceMs(199);
    overlay.OnIdle(0);
    EXPECT_EQ(overlay.GetSystemLine(), u"first") << "not yet";
    AdvanceMs(1);
    overlay.OnIdle(0);
    EXPECT_EQ(overlay.GetSystemLine(), u"second");
    // 5200 is the 200 ms step plus the 5000 ms hold.
    AdvanceMs(5200);
    overlay.OnIdle(0);
    EXPECT_EQ(overlay.GetSystemLine(), u"") << "emptied 5 s after the last step";
}

TEST_F(NetgameFETest, ChatLinesExpireTwoSecondsApartDownToFourThenSixSeconds) {
    BeClient();
    overlay.OnIdle(0);  // no lines: the expiry stands 6 s ahead
    // These lines skip the message list, so only the fading chat lines grow.
    for (int i = 0; i < 7; ++i) overlay.AddMessage(u"x", 4, false, true, false);
    std::vector<uint32_t> removals;
    uint32_t elapsed = 0;
    // Stops with one line left; the 60 s limit ends the loop if lines never expire.
    while (overlay.GetChatLines().size() > 1 && elapsed < 60000) {
        const size_t before = overlay.GetChatLines().size();
        AdvanceMs(100);
        elapsed += 100;
        overlay.OnIdle(0);
        // Stores the total time rather than the gap. Removals are seen to the nearest 100 ms, the
        // size of the clock's step.
        if (overlay.GetChatLines().size() < before) removals.push_back(elapsed);
    }
    // 7 -> 6 at the first expiry, then 6 -> 5, 5 -> 4, 4 -> 3 2 s apart, then 6 s apart.
    const std::vector<uint32_t> gaps = {2000, 2000, 2000, 6000, 6000};
    // Going from seven lines to one takes six removals: at 6000, 8000, 10000, 12000, 18000 and
    // 24000 ms. The pace slows once the fourth removal has left three lines.
    ASSERT_EQ(removals.size(), 6u);
    EXPECT_EQ(removals[0], 6000u);
    for (size_t i = 1; i < removals.size(); ++i) EXPECT_EQ(removals[i] - removals[i - 1], gaps[i - 1]) << i;
}

TEST_F(NetgameFETest, ThePingLightFollowsTheRoleAndThePing) {
    BeHost();
    overlay.OnIdle(0);
    EXPECT_EQ(overlay.GetPingColor(), NetgameFE::kPingGood);
    // Both roles can't stay on here: a running server would keep the light in its host state, and
    // the client cases need the ping to decide.
    server()->SetRunning(false);

    BeClient();
    // The limits belong to the better colour: 250 is still good and 500 still fair. The last two
    // rows pair a very good ping with a lost connection, to show that the state wins.
    struct Case {
        int32_t ping;
        int16_t state;
        uint32_t color;
    } cases[] = {
        {250, CLIENT_STATE_JOINED, NetgameFE::kPingGood},  {251, CLIENT_STATE_JOINED, NetgameFE::kPingFair},
        {500, CLIENT_STATE_JOINED, NetgameFE::kPingFair},  {501, CLIENT_STATE_JOINED, NetgameFE::kPingBad},
        {10, CLIENT_STATE_DISCONNECTED, NetgameFE::kPingLost}, {10, CLIENT_STATE_BOOTED, NetgameFE::kPingLost},
    };
    for (const Case& c : cases) {
        // The ping is read from the player entry with the client's own id, 3.
        netgame()->Change(3, [&](NetPlayerInfo& p) { p.ping = c.ping; });
        client()->SetState(c.state);
        overlay.OnIdle(0);
        EXPECT_EQ(overlay.GetPingColor(), c.color) << c.ping << " state " << c.state;
    }
}

TEST_F(NetgameFETest, TheChatWindowsInputSwallowsTheConsoleKey) {
    BeClient();
    // Made after the GUI has started, so that focus changes have objects to go to.
    GWidget root;
    auto* chat = new NetgameFE(&root);
    auto* input = new GEditText(chat);
    input->SetName(GUIStr("<MSG>"));
    chat->OnBegin();
    netgame()->SetOverlayFlag(NetGame::kOverlayChatWindowOpen, true);
    // The flag alone changes nothing on screen; the idle call applies it and shows the input.
    chat->OnIdle(0);
    ASSERT_TRUE(input->IsVisible());
    // Both characters of the console key, with and without shift, are dropped, while the letters
    // around them get through.
    for (int c : {'~', 'a', '`', 'b'}) input->SendEvent(GEVENT_CHAR, c, 0);
    ASSERT_NE(input->GetText().GetAnsi(), nullptr);
    EXPECT_STREQ(input->GetText().GetAnsi(), "ab");
    // The flag lives in the shared netgame, not in the widget, so it is cleared by hand.
    netgame()->SetOverlayFlag(NetGame::kOverlayChatWindowOpen, false);
}

TEST_F(NetgameFETest, TheMouseCursorShowsWhileTypingOrADialogIsOpen) {
    BeClient();
    // A known start: the first step expects a hidden cursor with nothing open.
    minimc::showMouseCursor(false);
    struct Step {
        int flag;  // -1: none open
        bool shown;
    } steps[] = {
        {-1, false},
        {NetGame::kOverlayQuickChatOpen, true},
        {-1, false},
        {NetGame::kOverlayNetDialogOpen, true},
        {NetGame::kOverlayChatWindowOpen, true},
        {-1, false},
    };
    for (const Step& step : steps) {
        // Sets one flag and clears the other two; -1 matches none, so it closes all three. The
        // step from the net dialog to the chat window has no closed state between them, and the
        // cursor must stay.
        for (int flag : {NetGame::kOverlayQuickChatOpen, NetGame::kOverlayNetDialogOpen, NetGame::kOverlayChatWindowOpen})
            netgame()->SetOverlayFlag(flag, flag == step.flag);
        overlay.OnIdle(0);
        EXPECT_EQ(minimc::IsMouseCursorShown(), step.shown) << "flag " << step.flag;
    }
}

TEST_F(NetgameFETest, QuitEndsTheRootsModalRunWithSixAndDisconnectSetsNineteen) {
    BeClient();
    GWidget root;
    auto* child = new NetgameFE(&root);
    EXPECT_EQ(child->ProcessCommand("/quit"), 1);
    EXPECT_EQ(root.GetExitCode(), 6u);
    EXPECT_FALSE(client()->IsActive());

    // The quit above left the client inactive, so the role is set up again for the second command.
    BeClient();
    FE* fe = frontEnd();
    ASSERT_NE(fe, nullptr);
    // Cleared first, so that the 19 below can only come from the command.
    fe->SetResult(0);
    EXPECT_EQ(child->ProcessCommand("/disconnect"), 1);
    EXPECT_EQ(fe->GetMode(), 19);
    EXPECT_EQ(root.GetExitCode(), 6u) << "the modal run goes on";
    EXPECT_FALSE(client()->IsActive());
}

// ---- sending ----------------------------------------------------------------------------------

TEST_F(NetgameFETest, AClientSendsChatAndRunsCommandsInstead) {
    BeClient();
    overlay.SetTypedText("hello all");
    overlay.SendChat();
    ASSERT_EQ(ClientSent(MSG_CLIENT_CHAT).size(), 1u);
    EXPECT_EQ(overlay.GetMessages().back().text, u"Me : hello all");
    // The sender's own line is shown at once under its own id, 3, without waiting for the server.
    EXPECT_EQ(overlay.GetMessages().back().sender, 3);

    overlay.SetTypedText("/limiter 100");
    overlay.SendChat();
    EXPECT_EQ(ClientSent(MSG_CLIENT_CHAT).size(), 1u) << "a command is never sent";
    EXPECT_EQ(overlay.GetMessages().back().text, u"NetPrefs::m_netUpdateLimiterMs == 100");
    // The preference is shared by the process and would outlast this test.
    NetPrefs::SetUpdateLimiterMs(0);

    // Wide text skips the commands; a character above 255 keeps quick chat out of the list.
    const size_t listed = overlay.GetMessages().size();
    overlay.SetTypedWide(u"/quit \u4e2d");
    overlay.SendChat();
    EXPECT_EQ(ClientSent(MSG_CLIENT_CHAT_WIDE).size(), 1u);
    EXPECT_EQ(overlay.GetMessages().size(), listed);
    EXPECT_EQ(overlay.GetChatLines().back().text, u"Me : /quit \u4e2d");
    EXPECT_TRUE(client()->IsActive()) << "wide text never runs a command";
}

TEST_F(NetgameFETest, AHostSendsServerChatToAllAndKeepsWideTextLocal) {
    BeHost();
    overlay.SetTypedText("welcome");
    overlay.SendChat();
    const auto chats = ServerSent(MSG_SERVER_CHAT);
    // Collects the addressed connections in order. The host's own client, connection 1, is served
    // like any other.
    std::vector<int16_t> to;
    for (const auto& chat : chats)
        if (chat.clientId >= 0) to.push_back(chat.clientId);
    EXPECT_EQ(to, (std::vector<int16_t>{1, 2})) << "every connection";
    EXPECT_EQ(overlay.GetMessages().back().text, u"welcome") << "a host's own line has no player sender";

    nettest::ClearSent(server());
    overlay.SetTypedWide(u"wide");
    overlay.SendChat();
    EXPECT_TRUE(nettest::Sent(server()).empty());
    EXPECT_EQ(overlay.GetMessages().back().text, u"wide");
}

TEST_F(NetgameFETest, OnlyALeadingSlashMakesACommand) {
    BeClient();
    // A slash with no word after it still counts as a command, so it isn't sent as chat. A space
    // before the slash makes the line plain text.
    struct Case {
        const char* line;
        int command;
    } cases[] = {
        {"/", 1}, {"/   ", 1}, {"a /name x", 0}, {" /name x", 0}, {"", 0}, {"plain", 0},
    };
    for (const Case& c : cases) {
        const size_t before = overlay.GetMessages().size();
        EXPECT_EQ(overlay.ProcessCommand(c.line), c.command) << '"' << c.line << '"';
        if (c.command) {
            EXPECT_EQ(overlay.GetMessages().size(), before) << "does nothing: " << c.line;
        }
    }
    EXPECT_EQ(overlay.ProcessCommand(nullptr), 0);
    // Silent because the client merely asks for the name: a request goes to the server and no line
    // is added.
    EXPECT_EQ(Reply("/NAME Zed"), "") << "case does not matter";
    ASSERT_EQ(ClientSent(MSG_CLIENT_REQUESTNAME).size(), 1u);
}

TEST_F(NetgameFETest, ReceivedChatIsNeverRunAsACommand) {
    BeClient();
    // The text is queued first and reaches the overlay in DeliverMessages, a path that goes around
    // SendChat and so around the command check.
    netgame()->AddMessageText("/quit", 4, false);
    netgame()->DeliverMessages();
    EXPECT_TRUE(client()->IsActive());
    EXPECT_EQ(overlay.GetMessages().back().text, u"Bob : /quit");
}

// ---- commands ---------------------------------------------------------------------------------

TEST_F(NetgameFETest, TokensSkipLeadingAndTrimTrailingCharacters) {
    // The length counts from the start of the text, skipped characters and delimiter included. In
    // "  Bob, hi" two spaces are skipped, Bob takes 2 to 4 and the comma is at 5, so the next
    // token starts at 6. Without a delimiter the length is that of the whole text.
    struct Case {
        const char* text;
        const char* delimiters;
        const char* skip;
        const char* trim;
        const char* token;  // null: missing
        int length;
    } cases[] = {
        {"  Bob, hi", ",", " ", nullptr, "Bob", 6},
        {"Bob", ",", " ", nullptr, "Bob", 3},
        {"  ", nullptr, " ", nullptr, nullptr, 2},
        {"name  ", " ", nullptr, nullptr, "name", 5},
        {"x.. ;rest", ";", nullptr, ". ", "x", 5},
    };
    for (const Case& c : cases) {
        // A writable copy, because ParseToken ends the token inside the text itself.
        std::string text = c.text;
        int length = -1;
        const char* token = NetgameFE::ParseToken(text.data(), &length, c.delimiters, c.skip, c.trim);
        if (!c.token) EXPECT_EQ(token, nullptr) << c.text;
        else EXPECT_STREQ(token, c.token) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST_F(NetgameFETest, ServerSettingsFollowTheirRules) {
    BeHost();
    ServerSettings& s = server()->GetSettings();
    // Each row names the changed field through a member pointer. Lap timeouts are typed in
    // minutes: 5 becomes 300000 ms. Classes 1 and 5 are stored with 37 added, as 38 and 42. Low
    // values are raised, as a countdown of 4999 to 5000, and 99 laps are cut to 9. "lapsXX" works
    // because four characters decide the match.
    struct Case {
        const char* line;
        int32_t ServerSettings::*field;
        int32_t value;
    } cases[] = {
        {"/server laptimeout 0", &ServerSettings::lapTimeout, 0},
        {"/server laptimeout 5", &ServerSettings::lapTimeout, 300000},
        {"/server lapsXX -5", &ServerSettings::laps, -1},
        {"/server laps 99", &ServerSettings::laps, 9},
        {"/server class 9", &ServerSettings::classRestriction, 6},
        {"/server class 1", &ServerSettings::classRestriction, 38},
        {"/server class 5", &ServerSettings::classRestriction, 42},
        {"/server direction 7", &ServerSettings::direction, 0},
        {"/server direction 3", &ServerSettings::direction, 3},
        {"/server numraces 0", &ServerSettings::racesPerRotation, 1},
        {"/server heartbeat 10", &ServerSettings::heartbeatTimeout, 10000},
        {"/server maxsetuptime 1", &ServerSettings::maxSetupTime, 15000},
        {"/server countdown 4999", &ServerSettings::countdown, 5000},
        {"/server finishtimeout 7", &ServerSettings::finishTimeout, 7},
        {"/server resultsdisplaytime 0", &ServerSettings::resultsTime, 0},
        {"/server voting 1", &ServerSettings::voting, 1},
        {"/server docountdown 0", &ServerSettings::doCountdown, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Reply(c.line), Id(kTxtServerSettingUpda)) << c.line;
        EXPECT_EQ(s.*c.field, c.value) << c.line;
    }
    // A copy, while s refers to the live settings: none of the lines below may change them.
    const ServerSettings before = s;
    EXPECT_EQ(Reply("/server"), "");
    EXPECT_EQ(Reply("/server "), Id(kTxtNoSettingSpec));
    // Without a space after it the setting's name isn't recognised as complete, so the setting
    // itself is reported missing. With spaces after it, the value is.
    EXPECT_EQ(Reply("/server laps"), Id(kTxtNoSettingSpec));
    EXPECT_EQ(Reply("/server laps    "), Id(kTxtNoValueSpec));
    EXPECT_EQ(Reply("/server lap 3"), "") << "fewer than four characters match nothing";
    EXPECT_EQ(Reply("/server bogus 3"), "");
    EXPECT_EQ(std::memcmp(&before, &s, sizeof(s)), 0);
}

TEST_F(NetgameFETest, HostCommandsChangeTheServer) {
    BeHost();
    ServerSettings& s = server()->GetSettings();
    EXPECT_EQ(Reply("/password 0123456789abcdef"), "");
    // Sixteen characters are cut to twelve.
    EXPECT_STREQ(s.password, "0123456789ab");
    EXPECT_EQ(Reply("/password"), "");
    EXPECT_EQ(Reply("/password  "), Id(kTxtNoSettingSpec));
    EXPECT_EQ(Reply("/servername A very long server name here!"), "");
    EXPECT_STREQ(s.hostName, "A very long server name");
    // The name is kept in two places, the server's settings and netgame, and the command must
    // update both.
    EXPECT_STREQ(netgame()->GetGameName(), "A very long server name");
    s.raceType = 0;
    EXPECT_EQ(Reply("/racetype KO"), "");
    EXPECT_EQ(s.raceType, 1);
    EXPECT_EQ(Reply("/racetype xx"), "") << "silently nothing";
    EXPECT_EQ(s.raceType, 1);

    // The rows run in order and build on each other: a failed line must leave the track of the row
    // before it. Typed numbers start at 1, stored ones at 0, so "/track 11" stores 10. "RANDOMLY"
    // finds "Random" by its first five letters, whatever their case.
    struct Case {
        const char* line;
        std::string reply;
        int32_t track, raceType;
    } tracks[] = {
        {"/track 11", "", 10, 1},
        {"/track 13", "", 12, 1},
        {"/track 14", Id(kTxtTrackNotFound), 12, 1},
        {"/track dock", "", 3, 1},          // a short name matches only a name of its length
        {"/track Docks", "", 4, 1},         // five characters compare
        {"/track RANDOMLY", "", 12, 1},
        {"/track 6", "", 5, 0},             // a one-lap track ends the lap knockout
        {"/track ", Id(kTxtNoTrackSpec), 5, 0},
    };
    for (const Case& c : tracks) {
        EXPECT_EQ(Reply(c.line), c.reply) << c.line;
        EXPECT_EQ(s.track, c.track) << c.line;
        EXPECT_EQ(s.raceType, c.raceType) << c.line;
    }

    nettest::ClearSent(server());
    Run("/challenge");
    const auto formats = ServerSent(MSG_SERVER_FORMAT_MSG);
    ASSERT_FALSE(formats.empty());
    MsgServerFormatMsg format{};
    ASSERT_TRUE(NetMsg_Read(formats[0].bytes.data(), uint32_t(formats[0].bytes.size()), &format));
    EXPECT_EQ(format.textId, uint32_t(kTxtServeChangeTrac));
}

TEST_F(NetgameFETest, RemovingPlayersNeverRemovesTheHostItself) {
    BeHost();
    EXPECT_EQ(Reply("/boot"), Id(kTxtBootFailNoPlay));
    EXPECT_EQ(Reply("/ban"), Id(kTxtBanFailNoPlay));
    EXPECT_EQ(Reply("/boot Nobody"), Id(kTxtBootFailPlayNot));
    EXPECT_EQ(Reply("/banbyid 9"), Id(kTxtBanFailNotFound));
    EXPECT_EQ(Reply("/boot Host"), Id(kTxtCantBootSelf));
    EXPECT_EQ(Reply("/banbyid 1"), Id(kTxtCantBanSelf));
    EXPECT_EQ(netgame()->Count(), 2);

    EXPECT_EQ(Reply("/boot Bob"), Id(kTxtPlayBoot));
    const auto sent = ServerSent(MSG_SERVER_DISCONNECT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].clientId, 2);
    // Byte 4, the first after the message's header, holds the reason for the disconnect.
    EXPECT_EQ(sent[0].bytes[4], 14) << "booted";
    NetPlayerInfo gone{};
    // Get takes the id by pointer, so it needs a variable.
    int16_t bob = 2;
    EXPECT_FALSE(netgame()->Get(&bob, &gone));
}

TEST_F(NetgameFETest, ABanDisconnectsWithReasonSix) {
    BeHost();
    EXPECT_EQ(Reply("/banbyid 2"), Id(kTxtPlayBan));
    const auto sent = ServerSent(MSG_SERVER_DISCONNECT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes[4], 6);
}

TEST_F(NetgameFETest, WhispersFindTheirTarget) {
    BeClient();
    EXPECT_EQ(Reply("/send"), Id(kTxtSpecifyPlaySend));
    EXPECT_EQ(Reply("/send Bob"), Id(kTxtSpecifyMessage));
    // The target is looked up before the message is checked: an unknown name without a message
    // reports the failed target.
    EXPECT_EQ(Reply("/send Zed"), Id(kTxtSendFailed));
    EXPECT_EQ(Reply("/whisper Bob,"), Id(kTxtSpecifyMessage));
    EXPECT_EQ(Reply("/whisper  Bob,see you"), "");
    const auto directed = ClientSent(MSG_DIRECTED_MESSAGE);
    ASSERT_EQ(directed.size(), 1u);
    // The client role ends before the host role starts, so that the whisper below goes out as
    // server chat.
    client()->SetActive(false);

    BeHost();
    EXPECT_EQ(Reply("/send Bob,hi"), "");
    const auto chats = ServerSent(MSG_SERVER_CHAT);
    ASSERT_EQ(chats.size(), 1u) << "server chat to the target's connection only";
    EXPECT_EQ(chats[0].clientId, 2);
}

TEST_F(NetgameFETest, ClientCommandsVoteRenameAndAskForCars) {
    datakit::CarSpec a, b;
    a.section = 0;
    a.name = "alpha";
    a.keys["class"] = "1";
    b.section = 1;
    b.name = "beta";
    b.keys["class"] = "4";
    std::string error;
    ASSERT_TRUE(datakit::WriteCarTable(Fs_MapPath("CARS"), {a, b}, &error)) << error;
    // The id table is filled from the file just written, so the order of these two steps matters.
    vehicleManager()->GetVehicleIdTable()->Init();
    BeClient();

    EXPECT_EQ(Reply("/name"), "") << "no argument at all";
    EXPECT_EQ(Reply("/name "), Id(kTxtNoNameSpec));
    EXPECT_EQ(Reply("/name Bob"), Id(kTxtNameExists));
    EXPECT_EQ(Reply("/name Bartholomew Jones"), "");
    const auto names = ClientSent(MSG_CLIENT_REQUESTNAME);
    ASSERT_EQ(names.size(), 1u);
    // The text starts at byte 4. "Bartholomew" has eleven letters, so the twelfth character kept
    // is the space.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(names[0].data()) + 4), "Bartholomew ") << "12 characters";

    EXPECT_EQ(Reply("/voteboot"), Id(kTxtNoPlaySpec));
    EXPECT_EQ(Reply("/voteboot Zed"), Id(kTxtPlayNotFound));
    EXPECT_EQ(Reply("/votebootbyid 7"), "");
    EXPECT_EQ(Reply("/votemap"), Id(kTxtNoTrackSpec));
    EXPECT_EQ(Reply("/votemap nowhere"), Id(kTxtTrackNotFound));
    gameRules()->SetRaceType(1);
    EXPECT_EQ(Reply("/votemap 3"), "") << "a one-lap track in a lap knockout is ignored";
    // The one vote is the earlier vote to boot player 7; the ignored map vote sent nothing.
    EXPECT_EQ(ClientSent(MSG_CLIENT_VOTE).size(), 1u);
    EXPECT_EQ(Reply("/votemap Forest"), "");
    EXPECT_EQ(ClientSent(MSG_CLIENT_VOTE).size(), 2u);
    gameRules()->SetRaceType(0);

    EXPECT_EQ(Reply("/req"), Id(kTxtCarNotSpeci));
    EXPECT_EQ(Reply("/req gamma"), Id(kTxtCarNameNotFou));
    // The class rule is the server's: the restriction's class only.
    VehicleId* ids = vehicleManager()->GetVehicleIdTable();
    // Classes are asked from the table rather than written as numbers here, since the restriction
    // must be set one below beta's class and then equal to it.
    const int betaClass = ids->GetClass(ids->GetIdByName("beta"));
    ASSERT_NE(ids->GetClass(ids->GetIdByName("alpha")), betaClass);
    ASSERT_NE(betaClass - 1, 6);
    gameRules()->SetData(kOppCarClass, betaClass - 1);
    EXPECT_EQ(Reply("/request beta"), Id(kTxtIncorrectClass)) << "a class above the restriction";
    gameRules()->SetData(kOppCarClass, betaClass);
    EXPECT_EQ(Reply("/request alpha"), Id(kTxtIncorrectClass));
    EXPECT_EQ(Reply("/request beta"), "#req beta");
    const CarSlot slot = client()->GetCarSlot();
    EXPECT_EQ(slot.mVehicleId, vehicleManager()->GetVehicleIdTable()->GetIdByName("beta"));
    EXPECT_EQ(slot.mHuman, 1);
    EXPECT_EQ(slot.mTransmission, 1);
    // Asking again for the same car is refused, and this reply has the car's name added after the
    // text.
    EXPECT_EQ(Reply("/request beta"), Id(kTxtReqRejected) + " beta");

    EXPECT_EQ(Reply("/startrace"), "") << "host only: nothing on a client";
    EXPECT_EQ(Reply("/server laps 3"), "");
    EXPECT_EQ(Reply("/frobnicate"), Id(kTxtUnknownCom));
    EXPECT_EQ(Reply("/idlist"), "Cy : 7");

    const std::vector<std::string> list = Run("/?");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), "/request Car");
    EXPECT_EQ(list.back(), "/? for command list");
    // The command list follows the role: a client isn't offered the host's words.
    EXPECT_EQ(std::count(list.begin(), list.end(), "/startrace"), 0);

    Run("/disconnect");
    EXPECT_FALSE(client()->IsActive());
}

// Each command word is gated by the side it belongs to: the other side's words do nothing at all.
TEST_F(NetgameFETest, TheOtherSidesCommandsDoNothing) {
    BeClient();
    const ServerSettings before = server()->GetSettings();
    // Each line would be valid on a host with these players, so the silence comes from the role
    // and not from a bad argument.
    for (const char* line : {"/startrace", "/server laps 3", "/servername Mine", "/password secret", "/racetype ko",
                             "/track 3", "/boot Bob", "/bootbyid 4", "/ban Bob", "/banbyid 4"}) {
        EXPECT_EQ(Run(line), std::vector<std::string>{}) << line;
    }
    const ServerSettings& after = server()->GetSettings();
    EXPECT_STREQ(after.hostName, before.hostName);
    EXPECT_STREQ(after.password, before.password);
    EXPECT_EQ(after.raceType, before.raceType);
    EXPECT_EQ(after.track, before.track);
    EXPECT_EQ(after.laps, before.laps);
    EXPECT_EQ(netgame()->Count(), 3) << "nobody removed";

    // The first half leaves the client active; it is switched off so that the second half runs
    // purely as a host.
    client()->SetActive(false);
    BeHost();
    FE* fe = frontEnd();
    ASSERT_NE(fe, nullptr);
    fe->SetResult(0);
    for (const char* line : {"/name Zed", "/reconnect"}) EXPECT_EQ(Run(line), std::vector<std::string>{}) << line;
    EXPECT_TRUE(nettest::Sent(client()).empty());
    EXPECT_TRUE(nettest::Sent(server()).empty());
    EXPECT_EQ(fe->GetMode(), 0) << "no reconnect";
}

TEST_F(NetgameFETest, DiagnosticsTogglesFlipTheNetworkPreferences) {
    BeClient();
    // Several words share one preference: "/stats" and "/packet_data" flip the same one.
    struct Case {
        const char* line;
        bool (*get)();
    } cases[] = {
        {"/fps", NetPrefs::GetShowFps},           {"/stats", NetPrefs::GetShowDiagnostics},
        {"/packet_data", NetPrefs::GetShowDiagnostics}, {"/pd", NetPrefs::GetShowPlayerData},
        {"/player_data", NetPrefs::GetShowPlayerData},  {"/cd", NetPrefs::GetShowCarData},
        {"/car_data", NetPrefs::GetShowCarData},
    };
    for (const Case& c : cases) {
        const bool was = c.get();
        Run(c.line);
        EXPECT_NE(c.get(), was) << c.line;
        // The second run shows that the command toggles, and also leaves the shared preference as
        // it was found.
        Run(c.line);
        EXPECT_EQ(c.get(), was) << c.line;
    }
    const bool quant = NetPrefs::GetUseSpamQuantLan() || NetPrefs::GetUseSpamQuantInternet();
    // Either the LAN or the internet setting may be the one that flips, so the two are read
    // together. Reply runs the command once and the Run below flips it back.
    const std::string reply = Reply("/quant");
    EXPECT_EQ(reply.rfind("Outgoing ", 0), 0u) << reply;
    Run("/quant");
    EXPECT_EQ(NetPrefs::GetUseSpamQuantLan() || NetPrefs::GetUseSpamQuantInternet(), quant);

    // The added line makes sure there is something to clear.
    overlay.AddMessage(u"old", -1, false, false, false);
    Run("/cls");
    EXPECT_TRUE(overlay.GetMessages().empty());
}

}  // namespace netgamefe_test
