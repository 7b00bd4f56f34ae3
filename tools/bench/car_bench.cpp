// The car step: 24 cars driving on a flat world, each car step with the physics steps around
// it as the game runs them. Reports car steps per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/physics/psimrefcar_test.h"

namespace {

constexpr int kCars = 24;

void BM_CarStep(benchmark::State& state) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-20000, -20000, 20000, 20000, 0.0f, nullptr, 1)});
    psimtest::ResetClock(true);
    Newton_InitPool();
    std::vector<std::unique_ptr<psimtest::ReferenceCar>> cars;
    std::vector<std::unique_ptr<psimtest::OnPhysics>> bodies;
    for (int i = 0; i < kCars; ++i) {
        cars.push_back(std::make_unique<psimtest::ReferenceCar>(i % 2 == 1));
        psimtest::MakeDrivable(*cars.back(), 0.7f);
        bodies.push_back(std::make_unique<psimtest::OnPhysics>(*cars.back(), false));
    }
    int step = 0;
    for (auto _ : state) {
        // Every 30 s of driving the cars start again from their lanes, 200 m apart, so they
        // neither meet nor leave the world.
        if (step % 900 == 0) {
            state.PauseTiming();
            for (int i = 0; i < kCars; ++i) {
                Newton* body = cars[i]->get()->GetBody();
                const float start[3] = {float(i - kCars / 2) * 200.0f, 0.7f, 0.0f};
                Newton::Setposition(body, start);
                Newton::SetOrientation(body, cars[i]->body.orientMat);
                PSimCar_Reset(cars[i]->get());
            }
            state.ResumeTiming();
        }
        Collide_PostStep();
        for (int i = 0; i < kCars; ++i) {
            CarControl& c = cars[i]->car->GetControl();
            c.SetGasInput(255, 1);
            c.SetSteering(0.2f * std::sin(float(step + i) * 0.05f), 1);
            PSimCar_Update(cars[i]->get());
        }
        Collide_Step(true);
        Collide_Step(false);
        ++step;
    }
    state.SetItemsProcessed(state.iterations() * kCars);
    state.counters["car_steps_per_s"] = benchmark::Counter(double(state.iterations()) * kCars, benchmark::Counter::kIsRate);
    bodies.clear();
    Newton_InitPool();
}
BENCHMARK(BM_CarStep);

}  // namespace
