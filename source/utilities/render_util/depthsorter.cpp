#include "source/utilities/render_util/depthsorter.h"

DepthSorter gDepthSorter;
