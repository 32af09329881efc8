#include "bench_environment.h"

#include "system/thread/Thread.h"

BenchEnvironment::BenchEnvironment()
{
    Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE");
    parent.create(std::size_t(256) << 20, global(), "bench");
    Hw::ThreadEnvironment::initialize(32);
}

BenchEnvironment::~BenchEnvironment()
{
    Hw::ThreadEnvironment::terminate();
    parent.destroy();
    Hw::cHeapGlobal::GetInstance().destroy();
}

Hw::cHeap* BenchEnvironment::global() const { return &Hw::cHeapGlobal::GetInstance(); }

BenchEnvironment& benchEnvironment()
{
    static BenchEnvironment environment;
    return environment;
}
