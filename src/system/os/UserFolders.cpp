#include "system/os/UserFolders.h"

#include "platform/env.h"
#include "platform/paths.h"

namespace Hw {

std::string saveDataFolder()
{
    if (auto dir = platform::envString(platform::env::kSaveDir); dir && !dir->empty()) {
        std::string d = *dir;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        return d;
    }
    return platform::documentsFolder() + "/QTX/SaveData";
}

}  // namespace Hw
