#pragma once
// The listener every character control registers on its proxy, and the
// point collector that hides the objects characters must not touch.
#include "platform/physics/CharacterProxy.h"

struct CharacterControl;

// Keeps the overlap lists of the bodies a character touches, and tames the
// impulses with which it pushes bodies.
class CharacterProxyListener : public phys::CharacterProxyListener {
public:
    explicit CharacterProxyListener(CharacterControl* control) : control_(control) {}
    void contactPointAdded(phys::CharacterProxy& proxy, const phys::CdPoint& point) override;
    void contactPointRemoved(phys::CharacterProxy& proxy, const phys::CdPoint& point) override;
    void objectInteraction(phys::CharacterProxy& proxy, const phys::ObjectInteraction& input,
                           phys::ObjectInteractionResult& result) override;
    CharacterControl* getControl() const { return control_; }

    // The impulse a character gives a body: unit length in the found
    // direction, a tenth when it presses down, (0, 1, 0) when the found one
    // is not finite, zero kept.
    static phys::Vec3 shapeImpulse(const phys::Vec3& impulse);

private:
    CharacterControl* control_;
};

// Drops every point on an object whose record carries the managed-phantom
// flag (0x2000 in field 0).
class CharacterControlPointCollector : public phys::CharacterPointCollector {
public:
    bool acceptPoint(const phys::CdPoint& point) const override;
};
