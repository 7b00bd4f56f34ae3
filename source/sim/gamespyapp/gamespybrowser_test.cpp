/*
 * Runs the server browser against UDP peers on the loopback address and, for one Internet case,
 * against a master service living in the test itself. Time is virtual: Run lets the browser think,
 * lets the peers answer and moves the clock on by 50 ms, so waits are counted in frames. Open
 * brings up the browser and its screen in the order they need, and cases with several set-ups
 * close both between rounds because the browser is module state. Results are read from the rows of
 * the screen's view, the refresh state and the last failed assertion.
 */
#include "source/sim/gamespyapp/gamespybrowser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "port/online/onlinetestkit_test.h"
#include "port/win/clock.h"
#include "libs/plexa/source/guitest.h"
#include "source/game_objects/fe/browserview.h"
#include "source/game_objects/fe/pc/multiplayerscreen.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/gamespyapp/gamespyusage.h"
#include "source/sim/network/netprefs.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "tests/support/workdir.h"

namespace gamespybrowser_test {

using onlinetest::UdpPeer;
// An ordered list, so Reply writes the keys in the order they are given.
typedef std::vector<std::pair<std::string, std::string>> PAIRS;

// What a server of this game answers to "\status\".
PAIRS Sound() {
    // Track 4, class 40, direction 3 and 5 laps all differ from the 0 the import falls back to, so
    // a field that is not read shows up.
    return {{"gamename", "krv6"}, {"gamever", "240"},        {"hostname", "Night Run"},     {"hostport", "8511"},
            {"mapname", "Harbour"}, {"gametype", "Lap Knockout"}, {"numplayers", "2"},       {"maxplayers", "8"},
            {"gamemode", "openplaying"}, {"pbmd", "0"},           {"password", "1"},         {"nver", "18022640"},
            {"ctid", "4"},          {"res", "40"},            {"dir", "3"},                  {"laps", "5"},
            {"ded", "1"},           {"bwor", "1"}};
}

// The sound reply with some values changed ("" value: the key left out).
std::string Reply(const PAIRS& changes = {}) {
    // A change to a known key replaces its value in place and a new key goes to the end. An empty
    // laps, for example, gives the sound reply without its laps pair.
    PAIRS pairs = Sound();
    for (const auto& change : changes) {
        bool found = false;
        for (auto& pair : pairs)
            if (pair.first == change.first) {
                pair.second = change.second;
                found = true;
            }
        if (!found) pairs.push_back(change);
    }
    std::string text;
    for (const auto& pair : pairs)
        if (!pair.second.empty()) text += "\\" + pair.first + "\\" + pair.second;
    return text;
}

class GameSpyBrowserTest : public testing::Test {
protected:
    GameSpyBrowserTest() : dir("gamespybrowser") {}
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    void SetUp() override {
        Clock::SetVirtual(true);
        Sock::SetLoopbackOnly(true);
        onlinetest::ClearSettings();
        onlinetest::SetSetting("LanTarget", "127.0.0.1");
        NetPrefs::ResetForTest();
        GameSpyCommon::ResetForTest();
        GameSpyBrowser::ResetForTest();
        GameSpyUsage::ResetForTest();
        // The browser queries upwards from this port and Respond binds offsets from the same
        // number, so the two must agree.
        base = onlinetest::PickBasePort();
        GameSpyCommon::SetBaseQueryPortLan(base);
        // Cleared so that an expression found later comes from this case.
        gAssertExpression = nullptr;
        // the screen and its view are widgets
        ASSERT_EQ(GUI_Init(&GuiTest::kRoutines, 1 << 20, nullptr, GUI_VERSION), GUI_OK);
    }
    void TearDown() override {
        // Closes while the screen still exists, because closing also empties the screen's view.
        // The widgets then go before the GUI is restored.
        GameSpyBrowser::Close();
        screen.reset();
        GUI_Restore();
        Online::Report_Shutdown();
        Sock::SetLayer(nullptr);
        onlinetest::ClearSettings();
        // Comes after the browser and the reporting host have shut down; 0 means that each network
        // start-up was matched by its clean-up.
        EXPECT_EQ(Online::StartupBalance(), 0);
        Sock::SetLoopbackOnly(false);
    }
    // The browser as the multiplayer screen starts it, in the given kind.
    void Open(int kind = GameSpyBrowser::kGameKindLan) {
        GameSpyCommon::Init();
        GameSpyBrowser::Init();
        screen = std::make_unique<MultiplayerScreen>();
        screen->PutView(new BrowserView(screen.get()), kind);
        // Must follow the screen, which SetGameKind asserts on. It also queues the first refresh,
        // so the next Think starts one.
        GameSpyBrowser::SetGameKind(kind);
    }
    // Frames of 50 ms: the browser thinks, then each responder answers what reached it.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // A query sent in this call is answered just below and read by the next Think, so a
            // round trip takes one frame.
            GameSpyBrowser::Think();
            for (auto& r : responders) r.first->Answer(r.second);
            Online::Report_Process(true);
            if (service) service->Process();
            Clock::AdvanceNs(50000000ull);
        }
    }
    // Until the refresh under way has ended.
    void RunRefresh() {
        // The state is idle until a Think has served the request, so without this first frame the
        // loop below would end before the refresh began.
        Run(1);
        // The limit of 40 frames, two seconds of virtual time, makes a refresh that never ends
        // fail the check below instead of hanging the run.
        for (int i = 0; i < 40 && GameSpyBrowser::GetListState() != GameSpyBrowser::kRefreshIdle; ++i) Run(1);
        EXPECT_EQ(GameSpyBrowser::GetListState(), GameSpyBrowser::kRefreshIdle);
    }
    UdpPeer* Respond(int offset, const std::string& reply) {
        // The peer belongs to responders and answers until it is removed from there. Offsets 0 to
        // 10 lie within the range a LAN refresh queries.
        responders.emplace_back(std::make_unique<UdpPeer>(uint16_t(base + offset)), reply);
        EXPECT_TRUE(responders.back().first->Bound());
        return responders.back().first.get();
    }
    BrowserView* View() { return screen->GetBrowserView(); }
    int Rows() { return View()->GetServerCount(); }

    ScopedWorkDir dir;  // the network log goes here
    uint16_t base = 0;
    std::unique_ptr<MultiplayerScreen> screen;
    std::vector<std::pair<std::unique_ptr<UdpPeer>, std::string>> responders;
    // Not owned: it points at a master local to a case, which clears it again at its end.
    Online::Master* service = nullptr;
};

