// qtx_datatool: writes the game's packages and packed archives.
//
//   qtx_datatool dat  <out.dat|out.dtt> <file or folder>...
//       A package of the given files; a folder adds every file below it,
//       named by its path relative to that folder with "\" separators.
//   qtx_datatool cpk  <out.cpk> <folder>
//       A packed archive (ZIP, stored) of every file below the folder.
//   qtx_datatool list <file.dat|file.dtt>
//       Lists a package's entries: index, size, extension, name.
#include "lib/qtxtools/PackageWriter.h"
#include "lib/qtxtools/ZipWriter.h"
#include "system/file/FilePackage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: qtx_datatool dat <out.dat> <file or folder>...\n"
                 "       qtx_datatool cpk <out.cpk> <folder>\n"
                 "       qtx_datatool list <file.dat>\n");
    return 2;
}

bool readBytes(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int makePackage(const std::string& outPath, const std::vector<std::string>& inputs)
{
    qtxtools::PackageWriter writer;
    std::string error, data;
    for (const std::string& input : inputs) {
        std::error_code ec;
        std::vector<std::pair<std::string, fs::path>> files;
        if (fs::is_directory(input, ec)) {
            for (fs::recursive_directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec)) {
                if (!it->is_regular_file(ec)) continue;
                std::string name = fs::relative(it->path(), input, ec).generic_string();
                std::replace(name.begin(), name.end(), '/', '\\');
                files.emplace_back(name, it->path());
            }
            std::sort(files.begin(), files.end());
        } else {
            files.emplace_back(fs::path(input).filename().string(), input);
        }
        if (ec) {
            std::fprintf(stderr, "qtx_datatool: cannot list %s: %s\n", input.c_str(), ec.message().c_str());
            return 1;
        }
        for (auto& [name, path] : files) {
            if (!readBytes(path, data)) {
                std::fprintf(stderr, "qtx_datatool: cannot read %s\n", path.c_str());
                return 1;
            }
            if (!writer.add(name, data, &error)) {
                std::fprintf(stderr, "qtx_datatool: %s\n", error.c_str());
                return 1;
            }
        }
    }
    if (!writer.writeFile(outPath, &error)) {
        std::fprintf(stderr, "qtx_datatool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int makeArchive(const std::string& outPath, const std::string& folder)
{
    qtxtools::ZipWriter writer;
    std::string error;
    if (!writer.addFolder(folder, &error) || !writer.writeFile(outPath, &error)) {
        std::fprintf(stderr, "qtx_datatool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int listPackage(const std::string& path)
{
    std::string bytes, why;
    if (!readBytes(path, bytes)) {
        std::fprintf(stderr, "qtx_datatool: cannot read %s\n", path.c_str());
        return 1;
    }
    Hw::cFilePackage package;
    if (!package.setArchive(0, bytes.data(), bytes.size(), &why)) {
        std::fprintf(stderr, "qtx_datatool: %s is not a valid package: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    for (uint32_t i = 0; i < package.fileCount(0); ++i) {
        char ext[5] = {};
        package.getExtension(ext, i);
        const char* name = package.getFileName(i);
        std::printf("%5u %10u %-3s %s\n", i, package.getFileSize(i), ext, name ? name : "");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "dat" && argc >= 4) return makePackage(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (command == "cpk" && argc == 4) return makeArchive(argv[2], argv[3]);
    if (command == "list" && argc == 3) return listPackage(argv[2]);
    return usage();
}
