#include "lib/qtxtools/ShaderPackWriter.h"

#include "lib/qtxtools/ByteOut.h"
#include "lib/qtxtools/PackageWriter.h"
#include "platform/gfx.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qtxtools {

namespace {

constexpr uint32_t kVertexRegisters = 256, kPixelRegisters = 224, kVertexSamplers = 4, kPixelSamplers = 16;

bool fail(std::string* error, const std::string& why)
{
    if (error) *error = why;
    return false;
}

struct TypeInfo {
    const char* name;
    bool sampler;
    uint16_t registers;  // per element
    uint16_t parameterClass, parameterType;
    const char* glsl;  // accessor form or sampler type
};
// Matrices arrive transposed: register k holds column k, so GLSL's
// column constructors give the matrix itself and shaders compute v * M.
constexpr TypeInfo kTypes[] = {
    {"float", false, 1, 0, 3, "(qtx_C[R].x)"},
    {"float2", false, 1, 1, 3, "(qtx_C[R].xy)"},
    {"float3", false, 1, 1, 3, "(qtx_C[R].xyz)"},
    {"float4", false, 1, 1, 3, "(qtx_C[R])"},
    {"float4x3", false, 3, 3, 3, "mat3x4(qtx_C[R], qtx_C[R + 1], qtx_C[R + 2])"},
    {"float4x4", false, 4, 3, 3, "mat4(qtx_C[R], qtx_C[R + 1], qtx_C[R + 2], qtx_C[R + 3])"},
    {"sampler2D", true, 1, 4, 12, "sampler2D"},
    {"sampler3D", true, 1, 4, 13, "sampler3D"},
    {"samplerCUBE", true, 1, 4, 14, "samplerCube"},
};

struct Declaration {
    bool vertex = false, pixel = false;
    const TypeInfo* type = nullptr;
    std::string name;
    uint32_t count = 1;  // array size
    bool array = false;
    uint32_t reg = 0;
    std::string when;  // present only where this define is set
    int line = 0;
};
struct OutputLine {
    uint32_t stage = 0;
    std::string fileName;
    std::vector<std::string> defines;
};

std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string accessor(const Declaration& d)
{
    const std::string base = std::to_string(d.reg);
    std::string reg = d.array ? "(" + base + " + " + std::to_string(d.type->registers) + " * (i))" : base;
    std::string form = replaceAll(d.type->glsl, "R", reg);
    return "#define " + d.name + (d.array ? "(i) " : " ") + form + "\n";
}

bool defined(const OutputLine& out, const std::string& name)
{
    for (const std::string& d : out.defines)
        if (d == name || d.rfind(name + "=", 0) == 0) return true;
    return false;
}

const char* kAlphaEpilogue = R"(
// Alpha test of the render states (enabled, function, reference).
layout(std140, binding = QTX_ALPHA_BLOCK) uniform QtxAlphaTest { uvec4 qtx_AlphaTest; };
bool qtx_alphaPasses(float a)
{
    uint v = uint(clamp(a, 0.0, 1.0) * 255.0 + 0.5);
    uint r = qtx_AlphaTest.z;
    switch (qtx_AlphaTest.y) {
    case 1u: return false;
    case 2u: return v < r;
    case 3u: return v == r;
    case 4u: return v <= r;
    case 5u: return v > r;
    case 6u: return v != r;
    case 7u: return v >= r;
    default: return true;
    }
}
void main()
{
    qtx_main();
    if (qtx_AlphaTest.x != 0u && !qtx_alphaPasses(qtx_FragColor.a)) discard;
}
)";

}  // namespace

