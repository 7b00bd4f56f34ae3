// The physical set-up of a car from its handling specification. Until the derivation exists the
// steps keep the values the handling file gave.
#include "source/game_objects/car/car.h"

void Car_tObj::SetupBodyShape() {}
void Car_tObj::SetupBodyGeometry() {}
bool Car_tObj::DeriveParams() { return true; }
void Car_tObj::SetupWheels() { SetupBodyGeometry(); }
void Car_tObj::SetupShiftPoints() {}
void Car_tObj::SetupDriveTrain() {}
