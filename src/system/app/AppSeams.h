#pragma once
// Calls of the game and scene tasks into engine services, named for the call
// they stand for: those whose service exists forward to it; the others (the
// save layer's tests and retry state, the object read system's scene hooks)
// are filled in place when their service grows them.
#include <cstdint>

namespace AppSeams {

// The save layer (save manager and its tests).
// The save manager's frame (SaveData::managerUpdate).
void saveManagerUpdate();
// The save layer is ready (its test returns 1).
bool isSaveLayerReady();
// The save layer's busy test (returns 0 until saving exists).
bool isSaveLayerBusy();
// The save layer's return flag (the pause menu's return to the title).
bool saveReturnFlag();
// An empty routine of the save layer.
void saveRetryHook();
// Resets the save manager's retry state.
void resetSaveRetryState();
// Queries of the save layer whose results are not used.
void saveLayerQuery();
// The save work's new-game block (SaveBlock::newGame).
void saveBlockNewGame();
// The save data's progress record: the marker byte of the second-playthrough
// redirect and the two bytes that go with it.
bool saveProgressMarker(uint8_t* a, uint8_t* b);

// The platform service layer's query whose result is not used.
void platformServiceQuery();

// The movie player layer: the game's movie released, the layer idle (and
// no movie of the game's player running), the layer's language.
void releaseMovie();
bool isMovieLayerIdle();
void setMovieLayerLanguage(int32_t language);

// The high-resolution texture streamer's scene begin and end
// (HTextureStreamer::startScene, endScene).
void textureStreamingStartScene();
void textureStreamingEndScene();

// The object read system's scene reset (at the scene's system creation) and
// scene start (at the phase start).
void fileLayerSceneReset();
void fileLayerSceneStart();

// Stops every pad's vibration.
void stopPadVibration();

// Reads the device's resolution, anti-aliasing and filtering back into the
// graphics options.
void readGraphicsOptionsFromDevice();

}  // namespace AppSeams
