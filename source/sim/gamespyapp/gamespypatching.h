// The online service's check for a newer version of the game. Until the check exists nothing is
// asked; the network game still gives it its periodic turn.
#pragma once

namespace GameSpyPatching {

// While a check is under way: its share of the service's HTTP work.
void Think();

}  // namespace GameSpyPatching
