// The race's AI entities: one per car slot (local and remote humans, computer racers or perps,
// cops), then the traffic cars, each with its car loaded and placed on the grid.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/win/crt.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aihumanracer.h"
#include "source/game_objects/ai/ainetracer.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/aiplayercop.h"
#include "source/game_objects/ai/airacer.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aitraffic.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

// The role handed to LoadCar. A player's cop goes through InitHuman and so gets a human role;
// kRoleCop is for computer cops. Net racers load as kRoleHuman too.
enum { kRoleHuman = 0, kRoleHumanTitleSkin = 1, kRoleRacer = 2, kRoleCop = 3, kRoleTraffic = 4 };
enum { kSkinCop = 15, kSkinTitle = 16, kNetRacerSkill = 9 };
enum { kMaxTrafficModelDraws = 1000 };

// Null when there is no vehicle manager, so callers test the table before using it.
VehicleId* VehicleTable() {
    VehicleManager* vehicles = vehicleManager();
    return vehicles ? vehicles->GetVehicleIdTable() : nullptr;
}

// The first prototype of the archetype, null when the list has none.
AIPrototype* FirstOfKind(int archetype) {
    PrototypeList::TypedIterator it(&System::ms_prototypeList, archetype);
    return it.first();
}

// The prototype of the archetype with the id; the kind's first when none has it.
AIPrototype* FindOfKind(int archetype, int id) {
    // Going back to first() restarts the same iterator. The assertion is raised only when the kind
    // exists but lacks the id; for an empty kind the result is null without one, and the caller
    // reports it.
    PrototypeList::TypedIterator it(&System::ms_prototypeList, archetype);
    for (AIPrototype* p = it.first(); p; p = it.next())
        if (p->getID() == id) return p;
    AIPrototype* first = it.first();
    if (first) SSASSERT(0, "protobase");
    return first;
}

const char* SkinNameOf(int carModel, int skin) {
    (void)carModel;
    return SkinName(skin);
}

// The colour value of a car's skin; -1 for a model the vehicle table lacks.
int ColourOf(int carModel, int skin) {
    // A model in the table with no paint for this skin also gives -1.
    VehicleId* ids = VehicleTable();
    if (!ids || !ids->GetName(carModel)) return -1;
    const VehicleSkin* paint = ids->GetPaint(carModel, skin);
    return paint ? paint->mColorId : -1;
}

// A car is loaded only for a model the vehicle table has: without its data there is nothing to
// build it from.
Car_tObj* LoadModel(int carModel, int skin, CarBase* entity, int role, bool automatic, int index) {
    // Returns null when there is no car manager or the table lacks the model. The entity then
    // lives on without a car, so code after a load has to check getCar() or the result. Humans and
    // net racers pass an index; computer cars pass -1.
    CarManager* cars = carManager();
    VehicleId* ids = VehicleTable();
    const char* name = CarModelName(carModel);
    if (!cars) return nullptr;
    if (!ids || ids->GetIdByName(name) < 0) {
        AIPrintf("AI::System: car model '%s' is not in the vehicle table, '%s' has no car\n", name, entity->getName());
        return nullptr;
    }
    return cars->LoadCar(name, skin, entity, role, automatic ? 1 : 0, index);
}

// Reads the type, name and model at the moment of the call, so the creators call it after those
// have been settled. Without a race it does nothing.
void RegisterWithRace(int i, const CarBase* car) {
    Race* race = CurrentRace();
    if (race) race->RegisterDriver(i, car->getType(), car->getName(), CarModelName(car->getCarModel()), 0, 0);
}

}  // namespace

void CarBase::setCarModel(int model) { m_carModel = model; }
void CarBase::setSkin(int skin) { m_skin = skin; }
void CarBase::setColour(int colour) { m_colour = colour; }

