// The track's compartments: the pieces of a track that stream in and out.
#pragma once

// Resets the compartments for a front-end run.
void Compartment_ResetForFrontEnd();
