// The inner-edge record of mesh triangles. Vertices are welded by exact
// position and each triangle finds its neighbours among the triangles
// around its corners, so the record costs a few passes over the triangles
// instead of a tree query per triangle; the angle of each shared edge
// follows Bullet's own rules.
#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/physics/KitInternal.h"

namespace phys {

namespace {

constexpr float kZeroArea = 1e-8f;      // squared cross product of a degenerate triangle
constexpr float kPlanarEpsilon = 1e-4f;  // squared length of the cross of two coplanar edge normals
constexpr uint32_t kNone = 0xFFFFFFFFu;

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

uint32_t capacityFor(std::size_t n)
{
    uint32_t c = 16;
    while (c < n * 2) c <<= 1;
    return c;
}

// Welds vertices of equal position (+0 and -0 alike) into one id.
class Welder {
public:
    explicit Welder(std::size_t vertices) : mask_(capacityFor(vertices) - 1), slots_(mask_ + 1, kNone) {}
    uint32_t id(const float* p)
    {
        uint32_t bits[3];
        for (int i = 0; i < 3; ++i) {
            const float v = p[i] + 0.0f;
            std::memcpy(&bits[i], &v, 4);
        }
        uint64_t h = mix((uint64_t(bits[0]) << 32 | bits[1]) ^ mix(bits[2]));
        for (uint32_t i = uint32_t(h) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == kNone) {
                slots_[i] = static_cast<uint32_t>(keys_.size());
                keys_.push_back({bits[0], bits[1], bits[2]});
                return slots_[i];
            }
            const Key& k = keys_[slots_[i]];
            if (k.x == bits[0] && k.y == bits[1] && k.z == bits[2]) return slots_[i];
        }
    }

private:
    struct Key {
        uint32_t x, y, z;
    };
    uint32_t mask_;
    std::vector<uint32_t> slots_;
    std::vector<Key> keys_;

public:
    uint32_t count() const { return static_cast<uint32_t>(keys_.size()); }
};

struct Triangle {
    btVector3 v[3];
    uint32_t id[3];
};

float angleBetween(const btVector3& axis0, const btVector3& axis1, const btVector3& swing)
{
    return btAtan2(swing.dot(axis0), swing.dot(axis1));
}

btVector3 normalOf(const btVector3& a, const btVector3& b, const btVector3& c) { return (b - a).cross(c - a).normalized(); }

// Triangle A learns the angle of its edge shared with B.
void joinEdge(const Triangle& a, const Triangle& b, MeshEdgeInfo& info)
{
    if ((a.v[1] - a.v[0]).cross(a.v[2] - a.v[0]).length2() < kZeroArea) return;
    if ((b.v[1] - b.v[0]).cross(b.v[2] - b.v[0]).length2() < kZeroArea) return;
    int shared = 0, sharedA[3] = {-1, -1, -1}, sharedB[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.id[i] == b.id[j]) {
                if (shared == 2) return;  // the same triangle twice
                sharedA[shared] = i;
                sharedB[shared] = j;
                ++shared;
            }
    if (shared != 2) return;
    if (sharedA[0] == 0 && sharedA[1] == 2) {
        sharedA[0] = 2, sharedA[1] = 0;
        std::swap(sharedB[0], sharedB[1]);
    }
    const int sumA = sharedA[0] + sharedA[1];
    const int otherA = 3 - sumA;
    const int otherB = 3 - (sharedB[0] + sharedB[1]);
    btVector3 edge = (a.v[sharedA[1]] - a.v[sharedA[0]]).normalized();
    const btVector3 normalA = normalOf(a.v[0], a.v[1], a.v[2]);
    const btVector3 normalB = normalOf(b.v[sharedB[1]], b.v[sharedB[0]], b.v[otherB]);
    btVector3 crossA = edge.cross(normalA).normalized();
    if (crossA.dot(a.v[otherA] - a.v[sharedA[0]]) < 0) crossA *= -1;
    btVector3 crossB = edge.cross(normalB).normalized();
    if (crossB.dot(b.v[otherB] - b.v[sharedB[0]]) < 0) crossB *= -1;
    btVector3 calculated = crossA.cross(crossB);
    float corrected = 0.0f;
    bool convex = false;
    if (calculated.length2() >= kPlanarEpsilon) {
        calculated.normalize();
        const btVector3 calculatedNormalA = calculated.cross(crossA).normalized();
        const float angle = angleBetween(calculatedNormalA, crossA, crossB);
        const float opposite = SIMD_PI - angle;
        convex = normalA.dot(crossB) < 0;
        corrected = convex ? opposite : -opposite;
    }
    int slot;
    btVector3 axis;
    switch (sumA) {
    case 1: slot = 0, axis = a.v[0] - a.v[1]; break;  // v0-v1
    case 3: slot = 1, axis = a.v[1] - a.v[2]; break;  // v1-v2
    default: slot = 2, axis = a.v[2] - a.v[0]; break;  // v2-v0
    }
    const btQuaternion turn(axis, -corrected);
    if (quatRotate(turn, normalA).dot(normalB) < 0) info.flags |= 8u << slot;
    info.angle[slot] = -corrected;
    if (convex) info.flags |= 1u << slot;
}

}  // namespace

