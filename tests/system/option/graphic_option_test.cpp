#include "system/option/GraphicOption.h"
#include "support/temp_dir.h"

#include "platform/paths.h"
#include "support/odd_files.h"
#include "system/file/ErrorLog.h"

#include <cstring>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

std::string bytesOf(const uint32_t (&v)[12])
{
    std::string s(48, '\0');
    for (int i = 0; i < 12; ++i)
        for (int b = 0; b < 4; ++b) s[i * 4 + b] = static_cast<char>((v[i] >> (8 * b)) & 0xFF);
    return s;
}

const uint32_t kDefaults[12] = {2, 2, 0, 1, 5, 0, 1, 1, 1, 1, 0, 0};

class GraphicOptionFile : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv save{"QTX_SAVE_DIR", dir.path() + "/QTX/SaveData"};
    void SetUp() override { std::memset(GraphicOption::values, 0, sizeof GraphicOption::values); }
    std::string file() const { return dir.path() + "/QTX/SaveData/GraphicOption"; }
};

}  // namespace

TEST_F(GraphicOptionFile, FirstRunWritesTheDefaults)
{
    EXPECT_FALSE(GraphicOption::load());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(GraphicOption::values[i], kDefaults[i]) << i;
    EXPECT_EQ(testsupport::readFile(file()).value(), bytesOf(kDefaults));
}

TEST_F(GraphicOptionFile, ExactFileIsReadLittleEndian)
{
    const uint32_t stored[12] = {5, 4, 1, 2, 7, 0, 0, 3, 2, 0, 0x01020304, 9};
    ASSERT_TRUE(platform::makeDirectories(dir.path() + "/QTX/SaveData"));
    ASSERT_TRUE(testsupport::writeFile(file(), bytesOf(stored)));
    EXPECT_TRUE(GraphicOption::load());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(GraphicOption::values[i], stored[i]) << i;
}

TEST_F(GraphicOptionFile, WrongSizedFilesGiveDefaultsAndAreRewritten)
{
    const uint32_t stored[12] = {5, 4, 1, 2, 7, 0, 0, 3, 2, 0, 0, 0};
    std::string good = bytesOf(stored);
    for (const std::string& content : {std::string(), good.substr(0, 47), good + "x", std::string(4096, '\xff')}) {
        ASSERT_TRUE(platform::makeDirectories(dir.path() + "/QTX/SaveData"));
        ASSERT_TRUE(testsupport::writeFile(file(), content));
        EXPECT_FALSE(GraphicOption::load()) << content.size();
        for (int i = 0; i < 10; ++i) EXPECT_EQ(GraphicOption::values[i], kDefaults[i]) << content.size();
        EXPECT_EQ(testsupport::readFile(file())->size(), 48u);
    }
}

TEST_F(GraphicOptionFile, SomethingElseInItsPlaceGivesDefaultsAndIsLeftAlone)
{
    ASSERT_TRUE(platform::makeDirectories(dir.path() + "/QTX/SaveData"));
    const char* reasons[] = {"a folder", "a FIFO", "a symbolic link to nowhere", "Permission denied"};
    for (testsupport::OddFile kind : testsupport::oddFileKinds()) {
        SCOPED_TRACE(testsupport::oddFileName(kind));
        ASSERT_TRUE(testsupport::makeOddFile(file(), kind));
        const std::string before = testsupport::describeFile(file());
        std::memset(GraphicOption::values, 0xEE, sizeof GraphicOption::values);
        Hw::cErrorLog::instance().clear();
        EXPECT_FALSE(GraphicOption::load());  // returns at once, even for a FIFO
        for (int i = 0; i < 10; ++i) EXPECT_EQ(GraphicOption::values[i], kDefaults[i]) << i;
        const Hw::cErrorLog::Record* said = Hw::cErrorLog::instance().newestRecord(0);
        ASSERT_NE(said, nullptr);
        EXPECT_NE(std::string(said->text).find(file()), std::string::npos) << said->text;
        EXPECT_NE(std::string(said->text).find(reasons[int(kind)]), std::string::npos) << said->text;
        EXPECT_FALSE(GraphicOption::save());
        EXPECT_EQ(testsupport::describeFile(file()), before);
        testsupport::removeOddFile(file());
    }
}

TEST_F(GraphicOptionFile, FailedSaveIsReported)
{
    // The save folder's parent is a plain file: nothing can be written.
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/QTX", "not a folder"));
    GraphicOption::setDefaults();
    EXPECT_FALSE(GraphicOption::save());
}

TEST(GraphicOption, ResolutionAndAntiAliasTables)
{
    struct Case {
        uint32_t option, width, height;
    };
    for (Case c : {Case{0, 800, 600}, Case{1, 1024, 768}, Case{2, 1280, 720}, Case{3, 1366, 768},
                   Case{4, 1680, 1050}, Case{5, 1920, 1080}, Case{7, 1280, 720}, Case{0xFFFFFFFF, 1280, 720}}) {
        uint32_t w = 0, h = 0;
        GraphicOption::windowSizeForResolution(c.option, w, h);
        EXPECT_EQ(w, c.width) << c.option;
        EXPECT_EQ(h, c.height) << c.option;
    }
    const uint32_t samples[][2] = {{0, 0}, {1, 2}, {2, 4}, {3, 8}, {4, 4}, {99, 4}};
    for (auto& s : samples) EXPECT_EQ(GraphicOption::sampleCountForAntiAlias(s[0]), s[1]) << s[0];
}

TEST(GraphicOption, SyncFromDeviceReadsBackKnownValuesOnly)
{
    GraphicOption::setDefaults();
    GraphicOption::DeviceState st;
    st.screenWidth = 1600;  // not in the table: resolution unchanged
    st.samples = 8;
    st.filterLevel = 6;     // reads back as index 2
    st.featureAOffered = false;
    uint32_t flags = GraphicOption::syncFromDevice(st, 0x40000040u);
    EXPECT_EQ(GraphicOption::values[GraphicOption::kResolution], 2u);
    EXPECT_EQ(GraphicOption::values[GraphicOption::kAntiAlias], 3u);
    EXPECT_EQ(GraphicOption::values[GraphicOption::kTextureFilter], 2u);
    EXPECT_EQ(GraphicOption::values[GraphicOption::kFeatureA], 1u);
    // Feature A 1 clears bit 30; feature B 1 sets bit 7 and clears bit 6.
    EXPECT_EQ(flags, 0x80u);
    st.screenWidth = 1366;
    GraphicOption::syncFromDevice(st, 0);
    EXPECT_EQ(GraphicOption::values[GraphicOption::kResolution], 3u);
}

TEST(GraphicOption, FilterLevelsAndBrightness)
{
    const int32_t expected[17] = {-1, 0, 1, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, -1, -1, 4};
    for (uint32_t level = 0; level <= 16; ++level)
        EXPECT_EQ(GraphicOption::filterIndexForLevel(level), expected[level]) << level;
    GraphicOption::setDefaults();
    float rgb[3] = {0.5f, 1.0f, 0.25f};
    GraphicOption::scaleByBrightness(rgb);  // step 5: x1.0
    EXPECT_FLOAT_EQ(rgb[0], 0.5f);
    GraphicOption::values[GraphicOption::kBrightness] = 10;
    GraphicOption::scaleByBrightness(rgb);
    EXPECT_FLOAT_EQ(rgb[1], 2.0f);
}