// A car without a body is reported and left where it was made; an entity without a car (its
// model unknown) has nothing to place.
void System::PlaceOnGrid(CarBase* entity, int i) {
    Car_tObj* car = entity->getCar();
    if (!car) return;
    SSASSERT(car->GetBody(), "carobj->N");
    if (!car->GetBody()) return;
    GameRules* rules = gameRules();
    CarManager* cars = carManager();
    const CarSlot* slot = rules ? rules->GetCarSlot(i) : nullptr;
    // The slot's start position decides the grid place; the slot number stands in when there are
    // no rules or no slot.
    const int grid = slot ? slot->mStartPosition : i;
    if (cars) entity->teleport(cars->GetStartPosition(grid), cars->GetStartOrientation(grid), false);
}

// Loads the tuning, readies the managers, then walks the car slots and makes one entity for each,
// followed by traffic. What needs the finished entities, such as the race drivers and the check
// for a local cop, comes after that. A missing prototype or model costs one car, not the level.
void System::LevelInit() {
    SSASSERT(ms_list, "ms_list != 0");
    LoadRaceTune();
    m_trafficManager.levelInit();
    GameRules* rules = gameRules();
    // A network race builds its cars once it reaches the grid, when the network game runs the
    // level start again; a race already there takes its cars from the player table now.
    NetGame* net = InNetworkGame() ? netgame() : nullptr;
    if (net && !net->IsAcceptingCarStates()) {
        // Coming back here before the grid is normal: tuning and the traffic manager are set up by
        // then, and the rest is left to the later run.
        if (!net->IsRaceStarted() && !net->AreCarsLoadedByLevel()) {
            AIPrintf("AI::System::LevelInit(): network race not on the grid yet, no cars\n");
            return;
        }
        net->OnCarsLoaded();
    }
    // Must come before the slots are walked, since CreateCop hands its computer cops to the
    // dispatcher.
    CopDispatcher::instance()->LevelInit();
    // A network race takes its count from the players present plus the computer racers, and it has
    // to be set before numCars is read below.
    if (net && rules) rules->SetNumCars(net->CountRacers() + rules->GetNumAIRacers());
    CarRecordTracking_Record()->Read();
    // Without rules there are no slots to fill, so only the scheduler is started.
    if (!rules) {
        m_scheduler.levelInit();
        return;
    }
    const int numCars = rules->GetNumCars() < kMaxCars ? rules->GetNumCars() : kMaxCars;
    const int numTraffic = rules->GetNumTrafficCars();
    gAIRacersChaseable = rules->GetData(kGameRulesCopsChaseAI) != 0;
    // Counts human slots of all sorts, remote players and cops included, before the first car is
    // made.
    int humans = 0;
    for (int i = 0; i < numCars; ++i) humans += rules->GetCarSlot(i)->mHuman != 0;
    SetHumanCarCount(humans);

    AIPrintf("%s: creating %d car objects, %d AI racers, %d players, and %d cops\n", "AI::System::LevelInit()",
             numCars, rules->GetNumAIRacers(), rules->GetNumHumanPlayers(), rules->GetNumCops());
    // Offline, players who are not taking part have their car set to -1, which no slot index can
    // equal. With one human that is player 1; with none, players 0 and 1; with two, nobody.
    if (!InNetworkGame())
        for (int p = rules->GetNumHumanPlayers(); p <= 1; ++p)
            if (p >= 0) rules->SetLocalCar(-1, p);

    // Set when the loop reaches a human cop's slot and kept from then on, so it turns the computer
    // racers in later slots into perps. The order of the slots matters.
    bool humanCop = false;
    int localPlayer = 0;
    int humanRacers = 0;
    for (int i = 0; i < numCars; ++i) {
        CarSlot* slot = rules->GetCarSlot(i);
        int player = -1;
        if (slot->mHuman) {
            if (slot->mCop) humanCop = true;
            // Local players are numbered in slot order and all other slots keep -1. For the slots
            // local, remote, local the numbers are 0, -1, 1.
            if (!slot->mRemote) player = localPlayer++;
        }
        // The cop flag is tested before the others, so any cop slot ends up in CreateCop, where
        // the player number chooses between a player's cop and a computer one.
        if (slot->mCop) {
            CreateCop(i, player, slot->mVehicleId, slot->mRoadblock != 0);
        } else if (slot->mRemote) {
            CreateNetRacer(i, slot->mVehicleId, slot->mSkin);
            slot->mStartPosition = i;
        } else if (slot->mHuman) {
            // Counts only the local racers that were really made; a missing prototype returns null
            // and is left out of the number given to the helicopters.
            if (CreateHumanRacer(i, player, slot->mVehicleId, slot->mSkin)) ++humanRacers;
            if (InNetworkGame()) slot->mStartPosition = i;
        } else {
            CreateAIRacer(i, slot->mAIPrototype, slot->mVehicleId, humanCop);
            if (InNetworkGame()) slot->mStartPosition = i;
        }
    }
    HelicopterManager::instance()->levelInit(humanRacers);
    CopDispatcher::instance()->InitSpikestrips();
    CreateTraffic(numTraffic);

    Entity::Iterator it(ms_list);
    int n = 0, total = ms_list->count();
    // `n` advances for entities that are not cars as well, so the numbers in the log can have
    // gaps.
    for (Entity* e = it.first(); e; e = it.next(), ++n) {
        const CarBase* car = e->asCarBase();
        if (!car) continue;
        AIPrintf("AISystem::car %d/%d, type %s has human index of %d, car model = %s, skin = %s (%d)\n", n, total,
                 ArchetypeName(e->getType()), car->getCar() ? car->getCar()->GetHumanIndex() : -1,
                 CarModelName(car->getCarModel()), SkinName(car->getSkin()), car->getSkin());
    }
    RaceDriver::AddLevelDrivers(ms_list);
    CopDispatcher::instance()->levelInitRoadblockLocations();
    m_scheduler.levelInit();
    // Starts as true and is cleared by the first local human of the player cop type. It relies on
    // InitHuman having filled m_localHumans during the slot walk.
    gNoLocalCop = true;
    for (int p = 0; p < kMaxLocalPlayers; ++p)
        if (m_localHumans[p] && m_localHumans[p]->getType() == kPlayerCop) gNoLocalCop = false;
    CopDispatcher::instance()->setArrestInProgress(false);
}

