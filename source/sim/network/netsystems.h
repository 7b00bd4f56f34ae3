// The game's systems as the network code reaches them. Each is null (or false) while the system
// manager is not running, so the network threads and the front end never assert before start-up
// or after shut-down.
#pragma once

class Car_tObj;
class Client;
class NetGame;
class VehicleId;

NetGame* CurrentNetGame();
Car_tObj* CarAt(int index);
VehicleId* VehicleIds();

// The client of this machine while it is in a game; null otherwise.
Client* ActiveClient();
bool IsClientActive();
