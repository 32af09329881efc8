#pragma once
// Builds a damage rigid list file ("<object>_DRInfo.bxm") of a breakable
// stage object from a description of its units and levels, and of its
// numbered command sets.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qtxtools {

struct DamageLevelSpec {
    std::optional<float> hp;  // absent: the reader's 500
    std::optional<float> effectKeep;
    std::string effect;   // "EffId", empty: no node
    std::string sound;    // "SeId"
    std::string command;  // "Command", space-separated
    std::vector<std::string> meshes;  // "MeshList" names
    std::vector<std::string> bodies;  // "ColList" names
    // Entries of the lists written without a "name" attribute.
    uint32_t unnamedMeshes = 0;
};

struct DamageUnitSpec {
    std::string element = "Unit";
    std::optional<uint16_t> id;
    std::string comment;
    // Level n of the file is levels[n]; an empty optional writes no "Lv<n>".
    std::vector<std::optional<DamageLevelSpec>> levels;
};

struct DamageCommandSetSpec {
    uint8_t id = 0;
    std::string command;
    std::vector<std::string> meshes;
    std::vector<std::string> bodies;
};

struct DamageRigidListSpec {
    std::vector<DamageUnitSpec> units;
    std::vector<DamageCommandSetSpec> sets;
    bool withRoot = true;  // false: no "DamageRigidList" element
};

// The ".bxm" image; empty when the tree is too large for the format.
std::vector<uint8_t> writeDamageRigidList(const DamageRigidListSpec& spec);

}  // namespace qtxtools