// Makes a local player's racer from the first Player prototype. The model is set before InitHuman,
// which loads the car from it. The racer is returned even if its car could not be loaded; null
// means only that the prototype was missing.
HumanRacer* System::CreateHumanRacer(int i, int localPlayer, int carModel, int skin) {
    AIPrototype* proto = FirstOfKind(kPlayer);
    if (!proto || !proto->asPlayerProto()) {
        AIPrintf("AI::System::CreateHumanRacer(): no Player prototype, car %d not created\n", i);
        return nullptr;
    }
    HumanRacer* racer = new ("AI::HumanRacer", CLASS_LEVEL) HumanRacer(proto->asPlayerProto());
    addRacer(racer);
    racer->setCarModel(carModel);
    // A name on the command line wins. Otherwise slot 0 of a hosting server is "SERVER" and
    // everyone else, offline players included, is "CLIENT".
    if (ArgManager::IsSet(ARG_CLIENTNAME))
        racer->setName(ArgManager::GetValue(ARG_CLIENTNAME));
    else
        racer->setName(IsHostingServer() && i == 0 ? "SERVER" : "CLIENT");
    AIPrintf("AI::System::CreateHumanRacer(): adding player, name '%s', carmodel '%s', skin: '%s'\n", racer->getName(),
             CarModelName(carModel), SkinNameOf(carModel, skin));
    racer->setEnabled(true);
    racer->setCatchupState(0);
    // Replaces the slot's skin after the log line above, which therefore shows the skin from
    // before the override. Text that is not a number counts as skin 0.
    if (ArgManager::IsSet(ARG_COLOR)) skin = std::atoi(ArgManager::GetValue(ARG_COLOR));
    InitHuman(racer, i, localPlayer, skin);
    RegisterWithRace(i, racer);
    return racer;
}

