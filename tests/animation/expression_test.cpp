// Expression files: left-to-right formulas over part channels, curves, and
// the checks of a file against its size.
#include <gtest/gtest.h>

#include <random>

#include "animation/ExpressionBinding.h"
#include "lib/qtxtools/ExpWriter.h"
#include "pose_support.h"

namespace {

using Animation::ExpressionBinding;
using qtxtools::ExpCurve;
using qtxtools::ExpDescription;
using qtxtools::ExpEntry;
using T = qtxtools::ExpToken;

constexpr uint8_t kScaleX = 7;

struct Fixture {
    animtest::TestSkeleton skeleton{{0, 1, 2}};
    ExpressionBinding binding;
    std::vector<uint8_t> file;

    Fixture() { binding.model = &skeleton.model; }
    bool bind(const ExpDescription& d)
    {
        file = qtxtools::writeExp(d);
        return binding.bind(file.data(), uint32_t(file.size()));
    }
    cParts& part(int16_t n) { return *skeleton.model.getParts(n); }
};

ExpCurve twoKeys() { return {{{0.0f, 1.0f, 0.0f, 0.0f}, {10.0f, 3.0f, 0.0f, 0.0f}}}; }

std::vector<T> curveOf(int16_t curve, float x) { return {T::curve(curve), T::number(x), T::curveClose(), T::end()}; }

TEST(Expression, FormulasEvaluateLeftToRight)
{
    struct Case {
        const char* name;
        std::vector<T> tokens;
        float want;
    };
    const std::vector<Case> cases = {
        {"1 + 2 x 3", {T::number(1), T::op(0), T::number(2), T::op(2), T::number(3), T::end()}, 9.0f},
        {"5 / 0", {T::number(5), T::op(3), T::number(0), T::end()}, 5.0f},
        {"6 / 4", {T::number(6), T::op(3), T::number(4), T::end()}, 1.5f},
        {"no operator", {T::number(2), T::number(3), T::end()}, 0.0f},
        {"no operator then more", {T::number(2), T::number(3), T::op(0), T::number(4), T::end()}, 4.0f},
        {"brackets", {T::number(2), T::op(2), T::open(), T::number(1), T::op(0), T::number(3), T::close(), T::end()},
         8.0f},
        {"comparisons", {T::number(1), T::op(4), T::number(2), T::op(7), T::number(0), T::op(6), T::number(3), T::end()},
         1.0f},
        {"unknown operator", {T::number(7), T::op(9), T::number(1), T::end()}, 0.0f},
        {"leading operator", {T::op(1), T::number(3), T::end()}, -3.0f},
        {"missing part reads 0", {T::channel(200, 0), T::op(0), T::number(1), T::end()}, 1.0f},
        {"channel 6 reads 0", {T::channel(0, 6), T::end()}, 0.0f},
        {"channel above 9 reads 0", {T::channel(0, 12), T::end()}, 0.0f},
        {"select", {T::function(0, 3), T::open(), T::number(1), T::close(), T::open(), T::number(4), T::close(),
                    T::open(), T::number(5), T::close(), T::close(), T::end()},
         4.0f},
        {"select with one argument", {T::function(0, 1), T::open(), T::number(0), T::close(), T::close(), T::end()},
         0.0f},
        {"abs", {T::function(1, 1), T::open(), T::number(-3), T::close(), T::close(), T::end()}, 3.0f},
        {"ceil floor", {T::function(2, 1), T::open(), T::number(1.5f), T::close(), T::close(), T::op(0),
                        T::function(3, 1), T::open(), T::number(1.5f), T::close(), T::close(), T::end()},
         3.0f},
        {"fmod", {T::function(4, 2), T::open(), T::number(7), T::close(), T::open(), T::number(3), T::close(),
                  T::close(), T::end()},
         1.0f},
        {"unknown function", {T::function(9, 1), T::open(), T::number(7), T::close(), T::close(), T::op(0),
                              T::number(2), T::end()},
         2.0f},
        {"bad argument count ends", {T::number(3), T::op(0), T::function(1, 0), T::number(50), T::end()}, 3.0f},
        {"kind 7 ends", {T::number(4), T::op(0), T::number(1), {7}, T::op(0), T::number(100), T::end()}, 5.0f},
        {"kind 9 ends", {T::number(4), {9}, T::number(100), T::end()}, 4.0f},
        {"curve below", curveOf(0, -5.0f), 1.0f},
        {"curve above", curveOf(0, 20.0f), 3.0f},
        {"curve on a key", curveOf(0, 10.0f), 3.0f},
        {"curve on the first key", curveOf(0, 0.0f), 1.0f},
        {"curve between keys", curveOf(0, 5.0f), 2.0f},
        {"curve without keys", curveOf(1, 5.0f), 0.0f},
    };
    for (const Case& c : cases) {
        Fixture f;
        ExpDescription d;
        d.entries.push_back({1, kScaleX, c.tokens});
        d.curves = {twoKeys(), {}};
        ASSERT_TRUE(f.bind(d)) << c.name;
        f.binding.evaluate();
        EXPECT_FLOAT_EQ(f.part(1).scale.x, c.want) << c.name;
    }
}

TEST(Expression, ChannelsReadAndWriteInFormulaUnits)
{
    Fixture f;
    f.part(0).position.x = 0.5f;
    f.part(0).angles.y = 0.5f;
    f.part(0).scale.z = 2.0f;
    ExpDescription d;
    d.entries = {
        {1, 0, {T::channel(0, 0), T::op(0), T::number(1), T::end()}},  // 5 + 1 -> 0.6
        {1, 4, {T::channel(0, 4), T::end()}},                           // degrees in, radians out
        {1, 6, {T::number(42), T::end()}},                              // never written
        {99, 0, {T::number(42), T::end()}},                             // missing driven part
        {2, 9, {T::channel(1, 0), T::op(2), T::channel(0, 9), T::end()}},  // reads the earlier entry's write
        {-1, 1, {T::number(30), T::end()}},                             // the model's own record
    };
    ASSERT_TRUE(f.bind(d));
    const cParts before = f.part(1);
    f.binding.evaluate();
    EXPECT_FLOAT_EQ(f.part(1).position.x, 0.6f);
    EXPECT_NEAR(f.part(1).angles.y, 0.5f, 1e-6f);
    EXPECT_EQ(f.part(1).position.w, before.position.w);
    EXPECT_EQ(f.part(1).angles.w, before.angles.w);
    EXPECT_FLOAT_EQ(f.part(2).scale.z, 12.0f);
    EXPECT_FLOAT_EQ(f.skeleton.model.position.y, 3.0f);
}

TEST(Expression, NothingRunsWithoutModelOrEntries)
{
    Fixture f;
    ASSERT_TRUE(f.bind({}));
    f.binding.evaluate();
    EXPECT_FLOAT_EQ(f.part(1).scale.x, 1.0f);

    ExpDescription d;
    d.entries.push_back({1, kScaleX, {T::number(3), T::end()}});
    ASSERT_TRUE(f.bind(d));
    f.binding.model = nullptr;
    f.binding.evaluate();
    EXPECT_FLOAT_EQ(f.part(1).scale.x, 1.0f);
}

TEST(Expression, BadFilesBindNothing)
{
    ExpDescription d;
    d.entries.push_back({1, kScaleX, {T::number(1), T::op(0), T::curve(0), T::number(2), T::curveClose(), T::end()}});
    d.curves = {twoKeys()};
    Fixture f;
    const std::vector<uint8_t> good = qtxtools::writeExp(d);
    // Every truncation cuts a token, the curve table or the keys.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(f.binding.bind(good.data(), uint32_t(n))) << n;
        EXPECT_EQ(f.binding.data, nullptr);
    }
    EXPECT_TRUE(f.binding.bind(good.data(), uint32_t(good.size())));

    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> bad = {
        {"word 4 zero", patched(4, 0)},
        {"huge entry count", patched(12, 0x40000000)},
        {"entry table outside", patched(8, 0xFFFFFFF0)},
        {"curve table outside", patched(16, uint32_t(good.size() + 1))},
        {"formula outside", patched(20 + 8, 0x7FFFFFFF)},
    };
    for (const auto& [name, bytes] : bad) {
        EXPECT_FALSE(f.binding.bind(bytes.data(), uint32_t(bytes.size()))) << name;
        f.binding.evaluate();
    }

