#include "system/file/Dvd.h"

#include "dvd_fixture.h"
#include "platform/archive.h"

#include <cstring>

namespace {

using dvdtest::DvdTest;
using dvdtest::putArchive;
using dvdtest::putFile;
namespace Dvd = Hw::Dvd;

TEST_F(DvdTest, StartAndStop)
{
    EXPECT_FALSE(Dvd::initialize((root.path() + "/none").c_str(), 1, nullptr, nullptr, 0));
    EXPECT_FALSE(Dvd::isInitialized());
    ASSERT_TRUE(start());
    EXPECT_EQ(std::string(Dvd::getRootPath()), root.path() + "/");
    EXPECT_EQ(Dvd::defaultBinder()->state, Hw::cDvdBinder::kLoose);
    EXPECT_EQ(Dvd::defaultBinder()->bindStatus, Hw::cDvdBinder::kComplete);
    EXPECT_FALSE(start());  // the default record is in use
    Dvd::finalize();
    EXPECT_EQ(Dvd::defaultBinder()->state, Hw::cDvdBinder::kFree);
    EXPECT_EQ(Dvd::defaultBinder()->tag, -1);
    ASSERT_TRUE(start());

    // The loose-file table's capacities come from the settings.
    Dvd::finalize();
    for (int i = 0; i < 11; ++i) std::filesystem::create_directory(root.file("d" + std::to_string(i)));
    Dvd::setDirCapacity(10);
    EXPECT_FALSE(start());
}

TEST_F(DvdTest, LooseFilesOverrideArchives)
{
    putFile(root, "both.bin", "abc");
    putFile(root, "zero.bin", "");
    putFile(root, "zero_loose.bin", "");
    putArchive(root, "data000.cpk",
               {{"both.bin", "archived"}, {"only/In/Archive.BIN", "12345"}, {"zero_loose.bin", "arc"},
                {"empty.bin", ""}});
    ASSERT_TRUE(start());
    Hw::cDvdBinder* b = Dvd::bindArchive("data000.cpk", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, Hw::cDvdBinder::kBound);
    EXPECT_EQ(b->bindStatus, Hw::cDvdBinder::kComplete);
    EXPECT_EQ(b->tag, 0);
    EXPECT_EQ(b, Dvd::binderAt(0));

    EXPECT_EQ(Dvd::getFileSize("both.bin"), 3u);
    EXPECT_EQ(Dvd::findFileSource("both.bin"), Dvd::defaultBinder());
    EXPECT_EQ(Dvd::getFileSize("only\\in\\archive.bin"), 5u);
    EXPECT_EQ(Dvd::getFileSize("ONLY/IN/ARCHIVE.BIN"), 5u);
    EXPECT_EQ(Dvd::findFileSource("only\\in\\archive.bin"), b);
    // A zero-size file does not exist; an archived copy then answers.
    EXPECT_EQ(Dvd::getFileSize("zero.bin"), 0u);
    EXPECT_FALSE(Dvd::fileExists("zero.bin"));
    EXPECT_EQ(Dvd::getFileSize("zero_loose.bin"), 3u);
    EXPECT_EQ(Dvd::getFileSize("empty.bin"), 0u);
    EXPECT_EQ(Dvd::getFileSize("missing.bin"), 0u);
    EXPECT_EQ(Dvd::findFileSource("missing.bin"), nullptr);
    // Names longer than 260 characters are refused, not cut.
    EXPECT_EQ(Dvd::getFileSize((std::string(300, 'x') + "both.bin").c_str()), 0u);
    EXPECT_EQ(Dvd::getFileSize((std::string(261, '/') + "both.bin").c_str()), 0u);
}

TEST_F(DvdTest, BindingRecordsAndTags)
{
    putArchive(root, "a.cpk", {{"a.bin", "a"}});
    putArchive(root, "b.cpk", {{"b.bin", "b"}});
    putFile(root, "notzip.cpk", "this is not an archive at all, just text");
    ASSERT_TRUE(start());
    EXPECT_EQ(Dvd::bindArchive("", 1), nullptr);
    EXPECT_EQ(Dvd::bindArchive("missing.cpk", 1), nullptr);
    EXPECT_EQ(Dvd::bindArchive("notzip.cpk", 1), nullptr);
    EXPECT_EQ(Dvd::binderAt(0)->state, Hw::cDvdBinder::kFree);
    EXPECT_EQ(Dvd::binderAt(0)->tag, -1);

    ASSERT_NE(Dvd::bindArchive("A.CPK", 7), nullptr);
    ASSERT_NE(Dvd::bindArchive("b.cpk", 8), nullptr);
    EXPECT_EQ(Dvd::findBinderByTag(8), Dvd::binderAt(1));
    EXPECT_TRUE(Dvd::unbindTag(7));
    EXPECT_FALSE(Dvd::unbindTag(7));
    EXPECT_EQ(Dvd::getFileSize("a.bin"), 0u);
    EXPECT_EQ(Dvd::getFileSize("b.bin"), 1u);
    // The freed first record is taken again.
    EXPECT_EQ(Dvd::bindArchive("a.cpk", 9), Dvd::binderAt(0));

    // The same archive may be bound many times, until the 24 records are used.
    for (int i = 2; i < Dvd::kBinderCount; ++i) ASSERT_NE(Dvd::bindArchive("a.cpk", 100 + i), nullptr) << i;
    EXPECT_EQ(Dvd::bindArchive("a.cpk", 200), nullptr);
    Dvd::unbindAll();
    for (int i = 0; i < Dvd::kBinderCount; ++i) EXPECT_EQ(Dvd::binderAt(i)->state, Hw::cDvdBinder::kFree);
    EXPECT_EQ(platform::archiveMountedCount(), 0u);

    // Absolute form: the path as given (relative paths below the root).
    ASSERT_NE(Dvd::bindArchivePath((root.path() + "/b.cpk").c_str(), 3), nullptr);
    ASSERT_NE(Dvd::bindArchivePath("B.cpk", 4), nullptr);
    EXPECT_EQ(Dvd::bindArchivePath((root.path() + "/none.cpk").c_str(), 5), nullptr);
}

TEST_F(DvdTest, ArchivesInsideArchives)
{
    const std::string inner = dvdtest::zipImage({{"voice\\line.wem", "voice data"}});
    putArchive(root, "data000.cpk", {{"sound\\inner.cpk", inner}, {"other.bin", "o"}});
    ASSERT_TRUE(start());
    ASSERT_NE(Dvd::bindArchive("data000.cpk", 0), nullptr);
    // The inner archive is not loose: it is bound by path through its outer archive.
    EXPECT_EQ(Dvd::bindArchive("sound\\inner.cpk", 1), nullptr);
    Hw::cDvdBinder* nested = Dvd::bindArchivePath("sound/INNER.cpk", 1);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(Dvd::getFileSize("voice/line.wem"), 10u);
    EXPECT_EQ(Dvd::findFileSource("voice\\line.wem"), nested);

    char text[16] = {};
    uint32_t size = 0;
    ASSERT_TRUE(Dvd::readFileInto(&size, text, sizeof(text), "voice\\line.wem", 0));
    EXPECT_STREQ(text, "voice data");

    Hw::cDvdBinder* fresh = nullptr;
    ASSERT_TRUE(Dvd::bindArchiveNewAndWait(&fresh, "sound\\inner.cpk"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->bindStatus, Hw::cDvdBinder::kComplete);
    Hw::cDvdBinder* occupied = fresh;
    EXPECT_FALSE(Dvd::bindArchiveNew(&occupied, "sound\\inner.cpk"));  // the slot must be empty
    Dvd::releaseBinder(fresh);
    Hw::cDvdBinder* failed = nullptr;
    EXPECT_FALSE(Dvd::bindArchiveNew(&failed, "sound\\none.cpk"));
    EXPECT_EQ(failed, nullptr);

    // The outer archive may be unbound first; the inner one keeps working.
    EXPECT_TRUE(Dvd::unbindTag(0));
    std::memset(text, 0, sizeof(text));
    ASSERT_TRUE(Dvd::readFileInto(&size, text, sizeof(text), "voice\\line.wem", 0));
    EXPECT_STREQ(text, "voice data");
}

TEST_F(DvdTest, LocalizedNames)
{
    putFile(root, "core.dat", "c");
    putFile(root, "core_us.dat", "us");
    putFile(root, "ui/menu_fr.dat", "fr");
    putFile(root, "readme_gb", "gb");
    ASSERT_TRUE(start());
    const struct {
        const char* name;
        int language;
        const char* expect;
    } cases[] = {
        {"core.dat", 1, "core_us.dat"}, {"core.dat", 3, "core.dat"},        {"core.dat", 0, "core.dat"},
        {"core.dat", 8, "core.dat"},    {"ui/menu.dat", 4, "ui\\menu_fr.dat"}, {"readme", 2, "readme_gb"},
        {"ui/menu.dat", 5, "ui\\menu.dat"},
    };
    for (const auto& c : cases) {
        char out[64];
        ASSERT_TRUE(Dvd::getLocalizedName(out, sizeof(out), c.name, c.language)) << c.name;
        EXPECT_STREQ(out, c.expect) << c.name << " " << c.language;
    }
    char small[8];
    EXPECT_FALSE(Dvd::getLocalizedName(small, sizeof(small), "core.dat", 1));
}

}  // namespace
