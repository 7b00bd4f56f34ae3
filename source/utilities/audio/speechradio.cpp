// The police radio: each report of the cop AI or the chase driver becomes one to four speech
// events whose masks say which unit speaks, about which car, how fast and where.
#include "snd/sndsys.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

int LanguageField() {
    GameRules* rules = gameRules();
    return rules ? rules->GetData(kLanguage) : 0;
}

}  // namespace

int Speech::Draw100() { return int(ms_random() % 100); }

void Speech::RadioClick() {
    if (Draw100() > 50) Post(222, 0);
}

int Speech::FilterSuspectMask(int carMask) {
    if (carMask == 0x800 || carMask == 8 || carMask == 0x100000) return 0;
    if (carMask == 0x80000 && LanguageField() != 0) return 0;
    return carMask;
}

bool Speech::IsGroupMask(uint32_t mask) {
    switch (mask) {
        case 0x2: case 0x4: case 0x10: case 0x40: case 0x80: case 0x100: case 0x200: case 0x1000: case 0x4000:
        case 0x400000: case 0x2000000: case 0x4000000: case 0x20000000:
            return true;
        default:
            return false;
    }
}

int Speech::AssignUnitId(uint8_t second, int key) {
    int id = 0;
    while (id < 2 && (id == m_firstUnit || id == m_secondUnit)) ++id;
    if (key == m_firstKey) id = m_firstUnit;
    if (!second) {
        m_firstUnit = id;
        m_firstKey = key;
        m_driverFlags[0] = 0;
    } else {
        m_secondUnit = id;
    }
    return id;
}

int Speech::GetChasingPlayer(const AI::Chase* chase) {
    if (!chase || chase->getNumCops() < 1) return -1;
    AI::System* ai = aiSystem();
    if (!ai) return -1;
    const AI::Entity* cop = chase->getCop(0);
    if (!cop) return -1;
    if (cop == ai->getLocalHumanCar(0)) return 0;
    if (cop == ai->getLocalHumanCar(1)) return 1;
    return -1;
}

// One report as the radio says it: the speaking unit's masks, the draws made for it and what
// is known of the suspect.
struct Speech::RadioLine {
    int u;
    int r100, r2;  // the two draws every report makes
    int repeat;    // 2 when the unit spoke within the last 20 s, else 1
    int n;         // passed through by the sender
    int colour, v, speed, location;
    int x, y, z;   // the unit's masks
};

namespace {

// The kinds that say one event between clicks. Parameters by letter: Y, Z, n (the repeat
// value), N (the sender's number), X.
struct SimpleKind {
    int kind, event;
    const char* params;
    bool followUp, clicks;
};
const SimpleKind kSimpleKinds[] = {
    {5, 34, "YZN", false, true},   {6, 33, "YZn", false, true},  {8, 63, "YZn", false, true},
    {9, 187, "YZn", false, true},  {11, 58, "YZn", false, true}, {13, 53, "YZn", false, true},
    {14, 202, "X", false, true},   {15, 72, "", false, true},    {20, 37, "YZN", false, true},
    {21, 31, "nYZ", true, true},   {22, 201, "X", false, true},  {23, 219, "", false, false},
    {26, 103, "", false, true},    {27, 206, "", false, false},  {28, 32, "nYZ", true, true},
};

}  // namespace

void Speech::FollowUp(const RadioLine& l) {
    if (Draw100() > 20) Post(13, 1, l.x);
}

void Speech::SpeedReport(const RadioLine& l) {
    RadioClick();
    if (l.speed < 70)
        Post(7, 2, l.y, l.z);
    else
        Post(15, 3, l.y, l.z, SpeedMask(l.speed));
    FollowUp(l);
    RadioClick();
}

void Speech::Speeding(const RadioLine& l) {
    RadioClick();
    Post(15, 3, l.y, l.z, SpeedMask(l.speed));
    if (Draw100() > 20)
        Post(90, 1, l.x);
    else if (Draw100() > 50)
        Post(91, 1, l.x);
    RadioClick();
}

void Speech::ArrestLine(const RadioLine& l) {
    if (l.r100 < 51 || l.v == 0)
        Post(178, 3, 1, l.y, l.z);
    else
        Post(188, 3, l.y, l.z, l.v);
}

