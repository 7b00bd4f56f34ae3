// Air drag, downforce, body lift and underbody drag of a car: partly wheel loads, partly direct
// changes of the body's velocity.
#pragma once

class Car_tObj;

void PSimAero_Update(Car_tObj* car);
void PSimAero_Downforce(Car_tObj* car);
void PSimAero_Drag(Car_tObj* car);
void PSimAero_UnderbodyDrag(Car_tObj* car);
