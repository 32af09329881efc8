#pragma once
// The frame last presented, as a binary PPM picture (P6, 8 bits a channel).
namespace Hw {

// Writes the whole render target; false without a device, when the pixels
// cannot be read or the file cannot be written.
bool writeScreenshot(const char* path);

}  // namespace Hw
