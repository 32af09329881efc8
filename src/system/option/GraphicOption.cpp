#include "system/option/GraphicOption.h"

#include "platform/paths.h"
#include "system/file/ErrorLog.h"
#include "system/os/UserFolders.h"
#include "system/save/SaveBlock.h"

#include <cstring>
#include <string>

namespace GraphicOption {

uint32_t (&values)[kCount] = SaveBlock::gSaveWork.graphicOptions;

namespace {
constexpr uint32_t kDefaults[10] = {2, 2, 0, 1, 5, 0, 1, 1, 1, 1};
}

std::string folderPath() { return Hw::saveDataFolder(); }
std::string filePath() { return folderPath() + "/GraphicOption"; }

void setDefaults()
{
    // Words 10 and 11 are not part of the defaults and keep their values.
    for (uint32_t i = 0; i < 10; ++i) values[i] = kDefaults[i];
}

bool load()
{
    const std::string path = filePath();
    std::string bytes, why;
    const platform::FileState state = platform::inspectFile(path, &why);
    if (state == platform::FileState::Regular && platform::readWholeFile(path, bytes, &why, kFileSize)) {
        if (bytes.size() == kFileSize) {
            for (uint32_t i = 0; i < kCount; ++i) {
                const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
                values[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            }
            return true;
        }
        why = std::to_string(bytes.size()) + " bytes instead of " + std::to_string(kFileSize);
    }
    setDefaults();
    if (state == platform::FileState::Regular || state == platform::FileState::Missing) {
        // Missing or damaged: the defaults are written back at once.
        if (state == platform::FileState::Regular)
            Hw::cErrorLog::instance().warning("the graphics options %s are damaged (%s); the defaults are used",
                                              path.c_str(), why.c_str());
        save();
    } else {
        Hw::cErrorLog::instance().warning("the graphics options %s cannot be read (%s); the defaults are used and "
                                          "the file is left as it is",
                                          path.c_str(), why.c_str());
    }
    return false;
}

bool save()
{
    const std::string path = filePath();
    std::string why;
    const platform::FileState state = platform::inspectFile(path, &why);
    if (state != platform::FileState::Regular && state != platform::FileState::Missing) {
        // Something the program cannot read stays untouched.
        Hw::cErrorLog::instance().error("the graphics options were not saved: %s is left as it is (%s)", path.c_str(), why.c_str());
        return false;
    }
    if (!platform::makeDirectories(folderPath())) return false;
    unsigned char bytes[kFileSize];
    for (uint32_t i = 0; i < kCount; ++i) {
        bytes[i * 4 + 0] = static_cast<unsigned char>(values[i]);
        bytes[i * 4 + 1] = static_cast<unsigned char>(values[i] >> 8);
        bytes[i * 4 + 2] = static_cast<unsigned char>(values[i] >> 16);
        bytes[i * 4 + 3] = static_cast<unsigned char>(values[i] >> 24);
    }
    return platform::writeFileAtomic(filePath(), bytes, sizeof bytes);
}

uint32_t syncFromDevice(const DeviceState& state, uint32_t renderFlags)
{
    static const uint32_t widths[6] = {800, 1024, 1280, 1366, 1680, 1920};
    for (uint32_t i = 0; i < 6; ++i)
        if (state.screenWidth == widths[i]) values[kResolution] = i;
    static const uint32_t samples[4] = {0, 2, 4, 8};
    for (uint32_t i = 0; i < 4; ++i)
        if (state.samples == samples[i]) values[kAntiAlias] = i;
    int32_t filter = filterIndexForLevel(state.filterLevel);
    if (filter >= 0) values[kTextureFilter] = static_cast<uint32_t>(filter);
    if (!state.featureAOffered) values[kFeatureA] = 1;
    return applyFeaturesToRenderFlags(renderFlags, values[kFeatureA], values[kFeatureB]);
}

void scaleByBrightness(float* rgb)
{
    if (!rgb) return;
    float scale = static_cast<float>(values[kBrightness]) * 0.2f;
    rgb[0] *= scale;
    rgb[1] *= scale;
    rgb[2] *= scale;
}

void windowSizeForResolution(uint32_t option, uint32_t& width, uint32_t& height)
{
    switch (option) {
    case 0: width = 800; height = 600; break;
    case 1: width = 1024; height = 768; break;
    case 3: width = 1366; height = 768; break;
    case 4: width = 1680; height = 1050; break;
    case 5: width = 1920; height = 1080; break;
    default: width = 1280; height = 720; break;
    }
}

uint32_t sampleCountForAntiAlias(uint32_t option)
{
    switch (option) {
    case 0: return 0;
    case 1: return 2;
    case 3: return 8;
    default: return 4;
    }
}

int32_t filterIndexForLevel(uint32_t level)
{
    switch (level) {
    case 1: return 0;
    case 2: return 1;
    case 4: case 6: return 2;
    case 8: case 10: case 12: return 3;
    case 16: return 4;
    default: return -1;
    }
}

uint32_t filterLevelForIndex(uint32_t index)
{
    static const uint32_t levels[5] = {1, 2, 4, 8, 16};
    return index < 5 ? levels[index] : 1;
}

uint32_t applyFeaturesToRenderFlags(uint32_t flags, uint32_t featureA, uint32_t featureB)
{
    constexpr uint32_t bit30 = 1u << 30, bit6 = 1u << 6, bit7 = 1u << 7;
    if (featureA == 0) flags |= bit30;
    else if (featureA == 1) flags &= ~bit30;
    switch (featureB) {
    case 0: flags &= ~(bit6 | bit7); break;
    case 1: flags = (flags | bit7) & ~bit6; break;
    case 2: flags = (flags | bit6) & ~bit7; break;
    default: break;
    }
    return flags;
}

}  // namespace GraphicOption
