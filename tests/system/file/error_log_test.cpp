#include "system/file/ErrorLog.h"

#include "support/odd_files.h"
#include "support/temp_dir.h"
#include "system/file/FileUtil.h"
#include "system/file/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Hw::cErrorLog;

std::vector<std::string> gSent;
void collect(const char* text) { gSent.emplace_back(text); }

struct BoxCall {
    std::string title, text;
    Hw::MessageBoxKind kind;
};
std::vector<BoxCall> gBoxes;
int gAnswer = Hw::kMessageBoxAbort;
int answer(const char* title, const char* text, Hw::MessageBoxKind kind)
{
    gBoxes.push_back({title, text, kind});
    return gAnswer;
}

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSent.clear();
        gBoxes.clear();
        gAnswer = Hw::kMessageBoxAbort;
        Hw::setMessageBoxHook(answer);
        log.setDebuggerSink(collect);
    }
    void TearDown() override { Hw::setMessageBoxHook(nullptr); }

    std::string dump(bool newestFirst)
    {
        std::FILE* f = std::tmpfile();
        newestFirst ? log.dumpNewestFirst(f) : log.dumpOldestFirst(f);
        std::string out(size_t(std::ftell(f)), '\0');
        std::rewind(f);
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
        std::fclose(f);
        return out;
    }

    cErrorLog log;
};

TEST_F(ErrorLogTest, RepeatsShareOneRecordUpTo999)
{
    for (int i = 0; i < 1500; ++i) log.error("disk %d", 7);
    ASSERT_NE(log.newestRecord(0), nullptr);
    EXPECT_EQ(log.newestRecord(0)->count, 999u);
    EXPECT_EQ(log.newestRecord(0)->code, -48060);
    EXPECT_EQ(log.newestRecord(1), nullptr);
    // Same text with another code or level is a new record.
    log.log(2, -1, "disk 7");
    log.warning("disk 7");
    EXPECT_EQ(log.newestRecord(0)->level, 1);
    EXPECT_EQ(log.newestRecord(0)->count, 0u);
    EXPECT_EQ(log.newestRecord(2)->count, 999u);
}

TEST_F(ErrorLogTest, CutOffAfter5000Messages)
{
    for (int i = 0; i < 5000; ++i) log.info("message %d", i);
    EXPECT_TRUE(log.isSending());
    EXPECT_EQ(gSent.size(), 5000u);
    log.info("message 5000");  // the 5,001st
    EXPECT_FALSE(log.isSending());
    ASSERT_EQ(gSent.size(), 5002u);
    EXPECT_EQ(gSent.back(), "エラーログが多すぎるため、デバッガへの送信を停止します。");
    EXPECT_EQ(log.newestRecord(0)->level, cErrorLog::kSilentLevel);
    for (int i = 0; i < 100; ++i) log.info("later %d", i);
    EXPECT_EQ(gSent.size(), 5002u);  // the cut-off line came once and nothing follows
    EXPECT_EQ(log.messageCount(), 5101u);

    log.setLimit(true);  // sending back on, count restarts
    EXPECT_TRUE(log.isSending());
    EXPECT_EQ(log.messageCount(), 0u);
    log.info("again");
    EXPECT_EQ(gSent.back(), "again");

    log.decayCount();
    EXPECT_EQ(log.messageCount(), 0u);
    for (int i = 0; i < 70; ++i) log.info("m%d", i);
    log.decayCount();
    EXPECT_EQ(log.messageCount(), 20u);
}

TEST_F(ErrorLogTest, NoCutOffWithoutLimit)
{
    log.setLimit(false);
    for (int i = 0; i < 5100; ++i) log.info("m%d", i);
    EXPECT_TRUE(log.isSending());
}

TEST_F(ErrorLogTest, FatalBoxUntilIgnored)
{
    log.fatal("level three shows no box");
    EXPECT_TRUE(gBoxes.empty());
    log.log(4, -1, "first %s", "fatal");
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].title, "致命的なエラーが発生しました。必ずソフトの担当まで報告をお願いします！");
    EXPECT_EQ(gBoxes[0].text, "first fatal");
    EXPECT_EQ(gBoxes[0].kind, Hw::MessageBoxKind::AbortRetryIgnore);
    gAnswer = Hw::kMessageBoxRetry;  // abort and retry both continue
    log.log(4, -1, "second");
    EXPECT_EQ(gBoxes.size(), 2u);
    EXPECT_FALSE(log.isBoxSuppressed());
    gAnswer = Hw::kMessageBoxIgnore;
    log.log(4, -1, "third");
    EXPECT_TRUE(log.isBoxSuppressed());
    log.log(4, -1, "fourth");
    EXPECT_EQ(gBoxes.size(), 3u);
}

TEST_F(ErrorLogTest, DisplayTimerAndAutoClear)
{
    log.debug("below the display level");
    EXPECT_EQ(log.displayTimer(), 0);
    log.info("shown");
    EXPECT_EQ(log.displayTimer(), 180);
    for (int i = 0; i < 179; ++i) log.frameUpdate();
    EXPECT_EQ(log.displayTimer(), 1);
    log.setAutoClear(true);
    log.frameUpdate();
    EXPECT_NE(log.newestRecord(0), nullptr);  // the timer ran this frame
    log.frameUpdate();
    EXPECT_EQ(log.newestRecord(0), nullptr);
}

