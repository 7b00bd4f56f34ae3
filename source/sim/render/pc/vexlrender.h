// The frame's render passes, and full-screen movies.
#pragma once

// Plays a movie full screen; returns when it ends.
void PlayFullScreenMovie(const char* name, int a, int b);