// HostInfo reads this at each call, so a case can change what the host reports while it is
// running.
std::string gInfo;
void HostBasic(char* out, int maxlen, void*) { std::snprintf(out, size_t(maxlen), "\\gamename\\krv6\\gamever\\240"); }
void HostInfo(char* out, int maxlen, void*) { std::snprintf(out, size_t(maxlen), "%s", gInfo.c_str()); }
void HostRules(char* out, int maxlen, void*) { std::snprintf(out, size_t(maxlen), "\\res\\40\\dir\\3\\laps\\5\\ded\\1\\bwor\\1"); }
void HostPlayers(char* out, int, void*) { out[0] = 0; }

TEST_F(GameSpyBrowserTest, ALanRefreshFindsAHostedGameAndASecondAnswerUpdatesItsLine) {
    gInfo = "\\hostname\\Night Run\\hostport\\8511\\mapname\\Harbour\\gametype\\Lap Knockout\\numplayers\\2"
            "\\maxplayers\\8\\gamemode\\openplaying\\pbmd\\0\\password\\1\\nver\\18022640\\ctid\\4";
    ASSERT_EQ(Online::Report_Start(nullptr, base, "krv6", "", HostBasic, HostInfo, HostRules, HostPlayers, nullptr), 0);
    Open();
    RunRefresh();
    ASSERT_EQ(Rows(), 1);
    const GameSpyServer* record = View()->GetServer(0);
    EXPECT_STREQ(record->GetHostIp(), "127.0.0.1");
    EXPECT_EQ(record->GetHostPort(), 8511);
    EXPECT_EQ(record->GetQueryPort(), base);
    EXPECT_STREQ(record->GetHostName(), "Night Run");
    EXPECT_STREQ(record->GetMapName(), "Harbour");
    EXPECT_STREQ(record->GetGameMode(), "openplaying");
    EXPECT_EQ(record->GetGameType(), kMultiplayGameType_LapKnockout);
    EXPECT_EQ(record->GetNumPlayers(), 2);
    EXPECT_EQ(record->GetMaxPlayers(), 8);
    EXPECT_TRUE(record->IsPasswordProtected());
    EXPECT_EQ(record->GetCurrentTrackId(), 4);
    EXPECT_EQ(record->GetClassRestriction(), 40);
    EXPECT_EQ(record->GetDirection(), kBackwardMirrored);
    EXPECT_EQ(record->GetLaps(), 5);
    EXPECT_TRUE(record->IsDedicated());
    EXPECT_TRUE(record->IsBandwidthOverridden());

    // A LAN refresh is asked for again a second later; the answer updates the same line.
    gInfo.replace(gInfo.find("numplayers\\2"), 12, "numplayers\\3");
    // 22 frames are 1,100 ms, enough for the repeat that falls due 1,050 ms after the first frame
    // and for its answer.
    Run(22);
    EXPECT_EQ(Rows(), 1);
    // The same pointer as before: the second answer found the record by address and host port and
    // did not make a new one.
    EXPECT_EQ(View()->GetServer(0), record);
    EXPECT_EQ(record->GetNumPlayers(), 3);
    EXPECT_EQ(gAssertExpression, nullptr);
}

