#pragma once
// A module assembled in the test, loaded and started on a stack of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/qtxtools/ScriptModuleWriter.h"
#include "lib/script/ScriptContext.h"

namespace scripttest {

struct Script {
    qtxtools::ScriptModuleWriter w;
    std::vector<uint8_t> file;
    lib::ScriptModule module;
    std::vector<uint8_t> stack = std::vector<uint8_t>(1024);
    lib::ScriptContext ctx;

    bool load()
    {
        file = w.build();
        return module.load(file.data(), file.size());
    }
    bool start(uint32_t entry = 0, const lib::ScriptArgs* args = nullptr)
    {
        return ctx.start(module, entry, stack.data(), stack.size(), args);
    }
    // Loads, starts at the top-level code and runs once.
    uint32_t runOnce()
    {
        EXPECT_TRUE(load());
        EXPECT_TRUE(start());
        return ctx.run();
    }
    uint32_t stackTop() const { return lib::ScriptSpace::kStackTop; }
    // The host bytes of a script stack address.
    uint8_t* stackHost(uint32_t address) { return stack.data() + (address - (stackTop() - stack.size())); }
};

// A single native registered for the holder's lifetime.
struct RegisteredNative {
    lib::NativeTable node;
    RegisteredNative(int32_t id, lib::ScriptNative fn)
    {
        node.first = node.end = id;
        node.single = fn;
        EXPECT_TRUE(lib::NativeTable::registerNode(&node));
    }
    ~RegisteredNative() { lib::NativeTable::unregister(&node); }
};

inline uint32_t bitsOf(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

inline float floatOf(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

}  // namespace scripttest
