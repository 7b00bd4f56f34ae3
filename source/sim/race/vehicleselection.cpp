// How many cars of each kind race, and which vehicle each of them drives.
#include "source/sim/race/vehicleselection.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cmn/tarn/rand.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/race.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kRaceTypeKnockOut = 1, kRaceTypeCopVsPerp = 6, kCopsCeiling = 12, kMaxCops = 8, kTrafficSlots = 4,
       kOptionTraffic = 3, kMaxPrototypeDraws = 64 };

VehicleId* Table() {
    VehicleManager* m = vehicleManager();
    return m ? m->GetVehicleIdTable() : nullptr;
}

int ClassOf(int id) {
    const VehicleIdRecord* r = VehicleSelection_Record(id);
    return r ? r->mClass : -1;
}

bool HasCopSkin(int id) {
    const VehicleIdRecord* r = VehicleSelection_Record(id);
    return r && r->mHasCopSkin;
}

bool HasSkins(int id) {
    const VehicleIdRecord* r = VehicleSelection_Record(id);
    return r && r->mSkinCount > 0;
}

// A record whose vehicle the AI's model table does not name cannot be built into a car: the
// race never draws it.
bool Buildable(const VehicleIdRecord* r) { return AI::ValidCarModel(r->mId) >= 0; }

// Draws one of the candidates that is not yet in the selection; -1 when all are.
int DrawAbsent(std::vector<int> candidates, const VehicleSelection& sel) {
    // Each pass returns or removes one candidate, so the loop ends after at most as many draws as
    // there are candidates. The vector is a copy, which leaves the caller's list whole.
    while (!candidates.empty()) {
        const int i = int(RAND_get() % uint32_t(candidates.size()));
        const int id = candidates[i];
        if (!sel.Present(id)) return id;
        candidates[i] = candidates.back();
        candidates.pop_back();
    }
    return -1;
}

// The cop-capable vehicles a class offers, in table order.
std::vector<int> CopVehiclesOfClass(int carClass, int humansClass) {
    std::vector<int> out;
    // Humans of class 1 meet a fixed pair from class 2. AddCopVehicles takes the first absent id
    // from another class, so 16 goes before 8.
    if (humansClass == kClass1 && carClass == kClass2) {
        for (int id : {16, 8})
            if (VehicleSelection_Record(id)) out.push_back(id);
        return out;
    }
    VehicleId* table = Table();
    for (int i = 0; table && i < table->GetCount(); ++i) {
        const VehicleIdRecord* r = table->GetRecord(i);
        if (r->mClass == carClass && !r->mTraffic && r->mHasCopSkin && Buildable(r)) out.push_back(r->mId);
    }
    return out;
}

// Leaves out vehicles already selected, so the result is out of date once one of them is added;
// AddClassRacers builds it anew for each draw.
std::vector<int> RacerVehiclesOfClass(int carClass, const VehicleSelection& sel) {
    std::vector<int> out;
    VehicleId* table = Table();
    for (int i = 0; table && i < table->GetCount(); ++i) {
        const VehicleIdRecord* r = table->GetRecord(i);
        if (r->mClass == carClass && !r->mTraffic && !sel.Present(r->mId) && Buildable(r)) out.push_back(r->mId);
    }
    return out;
}

}  // namespace

const VehicleIdRecord* VehicleSelection_Record(int id) {
    VehicleId* table = Table();
    for (int i = 0; table && i < table->GetCount(); ++i)
        if (table->GetRecord(i)->mId == id) return table->GetRecord(i);
    return nullptr;
}

// ---- the selection record -------------------------------------------------------------------

int VehicleSelection::FindFree() const {
    for (int i = 0; i < kEntries; ++i)
        if (vehicleIds[i] == -1) return i;
    return -1;
}

// -1 marks an empty entry, so asking for -1 must find nothing rather than the first free place.
int VehicleSelection::IndexOf(int id) const {
    for (int i = 0; i < kEntries; ++i)
        if (vehicleIds[i] != -1 && vehicleIds[i] == id) return i;
    return -1;
}

int VehicleSelection::Count() const {
    int n = 0;
    for (int id : vehicleIds) n += id != -1;
    return n;
}

// A vehicle must have one entry only: IndexOf stops at the first, so uses would never reach a
// second. When the entries are full the id is dropped.
void VehicleSelection::Add(int id) {
    SSASSERT(!Present(id), "Vehicle Not Present");
    const int i = FindFree();
    if (i != -1) vehicleIds[i] = id;
}

int VehicleSelection::GetVariationCount(int id) const {
    const int i = IndexOf(id);
    return i == -1 ? 0 : variationCount[i];
}

