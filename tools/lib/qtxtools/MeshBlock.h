#pragma once
// A closed box of triangles for physics fixtures: each face a grid of
// n x n quads (12 n^2 triangles), wound outward. V is any vertex type built
// from three floats ({x, y, z}).
#include <cstdint>
#include <vector>

namespace qtxtools {

template <class V>
void appendMeshBlock(std::vector<V>& vertices, std::vector<uint32_t>& indices, const float lo[3], const float hi[3],
                     int n)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            const uint32_t base = uint32_t(vertices.size());
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    float p[3];
                    p[axis] = side ? hi[axis] : lo[axis];
                    p[u] = lo[u] + (hi[u] - lo[u]) * float(i) / float(n);
                    p[w] = lo[w] + (hi[w] - lo[w]) * float(j) / float(n);
                    vertices.push_back(V{p[0], p[1], p[2]});
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const uint32_t a = base + uint32_t(i * (n + 1) + j), b = a + 1, c = a + uint32_t(n + 1), d = c + 1;
                    if (side)
                        indices.insert(indices.end(), {a, c, b, b, c, d});
                    else
                        indices.insert(indices.end(), {a, b, c, b, d, c});
                }
        }
}

}  // namespace qtxtools
