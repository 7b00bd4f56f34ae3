// The cars' particle emitters: smoke, dust and sparks.
#pragma once

// Odd simulation steps.
void CarParticles_Update();

// The car particle effects of a view, and their screen overlays in the 2-D pass.
void CarParticles_Draw(int view);
void CarParticles_DrawOverlays(int view);
// The view's camera changed: its effects start afresh.
void CarParticles_OnCameraChanged(int view);
