// The opponents' cars of a race: models by difficulty, skins spread over colour classes.
#include <cstring>

#include "port/win/crt.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

const int kHardLeaders[] = {8, 16};
const int kEasyLeaders[] = {0, 5, 23};
const int kMediumModels[] = {19, 20, 6};
// Drawn with & 7, so the pool must keep exactly eight entries: a ninth would never come up, and a
// shorter list would be read past its end.
const int kGeneralPool[] = {3, 5, 9, 14, 0, 21, 22, 23};

// The colour class of each skin of the models opponents drive.
struct ModelSkins {
    int model;
    int count;
    int classes[12];
};
// Every model in the pools above needs a row here, as does 2, the hard leader when the player
// drives 20. Only the first count entries of a row are real; the rest are zero filled and must not
// be drawn. Classes index m_colourClassCounts, so they stay within 0 to 4.
const ModelSkins kModelSkins[] = {
    {0, 12, {1, 0, 4, 4, 3, 4, 2, 0, 3, 2, 2, 4}},
    {3, 8, {3, 3, 2, 1, 0, 2, 2, 1}},
    {5, 1, {0}},
    {6, 6, {4, 0, 4, 4, 3, 1}},
    {8, 8, {4, 1, 4, 4, 0, 4, 2, 4}},
    {9, 8, {1, 2, 1, 3, 4, 4, 4, 4}},
    {14, 8, {4, 0, 4, 1, 2, 0, 3, 1}},
    {16, 6, {4, 3, 4, 4, 1, 2}},
    {19, 8, {2, 1, 4, 4, 2, 4, 4, 3}},
    {20, 6, {0, 4, 3, 0, 4, 3}},
    {21, 9, {1, 0, 4, 3, 3, 4, 2, 0, 4}},
    {22, 8, {0, 2, 4, 2, 1, 0, 1, 4}},
    {23, 4, {0, 4, 4, 1}},
    {2, 2, {3, 1}},
};

// Null for a model without a row; callers then use skin 0 and count no colour.
const ModelSkins* SkinsOf(int model) {
    for (const ModelSkins& m : kModelSkins)
        if (m.model == model) return &m;
    return nullptr;
}

template <size_t N>
int Pick(const int (&models)[N]) {
    return models[crt_rand() % int(N)];
}

// A class of 0..3 is full with three cars; class 4 never is.
bool Full(const int32_t counts[], int c) { return c >= 0 && c < 4 && counts[c] >= 3; }

}  // namespace

void System::PrepareNetworkCars() {
    CallTrace_Note("AI::System::PrepareNetworkCars");
    ChooseOpponentCars();
}

