#include "system/file/ErrorLog.h"

#include "platform/paths.h"
#include "system/file/FileUtil.h"
#include "system/file/MessageBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace Hw {

namespace {

constexpr const char* kFatalTitle = "致命的なエラーが発生しました。必ずソフトの担当まで報告をお願いします！";
constexpr const char* kCutOffText = "エラーログが多すぎるため、デバッガへの送信を停止します。";
constexpr const char* kLibraryErrorTitle = "HWライブラリエラー";

}  // namespace

cErrorLog::cErrorLog() { lock_.initialize(); }

cErrorLog& cErrorLog::instance()
{
    static cErrorLog log;
    return log;
}

void cErrorLog::log(int level, int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logV(level, code, format, args);
    va_end(args);
}

#define QTX_ERRORLOG_WRAPPER(name, level, code)  \
    void cErrorLog::name(const char* format, ...) \
    {                                             \
        va_list args;                             \
        va_start(args, format);                   \
        logV(level, code, format, args);          \
        va_end(args);                             \
    }
QTX_ERRORLOG_WRAPPER(fatal, 3, -48000)
QTX_ERRORLOG_WRAPPER(error, 2, -48060)
QTX_ERRORLOG_WRAPPER(warning, 1, -192)
QTX_ERRORLOG_WRAPPER(info, 0, -1)
QTX_ERRORLOG_WRAPPER(debug, -1, -1)
#undef QTX_ERRORLOG_WRAPPER

void cErrorLog::logV(int level, int code, const char* format, va_list args)
{
    ScopedLock<cCriticalSection> guard(lock_);
    char text[kTextSize];
    std::vsnprintf(text, sizeof(text), format ? format : "", args);

    if (sendToDebugger_ && sink_) sink_(text);

    Record& newest = records_[newest_];
    if (newest.used && newest.code == code && newest.level == level && std::strcmp(newest.text, text) == 0) {
        if (newest.count < kMaxRepeat) ++newest.count;
        newest.time = frame_;
    } else {
        writeOutput(level, text);
        newest_ = (newest_ + kRecordCount - 1) % kRecordCount;
        Record& r = records_[newest_];
        r.code = code;
        r.level = level;
        r.count = 0;
        r.time = frame_;
        std::memcpy(r.text, text, sizeof(text));
        r.used = true;
    }

    if (level >= displayLevel_ && displayTimer_ < int32_t(displayFrames_)) displayTimer_ = int32_t(displayFrames_);

    if (level != kSilentLevel) {
        ++messageCount_;
        if (limitMessages_ && sendToDebugger_ && messageCount_ >= kCutOffCount) {
            log(kSilentLevel, -48060, "%s", kCutOffText);
            sendToDebugger_ = false;
        }
    }

    if (level == kBoxLevel && !boxSuppressed_) {
        if (showMessageBox(kFatalTitle, text, MessageBoxKind::AbortRetryIgnore) == kMessageBoxIgnore)
            boxSuppressed_ = true;
    }
}

