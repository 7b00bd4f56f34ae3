// The render benchmark: records or replays the benchmark camera ("recordBench", "doBench").
#pragma once

// Per simulation step, with the step's index within its frame.
void RenderBench_Step(int stepIndex);