void computeMeshEdges(std::vector<Shape::Native::Part>& parts, uint32_t workers)
{
    std::size_t vertexCount = 0;
    std::vector<uint32_t> firstTriangle(parts.size() + 1, 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        vertexCount += parts[p].vertices.size() / 3;
        firstTriangle[p + 1] = firstTriangle[p] + static_cast<uint32_t>(parts[p].indices.size() / 3);
        parts[p].edges.assign(parts[p].indices.size() / 3, MeshEdgeInfo{});
    }
    const uint32_t triangleCount = firstTriangle.back();
    // Welded vertex ids of every triangle corner, triangles numbered across
    // the parts.
    Welder welder(vertexCount);
    std::vector<uint32_t> corner(std::size_t(triangleCount) * 3);
    {
        std::vector<uint32_t> ids;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const auto& v = parts[p].vertices;
            ids.resize(v.size() / 3);
            for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = welder.id(&v[i * 3]);
            const auto& indices = parts[p].indices;
            uint32_t* out = &corner[std::size_t(firstTriangle[p]) * 3];
            for (std::size_t i = 0; i < indices.size(); ++i) out[i] = ids[std::size_t(indices[i])];
        }
    }
    // The triangles around each welded vertex.
    const uint32_t idCount = welder.count();
    std::vector<uint32_t> start(std::size_t(idCount) + 1, 0);
    for (uint32_t id : corner) ++start[id + 1];
    for (uint32_t i = 0; i < idCount; ++i) start[i + 1] += start[i];
    std::vector<uint32_t> around(corner.size());
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t c = 0; c < corner.size(); ++c) around[fill[corner[c]]++] = static_cast<uint32_t>(c / 3);
    }
    auto triangle = [&](uint32_t g) {
        const uint32_t p = static_cast<uint32_t>(std::upper_bound(firstTriangle.begin(), firstTriangle.end(), g) -
                                                 firstTriangle.begin() - 1);
        const auto& part = parts[p];
        const uint32_t t = g - firstTriangle[p];
        Triangle out;
        for (int k = 0; k < 3; ++k) {
            const float* v = &part.vertices[std::size_t(part.indices[std::size_t(t) * 3 + k]) * 3];
            out.v[k].setValue(v[0], v[1], v[2]);
            out.id[k] = corner[std::size_t(g) * 3 + k];
        }
        return out;
    };
    // Each triangle writes only its own record, so ranges of triangles run
    // on separate threads.
    auto run = [&](uint32_t from, uint32_t to) {
        uint32_t p = 0;
        for (uint32_t g = from; g < to; ++g) {
            while (g >= firstTriangle[p + 1]) ++p;
            MeshEdgeInfo& info = parts[p].edges[g - firstTriangle[p]];
            const uint32_t* c = &corner[std::size_t(g) * 3];
            const Triangle a = triangle(g);
            for (int k = 0; k < 3; ++k) {
                const uint32_t x = c[k], y = c[(k + 1) % 3];
                if (x == y) continue;
                for (uint32_t i = start[x]; i < start[x + 1]; ++i) {
                    const uint32_t other = around[i];
                    if (other == g) continue;
                    const uint32_t* o = &corner[std::size_t(other) * 3];
                    if (o[0] != y && o[1] != y && o[2] != y) continue;
                    joinEdge(a, triangle(other), info);
                    break;
                }
            }
        }
    };
    workers = std::max<uint32_t>(1, std::min<uint32_t>(workers, triangleCount / 4096 + 1));
    std::vector<std::thread> threads;
    const uint32_t share = triangleCount / workers;
    for (uint32_t w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(run, w * share, w + 1 == workers ? triangleCount : (w + 1) * share);
        } catch (const std::system_error&) {
            run(w * share, w + 1 == workers ? triangleCount : (w + 1) * share);
        }
    }
    run(0, workers > 1 ? share : triangleCount);
    for (std::thread& t : threads) t.join();
}

}  // namespace phys
