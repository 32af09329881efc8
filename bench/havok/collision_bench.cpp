// Collision data.
//  - A 50-body actor file (capsules and boxes per model part, a chain of
//    ball-socket joints) registered with the data manager, loaded into a
//    rigid-body collection (the clone) and released: ms_per_load_clone,
//    against the target of 1 ms.
//  - A stage mesh of 100352 triangles: our loader (the whole file checked,
//    the mesh copied, its bounding-volume tree and inner-edge record built)
//    against Bullet's own btBvhTriangleMeshShape built from the same arrays,
//    both alternated in one process: vs_bullet = Bullet's time / ours.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "actor_system.h"
#include "bench_world.h"
#include "havok/collision/CollisionData.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/world/HkDataManager.h"
#include "lib/qtxtools/CollisionWriter.h"
#include "lib/qtxtools/PackageWriter.h"
#include "system/file/FilePackage.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace cf = CollisionFormat;
using qtxtools::CollisionWriter;

std::vector<uint8_t> actorFile()
{
    std::vector<uint8_t> bytes;
    CollisionWriter::write(benchworld::actorSystem(), bytes);
    return bytes;
}

void BM_LoadAndClone50Bodies(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    const std::vector<uint8_t> file = actorFile();
    qtxtools::PackageWriter writer;
    writer.addWithExtension("em0010_col.hkx", "hkx", std::string(file.begin(), file.end()));
    std::vector<uint8_t> packageBytes;
    writer.build(packageBytes);
    Hw::cFilePackage package;
    package.setArchive(0, packageBytes.data(), packageBytes.size());
    const void* data = package.getFileData(Hw::cFilePackage::makeIndex(0, 0));
    HkDataManager* manager = HkDataManager::getInstance();
    double ns = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        manager->registerPackage(package);
        {
            RigidBodyCollision collection;
            if (!collection.load(reinterpret_cast<uintptr_t>(data))) state.SkipWithError("load failed");
            benchmark::DoNotOptimize(collection.getBodyCount());
        }
        HavokWorld::flushRemovals();
        manager->unregisterPackage(package);
        ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    state.counters["ms_per_load_clone"] = ns / double(state.iterations()) * 1e-6;
    state.counters["target_ms"] = 1.0;
}
BENCHMARK(BM_LoadAndClone50Bodies)->Unit(benchmark::kMicrosecond);

void BM_StageMesh100k(benchmark::State& state)
{
    cf::System s;
    CollisionWriter::addStageMesh(s, "stage", 224, 224, 0.5f, {"_001", "_002", "_017"});
    // A gentle relief, so that the inner edges have angles.
    for (cf::Vec3& v : s.shapes[0].parts[0].vertices) v.y = 0.05f * float((int(v.x * 2) * 7 + int(v.z * 2) * 13) % 5);
    std::vector<uint8_t> file;
    CollisionWriter::write(s, file);
    const cf::MeshPart& part = s.shapes[0].parts[0];
    std::vector<float> vertices;
    for (const cf::Vec3& v : part.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
    std::vector<int> indices;
    for (const cf::Triangle& t : part.triangles) indices.insert(indices.end(), {int(t.a), int(t.b), int(t.c)});

    const benchworld::AlternatedTimes t = benchworld::alternate(
        state,
        [&] {
            std::unique_ptr<CollisionResource> resource(CollisionResource::create(file.data(), file.size(), nullptr));
            if (!resource) state.SkipWithError("load failed");
            benchmark::DoNotOptimize(resource.get());
        },
        [&] {
            btIndexedMesh mesh;
            mesh.m_numTriangles = int(indices.size() / 3);
            mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
            mesh.m_triangleIndexStride = 3 * sizeof(int);
            mesh.m_numVertices = int(vertices.size() / 3);
            mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
            mesh.m_vertexStride = 3 * sizeof(float);
            btTriangleIndexVertexArray array;
            array.addIndexedMesh(mesh, PHY_INTEGER);
            btBvhTriangleMeshShape shape(&array, true);
            benchmark::DoNotOptimize(&shape);
        });
    state.counters["ms_ours"] = t.oursNs / double(t.runs) * 1e-6;
    state.counters["ms_bullet"] = t.peerNs / double(t.runs) * 1e-6;
    state.counters["vs_bullet"] = t.peerNs / t.oursNs;
}
BENCHMARK(BM_StageMesh100k)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
