#pragma once
// What an object is set up from: the creation record its creator hands it,
// the option block of its model build, the files of its model, and the id
// lists and categories of the set-up.
#include <cstdint>

#include "system/math/Types.h"

namespace Hw {
class cFilePackage;
}
class cModelData;

// The record a creator hands a new object.
struct ObjCreateRecord {
    uint32_t creationFlags = 0;
    uint32_t creationWord1 = 0;
    uint32_t creationWord3 = 0;
    uint32_t creationWord2 = 0;
    Hw::cMatrix modelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    float position[3] = {};
    float angles[3] = {};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    uint32_t unused = 0;
    const void* modelImage = nullptr;
    const void* placementParams = nullptr;
    uint32_t modelImageSize = 0;
    // The bytes the placement record may take (0: as many as its header says).
    uint32_t placementParamsSize = 0;
};

// The placement record a stage or a creator hands an entity: the variation
// word, three set words, position, rotation angles, scale, the world matrix
// and the property block (the placement parameters; null: none).
struct SetInfo {
    uint32_t variation = 0;
    uint32_t setWords[3] = {};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float rotation[4] = {};
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Hw::cMatrix worldMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const void* properties = nullptr;
    // The bytes the property block may take (0: as many as its header says).
    uint32_t propertiesSize = 0;
};

// The images a model build takes, each with the bytes it holds: the ".wtb"
// image (table null) or the ".wtp" pixels of a ".wta" table, and the
// "_param.bxm" image (null: none).
struct ModelImages {
    const void* textureImage = nullptr;
    const void* textureTable = nullptr;
    const void* param = nullptr;
    uint32_t textureImageSize = 0;
    uint32_t textureTableSize = 0;
    uint32_t paramSize = 0;
};

// The option block of a model build.
struct ModelBuildOptions {
    uint32_t noModel = 0;
    float colour[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    uint32_t optionA = 0;
    uint32_t optionB = 0;
    uint32_t optionC = 0;
    uint32_t optionD = 0;
    uint32_t optionE = 0;
};

// The files an object's model is built from, with the common package's
// dummy files standing in for what its own package lacks.
struct ObjModelFiles {
    const void* model = nullptr;
    const void* textureImage = nullptr;  // ".wtb", or the ".wtp" of a pair
    const void* textureTable = nullptr;  // the ".wta" of a pair
    const void* param = nullptr;         // "_param.bxm"
    const void* cutInfo = nullptr;       // "CutInfo.bxm"
    const void* meshPattern = nullptr;   // "meshPattern.bxm"
    uint32_t modelSize = 0;
    uint32_t textureImageSize = 0;
    uint32_t textureTableSize = 0;
    uint32_t cutInfoSize = 0;
    uint32_t paramSize = 0;
    bool dummyModel = false;
    bool dummyTextures = false;

    ModelImages images() const
    {
        return {textureImage, textureTable, param, textureImageSize, textureTableSize, paramSize};
    }
};
// `modelOverride` (of `overrideSize` bytes): the creation record's model
// image, used before the dummy.
ObjModelFiles findObjModelFiles(const Hw::cFilePackage& package, const Hw::cFilePackage& common,
                                const void* modelOverride, uint32_t overrideSize = 0);
// The dummy textures alone (".wta"/".wtp" pair when both exist, else ".wtb").
void findDummyTextures(const Hw::cFilePackage& common, ObjModelFiles& files);

// Objects built without drawable model (their parts are separate objects).
bool isNoModelObjId(uint32_t id);
// Objects whose materials take their slicing mark as a material flag.
bool isSlicingMaterialObjId(uint32_t id);
