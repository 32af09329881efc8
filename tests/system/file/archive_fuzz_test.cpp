// Truncated and corrupted archives are refused when bound, or, when a
// change leaves them well-formed, read without harm. Run under
// AddressSanitizer to catch any read outside a buffer.
#include "dvd_fixture.h"
#include "platform/archive.h"
#include "system/file/FileMemory.h"

#include <random>

namespace {

using dvdtest::DvdTest;
namespace Dvd = Hw::Dvd;

const dvdtest::Files kFiles = {
    {"a.bin", "first file"},
    {"folder/b.bin", std::string(3000, 'b')},
    {"folder/deeper/c.txt", "third"},
    {"inner.cpk", ""},  // replaced by an archive below
};

std::string sampleArchive()
{
    dvdtest::Files files = kFiles;
    files[3].second = dvdtest::zipImage({{"nested.bin", "nested data"}});
    return dvdtest::zipImage(files);
}

class ArchiveFuzzTest : public DvdTest {
protected:
    // Binds the image by path; reads every known file when it binds.
    bool tryImage(const std::string& image, int tag)
    {
        // A fresh name each time: rewriting one file in place makes the
        // file system flush it on every close.
        const std::string path = root.file("fuzz" + std::to_string(serial_++) + ".cpk");
        EXPECT_TRUE(testsupport::writeFile(path, image));
        struct Remove {
            std::string path;
            ~Remove() { std::filesystem::remove(path); }
        } remove{path};
        std::string why;
        const bool checked = platform::archiveCheckImage(image.data(), image.size(), &why);
        Hw::cDvdBinder* b = Dvd::bindArchivePath(path.c_str(), tag);
        EXPECT_EQ(b != nullptr, checked) << why;
        if (!b) return false;
        for (const char* name : {"a.bin", "folder\\b.bin", "folder\\deeper\\c.txt", "inner.cpk"}) {
            void* buffer = nullptr;
            uint32_t size = 0;
            if (Dvd::readFile(&buffer, &size, name, nullptr, 16, 0)) Hw::FileMemory::release(buffer);
        }
        if (Hw::cDvdBinder* inner = Dvd::bindArchivePath("inner.cpk", tag + 1)) {
            void* buffer = nullptr;
            uint32_t size = 0;
            if (Dvd::readFile(&buffer, &size, "nested.bin", nullptr, 16, 0)) Hw::FileMemory::release(buffer);
            Dvd::releaseBinder(inner);
        }
        Dvd::unbindTag(tag);
        return true;
    }

    int serial_ = 0;
};

TEST_F(ArchiveFuzzTest, EveryTruncationIsRefused)
{
    ASSERT_TRUE(start());
    const std::string full = sampleArchive();
    ASSERT_TRUE(tryImage(full, 1));
    for (size_t len = 0; len < full.size(); len += (len < 120 || len + 300 > full.size()) ? 1 : 11)
        EXPECT_FALSE(tryImage(full.substr(0, len), 1)) << "length " << len;
    EXPECT_EQ(platform::archiveMountedCount(), 0u);
}

TEST_F(ArchiveFuzzTest, CorruptedArchivesAreRefusedOrHarmless)
{
    ASSERT_TRUE(start());
    const std::string full = sampleArchive();
    const size_t directory = full.rfind(std::string("PK\1\2", 4), full.size());
    std::mt19937 rng(99);
    int refused = 0, accepted = 0;
    for (int round = 0; round < 300; ++round) {
        std::string image = full;
        const int changes = 1 + int(rng() % 4);
        for (int i = 0; i < changes; ++i) {
            // Mostly the headers and the directory; sometimes anywhere.
            size_t at;
            switch (rng() % 4) {
            case 0: at = rng() % image.size(); break;
            case 1: at = image.size() - 1 - rng() % 22; break;
            default: at = directory - 200 + rng() % (image.size() - directory + 200); break;
            }
            if (rng() % 2)
                image[at] = char(rng());
            else
                image[at] = char(image[at] ^ (1 << (rng() % 8)));
        }
        if (rng() % 8 == 0) image.resize(image.size() - 1 - rng() % 64);
        if (rng() % 16 == 0) image += std::string(1 + rng() % 40, char(rng()));
        (tryImage(image, 2) ? accepted : refused)++;
    }
    EXPECT_GT(refused, 75);
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(platform::archiveMountedCount(), 0u);
}

TEST_F(ArchiveFuzzTest, HandMadeHostileArchives)
{
    ASSERT_TRUE(start());
    const std::string good = dvdtest::zipImage({{"a.bin", "hello"}});
    auto patched = [&](size_t at, std::string bytes) {
        std::string image = good;
        image.replace(at, bytes.size(), bytes);
        return image;
    };
    const size_t cd = good.size() - 22 - 46 - 5;  // the one central record
    const size_t end = good.size() - 22;
    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        {"data size past the directory", patched(cd + 20, std::string("\xff\xff\x00\x00", 4))},
        {"sizes disagree for a stored entry", patched(cd + 24, std::string("\x06\x00\x00\x00", 4))},
        {"encrypted", patched(cd + 8, std::string("\x01\x00", 2))},
        {"unknown method", patched(cd + 10, std::string("\x0c\x00", 2))},
        {"local header offset wrong", patched(cd + 42, std::string("\x01\x00\x00\x00", 4))},
        {"name with a parent part", patched(cd + 46, "../aa")},
        {"name with a backslash", patched(cd + 46, "a\\bin")},
        {"name with a drive", patched(cd + 46, "c:bin")},
        {"directory offset wrong", patched(end + 16, std::string("\x00\x00\x00\x00", 4))},
        {"entry count too high", patched(end + 8, std::string("\x02\x00\x02\x00", 4))},
        {"ZIP64 marker", patched(end + 10, std::string("\xff\xff", 2))},
        {"comment length past the end", patched(end + 20, std::string("\x05\x00", 2))},
        {"symbolic link", patched(cd + 4, std::string("\x14\x03", 2)) },
    };
    for (const auto& c : cases) {
        std::string image = c.image;
        if (std::string(c.what) == "symbolic link") image.replace(cd + 38, 4, std::string("\x00\x00\xff\xa1", 4));
        std::string why;
        EXPECT_FALSE(platform::archiveCheckImage(image.data(), image.size(), &why)) << c.what;
        EXPECT_FALSE(tryImage(image, 3)) << c.what;
    }
    // Names that fold to one name, and a file that is also a folder.
    auto renamed = [](const dvdtest::Files& files, const std::string& from, const std::string& to) {
        std::string image = dvdtest::zipImage(files);
        for (size_t at = image.find(from); at != std::string::npos; at = image.find(from, at + 1))
            image.replace(at, from.size(), to);
        return image;
    };
    EXPECT_FALSE(tryImage(renamed({{"ab.bin", "1"}, {"cd.bin", "2"}}, "cd.bin", "AB.BIN"), 4));
    EXPECT_FALSE(tryImage(renamed({{"ab", "1"}, {"xy/c", "2"}}, "xy/c", "ab/c"), 4));
    EXPECT_TRUE(tryImage(renamed({{"ab.bin", "1"}, {"cd.bin", "2"}}, "cd.bin", "ef.bin"), 4));
}

}  // namespace
