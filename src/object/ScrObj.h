#pragma once
// Scrolling scenery (a model turned steadily about its root, shown or hidden
// with its scenery visibility group) and light volumes (the common light
// volume models of the ids 0x41000 to 0x41008).
#include <cstdint>

#include "behavior/Behavior.h"
#include "managers/SceneryManager.h"

class cScrObj : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    // The update group a scrolling object moves to.
    static constexpr uint32_t kScrollGroup = 15;

    const ObjClassInfo* getClassInfo() const override;
    // Builds the model of the creation record's image with the dummy
    // textures; meshes hidden, shadows by the graphics mode.
    bool setupModel() override;

    void setScroll(const float vector[4]);
    void setGroupName(const char* text);
    // Post-update: the root turns by scroll x rate x (rate / 60).
    void postUpdate();
    // Last update: hidden while its visibility group is hidden.
    void lastUpdate();

    float scroll[4] = {};
    bool scrolling = false;
    char groupName[64] = {};
    SceneryVisibilityMask visibility;
};

class cLightVolumeObj : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;
    // "et1000.wmb" .. "et1008.wmb" of the common package for 0x41000 + n.
    bool setupModel() override;

    uint32_t shapeNumber = 0;
};
