// The game-object manager: the level's game objects and their database.
#pragma once

// The level's game objects.
struct GOBDatabase {
    int m_count = 0;
};
extern GOBDatabase gGOBDatabase;

class GOBManager {
public:
    // Odd simulation steps: every game object of the database.
    static void Update(GOBDatabase* database);
};
