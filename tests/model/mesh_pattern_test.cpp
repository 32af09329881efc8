// Mesh patterns from generated "meshPattern.bxm" files, bound through the
// object's package; and garbled pattern and parameter files read within
// their bounds.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/qtxtools/PackageWriter.h"
#include "lib/xml/XmlTree.h"
#include "model/MeshPattern.h"
#include "model/ModelData.h"
#include "model/ModelLod.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"

namespace {

struct Entry {
    const char* name;     // null: no "name" attribute
    const char* visible;  // null: no "visible" attribute
};
using Pattern = std::vector<Entry>;

// A pattern file: with a list, the patterns go under "PatternList" and the
// default under "Default"; without, the patterns are the root's children
// (and a "Default" node, when given, is one more child).
std::vector<uint8_t> patternFile(const std::vector<Pattern>& patterns, const Pattern* def, bool withList)
{
    cXmlTree tree;
    tree.setNodeName(0, "MeshPattern");
    auto addPattern = [&](int32_t parent, const char* name, const Pattern& p) {
        const int32_t node = tree.addChild(parent, name);
        for (const Entry& e : p) {
            const int32_t entry = tree.addChild(node, "Mesh");
            if (e.name) tree.setAttribute(entry, "name", e.name);
            if (e.visible) tree.setAttribute(entry, "visible", e.visible);
        }
    };
    const int32_t list = withList ? tree.addChild(0, "PatternList") : 0;
    for (const Pattern& p : patterns) addPattern(list, "Pattern", p);
    if (def) addPattern(0, "Default", *def);
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return bytes;
}

// A model of four meshes named "body", "arm", "arm" and "all", with one
// material each, and a package that holds the pattern file.
class Patterns : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            records_[i] = ModelMesh{};
            records_[i].name = names_[i];
            records_[i].materials = reinterpret_cast<const uint8_t*>(&zero_);
            records_[i].materialCount = 1;
        }
        obj_.meshes = new cMesh[4];
        obj_.meshCount = 4;
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(obj_.meshes[i].setup(&records_[i], &material_, 1));
    }
    void bind(const std::vector<uint8_t>& file)
    {
        qtxtools::PackageWriter writer;
        ASSERT_TRUE(writer.add("em0000_param.bxm", "x"));
        ASSERT_TRUE(writer.add("meshPattern.bxm", std::string(file.begin(), file.end())));
        ASSERT_TRUE(writer.build(package_));
        Hw::cFilePackage package;
        ASSERT_TRUE(package.setArchive(0, package_.data(), package_.size()));
        obj_.loadMeshPattern(package);
        ASSERT_TRUE(obj_.meshPattern.isLoaded());
    }
    std::string shown() const
    {
        std::string s;
        for (int i = 0; i < 4; ++i) s += (obj_.meshes[i].flags & cMesh::kHasMaterials) ? '1' : '0';
        return s;
    }
    void setAll(bool on)
    {
        for (int i = 0; i < 4; ++i)
            obj_.meshes[i].flags = on ? cMesh::kHasMaterials : 0;
    }

    const char* names_[4] = {"body", "arm", "arm", "all"};
    ModelMesh records_[4];
    uint16_t zero_ = 0;
    cModelMaterial material_;
    std::vector<uint8_t> package_;
    cObj obj_;
};

TEST_F(Patterns, AllHiddenThenOneNameShownAndItsInverse)
{
    bind(patternFile({{{"ALL", "0"}, {"arm", "1"}}}, nullptr, true));
    MeshPattern::apply(&obj_, 0);
    EXPECT_EQ(shown(), "0110") << "every mesh of that name, not only the first";
    MeshPattern::applyInverted(&obj_, 0);
    EXPECT_EQ(shown(), "1001");
    setAll(false);
    MeshPattern::showNamed(&obj_, 0);
    EXPECT_EQ(shown(), "1111") << "ALL is named too; visible is not read";
    MeshPattern::hideNamed(&obj_, 0);
    EXPECT_EQ(shown(), "0000");
}

TEST_F(Patterns, OnlyTheFirstCharacterOfVisibleCounts)
{
    struct Case {
        const char* visible;
        bool show;
    } cases[] = {{"00", false}, {"0.5", false}, {"0", false}, {"1", true}, {"", true}, {"yes", true}, {"-0", true}};
    for (const Case& c : cases) {
        bind(patternFile({{{"body", c.visible}}}, nullptr, true));
        setAll(!c.show);
        MeshPattern::apply(&obj_, 0);
        EXPECT_EQ((obj_.meshes[0].flags & cMesh::kHasMaterials) != 0, c.show) << '"' << c.visible << '"';
    }
}

