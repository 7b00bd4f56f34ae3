#include "source/game_objects/cameras/sscameradirector.h"

SSCameraDirector* gCameraDirectors[2] = {nullptr, nullptr};
