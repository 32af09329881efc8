#pragma once
// The UI control manager's draw. Thin until the UI exists.
namespace UIControlManager {
void draw();
}
