#include "render/ShaderStore.h"

#include "hw/shader/ShaderLibrary.h"
#include "lib/xml/XmlBinary.h"
#include "render/Rendering.h"
#include "system/file/FilePackage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace SceneRenderer {

namespace {

enum Kind { kVertex, kPixel, kPair };

uint32_t registerFiles(cShaderLibrary& library, const Hw::cFilePackage& package, Kind kind, const char* name,
                       const char* vertexFile, const char* pixelFile)
{
    uint32_t added = 0;
    if (kind != kPixel) added += library.addVertexShader(name, findShaderProgram(package, vertexFile));
    if (kind != kVertex) added += library.addPixelShader(name, findShaderProgram(package, pixelFile));
    return added;
}

uint32_t registerName(cShaderLibrary& library, const Hw::cFilePackage& package, Kind kind, const char* name)
{
    char vso[64], pso[64];
    formatName64(vso, "%s.vso", name);
    formatName64(pso, "%s.pso", name);
    return registerFiles(library, package, kind, name, vso, pso);
}

struct Named {
    Kind kind;
    const char* name;
};

constexpr Named kGBufferSet[] = {
    {kPair, "gbuffer_xxxxx"},          {kVertex, "gbuffer_xxxxx_i"},      {kVertex, "gbuffer_xbxxx"},
    {kPixel, "gbufferblend_xxxxx"},    {kPair, "gbuffereye_xbxxx"},       {kPair, "gbufferdv_sxxxx"},
    {kPair, "gbufferdv2_sxxxx"},       {kPair, "gbufferskin_xbxdx"},      {kPixel, "gbufferskin2_xxxxx"},
    {kPixel, "gbufferfa_xxxxx"},       {kPixel, "gbufferfai_xxxxx"},      {kPixel, "gbufferfaa_xxxxx"},
    {kPixel, "gbufferwtr_xxcsn"},      {kVertex, "gbufferwtr_xxcsn"},     {kVertex, "gbufferwtr_xbcsn"},
    {kPixel, "gbufferev_xxxxx"},       {kPair, "gbuffercnsmask_sxxxx"},   {kVertex, "gbuffercnsmask_sxxxx_i"},
    {kPixel, "gbuffersn_xxcdx"},       {kPixel, "gbufferevcube"},         {kPixel, "gbufferevcubefa"},
    {kPixel, "gbufferevcubefaa"},
};

constexpr Named kPassSet[] = {
    {kPair, "ModelShaderOutLineReady"},
    {kVertex, "ModelShaderOutLineReadyScr"},
    {kVertex, "ModelShaderOutLineReadyScr_I"},
    {kPair, "ModelShaderVelocityMapScr"},
    {kPair, "ModelShaderVelocityMapScrNki"},
    {kVertex, "ModelShaderVelocityMap"},
    {kVertex, "ModelShaderVelocityMapScr_I"},
    {kVertex, "ModelShaderVelocityMapNki"},
    {kVertex, "ModelShaderVelocityMapScrNki_I"},
    {kPair, "ModelShaderDirectionVelocityMap"},
    {kPair, "ModelShaderZMapScr"},
    {kPair, "ModelShaderZMapScrNki"},
    {kVertex, "ModelShaderZMapEff"},
    {kVertex, "ModelShaderZMap"},
    {kVertex, "ModelShaderZMapScr_I"},
    {kVertex, "ModelShaderZMapNki"},
    {kVertex, "ModelShaderZMapScrNki_I"},
    {kPair, "ModelShaderShadowBlur"},
    {kPair, "ModelShaderShadowCasterScr"},
    {kPair, "ModelShaderShadowCasterScrNki"},
    {kVertex, "ModelShaderShadowCaster"},
    {kVertex, "ModelShaderShadowCasterScr_I"},
    {kVertex, "ModelShaderShadowCasterNki"},
    {kVertex, "ModelShaderShadowCasterScrNki_I"},
    {kPair, "ModelShaderNewShadowReceiver"},
    {kPixel, "ModelShaderNewShadowReceiver2"},
    {kPixel, "ModelShaderNewShadowReceiver3"},
    {kPixel, "ModelShaderNewShadowReceiverFar"},
    {kPixel, "ModelShaderNewShadowReceiverFar2"},
    {kPixel, "ModelShaderShadowReceiverEv"},
};

// The G-buffer pixel names of one prefix: C-groups (x, c) then (m, d); E x
// then b; D over `ds`; C over the group; A over x, s, w fastest.
template <typename F>
void forEachPixelName(const char* prefix, const char* ds, F&& f)
{
    static constexpr const char* kGroups[] = {"xc", "md"};
    for (const char* group : kGroups)
        for (char e : {'x', 'b'})
            for (const char* d = ds; *d; ++d)
                for (const char* c = group; *c; ++c)
                    for (char a : {'x', 's', 'w'}) {
                        char name[64];
                        formatName64(name, "%s_%cx%c%c%c", prefix, a, *c, *d, e);
                        f(name);
                    }
}

}  // namespace

void formatName64(char (&out)[64], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
}

uint32_t autoShaderDataSet(cShaderLibrary& library, const Hw::cFilePackage& package, const void* image,
                           uint32_t size)
{
    cXmlBinary xml;
    if (!xml.attach(image, size)) return 0;
    uint32_t added = 0;
    const int32_t root = xml.getRoot();
    for (int32_t i = 0; i < xml.getChildCount(root); ++i) {
        const int32_t list = xml.getChild(root, i);
        const char* listName = xml.getNodeNameText(list);
        const bool vertexList = listName && !std::strcmp(listName, "autoVertexShader");
        const bool eventList = listName && !std::strcmp(listName, "eventShader");
        if (!vertexList && !eventList) continue;
        for (int32_t k = 0; k < xml.getChildCount(list); ++k) {
            const char* value = xml.getNodeValueText(xml.getChild(list, k));
            if (!value || !*value) continue;
            char name[64];
            formatName64(name, "%s", value);
            added += registerName(library, package, vertexList ? kVertex : kPair, name);
        }
    }
    return added;
}

uint32_t StartupShaderDataSet2(cShaderLibrary& library, const Hw::cFilePackage& package)
{
    uint32_t added = 0;
    added += registerFiles(library, package, kPixel, "ModelShaderTest00", nullptr, "modelshaderfixed.pso");
    for (const char* rain : {"XXXEX", "XXCEX", "XXCTX"}) {
        char name[64], file[64];
        formatName64(name, "Ois00_%s_rain", rain);
        formatName64(file, "ModelShaderOis00_%s_rain.pso", rain);
        added += registerFiles(library, package, kPixel, name, nullptr, file);
    }
    for (const Named& n : kGBufferSet) added += registerName(library, package, n.kind, n.name);
    // Vertex names gbuffer_ABCxE: E, then A, then C, then B fastest.
    for (char e : {'x', 'b'})
        for (char a : {'x', 's'})
            for (char c : {'x', 'c'})
                for (char b : {'x', 'b'}) {
                    char name[64];
                    formatName64(name, "gbuffer_%c%c%cx%c", a, b, c, e);
                    added += registerName(library, package, kVertex, name);
                }
    forEachPixelName("gbuffer", "dsox", [&](const char* name) { added += registerName(library, package, kPixel, name); });
    forEachPixelName("gbufferacc", "ox", [&](const char* name) { added += registerName(library, package, kPixel, name); });
    for (const Named& n : kPassSet) added += registerName(library, package, n.kind, n.name);
    return added;
}

}  // namespace SceneRenderer
