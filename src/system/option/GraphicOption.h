#pragma once
// The player's graphics settings and their file "GraphicOption" beside the
// save data: twelve little-endian 32-bit words, 48 bytes, no header.
#include <cstdint>
#include <string>

namespace GraphicOption {

inline constexpr uint32_t kCount = 12;
inline constexpr uint32_t kFileSize = kCount * 4;

// Word indices.
enum Index : uint32_t {
    kResolution = 0,    // 0..5 = widths 800, 1024, 1280, 1366, 1680, 1920
    kTextureFilter = 1, // 0..4 = filter level 1, 2, 4, 8, 16
    kFeatureA = 2,      // 0 sets render flag bit 30, 1 clears it
    kFeatureB = 3,      // 0, 1, 2: render flag bits 6 and 7
    kBrightness = 4,    // colour scale = step x 0.2
    kOption5 = 5,
    kWindowMode = 6,    // 1 windowed (mouse pointer shown), 0 full screen
    kAntiAlias = 7,     // 0..3 = 0, 2, 4, 8 samples
    kOption8 = 8,
    kOption9 = 9,
    kOption10 = 10,
    kOption11 = 11,
};

// The process-wide option record; it lies in the save work, between the
// save copies and the live game-work block.
extern uint32_t (&values)[kCount];

// Folder and file of the options.
std::string folderPath();
std::string filePath();

// Reads the file. A missing file, or one that is not exactly 48 bytes, gives
// the defaults, which are written back at once. True when the values came
// from the file.
bool load();
// Writes the record (creating the folder). False when the write failed; the
// file on disk then keeps its previous contents.
bool save();
// Sets the record to the defaults {2, 2, 0, 1, 5, 0, 1, 1, 1, 1, 0, 0}.
void setDefaults();

// What the device reports back for syncFromDevice: the screen width, the
// multisample count in force, the renderer's filter level (after the record's
// filter index was handed to it) and whether it offers feature A.
struct DeviceState {
    uint32_t screenWidth = 0;
    uint32_t samples = 0;
    uint32_t filterLevel = 0;
    bool featureAOffered = true;
};
// Reads the device's state back into the record (widths and sample counts
// outside the tables leave their words unchanged) and returns the render flag
// word with features A and B applied. The device layer gathers `state`.
uint32_t syncFromDevice(const DeviceState& state, uint32_t renderFlags);

// Multiplies a colour triple by brightness step x 0.2.
void scaleByBrightness(float* rgb);

// Window size for a resolution option: 0 800x600, 1 1024x768, 3 1366x768,
// 4 1680x1050, 5 1920x1080, anything else 1280x720.
void windowSizeForResolution(uint32_t option, uint32_t& width, uint32_t& height);
// Multisample count for the anti-aliasing option at start-up: 0 -> 0,
// 1 -> 2, 3 -> 8, 2 or anything above 3 -> 4.
uint32_t sampleCountForAntiAlias(uint32_t option);
// Filter index for a renderer filter value: 1 -> 0, 2 -> 1, 4 or 6 -> 2,
// 8, 10 or 12 -> 3, 16 -> 4; -1 for any other value.
int32_t filterIndexForLevel(uint32_t level);
// Filter level for an index 0..4 (1, 2, 4, 8, 16); 1 beyond the table.
uint32_t filterLevelForIndex(uint32_t index);
// Applies features A and B to a render flag word.
uint32_t applyFeaturesToRenderFlags(uint32_t flags, uint32_t featureA, uint32_t featureB);

}  // namespace GraphicOption
