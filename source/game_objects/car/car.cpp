#include "source/game_objects/car/car.h"

namespace {
Car_tObj* gHumanCars[2] = {nullptr, nullptr};
}

Car_tObj* getHumanCarObj(int player) { return (player == 0 || player == 1) ? gHumanCars[player] : nullptr; }

void Car_SetHumanCarObj(int player, Car_tObj* car) {
    if (player == 0 || player == 1) gHumanCars[player] = car;
}
