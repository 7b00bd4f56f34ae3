// The online service's usage report: sent once a run when the player turns to Internet play.
// Until the report exists nothing is sent; the network game still gives it its periodic turn.
#pragma once

namespace GameSpyUsage {

// Marks the run's report as made; nothing is sent yet.
void Init();
// True until the run's report has been made.
bool IsReportPending();
// While a report is under way: its share of the service's HTTP work.
void Think();
// Test seam: back to the start of a run.
void ResetForTest();

}  // namespace GameSpyUsage
