// Test support: a streamer of its own as the world, holding compartments of datakit quads.
#pragma once

#include <memory>
#include <vector>

#include "source/game_objects/track/streamer.h"
#include "tools/datakit/lib/meshsim.h"

namespace worldtest {

// A flat or sloped quad in plan view from (x0, z0) to (x1, z1) on the plane through (0, y, 0)
// with normal n (up by default).
inline datakit::MeshQuad Quad(float x0, float z0, float x1, float z1, float y, const float* n = nullptr,
                              uint8_t surface = 3) {
    static const float kUp[3] = {0, 1, 0};
    if (!n) n = kUp;
    datakit::MeshQuad q;
    const float xz[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    for (int i = 0; i < 4; ++i) {
        q.vert[i][0] = xz[i][0];
        q.vert[i][2] = xz[i][1];
        q.vert[i][1] = y - (xz[i][0] * n[0] + xz[i][1] * n[2]) / n[1];
    }
    q.surface = surface;
    return q;
}

struct TestWorld {
    Streamer streamer;
    std::vector<std::unique_ptr<datakit::Bytes>> blobs;

    // Compartment n of player slot 0 gets the mesh; the drive grows to hold it.
    void SetCompartment(int n, const datakit::MeshSim& mesh) {
        blobs.push_back(std::make_unique<datakit::Bytes>(datakit::WriteMeshSim(mesh)));
        datakit::Bytes& bytes = *blobs.back();
        streamer.GetCompartmentSimData(n, 0)->Attach(bytes.data(), uint32_t(bytes.size()));
        if (streamer.GetNumCompartments() <= n) streamer.SetNumCompartments(n + 1);
    }
    // One compartment of these quads.
    void SetGround(const std::vector<datakit::MeshQuad>& quads, float cellSize = 100.0f) {
        datakit::MeshSim mesh;
        mesh.quads = quads;
        mesh.BuildGrid(cellSize);
        SetCompartment(0, mesh);
    }
    void Clear() {
        for (int n = 0; n < Streamer::kMaxNumCompartmentInADrive; ++n) streamer.GetCompartmentSimData(n, 0)->Unload();
    }
};

}  // namespace worldtest
