/*
 * Tallies network messages in static counters and paints debug tables over the race. CountSent and
 * CountReceived feed gStats through Count, and the traffic view reads the same counters back
 * through GetStat, with the names that Init gave them. Draw stores the drawing context and its
 * font in gDraw, then runs either the object editor view or the views switched on in the
 * preferences. Each view puts out its cells through DrawText, which relies on that stored context,
 * so ForgetContext has to be called before the context goes away.
 */
#include "source/sim/network/netdiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "libs/plexa/include/gui/gdc.h"
#include "port/win/win.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/propobjecteditor.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netplayerlist.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

const GColor kWhite(0xFFFFFFFFu);
// Row n of a table lies at 150 + 15 * n, so the third row is at 180.
const int kHeaderY = 120, kFirstRowY = 150, kRowStep = 15;

// Slots 0 to 56 belong to the message ids, 57 is TCP, 58 UDP and 59 the combined total.
NetStat gStats[NetDiagnostics::kNumStats];

// The initial values matter beyond start-up: ForgetContext assigns a fresh DrawState to return to
// them.
struct DrawState {
    GDC* dc = nullptr;
    uint32_t font = 0;
    // Set after the first lookup whatever id came back, so a lookup that yields 0 is not repeated
    // every frame.
    bool fontLoaded = false;
    // The next free line of the player table. It lives here because DrawPlayerRow receives only
    // the player and no position.
    int rowY = kFirstRowY;
    uint32_t frames = 0;
    uint32_t mark = 0;
    // Tells whether mark holds a real time, since 0 is a valid tick count and cannot serve as "not
    // set".
    bool marked = false;
    uint32_t fps = 0;
};
DrawState gDraw;

// Each message is added to three counters: the combined total, its transport and its own id. With
// id 60, 5 bytes and options 4, slots 59, 58 and 0 each gain one message and 5 bytes.
void Count(uint8_t id, uint32_t bytes, uint32_t options, bool sent) {
    // Ids from 57 up must not be used as they are: 57 would land on the TCP total, and 60 would
    // lie past the array.
    const int index = id < NetDiagnostics::kNumMessageIds ? id : 0;
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (int i : {int(NetDiagnostics::kStatCombined), int((options & 4) ? NetDiagnostics::kStatUdp : NetDiagnostics::kStatTcp), index}) {
        if (sent) {
            gStats[i].AddSentMessage();
            gStats[i].AddSentBytes(bytes);
        } else {
            gStats[i].AddReceivedMessage();
            gStats[i].AddReceivedBytes(bytes);
        }
    }
}

// The gaps are 17 to 19, 32, 41 and everything from 55 up. Messages with ids in a gap are still
// counted, but they are listed as "Unknown".
bool HasDiagnosticsName(int id) {
    return (id >= 0 && id <= 16) || (id >= 20 && id <= 31) || (id >= 33 && id <= 40) || (id >= 42 && id <= 54);
}

// The name behind its family prefix, copied into the family's buffer.
const char* StateName(const char* const* names, int count, int state, const char* prefix, char* buffer, size_t size) {
    // The table holds count + 1 entries, the last being the fallback. With count 11, both state -1
    // and state 11 pick names[11].
    const char* name = names[(state >= 0 && state < count) ? state : count];
    const size_t skip = std::strlen(prefix);
    // A name without the prefix is copied whole. "CLIENT_STATE_RACER" loses its 13 leading
    // characters and gives "RACER"; anything too long for the buffer is cut and still terminated.
    std::snprintf(buffer, size, "%s", std::strncmp(name, prefix, skip) == 0 ? name + skip : name);
    return buffer;
}

// An empty total gives 0 instead of a division by zero. 8 of 32 bytes gives 25.0.
double Percent(uint32_t part, uint32_t whole) { return whole ? 100.0 * double(part) / double(whole) : 0.0; }

// ---- the views ----------------------------------------------------------------------------------

void DrawFrameRate() {
    ++gDraw.frames;
    // Unsigned subtraction keeps the elapsed time right even when the 32-bit tick count wraps
    // round to 0.
    const uint32_t now = GetTickCount();
    if (!gDraw.marked) {
        gDraw.mark = now;
        gDraw.marked = true;
    } else if (now - gDraw.mark >= 1000) {
        // The product is taken in 64 bits so that it cannot overflow, and the divisor is at least
        // 1000 here. 31 frames in 1500 ms give 20, the fraction being dropped. The figure then
        // stays on screen until the next window of a second or more closes.
        gDraw.fps = uint32_t(uint64_t(gDraw.frames) * 1000 / (now - gDraw.mark));
        gDraw.frames = 0;
        gDraw.mark = now;
    }
    NetDiagnostics::DrawText(510, 20, "fps %u", gDraw.fps);
    // The compiler fills in both when it builds this source file, so they date this file's compile
    // and not the whole program's link.
    NetDiagnostics::DrawText(510, 32, "%s %s", __DATE__, __TIME__);
}

