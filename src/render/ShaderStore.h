#pragma once
// Registration of named shaders into the shader library at start-up: the
// lists of "graphic.bxm" and the fixed table of model shaders, each from
// files of the current shader package. Files the package lacks add nothing.
#include <cstddef>
#include <cstdint>

class cShaderLibrary;

namespace Hw {
class cFilePackage;
}

namespace SceneRenderer {
// Formatted print into a 64-character buffer (cut to fit).
void formatName64(char (&out)[64], const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reads a "graphic.bxm" image of `size` bytes: each child of an
// "autoVertexShader" element names a vertex shader (file name + ".vso"), each
// child of an "eventShader" element a pair (".vso" and ".pso"). A refused
// image registers nothing. Returns the number of records added.
uint32_t autoShaderDataSet(cShaderLibrary& library, const Hw::cFilePackage& package, const void* image,
                           uint32_t size);
// The fixed table of model shaders (216 registrations). Returns the number
// of records added.
uint32_t StartupShaderDataSet2(cShaderLibrary& library, const Hw::cFilePackage& package);
}  // namespace SceneRenderer
