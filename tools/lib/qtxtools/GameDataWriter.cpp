#include "lib/qtxtools/GameDataWriter.h"

#include "lib/qtxtools/BrdWriter.h"
#include "lib/qtxtools/ByteOut.h"
#include "lib/qtxtools/PackageWriter.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/ShaderSignWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "lib/qtxtools/WmbWriter.h"
#include "lib/qtxtools/ZipWriter.h"
#include "lib/xml/XmlTree.h"

#include <filesystem>
#include <vector>

namespace qtxtools {

namespace {

bool fail(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
    return false;
}

std::string toString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool writeString(const std::string& path, const std::string& data, std::string* error)
{
    return writeBytes(path, std::vector<uint8_t>(data.begin(), data.end()), error);
}

// A small texture package of one flat image (the start-up texture and the
// colour table stand in with these until their systems define them); a row
// flagged 0x20 registers its id with the texture id registry.
std::string flatTexture(uint32_t width, uint32_t height, uint32_t argb, uint32_t flags = 0, uint32_t id = 0)
{
    return makeWtb({WtbTexture{makeDdsArgb(width, height, std::vector<uint32_t>(size_t(width) * height, argb)),
                               flags, id}});
}

// The default texture's id: the start-up texture registers it, so that ids
// asked for before their package is loaded show it.
constexpr uint32_t kDefaultTextureId = 0x132ED5C3;

bool buildPackage(PackageWriter& writer, std::string& out, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!writer.build(bytes, error)) return false;
    out = toString(bytes);
    return true;
}

}  // namespace

std::string makeLodBxm()
{
    cXmlTree tree;
    tree.setNodeName(0, "LOD");
    struct Setting {
        const char* group;
        const char* name;
        const char* value;
    };
    static constexpr Setting kSettings[] = {
        {"BG", "BG_LOD0", "60.0"},     {"BG", "BG_LOD1", "120.0"},    {"BG", "BG_LOD2", "240.0"},
        {"BG", "BG_LOD3", "480.0"},    {"OBJ", "OBJ_LOD0", "20.0"},   {"OBJ", "OBJ_LOD1", "40.0"},
        {"OBJ", "OBJ_LOD2", "80.0"},   {"OBJ", "OBJ_LOD3", "160.0"},  {"OBJ", "LOSTRATE", "0.85"},
    };
    int32_t groups[2] = {tree.addChild(0, "BG"), tree.addChild(0, "OBJ")};
    for (const Setting& s : kSettings) {
        int32_t node = tree.addChild(groups[s.group[0] == 'B' ? 0 : 1], s.name);
        tree.setNodeValue(node, s.value);
    }
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return toString(bytes);
}

namespace {

// The generated shader list, one signature record per entry (record k
// belongs to entry k): the scenery shaders, then the names of the generated
// models. Those name no programs to draw with, so their scenery settings
// cannot be made and they draw with the built-in settings.
struct ShaderListRow {
    const char* name;
    const char* vso;
    const char* pso;
    const char* psoEv;
    const char* useEv;
    const char* rain;
    bool drawn;  // use_vsoname and use_psoname name the entry's own programs
    const char* signature;
};
constexpr ShaderListRow kShaderListRows[] = {
    {"Scn00_00X", "scenery.vso", "scenery.pso", nullptr, nullptr, nullptr, true, "0:80 1:01"},
    {"Scn00_01X", "scenery.vso", "scenery.pso", "scenery_ev.pso", "Scn00_01X_ev", "Scn00_00X", true,
     "0:80 0:02 1:01"},
    {"Scn00_02B", "sceneryweight.vso", "scenery.pso", nullptr, nullptr, nullptr, true, "0:80 1:01 10:01"},
    {"Xyz00_00B", "ModelShaderWeight.vso", "ModelShaderFixed.pso", "gbufferev_xxxxx.pso", "Xyz00_00B_ev", nullptr,
     false, "10:01"},
    {"Xyz00_00X", "ModelShaderFixed.vso", "ModelShaderFixed.pso", nullptr, nullptr, nullptr, false, ""},
};

}  // namespace

