// Test support for the helicopters: a level of named booms over the oval road, with a chase.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aihelicopter.h"
#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aihelicopterprojectile.h"
#include "source/game_objects/ai/aihelicopterproto.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "source/utilities/audio/speech.h"
#include "tools/datakit/lib/aipaths.h"
#include "tools/datakit/lib/gobsection.h"

namespace aitest {

// The systems with a level of named booms, the oval road with the helicopters' oval 20 m above
// it, a helicopter prototype, and a chase of a perp standing on the road.
class HelicopterTest : public aitest::PoliceTest {
protected:
    explicit HelicopterTest(const char* folder = "aihelicopter") : PoliceTest(folder) {}
    void SetUp() override {
        PoliceTest::SetUp();
        Sim_SeedRandom(7);
        const datakit::Bytes bytes =
            datakit::AiPathsBytes(datakit::AiOval(200, 120, 0, 16), datakit::AiOval(200, 120, 20, 16));
        ASSERT_TRUE(AI::AIPaths_Parse("oval", bytes.data(), uint32_t(bytes.size()), aiSystem()->getNetwork(0)));
        cop = new PlacedCop;
        perp = new PlacedRacer;
        perp->type = AI::kPerp;
        cop->setEnabled(true);
        perp->setEnabled(true);
    }
    void TearDown() override {
        AI::HelicopterManager::instance()->clear();
        delete gGOBDatabase;
        gGOBDatabase = nullptr;
        delete gGOBDefs;
        gGOBDefs = nullptr;
        StaticRefs_Reset();
        PoliceTest::TearDown();
    }
    // The level's booms, in order, 30 m up; a level before it goes.
    void Level(std::initializer_list<const char*> names) {
        AI::HelicopterManager::instance()->clear();
        delete gGOBDatabase;
        gGOBDatabase = nullptr;
        delete gGOBDefs;
        gGOBDefs = nullptr;
        datakit::GobSection s;
        for (const char* name : names) {
            datakit::GobSection::Newton n(name);
            n.mass = 100.0f;
            n.halfExtents[0] = n.halfExtents[1] = n.halfExtents[2] = 0.5f;
            n.radius = 0.87f;
            datakit::GobHubRec hub;
            hub.newton = int32_t(s.newtons.size());
            datakit::GobInstanceRec instance;
            instance.gob = int32_t(s.hubs.size());
            instance.position[1] = 30.0f;
            s.newtons.push_back(n);
            s.hubs.push_back(hub);
            s.instances.push_back(instance);
        }
        file = datakit::WriteGobSection(s);
        gGOBDefs = new ("GOBDefs", CLASS_LEVEL) GOBDefs();
        ASSERT_NE(gGOBDefs->Load(file.data(), uint32_t(file.size())), nullptr);
        gGOBDatabase = new ("GOBManager", CLASS_TRACK) GOBManager();
        gGOBDatabase->InitBooms();
    }
    void Prototype(float maxSpeed = 134.109f) {
        auto* proto = new AI::HelicopterProto(maxSpeed);
        ASSERT_TRUE(aiSystem()->getPrototypeList()->add(proto));
    }
    // One helicopter with both rotors and two barrels, reset as at level start.
    AI::Helicopter* Build() {
        Prototype();
        Level({"helicopter", "blades_main", "blades_tail", "Tbarrel1", "Tbarrel2"});
        AI::HelicopterManager* m = AI::HelicopterManager::instance();
        EXPECT_EQ(m->levelInit(1), 1);
        AI::Helicopter* h = m->getHelicopter(0);
        h->reset();
        for (int i = 0; i < m->getNumProjectiles(); ++i) m->getProjectile(i)->reset();
        return h;
    }
    // The perp on the road at the segment of the car network's path.
    void PerpAt(int path, int segment) {
        const AI::Segment* s = aiSystem()->getNetwork(0)->getPath(path)->GetSegment(segment);
        perp->at[0] = s->x;
        perp->at[1] = s->y;
        perp->at[2] = s->z;
        perp->locateOnNetwork(perp->at);
    }
    float HorizontalDistance(const float* a, const float* b) {
        return std::hypot(a[0] - b[0], a[2] - b[2]);
    }
    AI::Chase chase;
    PlacedCop* cop = nullptr;
    PlacedRacer* perp = nullptr;
    datakit::Bytes file;
};

}  // namespace aitest
