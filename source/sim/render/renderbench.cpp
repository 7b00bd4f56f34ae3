/*
 * Leaves a call-trace note with the step index for each step.
 */
#include "source/sim/render/renderbench.h"

#include "source/utilities/debug/calltrace.h"

void RenderBench_Step(int stepIndex) { CallTrace_Note("RenderBench_Step", stepIndex); }