bool Speech::RadioSimpleKind(int kind, const RadioLine& l) {
    for (const SimpleKind& k : kSimpleKinds) {
        if (k.kind != kind) continue;
        int p[5] = {};
        int count = 0;
        for (const char* c = k.params; *c && count < 5; ++c)
            p[count++] = *c == 'Y' ? l.y : *c == 'Z' ? l.z : *c == 'n' ? l.repeat : *c == 'N' ? l.n : l.x;
        if (k.clicks) RadioClick();
        Post(k.event, count, p[0], p[1], p[2], p[3], p[4]);
        if (k.followUp) FollowUp(l);
        if (k.clicks) RadioClick();
        return true;
    }
    return false;
}

void Speech::PoliceRadio(int kind, int u, int, int, int, int colour, int carMask, int speed, int n, int,
                         int location) {
    if (ms_radioWatcher) ms_radioWatcher(Request{kind, u, n, location, speed});
    CallTrace_Note("Speech::PoliceRadio", kind);
    int v = FilterSuspectMask(carMask);
    GameRules* rules = gameRules();
    if (rules && rules->IsReplay()) return;
    const int r100 = Draw100();
    const int r2 = int(ms_random() % 2);
    if (!m_ready || m_radioAllowance <= m_queued) return;
    // A unit that was never given out (a reserved id still -1) has no masks: the report is dropped.
    if (u < 0 || u > 3) return;
    DEBUGPRINTF("Speech::PoliceRadio: kind %d from unit %d at sound tick %u\n", kind, u, unsigned(SNDI_tick));

    const int32_t now = SimClock::Get().GetTicks();
    const int repeat = u == m_lastUnit && now - m_lastUnitTick < kRepeatTicks ? 2 : 1;
    m_lastUnit = u;
    m_lastUnitTick = now;

    const uint32_t z = ms_maskZ[u];
    if (v == 0x400000 && (z == 0x20 || z == 4 || z == 2)) v = 0;
    if (location == 234) location = -1;
    if (z == 4 && LanguageField() == 1 && (location == 90 || location == 40)) location = -1;
    const RadioLine l = {u, r100, r2, repeat, n, colour, v, speed, location,
                         int(ms_maskX[u]), int(ms_maskY[u]), int(z)};

    if (RadioSimpleKind(kind, l)) return;
    switch (kind) {
        case 0: RadioPlace(l); break;
        case 1: RadioSuspect(l); break;
        case 2: RadioKnownSuspect(l); break;
        case 3: RadioJoin(l); break;
        case 4:
        case 17:
        case 18:
        case 19: RadioRoadblock(kind, l); break;
        case 7: RadioArrest(l); break;
        case 10: RadioChase(l); break;
        case 12:
            RadioClick();
            ArrestLine(l);
            RadioClick();
            break;
        case 16: RadioSpeedOrPlace(l); break;
        case 24:
        case 25: RadioFreeUnit(kind, l); break;
        default: break;
    }
}

void Speech::AreaSentence() {
    CallTrace_Note("Speech::AreaSentence");
    GameRules* rules = gameRules();
    if (rules && rules->IsReplay()) return;
    if (!m_ready || m_radioAllowance <= m_queued) return;
    Post(221, 0);
}

void Speech::RadioPlace(const RadioLine& l) {
    RadioClick();
    if (l.location == -1)
        Post(41, 3, l.y, l.z, l.repeat);
    else
        Post(42, 4, l.location, l.z, l.y, l.repeat);
    FollowUp(l);
    RadioClick();
}

void Speech::RadioSuspect(const RadioLine& l) {
    m_latches[3] = 1;
    if (!(l.r100 < 71 || l.speed < 100)) {
        Speeding(l);
    } else if (l.colour == 0 || l.r100 > 80) {
        SpeedReport(l);
    } else if ((l.r100 < 31 && l.colour != 0x2000) || l.v == 0) {
        if (l.colour == 0x2000) {
            SpeedReport(l);
            return;
        }
        RadioClick();
        int k = 1;
        if (IsGroupMask(uint32_t(l.v))) k = Draw100() > 70 ? 1 : 2;
        Post(16, 4, l.y, l.z, k, l.colour);
        if (Draw100() > 50) Post(13, 1, l.x);
        RadioClick();
    } else {
        RadioClick();
        Post(17, 5, l.y, l.z, l.n, l.colour, l.v);
        if (Draw100() > 50 && l.n != 1) Post(13, 1, l.x);
        RadioClick();
    }
}

