#pragma once
// The game camera. Thin until the camera exists.
class cCameraGame {
public:
    static cCameraGame* instance();
    void clearTarget() {}
};