std::string makeShaderSettingBxm()
{
    cXmlTree tree;
    tree.setNodeName(0, "ShaderSetting");
    for (const ShaderListRow& e : kShaderListRows) {
        const int32_t node = tree.addChild(0, "Shader");
        const auto field = [&](const char* key, const char* value) {
            if (value) tree.setNodeValue(tree.addChild(node, key), value);
        };
        field("shader_name", e.name);
        field("shader_vso", e.vso);
        field("shader_pso", e.pso);
        field("use_vsoname", e.drawn ? e.name : nullptr);
        field("use_psoname", e.drawn ? e.name : nullptr);
        field("shader_pso_ev", e.psoEv);
        field("use_psoname_ev", e.useEv);
        field("rain_shader", e.rain);
    }
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return toString(bytes);
}

bool makeShaderSignDat(std::string& out, std::string* error)
{
    ShaderSignWriter writer;
    for (const ShaderListRow& e : kShaderListRows)
        if (!writer.addRecord(e.signature, error)) return false;
    out = writer.build();
    return true;
}

std::string makeGraphicBxm()
{
    cXmlTree tree;
    tree.setNodeName(0, "Graphic");
    const int32_t vertex = tree.addChild(0, "autoVertexShader");
    for (const char* name : {"ModelShaderWeight", "ModelShaderFixed_I"})
        tree.setNodeValue(tree.addChild(vertex, "Shader"), name);
    const int32_t event = tree.addChild(0, "eventShader");
    for (const char* name : {"ModelShaderFixed", "ModelShaderFixedDepth"})
        tree.setNodeValue(tree.addChild(event, "Shader"), name);
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return toString(bytes);
}

std::string makeLogoWtb(uint32_t n)
{
    constexpr uint32_t size = kLogoImageSize;
    // The picture covers the top 720/1024 of the image, the strip the rows
    // from 724/1024 to 980/1024 over the left 720/1024.
    constexpr uint32_t pictureBottom = size * 720 / 1024;
    constexpr uint32_t stripTop = size * 724 / 1024, stripBottom = size * 980 / 1024, stripRight = size * 720 / 1024;
    const uint32_t background = 0xFF1C2026u;
    static constexpr uint32_t kPanels[] = {0xFF5A6472u, 0xFF6A5E52u, 0xFF52665Au, 0xFF625A6Eu, 0xFF5E6660u,
                                           0xFF666052u};
    const uint32_t panel = kPanels[n % 6];
    const uint32_t bar = 0xFFB8BEC6u;
    std::vector<uint32_t> pixels(size_t(size) * size, background);
    auto at = [&](uint32_t x, uint32_t y) -> uint32_t& { return pixels[size_t(y) * size + x]; };
    // A panel in the middle of the picture with one bar per logo number.
    const uint32_t px0 = size / 4, px1 = size * 3 / 4, py0 = pictureBottom / 4, py1 = pictureBottom * 3 / 4;
    for (uint32_t y = py0; y < py1; ++y)
        for (uint32_t x = px0; x < px1; ++x) at(x, y) = panel;
    const uint32_t bars = n % 6 + 1, barHeight = (py1 - py0) / 16;
    for (uint32_t i = 0; i < bars; ++i) {
        uint32_t y0 = py0 + barHeight * (2 * i + 2);
        for (uint32_t y = y0; y < y0 + barHeight && y < py1; ++y)
            for (uint32_t x = px0 + 8; x < px1 - 8; ++x) at(x, y) = bar;
    }
    // The strip continues the background to the screen's right edge.
    for (uint32_t y = stripTop; y < stripBottom; ++y)
        for (uint32_t x = 0; x < stripRight; ++x) at(x, y) = background;
    return makeWtb({WtbTexture{makeDdsArgb(size, size, pixels)}});
}

bool makeCoreDat(std::string& out, std::string* error)
{
    PackageWriter writer;
    if (!writer.add("lod.bxm", makeLodBxm(), error)) return false;
    if (!writer.add("RigidMaterial.brd", toString(BrdWriter::writeMaterials(BrdWriter::defaultMaterials())), error) ||
        !writer.add("RigidPreset.brd", toString(BrdWriter::writePresets(BrdWriter::defaultPresets())), error) ||
        !writer.add("effectCollision.bxm", toString(writeEffectCollisionBxm(defaultEffectCollisionTable())), error))
        return false;
    return buildPackage(writer, out, error);
}

bool makeCoreDtt(std::string& out, std::string* error)
{
    PackageWriter writer;
    if (!writer.add("pre_texture.wtb", flatTexture(4, 4, 0xFF808080u, 0x20, kDefaultTextureId), error)) return false;
    if (!writer.add("color_table.wtb", flatTexture(16, 1, 0xFF808080u), error)) return false;
    return buildPackage(writer, out, error);
}