// The percentages are shares of the combined bytes, not of the message counts. As each message
// goes to exactly one transport, the TCP and UDP shares add up to 100 once there is traffic, apart
// from rounding.
void DrawTrafficRow(const NetStat& s, int y) {
    const NetStat& all = NetDiagnostics::GetCombined();
    NetDiagnostics::DrawText(5, y, "%s", s.GetDescription());
    NetDiagnostics::DrawText(300, y, "%u", s.GetSentCount());
    NetDiagnostics::DrawText(375, y, "%u", s.GetSentBytes());
    NetDiagnostics::DrawText(450, y, "%5.2f", Percent(s.GetSentBytes(), all.GetSentBytes()));
    NetDiagnostics::DrawText(525, y, "%u", s.GetReceivedCount());
    NetDiagnostics::DrawText(600, y, "%u", s.GetReceivedBytes());
    NetDiagnostics::DrawText(675, y, "%5.2f", Percent(s.GetReceivedBytes(), all.GetReceivedBytes()));
    NetDiagnostics::DrawText(750, y, "%u", s.GetAverageSize());
}

void DrawTraffic() {
    // The x values have to match the columns in DrawTrafficRow. The texts are passed as format
    // strings, which is why a percent sign is doubled.
    static const struct {
        int x;
        const char* text;
    } kHeader[] = {{5, "Item"},   {300, "SentP"}, {375, "SentB"},   {450, "SentB%%"},
                   {525, "RecdP"}, {600, "RecdB"}, {675, "RecdB%%"}, {750, "Size"}};
    for (const auto& h : kHeader) NetDiagnostics::DrawText(h.x, kHeaderY, h.text);
    DrawTrafficRow(NetDiagnostics::GetStat(NetDiagnostics::kStatTcp), 150);
    DrawTrafficRow(NetDiagnostics::GetStat(NetDiagnostics::kStatUdp), 165);
    DrawTrafficRow(NetDiagnostics::GetCombined(), 180);
    int y = 210;
    // Stops short of the three totals, which are already drawn above.
    for (int id = 0; id < NetDiagnostics::kNumMessageIds; ++id) {
        const NetStat& s = NetDiagnostics::GetStat(id);
        // Skipped before y moves on, so idle ids leave no gaps in the table.
        if (s.GetSentCount() == 0 && s.GetReceivedCount() == 0) continue;
        DrawTrafficRow(s, y);
        y += kRowStep;
    }
}

void DrawPlayers() {
    NetGame* net = netgame();
    if (!net) return;
    static const struct {
        int x;
        const char* text;
    } kHeader[] = {{5, "Name"},    {150, "Cl_Id"},   {200, "Cn_Id"}, {250, "Car_I"}, {300, "State"},
                   {400, "G_State"}, {500, "Cmptmt"}, {575, "Latcy"}, {650, "Stats"}};
    for (const auto& h : kHeader) NetDiagnostics::DrawText(h.x, kHeaderY, h.text);
    // Must come before the enumeration. Each player row moves rowY down by 15, so without this the
    // next frame's table would start where the last one ended.
    gDraw.rowY = kFirstRowY;
    net->Enumerate(0, nullptr, &gDumpPlayer);
}