TEST_F(ErrorLogTest, LinesAndDumps)
{
    log.info("one");
    log.frameUpdate();
    log.error("two");
    log.error("two");
    char line[300];
    EXPECT_EQ(log.getLine(0, line, sizeof(line)), 2);
    EXPECT_STREQ(line, "  1 two\n");
    EXPECT_EQ(log.getLine(1, line, sizeof(line)), 0);
    EXPECT_STREQ(line, "  0 one\n");
    EXPECT_EQ(log.getLine(2, line, sizeof(line)), -1);
    EXPECT_EQ(log.getLine(-1, line, sizeof(line)), -1);
    EXPECT_EQ(dump(true), "       1   1 two\n       0   0 one\n");
    EXPECT_EQ(dump(false), "       0   0 one\n       1   1 two\n");
    log.setActive(false);
    EXPECT_EQ(dump(true), "");

    // Long texts are cut to 255 characters; the ring keeps the last 64.
    log.info("%s", std::string(400, 'z').c_str());
    EXPECT_EQ(std::strlen(log.newestRecord(0)->text), 255u);
    for (int i = 0; i < 70; ++i) log.info("n%d", i);
    EXPECT_STREQ(log.newestRecord(63)->text, "n6");
}

namespace {

std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::string all = testsupport::readFile(path).value_or("");
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        lines.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
}

}  // namespace

TEST_F(ErrorLogTest, NewMessagesReachTheLogFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/save/qtx.log";  // the folder is made at the first line
    log.setOutput(path, false);
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing said yet, nothing written
    log.error("cannot read %s", "a.bin");
    log.error("cannot read %s", "a.bin");  // a repeat only counts
    log.warning("second\n");
    log.fatal("third");
    const std::vector<std::string> lines = linesOf(path);
    ASSERT_EQ(lines.size(), 3u);
    // "YYYY-MM-DD HH:MM:SS [level] text"
    EXPECT_EQ(lines[0].substr(19), " [error] cannot read a.bin");
    EXPECT_EQ(lines[1].substr(19), " [warning] second");
    EXPECT_EQ(lines[2].substr(19), " [fatal] third");
    EXPECT_EQ(lines[0][4], '-');
    EXPECT_EQ(lines[0][13], ':');
}

TEST_F(ErrorLogTest, TheLogFileIsRotatedAtOneMegabyte)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("qtx.log");
    // A file left by an earlier run that is nearly full.
    ASSERT_TRUE(testsupport::writeFile(path, std::string(cErrorLog::kRotateBytes - 10, 'o') + "\n"));
    log.setOutput(path, false);
    log.error("first of this run");
    EXPECT_EQ(testsupport::readFile(path + ".1")->size(), cErrorLog::kRotateBytes - 9);
    ASSERT_EQ(linesOf(path).size(), 1u);
    const std::string text(200, 'x');
    for (int i = 0; i < 12000; ++i) log.error("%d %s", i, text.c_str());
    const uint64_t now = std::filesystem::file_size(path), before = std::filesystem::file_size(path + ".1");
    EXPECT_LT(now, cErrorLog::kRotateBytes);
    EXPECT_LE(before, cErrorLog::kRotateBytes + 300);
    EXPECT_GE(before, cErrorLog::kRotateBytes);
    // Nothing lost at the seam: the newest file continues the older one.
    const std::vector<std::string> older = linesOf(path + ".1"), newer = linesOf(path);
    const int last = std::stoi(older.back().substr(28));
    EXPECT_EQ(std::stoi(newer.front().substr(28)), last + 1);
    EXPECT_EQ(std::stoi(newer.back().substr(28)), 11999);
}

TEST_F(ErrorLogTest, ALogFileThatIsNotAFileIsGivenUp)
{
    testsupport::TempDir dir;
    for (testsupport::OddFile kind : {testsupport::OddFile::Folder, testsupport::OddFile::Fifo}) {
        const std::string path = dir.file("qtx.log");
        ASSERT_TRUE(testsupport::makeOddFile(path, kind));
        const std::string before = testsupport::describeFile(path);
        log.setOutput(path, false);
        log.error("only the ring holds %s", testsupport::oddFileName(kind));  // at once, even for a FIFO
        EXPECT_EQ(log.outputPath(), "");
        EXPECT_EQ(testsupport::describeFile(path), before);
        EXPECT_EQ(std::string(log.newestRecord(0)->text), std::string("only the ring holds ") + testsupport::oddFileName(kind));
        testsupport::removeOddFile(path);
    }
}

TEST(LibraryError, BoxAndFile)
{
    testsupport::TempDir dir;
    Hw::FileUtil::setLogFolder(dir.path().c_str());
    gBoxes.clear();
    Hw::setMessageBoxHook(answer);
    Hw::showLibraryError("device %d lost", 3);
    Hw::setMessageBoxHook(nullptr);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].title, "HWライブラリエラー");
    EXPECT_EQ(gBoxes[0].kind, Hw::MessageBoxKind::Ok);
    EXPECT_EQ(testsupport::readFile(dir.file("message_box.txt")), std::optional<std::string>("device 3 lost"));
    Hw::FileUtil::setLogFolder("");
}

TEST(LibraryError, HeadlessBoxTakesTheDefault)
{
    testsupport::TempDir dir;
    Hw::FileUtil::setLogFolder(dir.path().c_str());
    testsupport::ScopedEnv display("DISPLAY", std::nullopt);
    testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Hw::showMessageBox("t", "headless", Hw::MessageBoxKind::AbortRetryIgnore), Hw::kMessageBoxAbort);
    Hw::showLibraryError("%s", "no display here");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no display here"), std::string::npos);
    EXPECT_EQ(testsupport::readFile(dir.file("message_box.txt")), std::optional<std::string>("no display here"));
    Hw::FileUtil::setLogFolder("");
}

}  // namespace
