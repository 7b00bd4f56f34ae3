// The police radio: each report of the cop AI or the chase driver becomes one to four speech
// events whose masks say which unit speaks, about which car, how fast and where.
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/calltrace.h"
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

void Speech::FollowUp(uint32_t x) {
    if (Draw100() > 20) Post(13, 1, int(x));
}

void Speech::SpeedReport(uint32_t x, uint32_t y, uint32_t z, int speed) {
    RadioClick();
    if (speed < 70)
        Post(7, 2, int(y), int(z));
    else
        Post(15, 3, int(y), int(z), SpeedMask(speed));
    FollowUp(x);
    RadioClick();
}

void Speech::Speeding(uint32_t x, uint32_t y, uint32_t z, int speed) {
    RadioClick();
    Post(15, 3, int(y), int(z), SpeedMask(speed));
    if (Draw100() > 20)
        Post(90, 1, int(x));
    else if (Draw100() > 50)
        Post(91, 1, int(x));
    RadioClick();
}

void Speech::ArrestLine(uint32_t y, uint32_t z, int r100, int v) {
    if (r100 < 51 || v == 0)
        Post(178, 3, 1, int(y), int(z));
    else
        Post(188, 3, int(y), int(z), v);
}

void Speech::PoliceRadio(int kind, int u, int, int, int, int colour, int carMask, int speed, int n, int,
                         int location) {
    m_last = Request{kind, u, n, location, speed};
    CallTrace_Note("Speech::PoliceRadio", kind);
    int v = FilterSuspectMask(carMask);
    GameRules* rules = gameRules();
    if (rules && rules->IsReplay()) return;
    const int r100 = Draw100();
    const int r2 = int(ms_random() % 2);
    if (!m_ready || m_radioAllowance <= m_queued) return;
    // A unit that was never given out (a reserved id still -1) has no masks: the report is dropped.
    if (u < 0 || u > 3) return;

    const int32_t now = SimClock::Get().GetTicks();
    const int repeat = u == m_lastUnit && now - m_lastUnitTick < kRepeatTicks ? 2 : 1;
    m_lastUnit = u;
    m_lastUnitTick = now;

    const uint32_t x = ms_maskX[u], y = ms_maskY[u], z = ms_maskZ[u];
    if (v == 0x400000 && (z == 0x20 || z == 4 || z == 2)) v = 0;
    if (location == 234) location = -1;
    if (z == 4 && LanguageField() == 1 && (location == 90 || location == 40)) location = -1;
    const int Y = int(y), Z = int(z), X = int(x);

    switch (kind) {
        case 0:
            RadioClick();
            if (location == -1)
                Post(41, 3, Y, Z, repeat);
            else
                Post(42, 4, location, Z, Y, repeat);
            FollowUp(x);
            RadioClick();
            break;
        case 1:
            m_latches[3] = 1;
            if (r100 < 71 || speed < 100) {
                if (colour == 0 || r100 > 80) {
                    SpeedReport(x, y, z, speed);
                } else if ((r100 < 31 && colour != 0x2000) || v == 0) {
                    if (colour == 0x2000) {
                        SpeedReport(x, y, z, speed);
                    } else {
                        RadioClick();
                        int k = 1;
                        if (IsGroupMask(uint32_t(v))) k = Draw100() > 70 ? 1 : 2;
                        Post(16, 4, Y, Z, k, colour);
                        if (Draw100() > 50) Post(13, 1, X);
                        RadioClick();
                    }
                } else {
                    RadioClick();
                    Post(17, 5, Y, Z, n, colour, v);
                    if (Draw100() > 50 && n != 1) Post(13, 1, X);
                    RadioClick();
                }
            } else {
                Speeding(x, y, z, speed);
            }
            break;
        case 2:
            if (r100 < 71 || speed < 100) {
                if (v == 0 || colour == 0) {
                    SpeedReport(x, y, z, speed);
                } else {
                    RadioClick();
                    Post(199, 5, Z, Y, v, colour, repeat);
                    FollowUp(x);
                    RadioClick();
                }
            } else {
                Speeding(x, y, z, speed);
            }
            break;
        case 3:
            m_latches[3] = 1;
            RadioClick();
            Post(11, 3, Y, Z, location == -1 ? 0 : location);
            if (Draw100() > 20) Post(r100 < 51 ? 85 : 86, 1, X);
            RadioClick();
            break;
        case 4:
        case 18:
        case 19:
            Roadblock(kind, ms_maskY[u + r2], z, n, location);
            break;
        case 5:
            RadioClick();
            Post(34, 3, Y, Z, n);
            RadioClick();
            break;
        case 6:
            RadioClick();
            Post(33, 3, Y, Z, repeat);
            RadioClick();
            break;
        case 7:
            StopSpeech();
            Post(206, 0);
            Post(221, 0);
            RadioClick();
            ArrestLine(y, z, r100, v);
            FollowUp(x);
            RadioClick();
            for (int c : {int(kChannelPlayer), int(kChannelOpponent)}) {
                gMixChannels[c].current = 0.0f;
                gMixChannels[c].target = 0.0f;
            }
            AudioClc_ApplyChannelVolumes();
            AudioClc_StopAllSounds();
            AudioClc_MuteSirens(1);
            m_radioAllowance = 0;
            break;
        case 8:
            RadioClick();
            Post(63, 3, Y, Z, repeat);
            RadioClick();
            break;
        case 9:
            RadioClick();
            Post(187, 3, Y, Z, repeat);
            RadioClick();
            break;
        case 10:
            RadioClick();
            if (m_kind10State == 2 && location != -1) {
                Post(56, 4, Y, Z, n, location);
                m_kind10State = 0;
            } else if (m_kind10State == 1 && speed > 100) {
                Post(47, 4, Y, Z, SpeedMask(speed), repeat);
                m_kind10State = 2;
            } else {
                Post(50, 3, Y, Z, repeat);
                m_kind10State = 1;
            }
            RadioClick();
            break;
        case 11:
            RadioClick();
            Post(58, 3, Y, Z, repeat);
            RadioClick();
            break;
        case 12:
            RadioClick();
            ArrestLine(y, z, r100, v);
            RadioClick();
            break;
        case 13:
            RadioClick();
            Post(53, 3, Y, Z, repeat);
            RadioClick();
            break;
        case 14:
            RadioClick();
            Post(202, 1, X);
            RadioClick();
            break;
        case 15:
            RadioClick();
            Post(72, 0);
            RadioClick();
            break;
        case 16:
            if (location == -1 || r100 < 36 || m_kind16Mark == location) {
                if (speed <= 100) {
                    if (speed <= 30 || m_kind16Mark == 4) break;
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
                Post(109, 1, location);
                m_kind16Mark = location;
            }
            RadioClick();
            break;
        case 17: {
            const int zr = u + r2 < 4 ? int(ms_maskZ[u + r2]) : 0;
            RadioClick();
            if (location == -1)
                Post(173, 3, zr, n, Y);
            else
                Post(40, 4, zr, n, Y, location);
            if (location == -1)
                Post(73, 0);
            else
                Post(170, 1, location);
            RadioClick();
            break;
        }
        case 20:
            RadioClick();
            Post(37, 3, Y, Z, n);
            RadioClick();
            break;
        case 21:
            RadioClick();
            Post(31, 3, repeat, Y, Z);
            FollowUp(x);
            RadioClick();
            break;
        case 22:
            RadioClick();
            Post(201, 1, X);
            RadioClick();
            break;
        case 23:
            Post(219, 0);
            break;
        case 24:
        case 25: {
            int f = 0;
            while (f < 2 && (f == m_firstUnit || f == m_secondUnit)) ++f;
            const int y5 = int(ms_maskY[5]), zf = int(ms_maskZ[f]);
            RadioClick();
            if (kind == 25)
                Post(19, 3, zf, y5, X);
            else if (r100 < 71)
                r100 < 26 ? Post(28, 1, Z) : Post(23, 3, Y, Z, repeat);
            else
                Post(25, 3, y5, zf, X);
            RadioClick();
            break;
        }
        case 26:
            RadioClick();
            Post(103, 0);
            RadioClick();
            break;
        case 27:
            Post(206, 0);
            break;
        case 28:
            RadioClick();
            Post(32, 3, repeat, Y, Z);
            FollowUp(x);
            RadioClick();
            break;
        default:
            break;
    }
}

// Kinds 4, 18 and 19: a roadblock is set up, with or without its place.
void Speech::Roadblock(int kind, uint32_t yr, uint32_t z, int n, int location) {
    const int Y = int(yr), Z = int(z);
    RadioClick();
    const int withPlace = kind == 4 ? 35 : kind == 18 ? 38 : 39;
    const int withoutPlace = kind == 4 ? 172 : kind == 18 ? 174 : 175;
    if (location == -1)
        Post(withoutPlace, 3, Y, Z, n);
    else
        Post(withPlace, 4, Y, Z, n, location);
    if (kind == 4) {
        if (location == -1)
            Post(171, 0);
        else
            Post(71, 1, location);
    } else {
        if (location == -1)
            Post(73, 0);
        else
            Post(170, 1, location);
    }
    RadioClick();
}
