// Set-up of the scenery objects.
#pragma once

// Restarts every scenery object of the level and re-runs the static-object grid.
void Boom_Restart();