int VehicleSelection::GetVariationsLeft(int id) const {
    const int i = IndexOf(id);
    return i == -1 ? 0 : std::max(0, int(kMaxVariations) - variationCount[i]);
}

// roleCounts must be one of this selection's own arrays, since the same index serves both.
// variationCount keeps the total over the roles, while the role count is taken down again by
// TakeUse. An absent vehicle is ignored, so Add has to come first.
void VehicleSelection::AddUse(int id, int32_t* roleCounts) {
    const int i = IndexOf(id);
    if (i == -1) return;
    SSASSERT(variationCount[i] < kMaxVariations, "variationCount[i]<kMaxVariations");
    ++variationCount[i];
    ++roleCounts[i];
}

int VehicleSelection::GetCopVariationsLeft() const {
    int left = 0;
    for (int i = 0; i < kEntries; ++i)
        if (vehicleIds[i] != -1 && HasCopSkin(vehicleIds[i])) left += std::max(0, kMaxVariations - variationCount[i]);
    return left;
}

// ---- the race's selection -------------------------------------------------------------------

void Race::SetUpCarCounts() {
    GameRules& rules = *gameRules();
    const int h = rules.GetNumHumanPlayers();
    int r = rules.GetNumAIRacers();
    int p = 0;
    // Reads r as it stands at the call, so a cop race must set its 6 racers first. With 6 racers
    // and 1 human it gives 5; with no racers and 1 human, 11 is cut to 8.
    const auto copFormula = [&] { return std::min(kCopsCeiling - r - h, int(kMaxCops)); };
    const int type = rules.GetRaceType();
    if (type == kRaceTypeCopVsPerp) {
        p = copFormula();
    } else {
        bool readOptions = true;
        if (IsCopRace()) {
            if (rules.IsCareerMode())
                SSASSERT(rules.GetGameMode() != kChampionshipChallenge,
                         "this is contradictory championship has no cops of any kind");
            else
                r = 6;
            p = copFormula();
            // Cop races keep their counts: the knock-out adjustment and the ARG_AICOPS switch are
            // both passed over.
            readOptions = false;
        } else if (rules.IsCareerMode()) {
            if (rules.GetGameMode() != kChampionshipChallenge) p = copFormula();
        } else if (rules.GetData(kCops) == 0) {
            // Without cops the racers fill the field to 8 cars: 2 humans get 6. A race with one
            // opponent or none stays as it was asked for.
            if (type != kRaceTypeKnockOut && r > 1) r = 8 - h;
        } else {
            p = copFormula();
        }
        if (readOptions) {
            // With several players a knock-out race has one lap and one opponent fewer, and the
            // shorter lap count is written into the rules themselves.
            if (type == kRaceTypeKnockOut && rules.GetData(kNumPlayers) > 1) {
                rules.SetData(kNumLaps, rules.GetNumLaps() - 1);
                --r;
            }
            if (ArgManager::IsSet(ARG_AICOPS)) {
                DebugPrintf("\r\n\r\n AICops command switch is very dangerous!!\r\n\r\n");
                p = std::atoi(ArgManager::GetValue(ARG_AICOPS));
            }
        }
    }
    int t = rules.GetData(kTraffic) == 0 ? 0 : int(kTrafficSlots);
    if (ArgManager::IsSet(ARG_TRAFFIC)) {
        rules.SetData(kTraffic, kOptionTraffic);
        t = kTrafficSlots;
    }
    // Options and odd set-ups can ask for more cars than there are slots: every car needs one.
    const int asked = r + p + t;
    // Racers are served first, then cops, then traffic. With 24 slots, 2 humans and a request for
    // 6 racers, 20 cops and 4 traffic cars, the cops are cut to 16 and traffic to 0. std::clamp
    // needs an upper bound not below the lower one, so h must not exceed the slots.
    r = std::clamp(r, 0, int(kMaxCars) - h);
    p = std::clamp(p, 0, int(kMaxCars) - h - r);
    t = std::clamp(t, 0, int(kMaxCars) - h - r - p);
    if (r + p + t != asked)
        DebugPrintf("RACEMANAGER: car counts cut to fit %d slots: %d racers, %d cops, %d traffic\n", int(kMaxCars), r,
                    p, t);
    rules.SetData(kNumOpps, r);
    rules.SetNumCops(p);
    rules.SetNumTrafficCars(t);
    rules.SetNumCars(h + r + p);
}

