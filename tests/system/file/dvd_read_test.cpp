#include "system/file/DvdRead.h"

#include "dvd_fixture.h"
#include "system/file/DvdInstaller.h"
#include "system/mem/Heaps.h"
#include "system/file/FileMemory.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using dvdtest::DvdTest;
using dvdtest::putArchive;
using dvdtest::putFile;
namespace Dvd = Hw::Dvd;
using Hw::cDvdRead;

std::string bytesOf(const void* p, uint32_t n) { return std::string(static_cast<const char*>(p), n); }

TEST_F(DvdTest, SynchronousReads)
{
    putFile(root, "loose.bin", "loose bytes");
    putArchive(root, "data000.cpk", {{"Folder/Packed.BIN", std::string(700000, 'p')}});
    ASSERT_TRUE(start());
    ASSERT_NE(Dvd::bindArchive("data000.cpk", 0), nullptr);

    void* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(Dvd::readFile(&buffer, &size, "LOOSE.bin", nullptr, 4096, 0));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 4096, 0u);
    EXPECT_EQ(bytesOf(buffer, size), "loose bytes");
    Hw::FileMemory::release(buffer);
    ASSERT_TRUE(Dvd::readFile(&buffer, &size, "folder/packed.bin", nullptr, 32, 1));
    EXPECT_EQ(bytesOf(buffer, size), std::string(700000, 'p'));
    Hw::FileMemory::release(buffer);

    buffer = reinterpret_cast<void*>(1);
    size = 7;
    EXPECT_FALSE(Dvd::readFile(&buffer, &size, "missing.bin", nullptr, 16, 0));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);

    char small[11];
    EXPECT_FALSE(Dvd::readFileInto(&size, small, sizeof(small) - 1, "loose.bin", 0));  // file larger than the buffer
    EXPECT_TRUE(Dvd::readFileInto(&size, small, sizeof(small), "loose.bin", 0));
    EXPECT_EQ(Dvd::activeRequestCount(), 0u);
    EXPECT_TRUE(Dvd::hasFreeRequest());
}

TEST_F(DvdTest, ReadsIssuedInOneFrameStartInArchiveOrder)
{
    Dvd::setRequestCapacity(8);
    putArchive(root, "data000.cpk", {{"e0.bin", "0"}, {"e1.bin", "1"}, {"e2.bin", "2"}, {"e3.bin", "3"}});
    putFile(root, "loose.bin", "L");
    ASSERT_TRUE(start());
    ASSERT_NE(Dvd::bindArchive("data000.cpk", 0), nullptr);
    char out[5][1];
    uint32_t ids[5];
    const char* order[] = {"e3.bin", "e1.bin", "loose.bin", "e2.bin", "e0.bin"};
    for (int i = 0; i < 5; ++i) {
        ids[i] = Dvd::readFileIntoAsync(nullptr, out[i], 1, order[i], 0);
        ASSERT_NE(ids[i], 0u) << order[i];
    }
    EXPECT_EQ(Dvd::activeRequestCount(), 5u);
    frame();
    // The log's newest entry is the last started.
    const char* started[] = {"loose.bin", "e0.bin", "e1.bin", "e2.bin", "e3.bin"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(Dvd::readLogEntry(4 - i), started[i]) << i;
    frame();
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(Dvd::isReading(ids[i]));
        EXPECT_EQ(out[i][0], order[i][0] == 'l' ? 'L' : order[i][1]);
    }
    EXPECT_EQ(Dvd::activeRequestCount(), 0u);
}