namespace {

const char* levelName(int level)
{
    if (level == cErrorLog::kSilentLevel) return "note";
    if (level >= 3) return "fatal";
    switch (level) {
    case 2: return "error";
    case 1: return "warning";
    case 0: return "info";
    default: return "debug";
    }
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

void cErrorLog::setOutput(const std::string& filePath, bool toStandardError)
{
    ScopedLock<cCriticalSection> guard(lock_);
    closeOutput();
    outputPath_ = filePath;
    toStandardError_ = toStandardError;
}

void cErrorLog::closeOutput()
{
    if (outputFd_ >= 0) ::close(outputFd_);
    outputFd_ = -1;
    outputBytes_ = 0;
}

void cErrorLog::writeOutput(int level, const char* text)
{
    if (!toStandardError_ && outputPath_.empty()) return;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string body = text;
    while (!body.empty() && body.back() == '\n') body.pop_back();
    const std::string line = std::string(stamp) + " [" + levelName(level) + "] " + body + "\n";
    if (toStandardError_ && level >= kStandardErrorLevel) {
        const std::string out = "qtx: " + line;
        writeAll(2, out.data(), out.size());
    }
    if (outputPath_.empty()) return;
    for (int attempt = 0; attempt < 2 && outputFd_ < 0; ++attempt) {
        const size_t slash = outputPath_.rfind('/');
        if (slash != std::string::npos) platform::makeDirectories(outputPath_.substr(0, slash));
        // Appended to; never a FIFO, folder or device.
        outputFd_ = ::open(outputPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
        struct stat st {};
        if (outputFd_ >= 0 && (::fstat(outputFd_, &st) != 0 || !S_ISREG(st.st_mode))) closeOutput();
        if (outputFd_ < 0) {
            outputPath_.clear();  // given up: standard error stays
            return;
        }
        outputBytes_ = uint64_t(st.st_size);
        if (outputBytes_ > 0 && outputBytes_ + line.size() > kRotateBytes) {
            closeOutput();
            ::rename(outputPath_.c_str(), (outputPath_ + ".1").c_str());
        }
    }
    if (outputFd_ < 0) return;
    if (writeAll(outputFd_, line.data(), line.size())) outputBytes_ += line.size();
    if (outputBytes_ >= kRotateBytes) {
        closeOutput();
        ::rename(outputPath_.c_str(), (outputPath_ + ".1").c_str());
    }
}

void cErrorLog::setLimit(bool on)
{
    ScopedLock<cCriticalSection> guard(lock_);
    limitMessages_ = on;
    if (on) {
        sendToDebugger_ = true;
        messageCount_ = 0;
    }
}

void cErrorLog::decayCount()
{
    ScopedLock<cCriticalSection> guard(lock_);
    messageCount_ = messageCount_ > 50 ? messageCount_ - 50 : 0;
}

void cErrorLog::frameUpdate()
{
    ScopedLock<cCriticalSection> guard(lock_);
    ++frame_;
    if (displayTimer_ > 0)
        --displayTimer_;
    else if (autoClear_)
        for (Record& r : records_) r = Record{};
}

void cErrorLog::clear()
{
    ScopedLock<cCriticalSection> guard(lock_);
    for (Record& r : records_) r = Record{};
    newest_ = 0;
}

uint32_t cErrorLog::usedCount() const
{
    uint32_t n = 0;
    while (n < uint32_t(kRecordCount) && records_[(newest_ + n) % kRecordCount].used) ++n;
    return n;
}

const cErrorLog::Record* cErrorLog::newestRecord(int i) const
{
    if (i < 0 || i >= kRecordCount) return nullptr;
    const Record& r = records_[(newest_ + uint32_t(i)) % kRecordCount];
    return r.used ? &r : nullptr;
}

void cErrorLog::dumpNewestFirst(std::FILE* file)
{
    ScopedLock<cCriticalSection> guard(lock_);
    if (!active_ || !file) return;
    const uint32_t n = usedCount();
    for (uint32_t i = 0; i < n; ++i) {
        const Record& r = records_[(newest_ + i) % kRecordCount];
        std::fprintf(file, "%8d %3d %s\n", int(r.time), int(r.count), r.text);
    }
}

void cErrorLog::dumpOldestFirst(std::FILE* file)
{
    ScopedLock<cCriticalSection> guard(lock_);
    if (!active_ || !file) return;
    for (uint32_t i = usedCount(); i-- > 0;) {
        const Record& r = records_[(newest_ + i) % kRecordCount];
        std::fprintf(file, "%8d %3d %s\n", int(r.time), int(r.count), r.text);
    }
}

int cErrorLog::getLine(int i, char* out, size_t outSize)
{
    ScopedLock<cCriticalSection> guard(lock_);
    const Record* r = newestRecord(i);
    if (!r) return -1;
    if (out && outSize) std::snprintf(out, outSize, "%3d %s\n", int(r->count), r->text);
    return r->level;
}

void showLibraryError(const char* format, ...)
{
    char text[2049];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format ? format : "", args);
    va_end(args);
    showMessageBox(kLibraryErrorTitle, text, MessageBoxKind::Ok);
    const std::string path = FileUtil::logFolder() + "message_box.txt";
    platform::writeFileAtomic(path, text, std::strlen(text));
}

}  // namespace Hw
