// The track's compartments: the pieces of a track that stream in and out.
#pragma once

// What the streamer keeps of one compartment across loads.
class PersistCompartment {
public:
    PersistCompartment();
    ~PersistCompartment();
};

// Resets the compartments for a front-end run.
void Compartment_ResetForFrontEnd();