TEST_F(GameSpyBrowserTest, VersionAndKindDecideWhatIsListed) {
    const struct {
        const char* what;
        PAIRS changes;
        bool discard;
        int kind;
        bool listed;
    } cases[] = {
        {"sound, LAN", {}, true, GameSpyBrowser::kGameKindLan, true},
        {"no nver, discarding", {{"nver", ""}}, true, GameSpyBrowser::kGameKindLan, false},
        {"no nver, not discarding", {{"nver", ""}}, false, GameSpyBrowser::kGameKindLan, true},
        {"another nver", {{"nver", "18022639"}}, true, GameSpyBrowser::kGameKindLan, false},
        {"LAN server browsing the Internet", {}, true, GameSpyBrowser::kGameKindInternet, false},
        {"Internet server browsing the Internet", {{"pbmd", "1"}}, true, GameSpyBrowser::kGameKindInternet, true},
        {"Internet server on the LAN", {{"pbmd", "1"}}, true, GameSpyBrowser::kGameKindLan, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        responders.clear();
        Respond(3, Reply(c.changes));
        // Init leaves this setting alone, so it can be set before Open, and it has to be set in
        // each round.
        GameSpyBrowser::SetDiscardServers(c.discard);
        Open(c.kind);
        // The Internet rounds need no service: that kind asks for a LAN pass first, and its
        // replies go through the same filter.
        RunRefresh();
        EXPECT_EQ(Rows(), c.listed ? 1 : 0);
        GameSpyBrowser::Close();
        screen.reset();
    }
}

TEST_F(GameSpyBrowserTest, SilentLanServersGoAtTheEndOfARefreshAndInternetOnesStay) {
    Respond(1, Reply({{"hostport", "9001"}}));
    Respond(2, Reply({{"hostport", "9002"}}));
    Open();
    RunRefresh();
    ASSERT_EQ(Rows(), 2);
    responders.erase(responders.begin());  // the first goes silent
    // Asked for by hand, so the case need not wait for the one-second repeat.
    GameSpyBrowser::RequestLanRefresh();
    RunRefresh();
    ASSERT_EQ(Rows(), 1);
    // Port 9001 was last heard before this refresh started, so its line went when the refresh
    // ended.
    EXPECT_EQ(View()->GetServer(0)->GetHostPort(), 9002);

    GameSpyBrowser::Close();
    screen.reset();
    responders.clear();
    Respond(1, Reply({{"pbmd", "1"}}));
    Open(GameSpyBrowser::kGameKindInternet);
    RunRefresh();
    ASSERT_EQ(Rows(), 1);
    responders.clear();
    // The LAN pass runs in an Internet game too, but its end removes no silent server there.
    GameSpyBrowser::RequestLanRefresh();
    RunRefresh();
    EXPECT_EQ(Rows(), 1);
}

TEST_F(GameSpyBrowserTest, AFullListHaltsTheRefresh) {
    Respond(0, Reply());
    Open();
    // Blank records fill the view. None matches the responder's address and port, so its reply
    // would need a new row.
    for (int i = 0; i < BrowserView::kMaxRows; ++i) View()->AddServer(new GameSpyServer(), false);
    // The first frame sends the query; the second reads the answer, finds no room and halts.
    Run(2);
    EXPECT_EQ(Rows(), BrowserView::kMaxRows);
    EXPECT_EQ(GameSpyBrowser::GetListState(), GameSpyBrowser::kRefreshHalted);
    Run(1);  // the kit reports the halted list idle
    EXPECT_EQ(GameSpyBrowser::GetListState(), GameSpyBrowser::kRefreshIdle);
}

// Replies come from any host: each is cut to the record's fields or dropped, never asserted on.
TEST_F(GameSpyBrowserTest, HostileRepliesAreCutOrDropped) {
    const std::string longName(60, 'n');
    // In the backslash case the text reads as a hostname of A followed by a key B with the value
    // C. The expected name A shows that the first hostname counts, not the Night Run further on.
    // The reply with only a host name fails earlier, as it has neither nver nor pbmd.
    const struct {
        const char* what;
        std::string reply;
        bool listed;
        const char* hostName;
        int players, maxPlayers, direction;
    } cases[] = {
        {"only a host name", "\\hostname\\Bare", false, "", 0, 0, 0},
        {"no rules", Reply({{"laps", ""}}), true, "Night Run", 2, 8, 0},
        {"a 60-character host name", Reply({{"hostname", longName}}), true, "nnnnnnnnnnnnnnnnnnnnnnn", 2, 8, 3},
        {"an unknown game type", Reply({{"gametype", "Demolition"}}), false, "", 0, 0, 0},
        {"direction 7", Reply({{"dir", "7"}}), false, "", 0, 0, 0},
        {"track 40", Reply({{"ctid", "40"}}), false, "", 0, 0, 0},
        {"counts out of range", Reply({{"numplayers", "99"}, {"maxplayers", "50"}}), true, "Night Run", 8, 8, 3},
        {"negative counts", Reply({{"numplayers", "-4"}, {"maxplayers", "-1"}}), true, "Night Run", 0, 0, 3},
        {"backslashes in a value", "\\hostname\\A\\B\\C" + Reply().substr(std::string("\\gamename\\krv6").size()),
         true, "A", 2, 8, 3},
        {"2,000 bytes", Reply({{"mapname", std::string(2000, 'm')}}), false, "", 0, 0, 0},
        {"a long map and mode", Reply({{"mapname", std::string(250, 'm')}, {"gamemode", std::string(250, 'g')}}),
         true, "Night Run", 2, 8, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        responders.clear();
        Respond(5, c.reply);
        // Cleared in each round, so a failed assertion is traced to the reply that caused it.
        gAssertExpression = nullptr;
        Open();
        RunRefresh();
        EXPECT_EQ(gAssertExpression, nullptr);
        ASSERT_EQ(Rows(), c.listed ? 1 : 0);
        if (c.listed) {
            const GameSpyServer* record = View()->GetServer(0);
            EXPECT_STREQ(record->GetHostName(), c.hostName);
            EXPECT_EQ(record->GetNumPlayers(), c.players);
            EXPECT_EQ(record->GetMaxPlayers(), c.maxPlayers);
            EXPECT_EQ(record->GetDirection(), c.direction);
            // The import's buffers hold 200 and 100 characters with the terminator, so of the 250
            // sent at most 199 and 99 remain.
            EXPECT_LE(std::strlen(record->GetMapName()), 199u);
            EXPECT_LE(std::strlen(record->GetGameMode()), 99u);
        }
        GameSpyBrowser::Close();
        screen.reset();
    }
}

TEST_F(GameSpyBrowserTest, InternetRefreshListsWhatReportsToTheService) {
    Online::Master master;
    master.AddGame("krv6", "qwerty");
    ASSERT_TRUE(master.Start(0));
    service = &master;
    onlinetest::SetSetting("ServiceAddress", "127.0.0.1");
    // Read back from the running master, since it was started with port 0 and not with a fixed
    // number.
    onlinetest::SetSetting("ServicePort", std::to_string(master.Port()));
    // The same key is given to the master, to the reporting host and to the browser.
    onlinetest::SetSetting("GameKey", "qwerty");
    gInfo = Reply({{"pbmd", "1"}});
    // Hosted beyond the LAN range, so only the service can name it.
    ASSERT_EQ(Online::Report_Start(nullptr, base + 20, "krv6", "qwerty", HostBasic, HostInfo, HostRules, HostPlayers,
                                   nullptr),
              0);
    // The host's report has to reach the master before the browser asks, or the service would have
    // nothing to name.
    Online::Report_Process(true);
    master.Process();
    ASSERT_EQ(master.ServerCount("krv6"), 1);
    Open(GameSpyBrowser::kGameKindInternet);
    EXPECT_STREQ(GameSpyBrowser::GetSecretKey(), "qwerty");
    RunRefresh();  // the LAN pass, then at once the Internet's
    EXPECT_FALSE(GameSpyBrowser::IsInternetRefreshPending());
    ASSERT_EQ(Rows(), 1);
    // Port base + 20 lies outside the LAN range of base to base + 10, so this row can only come
    // from the Internet pass.
    EXPECT_EQ(View()->GetServer(0)->GetQueryPort(), base + 20);
    service = nullptr;
}

TEST_F(GameSpyBrowserTest, WithTheServiceOffAnInternetRefreshFailsAtOnceAndSendsNothing) {
    Open(GameSpyBrowser::kGameKindInternet);
    GameSpyBrowser::RequestLanRefresh();
    // Drops the requests made by Open and by the line above, which leaves the Internet request set
    // next as the only one.
    GameSpyBrowser::Clear();
    GameSpyBrowser::RequestInternetRefresh(true);
    // Put in place after Open, so it counts only what the frames below send.
    onlinetest::CountingLayer layer;
    Sock::SetLayer(&layer);
    testing::internal::CaptureStdout();
    Run(2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  update_rc = 3 (no online service configured)\n"), std::string::npos) << out;
    EXPECT_EQ(layer.sends, 0);
    EXPECT_EQ(GameSpyBrowser::GetListState(), GameSpyBrowser::kRefreshIdle);
    EXPECT_TRUE(GameSpyBrowser::IsInternetRefreshPending());  // tried again next frame

    // A service without the game's key is off too.
    onlinetest::SetSetting("ServiceAddress", "127.0.0.1");
    // No peer is needed on this port: the missing key stops the refresh before anything is sent.
    onlinetest::SetSetting("ServicePort", "9");
    testing::internal::CaptureStdout();
    Run(1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("  update_rc = 4 (no game key configured)\n"),
              std::string::npos);
    EXPECT_EQ(layer.sends, 0);
}

TEST_F(GameSpyBrowserTest, RequestsAreServedOneAtATimeSingleServerFirst) {
    Respond(0, Reply());
    Open(GameSpyBrowser::kGameKindInternet);
    // The LAN pass is under way; asking one server withdraws it and halts.
    Run(1);
    EXPECT_EQ(GameSpyBrowser::GetListState(), GameSpyBrowser::kRefreshLan);
    GameSpyServer record;
    // Address and query port are all that QueryServer takes from a record, so the rest stays
    // unset.
    record.SetHostIp("127.0.0.1");
    record.SetQueryPort(base);
    GameSpyBrowser::RequestLanRefresh();
    GameSpyBrowser::QueryServer(&record);
    EXPECT_FALSE(GameSpyBrowser::IsLanRefreshPending());
    EXPECT_EQ(GameSpyBrowser::GetListState(), GameSpyBrowser::kRefreshHalted);
    Run(1);  // halted list reported idle; the single server goes first
    // The query of a single server reports itself as an Internet refresh; the Internet list's own
    // request is still pending, as the next line shows.
    EXPECT_EQ(GameSpyBrowser::GetListState(), GameSpyBrowser::kRefreshInternet);
    EXPECT_TRUE(GameSpyBrowser::IsInternetRefreshPending());

    gAssertExpression = nullptr;
    // Changes the kind without clearing the list or starting anything, so the assertion checked
    // below comes from RefreshList.
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindPrivate);
    GameSpyBrowser::RefreshList(GameSpyBrowser::kListLan);
    EXPECT_STREQ(gAssertExpression, "!GameSpyBrowser::IsPrivateGame()");
}

TEST_F(GameSpyBrowserTest, ALanRefreshStartsOnceASecond) {
    Open();
    int starts = 0;
    int last = GameSpyBrowser::kRefreshIdle;
    // Frames 0 to 60 cover 0 to 3,000 ms; a fourth start would fall due only at 3,150.
    for (int frame = 0; frame <= 60; ++frame) {  // three seconds
        GameSpyBrowser::Think();
        const int state = GameSpyBrowser::GetListState();
        // Counts the change into the LAN state, so a refresh that lasts several frames is counted
        // once.
        starts += state == GameSpyBrowser::kRefreshLan && last != GameSpyBrowser::kRefreshLan;
        last = state;
        Clock::AdvanceNs(50000000ull);
    }
    EXPECT_EQ(starts, 3);  // the kind's own, then after 1,050 and 2,100 ms
}

TEST_F(GameSpyBrowserTest, TestModeListsTheOtherGameWithoutFiltersAndCutsNames) {
    NetPrefs::SetQueryAnotherGame(true);
    // Each of the first three changes would get the reply dropped outside test mode: no version,
    // the wrong kind and an unknown game type.
    Respond(0, Reply({{"nver", ""}, {"pbmd", "1"}, {"gametype", "CTF"}, {"hostname", std::string(40, 'h')}}));
    Open();
    RunRefresh();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(std::string(View()->GetServer(0)->GetHostName()), std::string(23, 'h'));
    // The type sent was CTF; test mode ignores it and stores a standard race.
    EXPECT_EQ(View()->GetServer(0)->GetGameType(), kMultiplayGameType_StandardRace);
}

TEST_F(GameSpyBrowserTest, MaxConcUpdatesIsClamped) {
    // Covers both limits, values beyond them on either side, and 37 as one that passes unchanged.
    for (auto c : {std::pair{0, 1}, {500, 100}, {-3, 1}, {1, 1}, {100, 100}, {37, 37}}) {
        GameSpyBrowser::SetMaxConcUpdates(c.first);
        EXPECT_EQ(GameSpyBrowser::GetMaxConcUpdates(), c.second) << c.first;
    }
}

}  // namespace gamespybrowser_test
