#include "system/file/DvdFst.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Hw::cDvdFst;
using testsupport::TempDir;

void put(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    ASSERT_TRUE(testsupport::writeFile(dir.file(name), bytes));
}

const char* const kExcluded[] = {"sound\\stream", "Debug\\sound"};

TEST(DvdFst, SizesFoldCaseAndSeparators)
{
    TempDir root;
    put(root, "core.dat", "12345");
    put(root, "Em/Em0010.DAT", "abc");
    put(root, "em/deep/x/y.bin", "xy");
    put(root, "zero.bin", "");
    cDvdFst fst;
    ASSERT_TRUE(fst.build(root.path().c_str(), nullptr, nullptr, kExcluded, 2));
    EXPECT_EQ(fst.findSize("core.dat"), 5u);
    EXPECT_EQ(fst.findSize("CORE.DAT"), 5u);
    EXPECT_EQ(fst.findSize("em\\em0010.dat"), 3u);
    EXPECT_EQ(fst.findSize("EM/EM0010.dat"), 3u);
    EXPECT_EQ(fst.findSize("em\\deep\\x\\y.bin"), 2u);
    EXPECT_EQ(fst.findSize("zero.bin"), 0u);  // size 0 means absent
    EXPECT_EQ(fst.findSize("em"), 0u);
    EXPECT_EQ(fst.findSize("em\\"), 0u);
    EXPECT_EQ(fst.findSize("..\\core.dat"), 0u);
    EXPECT_EQ(fst.findSize(""), 0u);
    std::string path;
    ASSERT_TRUE(fst.findPath("em\\EM0010.dat", &path));
    EXPECT_EQ(path, root.path() + "/Em/Em0010.DAT");
    EXPECT_FALSE(fst.findPath("zero.bin", &path));
    EXPECT_EQ(fst.totalSize(cDvdFst::Tree::Root), 10u);
    // The zero-size file still took a node and its name.
    EXPECT_EQ(fst.usage(cDvdFst::Tree::Root).files, 4u);
}

TEST(DvdFst, SkippedAndExcludedFolders)
{
    TempDir root;
    put(root, ".SVN/a.bin", "1");
    put(root, "sound/stream/b.bin", "1");
    put(root, "sound/c.bin", "1");
    put(root, "x/sound/stream/d.bin", "1");
    put(root, "mysound/stream/e.bin", "1");
    put(root, "Debug/sound/f.bin", "1");
    put(root, "debug/sound/g.bin", "1");  // exclusions compare with case
    put(root, "sound/streamx/h.bin", "1");
    cDvdFst fst;
    ASSERT_TRUE(fst.build(root.path().c_str(), nullptr, nullptr, kExcluded, 2));
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {".svn\\a.bin", false},          {"sound\\stream\\b.bin", false}, {"sound\\c.bin", true},
        {"x\\sound\\stream\\d.bin", false}, {"mysound\\stream\\e.bin", true}, {"debug\\sound\\f.bin", false},
        {"debug\\sound\\g.bin", true},     {"sound\\streamx\\h.bin", true},
    };
    for (const auto& c : cases) EXPECT_EQ(fst.findSize(c.name) != 0, c.found) << c.name;
}

TEST(DvdFst, ContentsSlotsComeFirst)
{
    TempDir root, dlc;
    put(root, "a.bin", "root");
    put(root, "only_root.bin", "r");
    put(dlc, "A.BIN", "contents!");
    cDvdFst fst;
    ASSERT_TRUE(fst.build(root.path().c_str(), nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(fst.buildContents(3, dlc.path().c_str(), nullptr, nullptr, 0));
    ASSERT_TRUE(fst.buildContents(0, dlc.path().c_str(), nullptr, nullptr, 0));
    EXPECT_TRUE(fst.isContentsValid(0));
    EXPECT_EQ(fst.findSize("a.bin"), 9u);
    EXPECT_EQ(fst.findSize("only_root.bin"), 1u);
    // A slot builds once.
    EXPECT_FALSE(fst.buildContents(0, dlc.path().c_str(), nullptr, nullptr, 0));
    fst.clearContents(0);
    EXPECT_EQ(fst.findSize("a.bin"), 4u);
    EXPECT_FALSE(fst.buildContents(0, dlc.path().c_str(), nullptr, nullptr, 0));
    // A missing folder fails and leaves the slot out.
    EXPECT_FALSE(fst.buildContents(1, (dlc.path() + "/none").c_str(), nullptr, nullptr, 0));
    EXPECT_FALSE(fst.isContentsValid(1));
    // A new root build clears every contents flag.
    ASSERT_TRUE(fst.buildContents(2, dlc.path().c_str(), nullptr, nullptr, 0));
    ASSERT_TRUE(fst.build(root.path().c_str(), nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(fst.isContentsValid(2));
    EXPECT_EQ(fst.findSize("a.bin"), 4u);
}

TEST(DvdFst, PatchAndExtraTrees)
{
    TempDir root, patch, extra;
    put(root, "a.bin", "root");
    put(patch, "a.bin", "patched");
    put(extra, "b.bin", "extra");
    cDvdFst fst;
    ASSERT_TRUE(fst.build(root.path().c_str(), patch.path().c_str(), nullptr, nullptr, 0));
    EXPECT_EQ(fst.findSize("a.bin"), 7u);
    // A missing patch folder leaves the patch tree out; the build still succeeds.
    ASSERT_TRUE(fst.build(root.path().c_str(), (patch.path() + "/none").c_str(), nullptr, nullptr, 0));
    EXPECT_EQ(fst.findSize("a.bin"), 4u);

    EXPECT_EQ(fst.findSize("b.bin"), 0u);
    ASSERT_TRUE(fst.buildExtra(extra.path().c_str(), nullptr));
    EXPECT_EQ(fst.findSize("b.bin"), 5u);
    put(extra, "b.bin", "extra-2");
    ASSERT_TRUE(fst.buildExtra(extra.path().c_str(), nullptr));
    EXPECT_EQ(fst.findSize("b.bin"), 7u);
    fst.clearExtra();
    EXPECT_EQ(fst.findSize("b.bin"), 0u);
    EXPECT_FALSE(fst.buildExtra((extra.path() + "/none").c_str(), nullptr));
}

TEST(DvdFst, CapacityFailures)
{
    struct Case {
        const char* what;
        int dirs, files, nameLength;
        bool ok;
    };
    const Case cases[] = {
        {"ten folders fit (the root takes one node)", 9, 0, 4, true},
        {"an eleventh folder fails", 10, 0, 4, false},
        {"128 files fit", 0, 128, 4, true},
        {"129 files fail", 0, 129, 4, false},
        {"names overflow", 0, 120, 100, false},
    };
    for (const Case& c : cases) {
        TempDir root;
        for (int i = 0; i < c.dirs; ++i) std::filesystem::create_directory(root.file("d" + std::to_string(i)));
        for (int i = 0; i < c.files; ++i) {
            std::string name = std::to_string(i);
            name.resize(size_t(c.nameLength), 'n');
            put(root, name, "x");
        }
        cDvdFst fst;
        fst.setCapacities(10, 128, 10240);
        EXPECT_EQ(fst.build(root.path().c_str(), nullptr, nullptr, nullptr, 0), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(fst.findSize("0nnn"), 0u) << c.what;
        }
    }
    cDvdFst fst;
    EXPECT_FALSE(fst.build("/nonexistent/qtx/root", nullptr, nullptr, nullptr, 0));
}

}  // namespace
