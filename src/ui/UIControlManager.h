#pragma once
// The UI control manager's draw. Thin until the UI exists.
namespace UIControlManager {
void draw();
// Clears the UI's scene word, its three scene textures and the scene's controls.
void releaseScene();
}
