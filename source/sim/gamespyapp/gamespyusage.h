// The online service's usage report: sent once a run when the player turns to Internet play.
// Module state, main thread.
#pragma once

namespace GameSpyUsage {

enum : unsigned { kThinkForMs = 10000 };

// Sends the run's report (nothing leaves the machine while the service is not set).
void Init();
// True until the run's report has been made.
bool IsReportPending();
// For 10 s after the report: the service's HTTP work.
void Think();
// Test seam: back to the start of a run.
void ResetForTest();

}  // namespace GameSpyUsage
