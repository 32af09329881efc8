#include "system/app/AppSeams.h"

#include "hw/device/Device.h"
#include "managers/MoviePlayer.h"
#include "system/input/InputDevice.h"
#include "system/movie/MovieLayer.h"
#include "system/option/GraphicOption.h"
#include "system/save/SaveBlock.h"
#include "system/save/SaveData.h"
#include "system/texture/HTextureStreamer.h"

namespace AppSeams {

void saveManagerUpdate() { SaveData::managerUpdate(); }
bool isSaveLayerReady() { return true; }
bool isSaveLayerBusy() { return false; }
bool saveReturnFlag() { return false; }
void saveRetryHook() {}
void resetSaveRetryState() {}
void saveLayerQuery() {}
void saveBlockNewGame() { SaveBlock::newGame(SaveBlock::gSaveWork); }
bool saveProgressMarker(uint8_t*, uint8_t*) { return false; }

void platformServiceQuery() {}

void releaseMovie() { MoviePlayer::release(); }
bool isMovieLayerIdle() { return MovieLayer::isIdle() && !MoviePlayer::isPlaying(); }
void setMovieLayerLanguage(int32_t language) { MovieLayer::setLanguage(language); }

void textureStreamingStartScene() { HTextureStreamer::startScene(); }
void textureStreamingEndScene() { HTextureStreamer::endScene(); }

void fileLayerSceneReset() {}
void fileLayerSceneStart() {}

void stopPadVibration()
{
    for (uint32_t pad = 0; pad < 4; ++pad) Hw::Pad::setVibrationFade(pad, 0.0f, 0.0f, 0.0f, 0.0f, 0);
}

void readGraphicsOptionsFromDevice()
{
    if (!Hw::Device::isCreated()) return;
    GraphicOption::DeviceState state;
    state.screenWidth = static_cast<uint32_t>(Hw::getRenderTargetWidth());
    state.samples = Hw::getAntiAliasSamples();
    state.filterLevel = GraphicOption::filterLevelForIndex(GraphicOption::values[GraphicOption::kTextureFilter]);
    GraphicOption::syncFromDevice(state, 0);
}

}  // namespace AppSeams