void System::ChooseOpponentCars() {
    GameRules* rules = gameRules();
    const int difficulty = GetDifficulty();
    const CarSlot* first = rules ? rules->GetCarSlot(0) : nullptr;
    const int playerModel = first ? first->mVehicleId : -1;
    int humanSlots = 0;
    for (int i = 0; rules && i < rules->GetNumCars(); ++i) humanSlots += rules->GetCarSlot(i)->mHuman != 0;
    Server* host = server();
    // taken() refuses the player's model only with one human slot and no running server; otherwise
    // just model 5 gets that treatment.
    const bool playerTaken = !(host && host->IsRunning()) && humanSlots == 1;

    std::memset(m_colourClassCounts, 0, sizeof(m_colourClassCounts));
    crt_srand(unsigned(timeGetTime()));
    for (int s = 0; s < kNumOpponents; ++s) {
        // -1 matches no model, so taken() sees only the slots filled in this call and nothing from
        // an earlier race.
        m_opponentModels[s] = -1;
        m_opponentSkins[s] = 0;
    }
    auto taken = [&](int model) {
        if (model == 5 && playerModel == 5) return true;
        if (playerTaken && model == playerModel) return true;
        for (int s = 0; s < kNumOpponents; ++s)
            if (m_opponentModels[s] == model) return true;
        return false;
    };
    auto drawSkin = [&](int slot, bool count) {
        const ModelSkins* skins = SkinsOf(m_opponentModels[slot]);
        const int n = skins ? skins->count : 1;
        m_opponentSkins[slot] = crt_rand() % n;
        if (count && skins) ++m_colourClassCounts[skins->classes[m_opponentSkins[slot]]];
    };
    // Draws again while taken, at most the given number of draws in all.
    auto drawFree = [&](auto draw, int draws) {
        int model = draw();
        // The last draw is returned unchecked, so a duplicate can still come out when all draws
        // hit taken models; the limit keeps the loop finite.
        for (int d = 1; d < draws && taken(model); ++d) model = draw();
        return model;
    };

    // The leader.
    int leader;
    if (difficulty == 2) {
        leader = playerModel == 20 ? 2 : Pick(kHardLeaders);
    } else if (difficulty == 1) {
        leader = Pick(kMediumModels);
    } else {
        // Drawn again while it is 5 and the player drives 5; 0 and 23 are left, so the loop can
        // end.
        leader = Pick(kEasyLeaders);
        while (leader == 5 && playerModel == 5) leader = Pick(kEasyLeaders);
    }
    m_opponentModels[0] = leader;
    drawSkin(0, true);
    if (ArgManager::IsSet(ARG_AILEADER)) {
        VehicleManager* vehicles = vehicleManager();
        VehicleId* ids = vehicles ? vehicles->GetVehicleIdTable() : nullptr;
        const int named = ids ? ids->GetIdByName(ArgManager::GetValue(ARG_AILEADER)) : -1;
        // A negative id leaves the drawn leader in place. A named leader's skin is not counted, so
        // the class totals still hold the drawn leader's colour.
        if (named >= 0) {
            m_opponentModels[0] = named;
            drawSkin(0, false);
        }
    }

    // Slots 1 and 2.
    if (difficulty == 2)
        m_opponentModels[1] = Pick(kMediumModels);
    else if (difficulty == 1)
        m_opponentModels[1] = drawFree([] { return Pick(kMediumModels); }, 7);
    else
        m_opponentModels[1] = drawFree([] { return kGeneralPool[crt_rand() & 7]; }, 7);
    drawSkin(1, true);
    m_opponentModels[2] = difficulty >= 1 ? drawFree([] { return Pick(kEasyLeaders); }, 7)
                                          : drawFree([] { return kGeneralPool[crt_rand() & 7]; }, 7);
    drawSkin(2, true);

    // Slots 3 to 6: skins kept out of full colour classes where three draws allow.
    for (int s = 3; s < kNumOpponents; ++s) {
        // Counts skin draws for the whole slot, not per model. If the first model spends three
        // draws on full classes, each later model gets a single draw, full class or not: the
        // fourth draw makes this 4 and the inner loop ends.
        int skinDraws = 0;
        for (int modelDraw = 0; modelDraw < 6; ++modelDraw) {
            const int model = kGeneralPool[crt_rand() & 7];
            const ModelSkins* skins = SkinsOf(model);
            int skin = 0;
            do {
                skin = crt_rand() % (skins ? skins->count : 1);
                ++skinDraws;
            } while (skins && Full(m_colourClassCounts, skins->classes[skin]) && skinDraws < 3);
            m_opponentModels[s] = -1;  // not counted against itself
            const bool isTaken = taken(model);
            // Stored even when taken, so the sixth model is kept if no free one turned up and the
            // slot never stays empty.
            m_opponentModels[s] = model;
            m_opponentSkins[s] = skin;
            if (!isTaken) break;
        }
        // Counted once the model is settled, so skins of rejected models do not fill a class.
        if (const ModelSkins* skins = SkinsOf(m_opponentModels[s])) ++m_colourClassCounts[skins->classes[m_opponentSkins[s]]];
    }

    DEBUGPRINTF("AI::System::ChooseOpponentCars(): built %s %s\n", __DATE__, __TIME__);
    for (int s = 0; s < kNumOpponents; ++s) DEBUGPRINTF("car %d %s\n", s, CarModelName(m_opponentModels[s]));
}

}  // namespace AI
