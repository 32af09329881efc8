#pragma once
// The heaps serializable values live on, for the length of one test: the
// global heap with "GLOBAL" under it (arrays, node stacks) and the string
// system's "sys::String" and "sys::MetaParam" heaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/string/StringSystem.h"
#include "system/container/Array.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace serialtest {

class SerialEnv {
public:
    explicit SerialEnv(std::size_t globalSize = std::size_t(8) << 20)
    {
        Hw::cHeapGlobal::GetInstance().destroy();
        ok_ = Hw::cHeapGlobal::create(globalSize + (std::size_t(1) << 20), "ALL RESOURCE") &&
              g_GlobalHeap.create(globalSize, &Hw::cHeapGlobal::GetInstance(), "GLOBAL");
        sys::StringSystem& s = sys::StringSystem::instance();
        s.shutdown();
        s.shutdownMetaParam();
        ok_ = ok_ && s.setup() && s.setupMetaParam();
    }
    ~SerialEnv()
    {
        sys::StringSystem& s = sys::StringSystem::instance();
        s.shutdownMetaParam();
        s.shutdown();
        g_GlobalHeap.destroy();
        Hw::cHeapGlobal::GetInstance().destroy();
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env_.ok()); }
    SerialEnv env_;
};

// The characters of an array as a string (up to a terminating zero, if any).
inline std::string textOf(const lib::Array<char>& a)
{
    std::string s(a.data() ? a.data() : "", a.size());
    const auto zero = s.find('\0');
    return zero == std::string::npos ? s : s.substr(0, zero);
}

}  // namespace serialtest
