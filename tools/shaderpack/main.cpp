// Packs the GLSL sources of a folder into a shader package (".dat") of our
// ".vso"/".pso" shader files; with -d, also writes each file into a folder.
#include "lib/qtxtools/ShaderPackWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    const char* folderOut = nullptr;
    int arg = 1;
    if (argc == 5 && std::strcmp(argv[1], "-d") == 0) {
        folderOut = argv[2];
        arg = 3;
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: qtx_shaderpack [-d <file folder>] <source folder> <package.dat>\n");
        return 2;
    }
    qtxtools::ShaderPackWriter writer;
    std::string error, package;
    if (!writer.addFolder(argv[arg], &error) || !writer.buildPackage(package, &error)) {
        std::fprintf(stderr, "qtx_shaderpack: %s\n", error.c_str());
        return 1;
    }
    auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) std::fprintf(stderr, "qtx_shaderpack: cannot write %s\n", path.c_str());
        return bool(out);
    };
    if (folderOut)
        for (const auto& o : writer.outputs())
            if (!write(std::string(folderOut) + "/" + o.fileName, o.bytes)) return 1;
    return write(argv[arg + 1], package) ? 0 : 1;
}
