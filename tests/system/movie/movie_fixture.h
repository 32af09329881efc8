#pragma once
// A movie layer on a data folder of movies written in the test, a device of
// memory textures, and clocks that the test advances frame by frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/movie_encoder.h"
#include "system/file/dvd_fixture.h"
#include "system/mem/Heaps.h"
#include "system/movie/MovieKit.h"
#include "system/movie/MovieLayer.h"
#include "system/os/OsHelpers.h"
#include "system/thread/Thread.h"

namespace movietest {

struct FakeTexture {
    uint32_t width = 0, height = 0, format = 0, pitch = 0;
    std::vector<uint8_t> bits;
    bool locked = false;
};

// The memory textures and the draw calls of the fake device.
struct FakeDevice {
    std::vector<std::unique_ptr<FakeTexture>> live;
    uint32_t created = 0;
    uint32_t failAfter = 0xFFFFFFFFu;  // creations that succeed
    struct Draw {
        int kind;  // 3 Y/U/V, 4 Y/U/V/A, 1 one texture
        float rect[4];
    };
    std::vector<Draw> draws;
    bool waitingForReset = false;

    static FakeDevice& instance()
    {
        static FakeDevice d;
        return d;
    }
    static FakeTexture* of(Hw::cLockableTexture* t) { return reinterpret_cast<FakeTexture*>(t); }
    bool alive(Hw::cLockableTexture* t) const
    {
        for (const auto& p : live)
            if (reinterpret_cast<Hw::cLockableTexture*>(p.get()) == t) return true;
        return false;
    }

    static Hw::cLockableTexture* create(uint32_t w, uint32_t h, uint32_t format)
    {
        FakeDevice& d = instance();
        if (d.created >= d.failAfter || w == 0 || h == 0) return nullptr;
        ++d.created;
        auto t = std::make_unique<FakeTexture>();
        t->width = w;
        t->height = h;
        t->format = format;
        t->pitch = format == 3 ? w : w * 4;
        t->bits.assign(size_t(t->pitch) * h, 0);
        d.live.push_back(std::move(t));
        return reinterpret_cast<Hw::cLockableTexture*>(d.live.back().get());
    }
    static void destroy(Hw::cLockableTexture* t)
    {
        auto& live = instance().live;
        for (auto it = live.begin(); it != live.end(); ++it)
            if (reinterpret_cast<Hw::cLockableTexture*>(it->get()) == t) {
                live.erase(it);
                return;
            }
        ADD_FAILURE() << "destroying a texture that does not exist";
    }
    static bool lock(Hw::cLockableTexture* t, void** bits, uint32_t* pitch)
    {
        FakeTexture* f = of(t);
        if (f->locked) return false;
        f->locked = true;
        *bits = f->bits.data();
        *pitch = f->pitch;
        return true;
    }
    static void unlock(Hw::cLockableTexture* t) { of(t)->locked = false; }
    static bool waiting() { return instance().waitingForReset; }
    static int32_t width() { return 1280; }
    static int32_t height() { return 720; }
    static void record(int kind, const float rect[4])
    {
        Draw d{kind, {rect[0], rect[1], rect[2], rect[3]}};
        instance().draws.push_back(d);
    }
    static void drawYuv(Hw::cLockableTexture* const[3], const float rect[4], const float[8]) { record(3, rect); }
    static void drawYuva(Hw::cLockableTexture* const[4], const float rect[4], const float[8]) { record(4, rect); }
    static void drawTexture(Hw::cLockableTexture*, const float rect[4]) { record(1, rect); }

