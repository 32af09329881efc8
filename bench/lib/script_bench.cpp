// The script interpreter on a counting loop module: 10^7 interpreted
// instructions per iteration (target: at most 100 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "lib/qtxtools/ScriptModuleWriter.h"
#include "lib/script/ScriptContext.h"

namespace {

constexpr uint32_t kInstructionsPerLoop = 6;
constexpr uint32_t kLoops = 10000000 / kInstructionsPerLoop;

// local = 0; do { ++local; } while (local < kLoops); halt
std::vector<uint8_t> loopModule()
{
    qtxtools::ScriptModuleWriter w;
    w.op(134).u8(4);  // reserve the local at fp - 4
    uint32_t top = w.here();
    w.op(9).u8(uint8_t(-4));           // acc = &local
    w.op(85).u8(1);                    // ++local, acc = local
    w.op(135);                         // push
    w.op(3).u32(kLoops);               // acc = kLoops
    w.op(105);                         // local < kLoops
    w.op(124);                         // loop while true
    uint32_t operand = w.here();
    w.u32(0);
    w.patchJump32(operand, top);
    w.op(0);
    return w.build();
}

void BM_ScriptLoop(benchmark::State& state)
{
    std::vector<uint8_t> file = loopModule();
    lib::ScriptModule module;
    if (!module.load(file.data(), file.size())) {
        state.SkipWithError("module refused");
        return;
    }
    std::vector<uint8_t> stack(256);
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    for (auto _ : state) {
        lib::ScriptContext ctx;
        ctx.start(module, 0, stack.data(), stack.size(), nullptr);
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ctx.run());
        spent += Clock::now() - t0;
    }
    const double instructions = double(kLoops) * kInstructionsPerLoop + 2;
    const double ns = std::chrono::duration<double, std::nano>(spent).count() / double(state.iterations());
    state.counters["instructions"] = instructions;
    state.counters["ns_per_instruction"] = ns / instructions;
    state.counters["ms_per_1e7"] = ns / instructions * 1e7 / 1e6;
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

}  // namespace
