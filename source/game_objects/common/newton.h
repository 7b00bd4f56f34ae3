// The world's rigid bodies, kept in a fixed pool.
#pragma once

// Marks every entry of the pool of 40 world objects free and numbers it.
void Newton_ResetPool();
