// Generates the default data tree that the game runs on out of the box.
#include "lib/qtxtools/GameDataWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qtx_makedata <GameData folder>\n");
        return 2;
    }
    std::string error;
    if (!qtxtools::writeDefaultGameData(argv[1], &error)) {
        std::fprintf(stderr, "qtx_makedata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
