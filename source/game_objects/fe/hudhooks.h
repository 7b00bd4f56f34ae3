// Behaviour that race layouts give plain objects by binding a handler to their start event:
// the fading wrong-way sign, the big end-of-race messages and the flashing busted overlay. On
// its start event each handler hides its object and hooks the object's idle event, so from
// then on it runs once a frame; its state lives in the object's user-data word. Every handler
// returns 0, so the object's own handling runs as well.
#pragma once

#include <cstdint>

class GUI;

uint32_t Hud_WrongWay(GUI* object, int id, int p1, int p2);
// Acts only on flash texts.
uint32_t HudView_Message(GUI* object, int id, int p1, int p2);
uint32_t Hud_BustedOverlay(GUI* object, int id, int p1, int p2);