// Shared by human racers and player cops. The entity must already have its model; skin, car,
// colour and grid place are settled here, in that order, because the placement needs the loaded
// car.
void System::InitHuman(CarBase* entity, int i, int localPlayer, int skin) {
    GameRules* rules = gameRules();
    entity->setEnabled(true);
    int carIndex = i;
    // Offline, the slot is recorded as this local player's car. In a network game the table is
    // read instead, and its value becomes the index the car is loaded with.
    if (rules && localPlayer >= 0 && localPlayer < kMaxLocalPlayers) {
        if (InNetworkGame())
            carIndex = rules->GetCarSlotValue(localPlayer);
        else
            rules->SetLocalCar(i, localPlayer);
    }
    // Finds the local player by the slot recorded for them, not by `localPlayer`, so it works for
    // both cases above. An entity whose slot no local player holds is not entered.
    for (int p = 0; rules && p < kMaxLocalPlayers; ++p)
        if (rules->GetCarSlotValue(p) == i) m_localHumans[p] = entity;
    entity->setSkin(skin);
    const int role = skin == kSkinTitle ? kRoleHumanTitleSkin : kRoleHuman;
    bool automatic;
    // The command line decides if it is given, any number but 0 meaning automatic. Otherwise it is
    // automatic only for a slot whose transmission is 1, and manual without a slot.
    if (ArgManager::IsSet(ARG_TRANS)) {
        automatic = std::atoi(ArgManager::GetValue(ARG_TRANS)) != 0;
    } else {
        const CarSlot* slot = rules ? rules->GetCarSlot(i) : nullptr;
        automatic = slot && slot->mTransmission == 1;
    }
    LoadModel(entity->getCarModel(), skin, entity, role, automatic, carIndex);
    entity->setColour(ColourOf(entity->getCarModel(), skin));
    PlaceOnGrid(entity, i);
    // Loading the car leaves it off until the AI enables it.
    entity->setEnabled(true);
}

NetRacer* System::CreateNetRacer(int i, int carModel, int skin) {
    AIPrototype* proto = FirstOfKind(kNetCar);
    if (!proto || !proto->asNetCarProto()) {
        AIPrintf("AI::System::CreateNetRacer(): no NetCar prototype, car %d not created\n", i);
        return nullptr;
    }
    NetRacer* racer = new ("AI::NetRacer", CLASS_LEVEL) NetRacer(proto->asNetCarProto());
    addRacer(racer);
    racer->setCarModel(carModel);
    racer->setSkin(skin);
    racer->setCatchupState(0);
    AIPrintf("AI::System::CreateNetRacer(): adding player, name '%s', carmodel '%s', skin: '%s'\n", racer->getName(),
             CarModelName(carModel), SkinNameOf(carModel, skin));
    racer->setEnabled(true);
    GameRules* rules = gameRules();
    CarSlot* slot = rules ? rules->GetCarSlot(i) : nullptr;
    // Manual only when this machine hosts and the slot's transmission is not 1. A client, or a
    // server without the slot, loads the car as automatic.
    const bool automatic = !(IsHostingServer() && slot && slot->mTransmission != 1);
    LoadModel(carModel, skin, racer, kRoleHuman, automatic, i);
    PlaceOnGrid(racer, i);
    if (Car_tObj* car = racer->getCar()) {
        // Comes after the placement, so the car stands still on the grid whatever motion its body
        // had.
        if (car->GetBody()) Newton_ResetMotion(car->GetBody());
    }
    // Without a car the colour is 0, not the -1 that ColourOf gives for a model it does not find.
    racer->setColour(racer->getCar() ? ColourOf(carModel, skin) : 0);
    racer->setSkill(kNetRacerSkill);
    racer->setEnabled(true);
    if (NetGame* net = netgame()) {
        const int16_t id = net->GetClientIdByCar(i);
        char name[NetPlayerInfo::kNameSize];
        // The buffer is used only when the car has a client and the lookup succeeds; otherwise the
        // racer keeps the name it had.
        if (id != -1 && net->GetPlayerName(id, name)) racer->setName(name);
    }
    if (slot && !slot->mHuman) AssignJob(i, racer);
    RegisterWithRace(i, racer);
    return racer;
}

