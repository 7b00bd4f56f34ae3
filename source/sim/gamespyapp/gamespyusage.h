// The online service's usage report: sent once a run when the player turns to Internet play.
// Until the report exists nothing is sent; the network game still gives it its periodic turn.
#pragma once

namespace GameSpyUsage {

// While a report is under way: its share of the service's HTTP work.
void Think();

}  // namespace GameSpyUsage
