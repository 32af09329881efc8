#include "hw/shader/ShaderSettingRegistry.h"

#include "lib/xml/XmlBinary.h"
#include "system/file/ErrorLog.h"

#include <cstring>
#include <strings.h>

namespace {

ShaderListEntry gList[kShaderListCapacity];
uint32_t gCount = 0;

template <size_t N>
void copyField(char (&field)[N], const char* text)
{
    const size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) std::memcpy(field, text, n);
    field[n] = '\0';
}

void setBuiltin(uint32_t index, const char* name, cShaderSetting* setting)
{
    ShaderListEntry& e = gList[index];
    e = ShaderListEntry{};
    e.setting = setting;
    copyField(e.shader_name, name);
    copyField(e.shader_vso, name);
    copyField(e.shader_pso, name);
    copyField(e.use_vsoname, name);
    copyField(e.use_psoname, name);
}

void endListAt(uint32_t count)
{
    gCount = count;
    if (count < kShaderListCapacity) gList[count].setting = nullptr;
}

// The list holds the built-ins from the start.
const bool gBuiltinsReady = (resetShaderList(), true);

// Reads one entry's fields from the children of `node`.
void readEntry(const cXmlBinary& xml, int32_t node, ShaderListEntry& e)
{
    e = ShaderListEntry{};
    e.setting = &g_ShaderSettingScr;
    const int32_t children = xml.getChildCount(node);
    for (int32_t i = 0; i < children; ++i) {
        const int32_t child = xml.getChild(node, i);
        char key[256];
        copyField(key, xml.getNodeNameText(child));
        const char* value = xml.getNodeValueText(child);
        if (!std::strcmp(key, "shader_name")) copyField(e.shader_name, value);
        else if (!std::strcmp(key, "shader_vso")) copyField(e.shader_vso, value);
        else if (!std::strcmp(key, "shader_pso")) copyField(e.shader_pso, value);
        else if (!std::strcmp(key, "use_vsoname")) copyField(e.use_vsoname, value);
        else if (!std::strcmp(key, "use_psoname")) copyField(e.use_psoname, value);
        else if (!std::strcmp(key, "shader_pso_ev")) copyField(e.shader_pso_ev, value);
        else if (!std::strcmp(key, "use_psoname_ev")) copyField(e.use_psoname_ev, value);
        else if (!std::strcmp(key, "rain_shader")) copyField(e.rain_shader, value);
    }
}

}  // namespace

ShaderListEntry* shaderList() { return gList; }
uint32_t shaderListCount() { return gCount; }

void resetShaderList()
{
    setBuiltin(0, "Scr", &g_ShaderSettingScr);
    setBuiltin(1, "Scr_I", &g_ShaderSettingScr_I);
    setBuiltin(2, "Obj", &g_ShaderSettingObj);
    endListAt(kShaderListBuiltins);
}

bool cShaderSetting::readScrShaderList(const void* image, uint32_t size)
{
    (void)gBuiltinsReady;
    resetShaderList();
    cXmlBinary xml;
    if (!xml.attach(image, size)) {
        Hw::cErrorLog::instance().error("shader list \"shadersetting.bxm\" refused: not a well-formed binary XML file");
        return false;
    }
    const int32_t root = xml.getRoot();
    const int32_t children = xml.getChildCount(root);
    uint32_t count = kShaderListBuiltins;
    for (int32_t i = 0; i < children; ++i) {
        if (count - kShaderListBuiltins >= kShaderListFileEntries) {
            Hw::cErrorLog::instance().warning("shader list: %d entries, only the first %u are read", children,
                                              kShaderListFileEntries);
            break;
        }
        readEntry(xml, xml.getChild(root, i), gList[count++]);
    }
    endListAt(count);
    return true;
}

uint16_t findShaderSettingIndex(const char* name)
{
    (void)gBuiltinsReady;
    if (name == nullptr) return 0;
    for (uint32_t i = 0; i < gCount; ++i)
        if (strcasecmp(gList[i].shader_name, name) == 0) return uint16_t(i);
    // An empty name no entry carries matches the end marker, whose setting
    // is null: the batch is then not drawn.
    if (name[0] == '\0') return uint16_t(gCount);
    for (int i = 0; i < 8; ++i)
        if (name[i] == '\0') return 0;  // shorter than nine characters
    return (name[8] == 'B' || name[8] == 'b') ? 1 : 0;
}

cShaderSetting* getShaderSetting(uint32_t index)
{
    (void)gBuiltinsReady;
    return index < gCount ? gList[index].setting : nullptr;
}

cShaderSetting* findShaderSetting(const char* name)
{
    (void)gBuiltinsReady;
    if (name)
        for (uint32_t i = 0; i < gCount; ++i)
            if (strcasecmp(gList[i].shader_name, name) == 0) return gList[i].setting;
    return &g_ShaderSettingObj;
}

bool isObjShaderName(uint32_t index)
{
    return index < gCount && strnlen(gList[index].shader_name, 8) >= 8 && gList[index].shader_name[7] == 'B';
}

bool hasLongShaderName(uint32_t index)
{
    return index < gCount && strnlen(gList[index].shader_name, 12) >= 12;
}

cShaderSetting* getScrShaderSetting() { return &g_ShaderSettingScr; }

const char* findShaderNameOfSetting(const cShaderSetting* setting)
{
    if (!setting) return nullptr;
    for (uint32_t i = 0; i < gCount; ++i)
        if (gList[i].setting == setting) return gList[i].shader_name;
    return nullptr;
}

void releaseShaderSettings()
{
    for (uint32_t i = 0; i < gCount && gList[i].setting; ++i) gList[i].setting->release();
}

cShaderSetting* fallbackShaderSetting(const char* name)
{
    const size_t n = name ? strnlen(name, 16) : 0;
    if (n >= 8 && name[7] == 'B') return &g_ShaderSettingObj;
    if (n > 11) return &g_ShaderSettingScr_I;
    return &g_ShaderSettingScr;
}

uint32_t attachShaderSettings(ScenerySettingFactory factory)
{
    (void)gBuiltinsReady;
    uint32_t fallbacks = 0;
    for (uint32_t k = 0; k < gCount && k < kShaderListBuiltins; ++k) gList[k].setting->initialize();
    for (uint32_t k = kShaderListBuiltins; k < gCount; ++k) {
        ShaderListEntry& e = gList[k];
        cShaderSetting* setting = factory ? factory(k - kShaderListBuiltins, e) : nullptr;
        if (!setting) {
            setting = fallbackShaderSetting(e.shader_name);
            ++fallbacks;
        }
        e.setting = setting;
    }
    return fallbacks;
}