// Makes a computer opponent: a perp when a human cop has been met in an earlier slot, otherwise a
// racer. The two differ in prototype kind and class, and share the naming, skin, loading and job
// steps below.
RacerBase* System::CreateAIRacer(int i, int prototypeId, int carModel, bool humanCop) {
    RacerBase* racer = nullptr;
    int skill = 0;
    if (!humanCop) {
        AIPrototype* proto = FindOfKind(kRacer, prototypeId);
        AIRacerProto* racerProto = proto ? proto->asRacerProto() : nullptr;
        if (!racerProto) {
            AIPrintf("AI::System::CreateAIRacer(): no Racer prototype, car %d not created\n", i);
            return nullptr;
        }
        racer = new ("AI::AIRacer", CLASS_LEVEL) AIRacer(racerProto);
        skill = racerProto->getSkill();
    } else {
        AIPrototype* proto = FindOfKind(kPerp, prototypeId);
        PerpProto* perpProto = proto ? proto->asPerpProto() : nullptr;
        if (!perpProto) {
            AIPrintf("AI::System::CreateAIRacer(): no Perp prototype, car %d not created\n", i);
            return nullptr;
        }
        racer = new ("AI::AIPerp", CLASS_LEVEL) AIPerp(perpProto);
        skill = perpProto->getSkill();
    }

    const int humans = countHumanCars();
    if (IsHostingServer()) {
        // Computer cars are numbered from 0 after the humans: with two humans, slot 2 is number 0.
        // Only numbers 0 to 7 get a server name; others keep the one they have.
        const int k = i - humans;
        if (k >= 0 && k < 8) racer->setName(Server::GetAIName(k));
    } else if (!InNetworkGame() && i == humans && ArgManager::IsSet(ARG_HIGHSCOREPLAYERNAME)) {
        racer->setName(ArgManager::GetValue(ARG_HIGHSCOREPLAYERNAME));
    }
    const int skin = getOpponentSkin(i - humans);
    racer->setSkin(skin);
    racer->setCarModel(carModel);
    // Racing a record run: the racer drives the record's car in the record's colour.
    const CarRecordTracking* record = CarRecordTracking_Record();
    // Done before InitRacer, which loads whatever model and skin the racer holds by then.
    if (GameRules_GetGlobalFlag() && record->IsLoaded()) {
        racer->setCarModel(record->GetCarId());
        racer->setSkin(record->GetColour());
    }
    // The slot stores the skin chosen by position, also in a record run, where the racer itself
    // wears the record's colour.
    if (GameRules* rules = gameRules()) rules->GetCarSlot(i)->mSkin = skin;
    AIPrintf("AI::System::CreateAIRacer(): adding player, name '%s', carmodel '%s', skin: '%s'\n", racer->getName(),
             CarModelName(racer->getCarModel()), SkinNameOf(racer->getCarModel(), racer->getSkin()));
    racer->setEnabled(true);
    float scale = 1.0f;
    // A scale of 1 makes InitRacer set skill 10, so the prototype's own skill has to be set after
    // this call to last.
    InitRacer(racer, 1, i, &scale);
    racer->setSkill(skill);
    GameRules* rules = gameRules();
    if (rules && !rules->GetCarSlot(i)->mHuman) AssignJob(i, racer);
    RegisterWithRace(i, racer);
    return racer;
}

// Adds the racer to the system, then loads, places and colours its car. The other creators add
// their entities themselves; a racer passed here must not have been added yet.
void System::InitRacer(RacerBase* racer, int count, int i, float* scale) {
    AIPrintf("AI::System::InitRacer(): adding racer, name '%s', carmodel '%s', skin: '%s'\n", racer->getName(),
             CarModelName(racer->getCarModel()), SkinNameOf(racer->getCarModel(), racer->getSkin()));
    racer->setEnabled(true);
    addRacer(racer);
    LoadModel(racer->getCarModel(), racer->getSkin(), racer, kRoleRacer, true, -1);
    PlaceOnGrid(racer, i);
    racer->setColour(ColourOf(racer->getCarModel(), racer->getSkin()));
    // Maps the scale to a skill from 1 to 10: 1.0 gives 10, 0.5 gives 5.5 and so 5, and 0 gives 1.
    // The limits below catch a scale outside that range.
    int skill = int(1.0f + 9.0f * *scale);
    if (skill < 1) skill = 1;
    if (skill > 10) skill = 10;
    racer->setSkill(skill);
    // Lowers the caller's scale for the next racer, so a row of them runs from best to worst: with
    // three, 1.0, 0.5 and 0 give skills 10, 5 and 1. A count of 1 leaves it alone, which also
    // avoids dividing by zero.
    if (count > 1) *scale -= 1.0f / float(count - 1);
    racer->setEnabled(true);
}