std::string buildShaderContainer(uint32_t stage, const std::string& glsl, const std::vector<ShaderTableEntry>& table)
{
    constexpr uint32_t kHeader = 40, kRecord = 16;
    std::string names;
    std::vector<uint32_t> nameOffsets;
    for (const ShaderTableEntry& e : table) {
        nameOffsets.push_back(uint32_t(names.size()));
        names += e.name;
        names.push_back('\0');
    }
    const uint32_t tableOffset = kHeader;
    const uint32_t namesOffset = tableOffset + uint32_t(table.size()) * kRecord;
    const uint32_t textOffset = namesOffset + uint32_t(names.size());
    const uint32_t total = textOffset + uint32_t(glsl.size());
    ByteOut out;
    out.bytes("QSHD", 4);
    out.u32(1);
    out.u32(stage);
    out.u32(total);
    out.u32(uint32_t(table.size()));
    out.u32(tableOffset);
    out.u32(namesOffset);
    out.u32(uint32_t(names.size()));
    out.u32(textOffset);
    out.u32(uint32_t(glsl.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        const ShaderTableEntry& e = table[i];
        out.u32(nameOffsets[i]);
        out.u16(e.registerSet);
        out.u16(e.registerIndex);
        out.u16(e.registerCount);
        out.u16(e.elements);
        out.u16(e.parameterClass);
        out.u16(e.parameterType);
    }
    out.bytes(names.data(), names.size());
    out.bytes(glsl.data(), glsl.size());
    const std::vector<uint8_t> bytes = out.take();
    return std::string(bytes.begin(), bytes.end());
}

bool ShaderPackWriter::addSource(const std::string& fileName, const std::string& text, std::string* error)
{
    std::vector<OutputLine> outputs;
    std::vector<Declaration> declarations;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto bad = [&](const std::string& why) {
        return fail(error, fileName + ":" + std::to_string(lineNumber) + ": " + why);
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (line.rfind("//!", 0) != 0) continue;
        std::istringstream words(line.substr(3));
        std::string kind;
        words >> kind;
        if (kind == "vertex" || kind == "pixel") {
            OutputLine o;
            o.stage = kind == "pixel";
            words >> o.fileName;
            const char* ext = o.stage ? ".pso" : ".vso";
            if (o.fileName.size() < 5 || o.fileName.substr(o.fileName.size() - 4) != ext)
                return bad(std::string("a ") + kind + " output is named \"*" + ext + "\"");
            for (std::string d; words >> d;) o.defines.push_back(d);
            outputs.push_back(o);
        } else if (kind == "constant" || kind == "sampler") {
            Declaration d;
            d.line = lineNumber;
            std::string stages, type, name, reg, when;
            words >> stages >> type >> name >> reg;
            if (words >> when) {
                if (when != "when" || !(words >> d.when)) return bad("expected \"when DEFINE\" after the register");
            }
            d.vertex = stages == "vertex" || stages == "both";
            d.pixel = stages == "pixel" || stages == "both";
            if (!d.vertex && !d.pixel) return bad("stage must be vertex, pixel or both");
            for (const TypeInfo& t : kTypes)
                if (type == t.name) d.type = &t;
            if (!d.type || d.type->sampler != (kind == "sampler")) return bad("unknown " + kind + " type \"" + type + "\"");
            const size_t open = name.find('[');
            if (open != std::string::npos) {
                if (name.back() != ']') return bad("bad array size");
                try {
                    d.count = uint32_t(std::stoul(name.substr(open + 1, name.size() - open - 2)));
                } catch (...) {
                    return bad("bad array size");
                }
                if (d.count == 0 || d.count > 256) return bad("bad array size");
                d.array = true;
                name.resize(open);
            }
            if (name.empty()) return bad("missing name");
            d.name = name;
            const char prefix = kind == "sampler" ? 's' : 'c';
            if (reg.size() < 2 || reg[0] != prefix) return bad(std::string("register must be ") + prefix + "<n>");
            try {
                d.reg = uint32_t(std::stoul(reg.substr(1)));
            } catch (...) {
                return bad("bad register");
            }
            declarations.push_back(d);
        } else {
            return bad("unknown declaration \"" + kind + "\"");
        }
    }
    lineNumber = 0;
    if (outputs.empty()) return bad("names no output (\"//! vertex name.vso\" or \"//! pixel name.pso\")");

    for (const OutputLine& o : outputs) {
        for (const Output& existing : outputs_)
            if (existing.fileName == o.fileName) return bad("output " + o.fileName + " made twice");
        const bool vertex = o.stage == 0;
        Output result;
        result.fileName = o.fileName;
        result.stage = o.stage;
        std::string glsl = "#version 450 core\n";
        glsl += vertex ? "#define QTX_VERTEX 1\n" : "#define QTX_PIXEL 1\n";
        for (const std::string& d : o.defines) {
            const size_t eq = d.find('=');
            glsl += "#define " + (eq == std::string::npos ? d + " 1" : d.substr(0, eq) + " " + d.substr(eq + 1)) + "\n";
        }
        glsl += "#define QTX_ALPHA_BLOCK " + std::to_string(platform::kAlphaTestBlock) + "\n";
        if (vertex) {
            glsl += platform::vertexInputInclude();
            glsl += "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n";
        }
        const uint32_t registers = vertex ? kVertexRegisters : kPixelRegisters;
        glsl += "layout(std140, binding = " +
                std::to_string(vertex ? platform::kVertexRegisterBlock : platform::kPixelRegisterBlock) +
                ") uniform " + (vertex ? "QtxVertexRegisters" : "QtxPixelRegisters") + " { vec4 qtx_C[" +
                std::to_string(registers) + "]; };\n";
        for (const Declaration& d : declarations) {
            if (!(vertex ? d.vertex : d.pixel) || (!d.when.empty() && !defined(o, d.when))) continue;
            for (const ShaderTableEntry& e : result.table)
                if (e.name == d.name) return fail(error, fileName + ":" + std::to_string(d.line) + ": \"" + d.name + "\" declared twice");
            ShaderTableEntry e;
            e.name = d.name;
            e.registerSet = d.type->sampler ? 3 : 2;
            e.registerIndex = uint16_t(d.reg);
            e.registerCount = uint16_t(d.type->registers * d.count);
            e.elements = uint16_t(d.count);
            e.parameterClass = d.type->parameterClass;
            e.parameterType = d.type->parameterType;
            const uint32_t limit = d.type->sampler ? (vertex ? kVertexSamplers : kPixelSamplers) : registers;
            if (d.reg + uint32_t(d.type->registers) * d.count > limit)
                return fail(error, fileName + ":" + std::to_string(d.line) + ": \"" + d.name + "\" runs past the " +
                                       std::to_string(limit) + " registers of the " + (vertex ? "vertex" : "pixel") +
                                       " stage");
            if (d.type->sampler) {
                const uint32_t unit = d.reg + (vertex ? platform::kVertexSamplerUnit0 : 0);
                glsl += "layout(binding = " + std::to_string(unit) + ") uniform " + d.type->glsl + " " + d.name +
                        (d.array ? "[" + std::to_string(d.count) + "]" : "") + ";\n";
            } else {
                glsl += accessor(d);
            }
            result.table.push_back(e);
        }
        if (!vertex) glsl += "layout(location = 0) out vec4 qtx_FragColor;\n#define main qtx_main\n";
        glsl += "#line 1\n" + text;
        if (!text.empty() && text.back() != '\n') glsl += "\n";
        if (!vertex) glsl += std::string("#undef main\n") + kAlphaEpilogue;
        result.glsl = glsl;
        result.bytes = buildShaderContainer(result.stage, result.glsl, result.table);
        outputs_.push_back(std::move(result));
    }
    return true;
}

bool ShaderPackWriter::addFolder(const std::string& folder, std::string* error)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".glsl") files.push_back(entry.path());
    if (ec) return fail(error, "cannot read the shader folder " + folder + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) return fail(error, "cannot read " + path.string());
        if (!addSource(path.filename().string(), text.str(), error)) return false;
    }
    return true;
}

bool ShaderPackWriter::buildPackage(std::string& out, std::string* error) const
{
    PackageWriter writer;
    for (const Output& o : outputs_)
        if (!writer.add(o.fileName, o.bytes, error)) return false;
    std::vector<uint8_t> bytes;
    if (!writer.build(bytes, error)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::string defaultShaderFolder() { return QTX_SHADER_SOURCE_DIR; }

}  // namespace qtxtools