// Puts the received network state beside the physics body's position and the queue's correction
// vector, so that drift between them shows. Only elements 0 and 2 of each vector are printed, the
// X and Z of the headings.
void DrawCarRow(int index, Car_tObj* car, int y) {
    CarNetStateQueue& queue = car->GetNetQueue();
    const CarNetState& state = queue.GetCurrentState();
    const Newton* body = car->GetBody();
    const float* correction = queue.GetPosVector();
    NetDiagnostics::DrawText(5, y, "%d", index);
    NetDiagnostics::DrawText(50, y, "%d", car->IsHuman() ? 1 : 0);
    NetDiagnostics::DrawText(100, y, "%d", car->IsNetRacer() ? 1 : 0);
    NetDiagnostics::DrawText(140, y, "%s", NetDiagnostics::GetPosStateName(queue.GetPosState()));
    NetDiagnostics::DrawText(250, y, "%d", int32_t(state.time));
    // A six-bit number from bits 9 to 14; the next line takes bit 3 alone. Flags of 0x0A08 print 5
    // and 1.
    NetDiagnostics::DrawText(300, y, "%u", (state.flags >> 9) & 0x3F);
    NetDiagnostics::DrawText(350, y, "%u", (state.flags >> 3) & 1);
    NetDiagnostics::DrawText(400, y, "(%5.2f, %5.2f)", state.position[0], state.position[2]);
    // A car may have no body, in which case zeros are printed.
    NetDiagnostics::DrawText(520, y, "(%5.2f, %5.2f)", body ? body->position[0] : 0.0f, body ? body->position[2] : 0.0f);
    NetDiagnostics::DrawText(650, y, "(%5.2f, %5.2f)", correction[0], correction[2]);
}

void DrawCars() {
    GameRules* rules = gameRules();
    CarManager* cars = carManager();
    if (!netgame() || !rules || !cars) return;
    static const struct {
        int x;
        const char* text;
    } kHeader[] = {{5, "Car_I"},  {50, "Human"}, {100, "Rem"},   {140, "State"},       {250, "Rctk"},
                   {300, "Cmpt"}, {350, "Ghost"}, {400, "Pos_XZ"}, {520, "Newt_Pos_XZ"}, {650, "Targ_Pos_XZ"}};
    for (const auto& h : kHeader) NetDiagnostics::DrawText(h.x, kHeaderY, h.text);
    int y = kFirstRowY;
    for (int i = 0; i < rules->GetNumCars(); ++i) {
        Car_tObj* car = cars->GetCar(i);
        // An empty slot takes no row, but the index printed is still the slot number, so it can
        // run ahead of the row count.
        if (!car) continue;
        DrawCarRow(i, car, y);
        y += kRowStep;
    }
}

void DrawObjectEditor() {
    // Indexed by the editor's mode number, so the order has to follow its edit modes.
    static const char* const kModes[] = {"EditPositionYZ", "EditPositionYX", "EditOrientationYZ", "EditOrientationYX"};
    const PropObjectEditor& editor = PropObjectEditor::Get();
    const PropObjectEditor::Selection* object = editor.GetSelection();
    if (!object) return;
    // Selections of another kind get the mode line alone.
    if (object->kind == PropObjectEditor::kKindProp) {
        NetDiagnostics::DrawText(620, 20, "Obj %s", object->name.c_str());
        NetDiagnostics::DrawText(620, 32, "Time = %d", object->time);
    }
    const int mode = editor.GetEditMode();
    NetDiagnostics::DrawText(620, 44, "Mode: %s", mode >= 0 && mode < PropObjectEditor::kNumEditModes ? kModes[mode] : "UNKOWN");
}

}  // namespace

// ---- the counters -------------------------------------------------------------------------------

void NetDiagnostics::Init() {
    // Inside the class this calls the member GetMessageName, which answers "Unknown" for the gaps.
    for (int id = 0; id < kNumMessageIds; ++id) gStats[id].SetDescription(GetMessageName(id));
    gStats[kStatTcp].SetDescription("TCP");
    gStats[kStatUdp].SetDescription("UDP");
    gStats[kStatCombined].SetDescription("Combined");
}

// Clears the tallies of all 60 counters; the names from Init stay.
void NetDiagnostics::Reset() {
    for (NetStat& s : gStats) s.Reset();
}

void NetDiagnostics::CountSent(uint8_t id, uint32_t bytes, uint32_t options) { Count(id, bytes, options, true); }

void NetDiagnostics::CountReceived(uint8_t id, uint32_t bytes, uint32_t options) { Count(id, bytes, options, false); }

// Hands out the live counter, so a reference kept by the caller follows later counts and resets.
// An index out of range gives counter 0.
const NetStat& NetDiagnostics::GetStat(int index) { return gStats[index >= 0 && index < kNumStats ? index : 0]; }

// ---- drawing ------------------------------------------------------------------------------------

