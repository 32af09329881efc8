#pragma once
// The engine's error log: a ring of the last 64 distinct messages with
// repeat counters, an on-screen display timer, a cut-off after too many
// messages, and a message box for fatal errors that the user may choose to
// ignore from then on. Beside it: the library-error box that also writes
// "message_box.txt" into the log folder.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "system/thread/CriticalSection.h"

namespace Hw {

class cErrorLog {
public:
    static constexpr int kRecordCount = 64;
    static constexpr size_t kTextSize = 256;  // 255 characters and the NUL
    static constexpr uint32_t kMaxRepeat = 999;
    static constexpr uint32_t kCutOffCount = 5001;
    static constexpr int kSilentLevel = 0x10000;  // not counted for the cut-off
    static constexpr int kBoxLevel = 4;           // shows the fatal-error box

    struct Record {
        int32_t code = 0;
        int32_t level = 0;
        uint32_t count = 0;  // repeats after the first, at most 999
        uint32_t time = 0;   // frame counter when last logged
        char text[kTextSize] = {};
        bool used = false;
    };

    cErrorLog();
    cErrorLog(const cErrorLog&) = delete;
    cErrorLog& operator=(const cErrorLog&) = delete;

    // The process's log.
    static cErrorLog& instance();

    [[gnu::format(printf, 4, 5)]] void log(int level, int code, const char* format, ...);
    void logV(int level, int code, const char* format, va_list args);
    [[gnu::format(printf, 2, 3)]] void fatal(const char* format, ...);    // level 3, code -48000
    [[gnu::format(printf, 2, 3)]] void error(const char* format, ...);    // level 2, code -48060
    [[gnu::format(printf, 2, 3)]] void warning(const char* format, ...);  // level 1, code -192
    [[gnu::format(printf, 2, 3)]] void info(const char* format, ...);     // level 0, code -1
    [[gnu::format(printf, 2, 3)]] void debug(const char* format, ...);    // level -1, code -1

    // On: the cut-off applies again, sending is switched back on and the
    // message count restarts.
    void setLimit(bool on);
    // Lowers the message count by 50 (not below 0).
    void decayCount();
    // Once per frame: counts the display timer down, or, with auto clear set
    // and the timer at 0, clears the ring. Advances the log's frame counter.
    void frameUpdate();
    void clear();

    // Each used record as "%8d %3d %s\n" (time, count, text).
    void dumpOldestFirst(std::FILE* file);
    void dumpNewestFirst(std::FILE* file);
    // Record i counted from the newest as "%3d %s\n" (count, text); returns
    // its level, or -1 when there is no such record.
    int getLine(int i, char* out, size_t outSize);
    const Record* newestRecord(int i) const;  // null when unused

    // Switches: active (0: the dump functions do nothing), auto clear.
    void setActive(bool on) { active_ = on; }
    void setAutoClear(bool on) { autoClear_ = on; }
    // Where sent messages go (the debugger output); null: nowhere.
    using Sink = void (*)(const char* text);
    void setDebuggerSink(Sink sink) { sink_ = sink; }

    // Where the player sees the log: each new message (a repeat of the
    // newest only counts) is written as a dated line to `filePath` (when not
    // empty; the file is opened at the first line, and once it passes
    // kRotateBytes it becomes "<file>.1" and a new one starts) and, when
    // `toStandardError`, the warnings and worse to standard error. Both off
    // by default.
    static constexpr uint64_t kRotateBytes = 1024 * 1024;
    static constexpr int kStandardErrorLevel = 1;
    void setOutput(const std::string& filePath, bool toStandardError);
    const std::string& outputPath() const { return outputPath_; }

    uint32_t messageCount() const { return messageCount_; }
    bool isSending() const { return sendToDebugger_; }
    bool isBoxSuppressed() const { return boxSuppressed_; }
    int32_t displayTimer() const { return displayTimer_; }
    uint32_t displayFrames() const { return displayFrames_; }

private:
    uint32_t usedCount() const;
    void writeOutput(int level, const char* text);
    void closeOutput();

    bool active_ = true;
    int32_t indexWord_ = -1;
    float layout_[3] = {32.0f, 648.0f, 16.0f};  // display position and line height
    int32_t displayLevel_ = 0;
    uint32_t displayLines_ = 4;
    uint32_t displayFrames_ = 180;
    bool sendToDebugger_ = true;
    bool limitMessages_ = true;
    bool secondSwitch_ = true;
    bool autoClear_ = false;
    int32_t displayTimer_ = 0;
    uint32_t newest_ = 0;
    uint32_t messageCount_ = 0;
    bool boxSuppressed_ = false;
    uint32_t frame_ = 0;
    Sink sink_ = nullptr;
    Record records_[kRecordCount];
    std::string outputPath_;
    bool toStandardError_ = false;
    int outputFd_ = -1;
    uint64_t outputBytes_ = 0;
    cCriticalSection lock_;
};

// Formats up to 2048 characters, shows them in the box "HWライブラリエラー"
// and writes them to "message_box.txt" in the log folder.
[[gnu::format(printf, 1, 2)]] void showLibraryError(const char* format, ...);

}  // namespace Hw
