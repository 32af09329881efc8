#pragma once
// What the scene task asks of the save layer each frame: whether a save or
// delete thread is writing, whether loading has finished, the return-to-title
// request, the progress record's marker, and the retry state that a retry or
// a chapter start resets.
#include <cstdint>

namespace SaveData {

// True while a save ("DataSave") or delete ("SaveDataDelete") thread runs.
bool isBusyForward();
// True when no enumerate or load runs and no loaded slot waits to be applied
// to the game.
bool isReady();

// The return to the title: requested by the pause menu; the scene task sees
// it as the return flag, and the retry hook it calls while acting on it
// takes the request back, so the next scene does not act on it again.
void requestReturnToTitle();
bool returnFlag();
void retryHook();

// Forgets the checkpoint's ask-to-save flag and a pending return to the
// title.
void resetRetryState();

}  // namespace SaveData

namespace SaveBlock {
// The live block's progress record: true when its marker byte (the episode
// flag) is set; the two bytes that go with it are then given in `a` and `b`.
bool progressMarker(uint8_t* a, uint8_t* b);
}  // namespace SaveBlock
