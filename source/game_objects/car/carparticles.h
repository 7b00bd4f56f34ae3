// The cars' particle emitters: smoke, dust and sparks.
#pragma once

// Odd simulation steps.
void CarParticles_Update();

// The car particle effects of a view, and their screen overlays in the 2-D pass.
void CarParticles_Draw(int view);
void CarParticles_DrawOverlays(int view);
// The car particle pools at the particle system's level start, reset and end.
void CarParticles_LevelInit();
void CarParticles_LevelReset();
void CarParticles_LevelDeInit();

// The view's camera changed: its effects start afresh.
void CarParticles_OnCameraChanged(int view);
