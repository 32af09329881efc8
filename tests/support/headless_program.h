#pragma once
// The environment of a headless program run inside a test: private runtime,
// save and data folders, no display, the null graphics device, no pacing.
#include "support/temp_dir.h"
#include "system/file/ErrorLog.h"

#include <filesystem>
#include <string>

namespace testsupport {

class HeadlessProgram {
public:
    explicit HeadlessProgram(const char* videoDriver = "dummy")
        : video_("SDL_VIDEODRIVER", std::string(videoDriver))
    {
        std::filesystem::create_directories(dataRoot());
    }
    // The program's run pointed the error log at this save folder: it goes
    // with the folder.
    ~HeadlessProgram() { Hw::cErrorLog::instance().setOutput("", false); }
    const TempDir& root() const { return root_; }
    std::string dataRoot() const { return root_.path() + "/data"; }
    std::string saveFolder() const { return root_.path() + "/save"; }

private:
    TempDir root_;
    ScopedEnv rt_{"XDG_RUNTIME_DIR", root_.path()};
    ScopedEnv save_{"QTX_SAVE_DIR", root_.path() + "/save"};
    ScopedEnv data_{"QTX_DATA_ROOT", root_.path() + "/data"};
    ScopedEnv video_;
    ScopedEnv gfx_{"QTX_GRAPHICS", std::string("null")};
    ScopedEnv pacing_{"QTX_NO_PACING", std::string("1")};
};

}  // namespace testsupport