int Race::ChooseRacerAI(int car) {
    CarSlot* slot = gameRules()->GetCarSlot(car);
    AI::System* ai = aiSystem();
    if (!slot || !ai) return -1;
    // The draw is written into the slot at once, so a repeated call replaces it; SelectVehicles
    // relies on this.
    slot->mAIPrototype = IsCopRace() ? ai->RandomPerpProtoId() : ai->RandomRacerProtoId(0, 9);
    return slot->mAIPrototype;
}

namespace {

// The humans' class (the lowest class among the vehicles they brought) and the last of them.
int HumansClass(const VehicleSelection& sel, int* last) {
    int m = kClass5;
    *last = 0;
    for (int i = 0; i < VehicleSelection::kEntries; ++i) {
        const int id = sel.GetId(i);
        if (id == -1) continue;
        const int c = ClassOf(id);
        if (c >= kClass1 && c < m) m = c;
        *last = id;
    }
    return m;
}

// Adds cop vehicles until the cop-skinned uses cover every cop, drawn close to the humans' class
// m; uses racers keep of the `same` vehicle do not count. Returns the cops the race can have.
int AddCopVehicles(VehicleSelection* sel, int m, int same, int racers, int cops) {
    GameRules& rules = *gameRules();
    while (sel->Count() < VehicleSelection::kEntries) {
        int available = sel->GetCopVariationsLeft();
        // Racers get their uses after the cops, so theirs are set aside here: if the shared
        // vehicle has 7 uses left and 6 racers will drive it, only 1 counts for the cops.
        if (same != -1 && HasCopSkin(same) && sel->Present(same))
            available -= std::min(racers, sel->GetVariationsLeft(same));
        if (available >= cops) break;
        int added = -1;
        // The search goes from the humans' class up to class 5, or down to class 1 when they are
        // in class 5. From class 3 it tries 3, 4 and 5, never 2.
        const bool down = m == kClass5;
        for (int c = m; added == -1 && c >= kClass1 && c <= kClass5; c += down ? -1 : 1) {
            std::vector<int> offer = CopVehiclesOfClass(c, m);
            if (c == m) {
                // Only the humans' own class gives a random vehicle; other classes offer their
                // first absent one, in the order of the list.
                added = DrawAbsent(offer, *sel);
            } else {
                for (int id : offer)
                    if (!sel->Present(id)) {
                        added = id;
                        break;
                    }
            }
        }
        // No class has a new cop vehicle: the race has as many cops as there are uses.
        if (added == -1) {
            const int fewer = std::max(available, 0);
            DebugPrintf("RACEMANAGER: only %d cop vehicle uses for %d cops\n", fewer, cops);
            rules.SetNumCops(fewer);
            // Both counts drop by the same number: 8 cops with 5 uses leave 5, and the car total
            // falls by 3. SelectVehicles reads the cop count again afterwards.
            rules.SetNumCars(rules.GetNumCars() - (cops - fewer));
            return fewer;
        }
        sel->Add(added);
    }
    return cops;
}

// Gives the cops their vehicles: two roadblock cops at most, the rest plain.
void AddCopUses(VehicleSelection* sel, int cops, int same, int racers) {
    // Holds back one use for each racer when they are to drive this vehicle. With 1 use taken and
    // 6 racers, 7 is below 8, so one cop still fits and then no more.
    const auto reservedForRacers = [&](int id) { return id == same ? racers : 0; };
    // The split must agree with SelectVehicles, which makes the last two cops roadblocks: 5 cops
    // give 3 plain and 2 roadblock uses, a single cop one roadblock use.
    const int roadblocks = std::min(cops, 2);
    const int plainCops = std::max(cops - 2, 0);
    const auto copEntry = [&]() -> int {
        for (int i = 0; i < VehicleSelection::kEntries; ++i) {
            const int id = sel->GetId(i);
            if (id != -1 && HasCopSkin(id) && sel->variationCount[i] + reservedForRacers(id) < 8) return id;
        }
        return -1;
    };
    for (int i = 0; i < plainCops; ++i)
        if (const int id = copEntry(); id != -1) sel->AddCop(id);
    for (int i = 0; i < roadblocks; ++i)
        if (const int id = copEntry(); id != -1) sel->AddRoadblock(id);
}

// A career race: the opponents' vehicles come from the career's list, in its order.
void AddCareerRacers(VehicleSelection* sel, int racers) {
    const int n = std::clamp(int(gCareerOppCarList.count), 0, int(kMaxCars));
    std::vector<int> list(gCareerOppCarList.ids, gCareerOppCarList.ids + n);
    for (int id : list) SSASSERT(id != -1, "Vehicle ID is unknown");
    std::vector<int> known;
    for (int id : list)
        if (id != -1) known.push_back(id);
    // The free entries go to random career vehicles; list order matters only in the loop below,
    // where the racers are dealt out.
    while (sel->Count() < VehicleSelection::kEntries) {
        const int id = DrawAbsent(known, *sel);
        if (id == -1) break;
        sel->Add(id);
    }
    // -1 makes the first racer start at index 0. Each later one starts after the last place used
    // and wraps: in a list of 3, index 0 is followed by 1, 2 and then 0 again.
    int place = -1;
    for (int racer = 0; racer < racers; ++racer) {
        for (int k = 1; k <= n; ++k) {
            const int at = (place + k) % n;
            const int id = list[at];
            if (id != -1 && sel->Present(id) && HasSkins(id) && sel->GetVariationCount(id) < 8) {
                sel->AddRacer(id);
                place = at;
                break;
            }
        }
    }
}

// The opponents drive vehicles of the chosen class (the humans' for a random class), or the
// humans' last vehicle for "same".
void AddClassRacers(VehicleSelection* sel, int racers, int occ, int m, int last) {
    const int racerClass = occ == kRandomClass ? m : occ;
    if (occ != kClassSame) {
        while (sel->FindFree() != -1) {
            const int id = DrawAbsent(RacerVehiclesOfClass(racerClass, *sel), *sel);
            if (id == -1) break;
            sel->Add(id);
        }
    }
    // FindFree hands out the lowest free index, so the vehicles fill the entries from the front
    // and every index below the count is in use.
    const int inUse = sel->Count();
    int entry = -1;
    for (int racer = 0; racer < racers && inUse > 0; ++racer) {
        for (int k = 1; k <= 4; ++k) {
            // Moves on from the entry used last, so racers are spread over the fitting vehicles;
            // with 3 in use, entry 2 is followed by 0.
            const int at = (entry + k) % inUse;
            const int id = sel->GetId(at);
            const bool fits = occ == kClassSame ? id == last : ClassOf(id) == racerClass;
            if (HasSkins(id) && fits && sel->variationCount[at] < 8) {
                sel->AddRacer(id);
                entry = at;
                break;
            }
        }
    }
}

}  // namespace