// A local player number of 0 or more makes a player's cop, -1 a computer cop. Null means that no
// fitting prototype was found; a cop whose car failed to load is still returned.
CopBase* System::CreateCop(int i, int localPlayer, int carModel, bool roadblock) {
    CopBase* cop = nullptr;
    if (localPlayer >= 0) {
        AIPrototype* proto = FirstOfKind(kPlayerCop);
        if (!proto || !proto->asPlayerCopProto()) {
            AIPrintf("AI::System::CreateCop(): no PlayerCop prototype, car %d not created\n", i);
            return nullptr;
        }
        cop = new ("AI::AIPlayerCop", CLASS_LEVEL) AIPlayerCop(proto->asPlayerCopProto());
    } else {
        int count = 0;
        PrototypeList::TypedIterator it(&ms_prototypeList, kCop);
        for (AIPrototype* p = it.first(); p; p = it.next()) ++count;
        // No cop to draw from: the slot stays empty rather than dividing by nothing.
        if (count == 0) {
            AIPrintf("AI::System::CreateCop(): no Cop prototype, car %d not created\n", i);
            return nullptr;
        }
        // A random place in the list, reached by stepping on from the first: a pick of 2 moves on
        // twice. The iterator was run to its end by the count, so it is started again.
        int pick = crt_rand() % count;
        AIPrototype* proto = it.first();
        while (pick-- > 0) proto = it.next();
        if (!proto->asCopProto()) return nullptr;
        cop = new ("AI::AICop", CLASS_LEVEL) AICop(proto->asCopProto());
    }
    cop->setCarModel(carModel);
    // Cops wear the cop skin whatever the slot says.
    cop->setSkin(kSkinCop);
    AIPrintf("AI::System::CreateCop(): adding player, name '%s', carmodel '%s', skin: '%s'\n", cop->getName(),
             CarModelName(carModel), SkinNameOf(carModel, kSkinCop));
    // A player's cop is loaded and placed on the grid by InitHuman. A computer cop is only loaded
    // here and handed to the dispatcher, as a roadblock cop or an ordinary one.
    if (localPlayer >= 0) {
        InitHuman(cop, i, localPlayer, kSkinCop);
        cop->setEnabled(true);
    } else {
        Car_tObj* car = LoadModel(carModel, kSkinCop, cop, kRoleCop, true, -1);
        CopDispatcher* dispatcher = CopDispatcher::instance();
        const bool managed = roadblock ? dispatcher->addRoadblockCop(cop) : dispatcher->addCop(cop);
        // A cop the dispatcher refuses is kept and registered all the same.
        if (!managed) AIPrintf("AI::System::CreateCop(): the dispatcher is full, cop %d runs unmanaged\n", i);
        // Derived from the car's own mass, so it needs the loaded car: a mass of 1500 gives 15.
        if (car) car->GetSpecs().getBasic().rearSlideFactor = car->GetSpecs().getMass() / 100.0f;
    }
    RegisterWithRace(i, cop);
    return cop;
}

