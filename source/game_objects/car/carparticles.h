// The cars' particle emitters: smoke, dust and sparks.
#pragma once

// Odd simulation steps.
void CarParticles_Update();