TEST_F(DvdTest, AsyncReadLifecycleAndFailures)
{
    putFile(root, "a.bin", "aaaa");
    ASSERT_TRUE(start(2));
    void* buffer = nullptr;
    uint32_t size = 0;
    // A missing file fails at once without touching the pool.
    EXPECT_EQ(Dvd::readFileAsync(&buffer, &size, "none.bin", nullptr, 16, 0), 0u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(Dvd::activeRequestCount(), 0u);

    const uint32_t id = Dvd::readFileAsync(&buffer, &size, "a.bin", nullptr, 16, 0);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(size, 4u);
    ASSERT_NE(Dvd::findRead(id), nullptr);
    EXPECT_EQ(Dvd::findRead(id)->state(), cDvdRead::kQueued);
    EXPECT_EQ(Dvd::findRead(id)->timeoutMs(), 4u / 6815u + 400u);
    frame();
    EXPECT_EQ(Dvd::findRead(id)->state(), cDvdRead::kLoading);
    frame();
    EXPECT_FALSE(Dvd::isReading(id));
    EXPECT_EQ(bytesOf(buffer, size), "aaaa");
    Hw::FileMemory::release(buffer);

    // The pool holds two requests; a third fails and frees its buffer.
    char b1[4], b2[4], b3[4];
    EXPECT_NE(Dvd::readFileIntoAsync(nullptr, b1, 4, "a.bin", 0), 0u);
    EXPECT_NE(Dvd::readFileIntoAsync(nullptr, b2, 4, "a.bin", 0), 0u);
    EXPECT_FALSE(Dvd::hasFreeRequest());
    EXPECT_EQ(Dvd::readFileIntoAsync(nullptr, b3, 4, "a.bin", 0), 0u);
    EXPECT_EQ(Dvd::readFileAsync(&buffer, &size, "a.bin", nullptr, 16, 0), 0u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(Dvd::readFileIntoAsync(nullptr, b3, 3, "a.bin", 0), 0u);  // buffer too small
    // Names longer than the request's 63 characters are refused, not cut.
    const std::string longName = std::string(64, 'n') + ".bin";
    putFile(root, "x.bin", "x");
    EXPECT_EQ(Dvd::readFileIntoAsync(nullptr, b3, 4, longName.c_str(), 0), 0u);
}

TEST_F(DvdTest, FailedReadIsRetriedAfter60Frames)
{
    putFile(root, "flaky.bin", "good");
    ASSERT_TRUE(start());
    char out[4] = {};
    const uint32_t id = Dvd::readFileIntoAsync(nullptr, out, 4, "flaky.bin", 0);
    ASSERT_NE(id, 0u);
    std::filesystem::rename(root.file("flaky.bin"), root.file("away.bin"));
    frame();  // starts; the reader fails to open the file
    frame();  // the failure is seen: back to idle with a countdown
    cDvdRead* r = Dvd::findRead(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state(), cDvdRead::kIdle);
    EXPECT_EQ(r->retryCountdown(), 60u);
    EXPECT_TRUE(Dvd::isReading(id));
    std::filesystem::rename(root.file("away.bin"), root.file("flaky.bin"));
    for (int i = 0; i < 59; ++i) frame();
    EXPECT_EQ(r->state(), cDvdRead::kIdle);
    EXPECT_EQ(r->retryCountdown(), 1u);
    frame();  // the 60th frame issues it again
    EXPECT_EQ(r->state(), cDvdRead::kQueued);
    EXPECT_EQ(r->id(), id);
    frame();
    frame();
    EXPECT_FALSE(Dvd::isReading(id));
    EXPECT_EQ(std::string(out, 4), "good");
}

TEST_F(DvdTest, CancelledReadsAreReleasedAndNotRetried)
{
    putFile(root, "a.bin", "aaaa");
    ASSERT_TRUE(start());
    char out[4] = {'-', '-', '-', '-'};

    // Cancelled while queued.
    uint32_t id = Dvd::readFileIntoAsync(nullptr, out, 4, "a.bin", 0);
    ASSERT_TRUE(Dvd::cancelRead(id));
    EXPECT_EQ(Dvd::findRead(id)->state(), cDvdRead::kStopped);
    frame();
    EXPECT_FALSE(Dvd::isReading(id));
    EXPECT_FALSE(Dvd::cancelRead(id));

    // Cancelled while loading: stopping, then stopped and released.
    Dvd::pauseReaders(true);
    id = Dvd::readFileIntoAsync(nullptr, out, 4, "a.bin", 0);
    frame();
    ASSERT_EQ(Dvd::findRead(id)->state(), cDvdRead::kLoading);
    ASSERT_TRUE(Dvd::cancelRead(id));
    EXPECT_EQ(Dvd::findRead(id)->state(), cDvdRead::kStopping);
    EXPECT_TRUE(Dvd::findRead(id)->isCancelled());
    frame();
    EXPECT_FALSE(Dvd::isReading(id));
    Dvd::pauseReaders(false);
    EXPECT_EQ(std::string(out, 4), "----");

    // Cancelled while waiting for a retry: never issued again.
    id = Dvd::readFileIntoAsync(nullptr, out, 4, "a.bin", 0);
    std::filesystem::remove(root.file("a.bin"));
    frame();
    frame();
    ASSERT_EQ(Dvd::findRead(id)->retryCountdown(), 60u);
    EXPECT_TRUE(Dvd::cancelRead(id));
    frame();
    EXPECT_FALSE(Dvd::isReading(id));
}

TEST_F(DvdTest, RequestIdsWrapToOne)
{
    putFile(root, "a.bin", "a");
    ASSERT_TRUE(start());
    char out[1];
    Dvd::setNextRequestId(0xFFFFFFFFu);
    EXPECT_EQ(Dvd::readFileIntoAsync(nullptr, out, 1, "a.bin", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Dvd::readFileIntoAsync(nullptr, out, 1, "a.bin", 0), 1u);
    EXPECT_EQ(Dvd::readFileIntoAsync(nullptr, out, 1, "a.bin", 0), 2u);
}

TEST_F(DvdTest, PriorityMapsToLoaderPriority)
{
    putFile(root, "a.bin", "a");
    ASSERT_TRUE(start());
    const int expect[][2] = {{-1, -2}, {0, -1}, {1, 0}, {2, -1}};
    char out[1];
    for (const auto& e : expect) {
        const uint32_t id = Dvd::readFileIntoAsync(nullptr, out, 1, "a.bin", e[0]);
        ASSERT_NE(Dvd::findRead(id), nullptr);
        EXPECT_EQ(Dvd::findRead(id)->loaderPriority(), e[1]) << e[0];
    }
}

TEST_F(DvdTest, SerialModeStartsOneAtATime)
{
    putFile(root, "a.bin", "a");
    putFile(root, "b.bin", "b");
    ASSERT_TRUE(start());
    Dvd::setSerialMode(true);
    char out[2];
    const uint32_t a = Dvd::readFileIntoAsync(nullptr, out, 1, "a.bin", 0);
    const uint32_t b = Dvd::readFileIntoAsync(nullptr, out + 1, 1, "b.bin", 0);
    frame();
    EXPECT_EQ(Dvd::findRead(a)->state(), cDvdRead::kLoading);
    EXPECT_EQ(Dvd::findRead(b)->state(), cDvdRead::kQueued);  // refused by the gate
    frame();
    EXPECT_FALSE(Dvd::isReading(a));
    ASSERT_TRUE(Dvd::isReading(b));
    // The first one left the active list, which freed the gate: the second starts.
    EXPECT_EQ(Dvd::findRead(b)->state(), cDvdRead::kLoading);
    frame();
    EXPECT_FALSE(Dvd::isReading(b));
    EXPECT_EQ(std::string(out, 2), "ab");
}

TEST_F(DvdTest, WaitingFormsAndTheReadLog)
{
    putFile(root, "dir/wait.bin", "waited");
    ASSERT_TRUE(start());
    void* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(Dvd::readFileAsyncAndWait(&buffer, &size, "dir\\wait.bin", nullptr, 16, 0));
    EXPECT_EQ(bytesOf(buffer, size), "waited");
    Hw::FileMemory::release(buffer);
    char out[6];
    ASSERT_TRUE(Dvd::readFileIntoAsyncAndWait(&size, out, 6, "dir/wait.bin", 0));
    EXPECT_EQ(std::string(out, 6), "waited");

    EXPECT_STREQ(Dvd::getLastRead(), "wait.bin");
    static int calls = 0;
    calls = 0;
    Dvd::setReadLogCallback([](const char* name) {
        EXPECT_STREQ(name, "wait.bin");
        ++calls;
    });
    for (int i = 0; i < 100; ++i) Dvd::tickReadLog();
    EXPECT_EQ(calls, 60);
    Dvd::setReadLogCallback(nullptr);
}

TEST_F(DvdTest, UnboundArchiveFailsItsReads)
{
    putArchive(root, "data000.cpk", {{"x.bin", "x"}});
    ASSERT_TRUE(start());
    ASSERT_NE(Dvd::bindArchive("data000.cpk", 0), nullptr);
    char out[1];
    const uint32_t id = Dvd::readFileIntoAsync(nullptr, out, 1, "x.bin", 0);
    ASSERT_NE(id, 0u);
    Dvd::unbindAll();
    frame();
    frame();
    ASSERT_TRUE(Dvd::isReading(id));  // failed; waiting to retry
    EXPECT_EQ(Dvd::findRead(id)->retryCountdown(), 60u);
    EXPECT_TRUE(Dvd::cancelRead(id));
    frame();
    EXPECT_FALSE(Dvd::isReading(id));
}

}  // namespace

namespace {

TEST_F(DvdTest, InstallerCopiesOutOfArchivesAndLooseFiles)
{
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 13);
    putArchive(root, "data000.cpk", {{"movie/intro.usm", big}});
    putFile(root, "loose.txt", "loose text");
    ASSERT_TRUE(start());
    Hw::cDvdBinder* b = Dvd::bindArchive("data000.cpk", 0);
    ASSERT_NE(b, nullptr);

    Hw::cDvdInstaller installer;
    EXPECT_FALSE(installer.copy(b, "movie\\intro.usm", root.file("x").c_str()));  // not created
    ASSERT_TRUE(installer.create(4096, nullptr));
    EXPECT_FALSE(installer.create(4096, nullptr));
    // The target folder must exist.
    EXPECT_FALSE(installer.copyAndWait(b, "movie\\INTRO.usm", root.file("out/intro.usm").c_str()));
    EXPECT_EQ(installer.status(), Hw::cDvdInstaller::kError);
    std::filesystem::create_directories(root.file("out"));
    ASSERT_TRUE(installer.copyAndWait(b, "movie\\INTRO.usm", root.file("out/intro.usm").c_str()));
    EXPECT_EQ(installer.progress(), 1.0f);
    EXPECT_EQ(testsupport::readFile(root.file("out/intro.usm")), std::optional<std::string>(big));
    ASSERT_TRUE(installer.copyAndWait(nullptr, "loose.txt", root.file("out/loose.txt").c_str()));
    EXPECT_EQ(testsupport::readFile(root.file("out/loose.txt")), std::optional<std::string>("loose text"));
    EXPECT_FALSE(installer.copy(b, "missing.bin", root.file("out/m").c_str()));
    installer.destroy();
    EXPECT_TRUE(installer.isNotBusy());
}

}  // namespace

namespace {

TEST_F(DvdTest, BuffersComeFromTheNamedHeap)
{
    Hw::cHeapGlobal::GetInstance().destroy();
    ASSERT_TRUE(Hw::cHeapGlobal::create(std::size_t(64) << 20, "ALL RESOURCE"));
    {
        Hw::cHeapVariable heap;
        ASSERT_TRUE(heap.create(1 << 20, &Hw::cHeapGlobal::GetInstance(), "FILE TEST"));
        putFile(root, "a.bin", std::string(1000, 'a'));
        Hw::Dvd::setRequestCapacity(4);
        ASSERT_TRUE(Hw::Dvd::initialize(root.path().c_str(), 1, &heap, nullptr, 0));
        const size_t tablesAndPool = heap.getUsedSize();
        EXPECT_GT(tablesAndPool, 0u);  // loose-file table and request pool

        void* buffer = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(Dvd::readFile(&buffer, &size, "a.bin", &heap, 4096, 0));
        EXPECT_EQ(Hw::getBlockOwner(buffer), &heap);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 4096, 0u);
        Hw::deallocate(buffer);
        const uint32_t id = Dvd::readFileAsync(&buffer, &size, "a.bin", &heap, 32, 0);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(Hw::getBlockOwner(buffer), &heap);
        Dvd::waitRead(id);
        EXPECT_EQ(bytesOf(buffer, size), std::string(1000, 'a'));
        Hw::deallocate(buffer);
        EXPECT_EQ(heap.getUsedSize(), tablesAndPool);
        Hw::Dvd::finalize();
        EXPECT_EQ(heap.getUsedSize(), 0u);
        heap.destroy();
    }
    Hw::cHeapGlobal::GetInstance().destroy();
}

}  // namespace