// occ is a vehicle id when below kClass1, otherwise a class, kRandomClass or kClassSame. The
// humans' vehicles must already be in the selection, because the class to draw from is read off
// them. Cops are served before racers, so a vehicle the racers are known to need is worked out
// first and passed along with their number.
void Race::ChooseOpponentVehicles(VehicleSelection* sel, int racers, int cops, int occ) {
    int last = 0;
    const int m = HumansClass(*sel, &last);
    int same = -1;
    if (racers > 0) {
        if (occ < kClass1) same = occ;
        else if (occ == kClassSame) same = last;
    }
    cops = AddCopVehicles(sel, m, same, racers, cops);
    AddCopUses(sel, cops, same, racers);

    if (gameRules()->IsCareerMode() && gCareerOppCarList.count > 0) {
        AddCareerRacers(sel, racers);
        return;
    }
    if (racers == 1 && occ < kClass1) {
        if (!sel->Present(occ)) sel->Add(occ);
        sel->AddRacer(occ);
        return;
    }
    if (racers <= 0) return;
    if (occ < kClass1 || occ > kClassSame) {
        SSASSERT(occ >= kClass1 && occ <= kClassSame, "opponent class out of bounds");
        occ = kRandomClass;
    }
    AddClassRacers(sel, racers, occ, m, last);
}

namespace {

// Hands out the first use left in a role's counts.
int TakeUse(VehicleSelection* sel, int32_t* roleCounts) {
    for (int i = 0; i < VehicleSelection::kEntries; ++i)
        if (sel->GetId(i) != -1 && roleCounts[i] > 0) {
            --roleCounts[i];
            return sel->GetId(i);
        }
    SSASSERT(false, "vehID != kVehicleID_Unknown");
    return -1;
}

}  // namespace

void Race::AssignRacerVehicle(VehicleSelection* sel, int car) {
    const int id = TakeUse(sel, sel->racerCount);
    if (CarSlot* slot = gameRules()->GetCarSlot(car)) slot->mVehicleId = id;
}

void Race::AssignCopVehicle(VehicleSelection* sel, int car, bool roadblock) {
    const int id = TakeUse(sel, roadblock ? sel->roadblockCount : sel->copCount);
    if (CarSlot* slot = gameRules()->GetCarSlot(car)) slot->mVehicleId = id;
}

