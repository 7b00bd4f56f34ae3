// Collision of the world objects with the ground and with each other.
#pragma once

// Collision start-up at each race start: nothing to set up.
void Collide_Startup();
// Odd steps: the collision pass over the world-object pool.
void Collide_PostStep();
// Every step: the world objects' collision update.
void Collide_Step(bool odd);
