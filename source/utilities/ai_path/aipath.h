// The AI path follower.
#pragma once

// Per step, outside network games.
void AIPath_Update();