// Lays out the slots as humans, cops, computer racers and traffic. The humans' slots must already
// hold their vehicle and cop flag. Uses are first counted in the selection, then handed out slot
// by slot, and at the end every role count must be back at zero. keepComputerCars keeps only the
// AI prototypes; vehicles are dealt out again either way.
void Race::SelectVehicles(int keepComputerCars) {
    CallTrace_Note("Race::SelectVehicles", keepComputerCars);
    GameRules& rules = *gameRules();
    SetUpCarCounts();
    const int r = rules.GetNumAIRacers();
    const int h = std::clamp(rules.GetNumHumanPlayers(), 0, int(kMaxCars));
    const int t = rules.GetNumTrafficCars();
    const int occ = rules.GetData(kOppCarClass);
    const bool net = InNetworkGame();
    VehicleSelection sel;

    for (int car = 0; car < h; ++car) {
        CarSlot* slot = rules.GetCarSlot(car);
        slot->mHuman = 1;
        slot->mTraffic = 0;
        // Human racers start behind the computer racers, who take 0 to r - 1: with 6 of them,
        // human 0 gets 6. Human cops count from 8.
        slot->mStartPosition = slot->mCop ? car + 8 : r + car;
        if (!sel.Present(slot->mVehicleId)) sel.Add(slot->mVehicleId);
        sel.AddHuman(slot->mVehicleId);
        if (!net) slot->mRemote = 0;
    }
    for (int car = h; car < kMaxCars; ++car) {
        CarSlot* slot = rules.GetCarSlot(car);
        slot->mHuman = 0;
        if (!net) slot->mRemote = 0;
    }
    ChooseOpponentVehicles(&sel, r, rules.GetNumCops(), occ);
    const int p = rules.GetNumCops();  // fewer when the vehicles cannot carry them all
    // Humans already have their vehicles, so their uses are only crossed off for the check at the
    // end.
    for (int car = 0; car < h; ++car) {
        const int i = sel.IndexOf(rules.GetCarSlot(car)->mVehicleId);
        SSASSERT(i != -1, "indx!=-1");
        if (i == -1) continue;
        SSASSERT(sel.humanCount[i] > 0, "vehSel.humanCount[indx]>0");
        if (sel.humanCount[i] > 0) --sel.humanCount[i];
    }
    int car = h;
    for (int i = 0; i < p; ++i, ++car) {
        CarSlot* slot = rules.GetCarSlot(car);
        slot->mCop = 1;
        slot->mTraffic = 0;
        slot->mStartPosition = 10 + i;
        // With 5 cops these are numbers 3 and 4; with 1 or 2 cops every one is a roadblock.
        const bool roadblock = i >= p - 2;
        slot->mRoadblock = roadblock;
        AssignCopVehicle(&sel, car, roadblock);
    }
    const int firstRacer = car;
    if (!keepComputerCars) {
        for (int i = 0; i < r; ++i) {
            // Each computer racer gets a personality of its own while there are enough to go round.
            for (int draw = 0; draw < kMaxPrototypeDraws; ++draw) {
                const int proto = ChooseRacerAI(firstRacer + i);
                bool repeated = false;
                // Compares with the racers before this one only. After the last draw a repeat is
                // accepted, and the slot keeps it.
                for (int j = 0; j < i; ++j) repeated |= rules.GetCarSlot(firstRacer + j)->mAIPrototype == proto;
                if (!repeated) break;
            }
        }
    }
    AI::System* ai = aiSystem();
    if (ai) ai->ChooseOpponentCars();
    for (int i = 0; i < r; ++i, ++car) {
        CarSlot* slot = rules.GetCarSlot(car);
        slot->mCop = 0;
        slot->mRoadblock = 0;
        slot->mTraffic = 0;
        slot->mStartPosition = i;
        AssignRacerVehicle(&sel, car);
        if (ai) ai->setOpponentModel(i, slot->mVehicleId);
    }
    for (int i = 0; i < t && car < kMaxCars; ++i, ++car) {
        CarSlot* slot = rules.GetCarSlot(car);
        slot->mCop = 0;
        slot->mRoadblock = 0;
        slot->mTraffic = 1;
        // -1 lies outside the positions given to the other cars; the vehicle of a traffic car is
        // not set here.
        slot->mStartPosition = -1;
    }
    for (int i = 0; i < VehicleSelection::kEntries; ++i) {
        // A use left over means that more were counted for a role than slots were filled with it.
        SSASSERT(sel.humanCount[i] == 0, "vehSel.humanCount[i]==0");
        SSASSERT(sel.racerCount[i] == 0, "vehSel.racerCount[i]==0");
        SSASSERT(sel.copCount[i] == 0, "vehSel.copCount[i]==0");
        SSASSERT(sel.roadblockCount[i] == 0, "vehSel.roadblockCount[i]==0");
    }
}
