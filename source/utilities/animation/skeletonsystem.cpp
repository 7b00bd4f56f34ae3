#include "source/utilities/animation/skeletonsystem.h"

float VexlAnimationBuffer[kVexlAnimationBufferFloats];
