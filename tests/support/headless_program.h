#pragma once
// The environment of a headless program run inside a test: private runtime,
// save and data folders, no display, the null graphics device, no pacing.
#include "lib/qtxtools/ShaderPackWriter.h"
#include "support/temp_dir.h"
#include "system/file/ErrorLog.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class HeadlessProgram {
public:
    explicit HeadlessProgram(const char* videoDriver = "dummy")
        : video_("SDL_VIDEODRIVER", std::string(videoDriver))
    {
        std::filesystem::create_directories(dataRoot());
        // The rendering set-up's shader package, packed once per process.
        static const std::string package = [] {
            qtxtools::ShaderPackWriter pack;
            std::string out;
            if (!pack.addFolder(qtxtools::defaultShaderFolder()) || !pack.buildPackage(out)) out.clear();
            return out;
        }();
        std::ofstream(dataRoot() + "/shader2.dat", std::ios::binary).write(package.data(), std::streamsize(package.size()));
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
