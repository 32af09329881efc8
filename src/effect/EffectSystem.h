#pragma once
// The effect system's frame hooks. Thin until effects exist.
namespace EffectSystem {
void setRenderTargets();
}