    static const MovieLayer::Device* device()
    {
        static const MovieLayer::Device d{&create, &destroy, &lock,  &unlock,   &waiting,
                                          &width,  &height,  &drawYuv, &drawYuva, &drawTexture};
        return &d;
    }
    void reset()
    {
        live.clear();
        created = 0;
        failAfter = 0xFFFFFFFFu;
        draws.clear();
        waitingForReset = false;
    }
};

// The clocks the movies play by.
inline std::atomic<uint64_t> gNanoseconds{1'000'000'000};
inline std::atomic<uint32_t> gMilliseconds{5000};
inline uint64_t fakeClock() { return gNanoseconds.load(); }
inline uint32_t fakeMilliseconds() { return gMilliseconds.load(); }

// What went through the configuration's allocator, by kind.
inline Hw::cHeap* gAllocHeap = nullptr;
inline std::map<uint32_t, int> gOutstanding;
inline void* allocate(uint32_t kind, uint32_t size)
{
    void* p = gAllocHeap->allocate(size, 32);
    if (p) ++gOutstanding[kind];
    return p;
}
inline void release(uint32_t kind, void* block)
{
    if (!block) return;
    --gOutstanding[kind];
    Hw::deallocate(block);
}

// Frames handed to the draw callback.
inline std::vector<MovieFrame> gDrawn;
inline void draw(const MovieFrame* frame) { gDrawn.push_back(*frame); }

inline std::string movie(const platform::MovieEncodeSpec& spec)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(platform::encodeMovie(spec, bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

inline platform::MovieEncodeSpec spec(uint32_t frames, bool alpha = false, uint32_t tracks = 0)
{
    platform::MovieEncodeSpec s;
    s.frames = frames;
    s.alpha = alpha;
    s.soundTracks = tracks;
    return s;
}

class MovieTest : public dvdtest::DvdTest {
protected:
    static void SetUpTestSuite()
    {
        // OpenAL Soft's silent "null" output, when nothing else is chosen.
        ::setenv("ALSOFT_DRIVERS", "null", 0);
    }

    void SetUp() override
    {
        Hw::cHeapGlobal::GetInstance().destroy();
        ASSERT_TRUE(Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE"));
        ASSERT_TRUE(heap.create(std::size_t(64) << 20, &Hw::cHeapGlobal::GetInstance(), "MOVIE"));
        ASSERT_TRUE(Hw::ThreadEnvironment::initialize(32));
        gAllocHeap = &heap;
        gOutstanding.clear();
        gDrawn.clear();
        FakeDevice::instance().reset();
        MovieLayer::setDevice(FakeDevice::device());
        MovieKit::setClockForTest(&fakeClock);
        MovieLayer::setMillisecondsForTest(&fakeMilliseconds);
    }

    void TearDown() override
    {
        MovieLayer::shutdown();
        MovieKit::setClockForTest(nullptr);
        MovieLayer::setMillisecondsForTest(nullptr);
        MovieLayer::setDevice(nullptr);
        Hw::ThreadEnvironment::terminate();
        dvdtest::DvdTest::TearDown();
        heap.destroy();
        Hw::cHeapGlobal::GetInstance().destroy();
    }

    // The application's configuration: two records, libraries on demand.
    bool startLayer(uint32_t onDemand = 1)
    {
        MovieLayerConfig config;
        MovieLayer::setDefaults(config);
        config.onDemand = onDemand;
        config.recordsA = config.recordsB = 1;
        config.allocate = &allocate;
        config.free = &release;
        config.draw = &draw;
        return MovieLayer::initialize(config);
    }

    // One frame of the main loop: 1/60 s passes, then the draw pass and the
    // update run, and the file layer does its work.
    void frame()
    {
        gNanoseconds += platform::kClockFrequency / 60;
        gMilliseconds += 16;
        MovieLayer::drawPass();
        MovieLayer::update();
        Hw::Dvd::update();
    }

    // Runs frames until `done` holds; the decoding threads get real time
    // between frames. False after 5 seconds.
    bool runUntil(const std::function<bool()>& done)
    {
        const uint64_t until = platform::clockTicks() + 5 * platform::kClockFrequency;
        while (!done()) {
            if (platform::clockTicks() > until) return false;
            frame();
            platform::sleepMs(1);
        }
        return true;
    }

    static MoviePlayParams params(uint32_t flags)
    {
        MoviePlayParams p;
        p.flags = flags;
        return p;
    }

    Hw::cHeapVariable heap;
};

}  // namespace movietest
