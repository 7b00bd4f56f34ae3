// Tool tips: the text shown beside the pointer when it rests over an object.
#pragma once

class GDC;

class GToolTip {
public:
    // Draws the tool tip that is showing now, on top of everything; nothing while none shows.
    static void DrawCurrent(GDC* dc);
};