void NetDiagnostics::Draw(GDC* dc) {
    if (!dc) return;
    gDraw.dc = dc;
    // Looked up once and kept until ForgetContext, so a new context needs that call first to get
    // its own font id.
    if (!gDraw.fontLoaded) {
        gDraw.font = dc->FindFont(GUIStr("Plist"));
        gDraw.fontLoaded = true;
    }
    // The race's drawing context is shared: the list font is lent for these lines only.
    const uint32_t previous = dc->SelectFont(gDraw.font);
    // The editor view replaces the others even when nothing is selected and it draws nothing.
    if (ArgManager::IsSet(ARG_EDITOBJS)) {
        DrawObjectEditor();
    } else {
        if (NetPrefs::GetShowFps()) DrawFrameRate();
        if (NetPrefs::GetShowDiagnostics()) DrawTraffic();
        if (NetPrefs::GetShowPlayerData()) DrawPlayers();
        if (NetPrefs::GetShowCarData()) DrawCars();
    }
    dc->SelectFont(previous);
}

void NetDiagnostics::ForgetContext() {
    // Also drops the font and the frame-rate window, so the next frame shown starts a new
    // measurement at 0 fps.
    gDraw = DrawState{};
}

void NetDiagnostics::DrawText(int x, int y, const char* format, ...) {
    SSASSERT_EXPR(format != nullptr, "string != 0", "netdiagnostics");
    // The context is still held after Draw returns, so later calls also draw, in whatever font is
    // selected by then.
    if (!format || !gDraw.dc) return;
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gDraw.dc->DrawText(GUIStr(text), x, y, kWhite, 0);
}

void NetDiagnostics::DrawPlayerRow(const NetPlayerInfo* p) {
    SSASSERT_EXPR(p != nullptr, "p_client_struct != 0", "netdiagnostics");
    if (!p) return;
    const int y = gDraw.rowY;
    gDraw.rowY += kRowStep;
    // The precision bounds the read, because a name that fills its field has no terminator.
    DrawText(5, y, "%.*s", int(sizeof p->name), p->name);
    DrawText(150, y, "%d", p->clientId);
    DrawText(200, y, "%d", p->connectionId);
    DrawText(250, y, "%d", p->carIndex);
    DrawText(300, y, "%s", GetClientStateName(p->state));
    DrawText(400, y, "%s", GetNetGameStateName(p->gameState));
    DrawText(500, y, "%d", p->carFlag);
    DrawText(575, y, "%d", p->ping);
    // Left-aligned to three places so that the four tallies line up between rows.
    DrawText(650, y, "%-3d %-3d %-3d %-3d", p->racesOther, p->winsOther, p->racesKnockout, p->winsKnockout);
}

// ---- names --------------------------------------------------------------------------------------

const char* NetDiagnostics::GetMessageName(int id) { return HasDiagnosticsName(id) ? ::GetMessageName(id) : "Unknown"; }

const char* NetDiagnostics::GetClientStateName(int state) {
    static const char* const kNames[] = {
        "CLIENT_STATE_NULL",    "CLIENT_STATE_DISCONNECTED", "CLIENT_STATE_CONNECTING", "CLIENT_STATE_CONNECTFAILURE",
        "CLIENT_STATE_JOINING", "CLIENT_STATE_BOOTED",       "CLIENT_STATE_JOINED",     "CLIENT_STATE_LOADING",
        "CLIENT_STATE_OBSERVER", "CLIENT_STATE_RACER",       "CLIENT_STATE_LEAVING",    "CLIENT_STATE_Unknown"};
    // Separate from the other families' buffers, so a client state and a game state can be held at
    // the same time.
    static char buffer[32];
    // 11 leaves out the fallback entry; it has to change along with the table.
    return StateName(kNames, 11, state, "CLIENT_STATE_", buffer, sizeof buffer);
}

const char* NetDiagnostics::GetNetGameStateName(int state) {
    static const char* const kNames[] = {"NETGAME_STATE_NULL",    "NETGAME_STATE_PAUSED",     "NETGAME_STATE_SETUP",
                                         "NETGAME_STATE_LOADINGCARS", "NETGAME_STATE_GRID", "NETGAME_STATE_RACING",
                                         "NETGAME_STATE_RESULTS", "NETGAME_STATE_Unknown"};
    static char buffer[32];
    return StateName(kNames, 7, state, "NETGAME_STATE_", buffer, sizeof buffer);
}

const char* NetDiagnostics::GetPosStateName(int state) {
    static const char* const kNames[] = {"POS_STATE_NULL",  "POS_STATE_WARP",     "POS_STATE_INTERPOLATE", "POS_STATE_GUIDE",
                                         "POS_STATE_DRONE", "POS_STATE_SIMULATE", "POS_STATE_CATCHUP",     "POS_STATE_Unknown"};
    static char buffer[32];
    return StateName(kNames, 7, state, "POS_STATE_", buffer, sizeof buffer);
}