// Makes up to `count` cars, each of a different model, and stops early when the models run out.
// Cars made before that stay.
void System::CreateTraffic(int count) {
    PrototypeList::TypedIterator it(&ms_prototypeList, kTraffic);
    AIPrototype* proto = it.first();
    // With a count of 0 a missing prototype is no problem and is not reported.
    if (count > 0 && !proto) {
        AIPrintf("AI::System::LevelInit(): no Traffic prototype, no traffic\n");
        return;
    }
    VehicleId* ids = VehicleTable();
    const int numModels = ids ? ids->CountTraffic() : 0;
    int used[TrafficManager::kMaxTraffic + 1];
    int numUsed = 0;
    for (int t = 0; t < count && proto; ++t) {
        // A model is used once per level. Models 26 and 27 also exclude each other, as do 28 and
        // 29: once 26 has been drawn, neither 26 nor 27 comes back.
        auto allowed = [&](int model) {
            for (int u = 0; u < numUsed; ++u) {
                if (used[u] == model) return false;
                if ((model == 26 || model == 27) && (used[u] == 26 || used[u] == 27)) return false;
                if ((model == 28 || model == 29) && (used[u] == 28 || used[u] == 29)) return false;
            }
            return true;
        };
        // Only the models still allowed are drawn from, so the draw ends when none is left.
        int candidates[VehicleId::kMaxVehicles];
        // Gathered afresh for each car, because the last draw may have ruled out more than one
        // model.
        int numCandidates = 0;
        for (int m = 0; m < numModels && numCandidates < VehicleId::kMaxVehicles; ++m) {
            const int model = ids->GetTrafficId(m);
            // A model whose files the data set lacks cannot be built.
            if (allowed(model) && ids->CanBuild(model)) candidates[numCandidates++] = model;
        }
        // Protects the two steps below: the remainder needs at least one candidate, and `used`
        // must not be written past the traffic limit.
        if (numCandidates == 0 || numUsed >= TrafficManager::kMaxTraffic) {
            AIPrintf("AI::System::LevelInit(): no traffic model left, %d of %d traffic cars made\n", t, count);
            return;
        }
        const int model = candidates[crt_rand() % numCandidates];
        used[numUsed++] = model;
        const int skins = ids->GetSkinCountByIndex(ids->GetIndexById(model));
        // A model with no skins listed gets skin 0, since a remainder by zero is not allowed.
        const int skin = skins > 0 ? crt_rand() % skins : 0;

        AITraffic* traffic = new ("AI::AITraffic", CLASS_LEVEL) AITraffic(proto->asTrafficCarProto());
        traffic->setCarModel(model);
        traffic->setSkin(skin);
        AIPrintf("AI::System::LevelInit(): adding traffic, name '%s', carmodel '%s', skin: '%s'\n", traffic->getName(),
                 CarModelName(model), SkinNameOf(model, skin));
        traffic->setEnabled(true);
        // Joins the manager before its car is loaded, so the manager can hold a traffic entity
        // that has no car.
        m_trafficManager.add(traffic);
        Car_tObj* car = LoadModel(model, skin, traffic, kRoleTraffic, true, -1);
        SSASSERT(!car || car->GetBody(), "carobj->N");
        // Out of the world until the traffic manager places it.
        if (car && car->GetBody()) {
            Newton_SetActive(car->GetBody(), false);
            Newton::SetVisible(car->GetBody(), false);
        }
        // The prototypes are taken in turn and start over at the end: with three of them, five
        // cars get 1, 2, 3, 1, 2.
        proto = it.next();
        if (!proto) proto = it.first();
    }
}

// Looks up the catch-up job by number of humans, difficulty and place among the computer cars.
// With one human, slot 1 reads row 0, position 0. No humans, more than the table has rows for, or
// a position outside it gives job 0.
void System::AssignJob(int i, RacerBase* racer) {
    const int h = countHumanCars();
    const int d = GetDifficulty();
    const int p = i - h;
    int job = 0;
    if (h >= 1 && h <= kJobRows && p >= 0 && p < kJobPositions) job = gCatchupJobs[h - 1][d][p];
    // The flag is only raised here, so one racer with job 15 is enough to set it and later racers
    // do not clear it.
    if (job == 15) gFollowSpeedJobGiven = true;
    // The job is stored both as the starting state and as the current one, replacing the 0 that
    // CreateNetRacer set earlier.
    racer->setInitialCatchupState(job);
    racer->setCatchupState(job);
    // Counts from the slot number, not from `p`; the two agree only when there is one human.
    racer->setJobPosition(i - 1);
}

}  // namespace AI
