#pragma once
// Writer of our shader files (".vso", ".pso": GLSL text with a table of
// constants and samplers, docs/formats/shader-container.md) and of the
// shader packages that hold them, from the GLSL sources of the shaders/
// folder. A source names its outputs and declares its constants and
// samplers on "//!" lines (shaders/README.md); each declaration becomes a
// table entry and a GLSL accessor over the stage's register block.
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools {

struct ShaderTableEntry {
    std::string name;
    uint16_t registerSet = 2;  // 2 float4, 3 sampler
    uint16_t registerIndex = 0;
    uint16_t registerCount = 1;
    uint16_t elements = 1;
    uint16_t parameterClass = 1;
    uint16_t parameterType = 3;
};

// One container of the stage (0 vertex, 1 pixel) from finished GLSL text.
std::string buildShaderContainer(uint32_t stage, const std::string& glsl, const std::vector<ShaderTableEntry>& table);

class ShaderPackWriter {
public:
    struct Output {
        std::string fileName;  // "name.vso" or "name.pso"
        uint32_t stage = 0;
        std::string glsl;
        std::vector<ShaderTableEntry> table;
        std::string bytes;  // the container
    };

    // Adds the containers of one source (`fileName` names it in errors).
    bool addSource(const std::string& fileName, const std::string& text, std::string* error = nullptr);
    // Every "*.glsl" file of the folder, in name order.
    bool addFolder(const std::string& folder, std::string* error = nullptr);

    const std::vector<Output>& outputs() const { return outputs_; }
    // A ".dat" package of every container.
    bool buildPackage(std::string& out, std::string* error = nullptr) const;

private:
    std::vector<Output> outputs_;
};

// The folder of the shader sources this build was made from.
std::string defaultShaderFolder();

}  // namespace qtxtools
