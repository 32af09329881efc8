#include "system/file/GameArchives.h"

#include "dvd_fixture.h"
#include "system/file/ErrorLog.h"

namespace {

using dvdtest::DvdTest;
using dvdtest::putArchive;
using dvdtest::putFile;
namespace Dvd = Hw::Dvd;

class GameArchivesTest : public DvdTest {
protected:
    void SetUp() override { resetDownloadArchives(); }

    std::vector<int> boundTags()
    {
        std::vector<int> tags;
        for (int i = 0; i < Dvd::kBinderCount; ++i)
            if (Dvd::binderAt(i)->state == Hw::cDvdBinder::kBound) tags.push_back(Dvd::binderAt(i)->tag);
        return tags;
    }
};

TEST_F(GameArchivesTest, MountOrderAndTags)
{
    // "data000" is missing: the others still mount.
    for (const char* name : {"data001.cpk", "data003.cpk", "data004.cpk", "data005.cpk", "data006.cpk"})
        putArchive(root, name, {{std::string(name) + ".txt", "x"}});
    putArchive(root, "data004.edat", {{"edat.txt", "e"}});
    putArchive(root, "sound/stream.cpk", {{"bgm.wem", "s"}});
    putArchive(root, "sound/streamJapanese.cpk", {{"jp.wem", "j"}});
    putArchive(root, "sound/streamEnglish(US).cpk", {{"en.wem", "e"}});
    putFile(root, "sound/stream/loose.wem", "excluded folder");

    setSkipSaveSystem(true);
    ASSERT_TRUE(mountGameArchives(root.path().c_str(), true));
    EXPECT_FALSE(skipSaveSystem());
    EXPECT_EQ(boundTags(), (std::vector<int>{1, 5, 6, 7, 8, 2, 3}));
    EXPECT_EQ(Dvd::getRequestCapacity(), 128u);
    EXPECT_EQ(Dvd::fst().usage(Hw::cDvdFst::Tree::Root).dirCapacity, 10u);
    // The Japanese stream archive is never bound; the excluded folder is not listed.
    EXPECT_EQ(Dvd::getFileSize("jp.wem"), 0u);
    EXPECT_EQ(Dvd::getFileSize("en.wem"), 1u);
    EXPECT_EQ(Dvd::getFileSize("edat.txt"), 0u);
    EXPECT_EQ(Dvd::getFileSize("sound\\stream\\loose.wem"), 0u);

    unmountSoundArchives(0);
    EXPECT_EQ(boundTags(), (std::vector<int>{1, 5, 6, 7, 8}));
    EXPECT_TRUE(mountSoundArchives(0, nullptr));
    EXPECT_FALSE(mountSoundArchives(1, nullptr));  // no download streams here

    // Now "data000" appears; a remount binds it first.
    putArchive(root, "data000.cpk", {{"zero.txt", "0"}});
    Dvd::fst().build(Dvd::getRootPath(), nullptr, nullptr, kExcluded, 2);
    ASSERT_TRUE(remountGameArchives());
    EXPECT_EQ(boundTags(), (std::vector<int>{0, 1, 5, 6, 7, 8, 2, 3}));
}

TEST_F(GameArchivesTest, AnExpectedOrRefusedDataArchiveIsNamed)
{
    // "data000" is expected: missing, it is named. "data003" is present but
    // not an archive: named with the reason. The other absent ones are not.
    putFile(root, "data003.cpk", "not an archive, though long enough to hold an end record");
    putArchive(root, "data001.cpk", {{"one.txt", "1"}});
    Hw::cErrorLog::instance().clear();
    ASSERT_TRUE(mountGameArchives(root.path().c_str(), true));
    EXPECT_EQ(dataArchiveProblems(),
              "data000.cpk could not be mounted: data000.cpk is missing or empty; data003.cpk could not be mounted: " +
                  root.path() + "/data003.cpk: not an archive: no end record");
    std::vector<std::string> said;
    for (int i = 0; const Hw::cErrorLog::Record* r = Hw::cErrorLog::instance().newestRecord(i); ++i) said.push_back(r->text);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "the data archive data000.cpk could not be mounted: data000.cpk is missing or empty");
    EXPECT_NE(said[0].find("the data archive data003.cpk could not be mounted"), std::string::npos) << said[0];

    // With both good, nothing is said and nothing is left to name.
    putArchive(root, "data000.cpk", {{"zero.txt", "0"}});
    putArchive(root, "data003.cpk", {{"three.txt", "3"}});
    Dvd::fst().build(Dvd::getRootPath(), nullptr, nullptr, kExcluded, 2);
    Hw::cErrorLog::instance().clear();
    ASSERT_TRUE(remountGameArchives());
    EXPECT_EQ(dataArchiveProblems(), "");
    EXPECT_EQ(Hw::cErrorLog::instance().newestRecord(0), nullptr);
}

TEST_F(GameArchivesTest, WithoutArchivesOnlySoundGroupZero)
{
    putArchive(root, "data000.cpk", {{"a.txt", "a"}});
    putArchive(root, "sound/stream.cpk", {{"bgm.wem", "s"}});
    putArchive(root, "sound/streamEnglish(US).cpk", {{"en.wem", "e"}});
    ASSERT_TRUE(mountGameArchives(root.path().c_str(), false));
    EXPECT_EQ(boundTags(), (std::vector<int>{2, 3}));
    EXPECT_FALSE(mountGameArchives(root.path().c_str(), false));  // already started
}

TEST_F(GameArchivesTest, MissingSoundArchiveEndsTheGroup)
{
    putArchive(root, "sound/streamEnglish(US).cpk", {{"en.wem", "e"}});
    ASSERT_TRUE(mountGameArchives(root.path().c_str(), true));
    EXPECT_TRUE(boundTags().empty());
}

TEST_F(GameArchivesTest, DownloadArchives)
{
    putArchive(root, "data104.cpk", {{"dlc104.txt", "4"}});
    // data105 is missing.
    putArchive(root, "data106.cpk", {{"dlc106.txt", "6"}});
    putArchive(root, "sound/stream_dlc1.cpk", {{"dlc1.wem", "1"}});
    putArchive(root, "sound/stream_dlc1English(US).cpk", {{"dlc1en.wem", "1"}});
    putArchive(root, "data107.cpk", {{"dlc107.txt", "7"}});  // its sound group 2 is missing
    ASSERT_TRUE(mountGameArchives(root.path().c_str(), true));
    mountDownloadArchives();
    const bool expect[8] = {true, true, true, true, false, true, false, false};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(isDownloadAvailable(i), expect[i]) << i;
    EXPECT_EQ(Dvd::getFileSize("dlc106.txt"), 1u);
    EXPECT_EQ(Dvd::getFileSize("dlc1en.wem"), 1u);
    // Entries 6 and 7 built contents tables 0 and 1 from the root.
    EXPECT_TRUE(Dvd::fst().isContentsValid(0));
    EXPECT_TRUE(Dvd::fst().isContentsValid(1));
    // Done once.
    Dvd::unbindAll();
    mountDownloadArchives();
    EXPECT_EQ(Dvd::getFileSize("dlc106.txt"), 0u);
    EXPECT_TRUE(mountDownloadArchive(0));  // nothing to bind
    EXPECT_FALSE(mountDownloadArchive(4));
    EXPECT_TRUE(mountDownloadArchive(5));
    EXPECT_TRUE(mountDownloadSound(3));
}

}  // namespace