std::string makeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& rgb)
{
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * height;
    ByteOut out;
    out.bytes("BM", 2);
    out.u32(14 + 40 + imageBytes);
    out.u32(0);
    out.u32(14 + 40);
    out.u32(40);  // BITMAPINFOHEADER
    out.u32(width);
    out.u32(height);  // positive: bottom-up rows
    out.u16(1);
    out.u16(24);
    out.u32(0);  // no compression
    out.u32(imageBytes);
    out.u32(2835);
    out.u32(2835);
    out.u32(0);
    out.u32(0);
    for (uint32_t row = height; row-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = rgb[size_t(row) * width + x];
            out.u8(uint8_t(c));
            out.u8(uint8_t(c >> 8));
            out.u8(uint8_t(c >> 16));
        }
        for (uint32_t pad = width * 3; pad < rowBytes; ++pad) out.u8(0);
    }
    const std::vector<uint8_t> bytes = out.take();
    return std::string(bytes.begin(), bytes.end());
}

std::string makeStartupBmp()
{
    constexpr uint32_t w = kStartupPictureWidth, h = kStartupPictureHeight;
    std::vector<uint32_t> pixels(size_t(w) * h, kStartupBackground);
    // A panel in the middle with three bars.
    for (uint32_t y = h / 3; y < h * 2 / 3; ++y)
        for (uint32_t x = w / 4; x < w * 3 / 4; ++x) pixels[size_t(y) * w + x] = 0x5A6472u;
    for (uint32_t bar = 0; bar < 3; ++bar)
        for (uint32_t y = h / 3 + 14 + bar * 22; y < h / 3 + 24 + bar * 22; ++y)
            for (uint32_t x = w / 4 + 20; x < w * 3 / 4 - 20 - bar * 40; ++x) pixels[size_t(y) * w + x] = 0xB8BEC6u;
    return makeBmp(w, h, pixels);
}

// The common object files: "dummy.wmb" (a cube), "dummy.wtb" and the
// "dummy.wta"/"dummy.wtp" pair (one grey texture), and the light-volume
// models "et1000.wmb" to "et1008.wmb".
static bool addCommonObjectFiles(PackageWriter& files, std::string* error)
{
    const std::vector<uint8_t> cube = writeWmb(makeCubeModel());
    const std::string cubeText(cube.begin(), cube.end());
    const std::vector<WtbTexture> textures = {{makeDdsArgb(4, 4, std::vector<uint32_t>(16, 0xFF808080u))}};
    const WtaWtp pair = makeWtaWtp(textures);
    if (!files.add("dummy.wmb", cubeText, error) || !files.add("dummy.wtb", makeWtb(textures), error) ||
        !files.add("dummy.wta", pair.wta, error) || !files.add("dummy.wtp", pair.wtp, error))
        return false;
    for (int n = 0; n <= 8; ++n)
        if (!files.add("et100" + std::to_string(n) + ".wmb", cubeText, error)) return false;
    return true;
}

// A small binary XML file: a root with one child carrying a value.
static std::string oneValueBxm(const char* root, const char* child, const char* value)
{
    cXmlTree tree;
    tree.setNodeName(0, root);
    tree.setNodeValue(tree.addChild(0, child), value);
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return toString(bytes);
}