void Speech::RadioKnownSuspect(const RadioLine& l) {
    if (!(l.r100 < 71 || l.speed < 100)) {
        Speeding(l);
    } else if (l.v == 0 || l.colour == 0) {
        SpeedReport(l);
    } else {
        RadioClick();
        Post(199, 5, l.z, l.y, l.v, l.colour, l.repeat);
        FollowUp(l);
        RadioClick();
    }
}

void Speech::RadioJoin(const RadioLine& l) {
    m_latches[3] = 1;
    RadioClick();
    Post(11, 3, l.y, l.z, l.location == -1 ? 0 : l.location);
    if (Draw100() > 20) Post(l.r100 < 51 ? 85 : 86, 1, l.x);
    RadioClick();
}

// The arrest ends the radio and the chase's sounds for the rest of the level.
void Speech::RadioArrest(const RadioLine& l) {
    StopSpeech();
    Post(206, 0);
    Post(221, 0);
    RadioClick();
    ArrestLine(l);
    FollowUp(l);
    RadioClick();
    for (int c : {int(kChannelPlayer), int(kChannelOpponent)}) {
        gMixChannels[c].current = 0.0f;
        gMixChannels[c].target = 0.0f;
    }
    AudioClc_ApplyChannelVolumes();
    AudioClc_StopAllSounds();
    AudioClc_MuteSirens(1);
    m_radioAllowance = 0;
}

// Kind 10 cycles: the chase line, then the speed at high speed, then the place.
void Speech::RadioChase(const RadioLine& l) {
    RadioClick();
    if (m_kind10State == 2 && l.location != -1) {
        Post(56, 4, l.y, l.z, l.n, l.location);
        m_kind10State = 0;
    } else if (m_kind10State == 1 && l.speed > 100) {
        Post(47, 4, l.y, l.z, SpeedMask(l.speed), l.repeat);
        m_kind10State = 2;
    } else {
        Post(50, 3, l.y, l.z, l.repeat);
        m_kind10State = 1;
    }
    RadioClick();
}

// Kind 16 says a new place, or else a speed mark it has not just said.
void Speech::RadioSpeedOrPlace(const RadioLine& l) {
    if (l.location == -1 || l.r100 < 36 || m_kind16Mark == l.location) {
        if (l.speed <= 100) {
            if (l.speed <= 30 || m_kind16Mark == 4) return;
            RadioClick();
            m_kind16Mark = 4;
            Post(112, 1, 4);
        } else {
            RadioClick();
            m_kind16Mark = m_kind16Mark == 8 ? 0x80 : 8;
            Post(112, 1, m_kind16Mark);
        }
    } else {
        RadioClick();
        Post(109, 1, l.location);
        m_kind16Mark = l.location;
    }
    RadioClick();
}

// Kinds 4, 17, 18 and 19: a roadblock is set up, with or without its place. The speaking unit
// is u or the one after it (r2); Z has no entry after the roadblock unit's.
void Speech::RadioRoadblock(int kind, const RadioLine& l) {
    const int next = l.u + l.r2;
    const int yr = int(ms_maskY[next]);
    const int zr = next < 4 ? int(ms_maskZ[next]) : 0;
    const bool place = l.location != -1;
    RadioClick();
    if (kind == 17) {
        if (place)
            Post(40, 4, zr, l.n, l.y, l.location);
        else
            Post(173, 3, zr, l.n, l.y);
    } else {
        const int withPlace = kind == 4 ? 35 : kind == 18 ? 38 : 39;
        const int without = kind == 4 ? 172 : kind == 18 ? 174 : 175;
        if (place)
            Post(withPlace, 4, yr, l.z, l.n, l.location);
        else
            Post(without, 3, yr, l.z, l.n);
    }
    if (place)
        Post(kind == 4 ? 71 : 170, 1, l.location);
    else
        Post(kind == 4 ? 171 : 73, 0);
    RadioClick();
}

// Kinds 24 and 25 may speak of the unit that neither chase holds.
void Speech::RadioFreeUnit(int kind, const RadioLine& l) {
    int f = 0;
    while (f < 2 && (f == m_firstUnit || f == m_secondUnit)) ++f;
    const int y5 = int(ms_maskY[5]), zf = int(ms_maskZ[f]);
    RadioClick();
    if (kind == 25)
        Post(19, 3, zf, y5, l.x);
    else if (l.r100 >= 71)
        Post(25, 3, y5, zf, l.x);
    else if (l.r100 < 26)
        Post(28, 1, l.z);
    else
        Post(23, 3, l.y, l.z, l.repeat);
    RadioClick();
}