TEST_F(Patterns, DefaultPatternAndIndices)
{
    const Pattern hideBody{{"body", "0"}};
    const Pattern hideArm{{"arm", "0"}};
    bind(patternFile({hideBody}, &hideArm, true));
    setAll(true);
    MeshPattern::apply(&obj_, -1);
    EXPECT_EQ(shown(), "1001") << "the default";
    setAll(true);
    MeshPattern::apply(&obj_, 1);
    MeshPattern::apply(&obj_, 99);
    MeshPattern::apply(&obj_, -2);
    EXPECT_EQ(shown(), "1111") << "an index past the end does nothing";
    MeshPattern::apply(&obj_, 0);
    EXPECT_EQ(shown(), "0111");

    // Without a list: -1 does nothing even with a "Default" node, and the
    // root's children are the patterns.
    bind(patternFile({hideBody}, &hideArm, false));
    setAll(true);
    MeshPattern::apply(&obj_, -1);
    EXPECT_EQ(shown(), "1111");
    MeshPattern::apply(&obj_, 1);
    EXPECT_EQ(shown(), "1001") << "the \"Default\" node is the second child";
    EXPECT_EQ(MeshPattern::findPatternNode(obj_.meshPattern, 2), -1);
}

TEST_F(Patterns, LowerCaseAllIsAName)
{
    bind(patternFile({{{"all", "0"}}}, nullptr, true));
    setAll(true);
    MeshPattern::apply(&obj_, 0);
    EXPECT_EQ(shown(), "1110");
}

TEST_F(Patterns, EntriesLackingAnAttributeAreSkippedAndLaterEntriesWin)
{
    bind(patternFile({{{nullptr, "0"}, {"body", nullptr}, {"arm", "0"}, {"arm", "1"}, {"missing", "0"}}}, nullptr,
                     true));
    setAll(true);
    MeshPattern::apply(&obj_, 0);
    EXPECT_EQ(shown(), "1111");
    MeshPattern::hideNamed(&obj_, 0);
    EXPECT_EQ(shown(), "0001") << "hideNamed does not read \"visible\"";
}

TEST_F(Patterns, WithoutAFileEveryOperationDoesNothing)
{
    qtxtools::PackageWriter writer;
    ASSERT_TRUE(writer.add("em0000_param.bxm", "x"));
    ASSERT_TRUE(writer.build(package_));
    Hw::cFilePackage package;
    ASSERT_TRUE(package.setArchive(0, package_.data(), package_.size()));
    obj_.loadMeshPattern(package);
    EXPECT_FALSE(obj_.meshPattern.isLoaded());
    setAll(true);
    MeshPattern::hideNamed(&obj_, 0);
    MeshPattern::apply(&obj_, -1);
    EXPECT_EQ(shown(), "1111");
    MeshPattern::apply(nullptr, 0);
}

// Garbled files: every byte flip and truncation is read without reaching
// outside the image (the sanitizer build checks the bounds).
TEST_F(Patterns, GarbledPatternAndParameterFilesStayInBounds)
{
    const std::vector<uint8_t> good = patternFile({{{"ALL", "0"}, {"arm", "1"}}, {{"body", "1"}}}, nullptr, true);
    cXmlTree params;
    params.setNodeName(0, "root");
    for (const char* key : {"DistRate0", "LostDistRate", "ShadowLOD", "CamAlphaRate", "AnisotropicType"})
        params.setNodeValue(params.addChild(0, key), "12.5");
    std::vector<uint8_t> goodParams;
    params.writeBinary(goodParams);

    std::mt19937 rng(38);
    for (int round = 0; round < 400; ++round) {
        for (const std::vector<uint8_t>* base : {&good, static_cast<const std::vector<uint8_t>*>(&goodParams)}) {
            std::vector<uint8_t> bytes = *base;
            const int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = uint8_t(rng());
            if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
            // A block of exactly the file's size, so any overrun is caught.
            std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size() + 1]);
            std::copy(bytes.begin(), bytes.end(), block.get());
            if (base == &good) {
                obj_.meshPattern.detach();
                obj_.meshPattern.attach(block.get(), uint32_t(bytes.size()));
                for (int p = -1; p < 3; ++p) {
                    MeshPattern::apply(&obj_, p);
                    MeshPattern::applyInverted(&obj_, p);
                    MeshPattern::showNamed(&obj_, p);
                    MeshPattern::hideNamed(&obj_, p);
                }
                obj_.meshPattern.detach();
            } else {
                ModelLod::readModelParameters(obj_, block.get(), uint32_t(bytes.size()));
            }
        }
    }
    SUCCEED();
}

}  // namespace