    // Brackets nested past the limit.
    ExpDescription deep;
    std::vector<T> tokens(200, T::open());
    tokens.push_back(T::number(1));
    tokens.insert(tokens.end(), 200, T::close());
    tokens.push_back(T::end());
    deep.entries.push_back({1, kScaleX, tokens});
    EXPECT_FALSE(f.bind(deep));
}

TEST(Expression, RandomMutationsAreSafe)
{
    ExpDescription d;
    d.entries = {
        {1, kScaleX, {T::number(1), T::op(0), T::curve(0), T::channel(0, 3), T::curveClose(), T::end()}},
        {2, 4, {T::function(0, 3), T::open(), T::number(1), T::close(), T::open(), T::channel(1, 7), T::close(),
                T::open(), T::number(5), T::close(), T::close(), T::op(3), T::number(2), T::end()}},
        {0, 1, {T::open(), T::open(), T::number(3), T::close(), T::close(), T::end()}},
    };
    d.curves = {twoKeys(), {{{0.0f, 1.0f, 1.0f, 1.0f}}}};
    const std::vector<uint8_t> good = qtxtools::writeExp(d);
    Fixture f;
    const int bound = animtest::mutateImages(good, 44, 100000, [&](const std::vector<uint8_t>& b) {
        if (!f.binding.bind(b.data(), uint32_t(b.size()))) return false;
        f.binding.evaluate();
        return true;
    });
    EXPECT_GT(bound, 0);
}

}  // namespace
