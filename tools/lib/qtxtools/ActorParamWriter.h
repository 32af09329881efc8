#pragma once
// Writes an actor's parameter file ("_param.bxm"): a root node whose
// children are keys holding one value each, in the order given. The actor
// framework reads its versus keys ("Pl01" .. "Pl05", "Em01" .. "Em10")
// from it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qtxtools {

inline constexpr const char* kActorParamFile = "_param.bxm";

using ActorParamKeys = std::vector<std::pair<std::string, std::string>>;

// Empty when the tree cannot be written.
std::vector<uint8_t> writeActorParam(const ActorParamKeys& keys);

// The fifteen versus keys in file order.
std::vector<std::string> versusKeyNames();

// The switches of a stage object's parameter file; a flag is written as a
// key without value, an absent value writes no key.
struct StageObjectParams {
    bool carry = false;
    bool cutZanMode = false;
    bool needlessApplyRigidBody = false;
    bool installationKeyframed = false;
    bool rideCheckActivate = false;
    std::optional<int32_t> autoSePlay;
    bool zanTargetDisp = false;
    std::optional<float> zanTargetRad;
    std::optional<float> zanTargetEnableRange;
    std::optional<float> zanTargetHomingRange;
    bool enemyNoBreak = false;
};
// The keys in the order the object reads them.
ActorParamKeys stageObjectParamKeys(const StageObjectParams& params);

}  // namespace qtxtools