// The title object "ba\ba0001": a sliceable model with a textured cube and a
// skinned strip beside it, its parameter, cut-information and mesh-pattern
// files and one start position; its ".dtt" holds the ".wtb" with a DXT1 and an ARGB texture.
static bool addTitleObject(ZipWriter& archive, std::string* error)
{
    PackageWriter dat;
    // The model carries a slicing extension, which its cut information
    // describes; the cube and the skinned strip come along.
    const std::vector<uint8_t> model = writeWmb(makeSlicedModel());
    const std::vector<uint8_t> cube = writeWmb(makeCubeModel());
    // The strip draws skinned ("Obj") and from both sides with the plain
    // texture of the package.
    WmbModel stripModel = makeSkinnedStripModel();
    stripModel.materials[0].shader = "Obj";
    stripModel.materials[0].flags = 1;
    stripModel.materials[0].textures = {{0, 0}};
    stripModel.textureIds = {0x10000002u};
    const std::vector<uint8_t> strip = writeWmb(stripModel);
    CutInfoBoxDesc box;
    box.index = 7;
    box.max[0] = box.max[1] = box.max[2] = 1.0f;
    box.min[0] = box.min[1] = box.min[2] = -1.0f;
    CutInfoClassDesc group;
    group.members = {{0, 33}};
    const std::vector<uint8_t> cutInfo = writeCutInfoBxm({box}, {group});
    std::string pos(4 + 88, '\0');
    pos[0] = 1;  // one record: position 0, yaw 0
    if (!dat.add("ba0001.wmb", toString(model), error) || !dat.add("ba0001_cube.wmb", toString(cube), error) ||
        !dat.add("ba0001_strip.wmb", toString(strip), error) ||
        !dat.add("ba0001_param.bxm", oneValueBxm("PARAM", "m_Scale", "1.0"), error) ||
        !dat.add("CutInfo.bxm", toString(cutInfo), error) ||
        !dat.add("meshPattern.bxm", oneValueBxm("MESH_PATTERN", "m_Num", "0"), error) ||
        !dat.add("ba0001.pos", pos, error))
        return false;
    std::vector<uint32_t> checker(64);
    for (uint32_t i = 0; i < 64; ++i) checker[i] = ((i / 8 + i) & 1) ? 0xFFC0C0C0u : 0xFF404040u;
    // Both register the ids the model's texture table names, so its
    // materials bind them.
    const uint32_t registered = 0x20;
    const std::vector<WtbTexture> textures = {
        {makeDds(DdsFormat::Dxt1, 8, 8, {checker}), registered, 0x10000001u},
        {makeDdsArgb(4, 4, std::vector<uint32_t>(16, 0xFF3060A0u)), registered, 0x10000002u}};
    PackageWriter dtt;
    if (!dtt.add("ba0001.wtb", makeWtb(textures), error)) return false;
    std::string datPackage, dttPackage;
    return buildPackage(dat, datPackage, error) && buildPackage(dtt, dttPackage, error) &&
           archive.add("ba\\ba0001.dat", datPackage, error) && archive.add("ba\\ba0001.dtt", dttPackage, error);
}

bool writeDefaultGameData(const std::string& folder, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(error, "cannot create " + folder + ": " + ec.message());
    const std::string root = folder.empty() || folder.back() == '/' ? folder : folder + "/";

    std::string coreDat, coreDtt;
    if (!makeCoreDat(coreDat, error) || !makeCoreDtt(coreDtt, error)) return false;
    if (!writeString(root + "core.dat", coreDat, error) || !writeString(root + "core.dtt", coreDtt, error))
        return false;
    std::filesystem::create_directories(root + kStartupFolder, ec);
    if (ec) return fail(error, "cannot create " + root + kStartupFolder + ": " + ec.message());
    if (!writeString(root + kStartupPicture, makeStartupBmp(), error)) return false;

    // The shader packages of the rendering set-up and of the rest of the
    // program hold the same files, made from the sources in shaders/.
    ShaderPackWriter shaders;
    std::string shaderPackage;
    if (!shaders.addFolder(defaultShaderFolder(), error) || !shaders.buildPackage(shaderPackage, error)) return false;
    for (const char* name : kShaderPackages)
        if (!writeString(root + name, shaderPackage, error)) return false;
    std::string signatures;
    if (!makeShaderSignDat(signatures, error) || !writeString(root + kShaderSignFile, signatures, error)) return false;
    if (!writeString(root + kShaderListFile, makeShaderSettingBxm(), error) ||
        !writeString(root + kGraphicFile, makeGraphicBxm(), error))
        return false;

    ZipWriter archive;
    // The core packages; their contents come with the effect, UI and
    // download systems.
    static constexpr const char* kCorePackages[] = {"core\\coreeff.dat", "core\\coreeff.dtt", "core\\coreui.dat",
                                                    "core\\coreui.dtt", "core\\coredlc.dat"};
    for (const char* name : kCorePackages) {
        PackageWriter files;
        // The effect package is the program's common package: it holds the
        // models and textures objects fall back to and the light volumes.
        if (std::string_view(name) == "core\\coreeff.dat" && !addCommonObjectFiles(files, error)) return false;
        std::string package;
        if (!buildPackage(files, package, error) || !archive.add(name, package, error)) return false;
    }
    if (!addTitleObject(archive, error)) return false;
    uint32_t n = 0;
    for (const char* name : kLogoFiles)
        if (!archive.add(name, makeLogoWtb(n++ % 6), error)) return false;
    return archive.writeFile(root + "data000.cpk", error);
}

}  // namespace qtxtools
