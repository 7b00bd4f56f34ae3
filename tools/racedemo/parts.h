// The parts of a picture's mask for the frame tools: the 8-connected runs of pixels a test picks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// For each 8-connected part of the w x h pixels for which in(index) holds, each(part, x0, y0, x1,
// y1) with the part's pixel indices (row by row, index = y * w + x) and its bounding box.
template <typename In, typename Each>
void ForEachPart(int w, int h, In in, Each each) {
    std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
    std::vector<int> part, stack;
    for (int start = 0; start < w * h; ++start) {
        if (seen[size_t(start)] || !in(start)) continue;
        part.clear();
        stack.assign(1, start);
        seen[size_t(start)] = 1;
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            part.push_back(i);
            const int x = i % w, y = i / w;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int n = ny * w + nx;
                    if (!seen[size_t(n)] && in(n)) {
                        seen[size_t(n)] = 1;
                        stack.push_back(n);
                    }
                }
        }
        each(part, x0, y0, x1, y1);
    }
}
