#include "system/os/OsHelpers.h"

#include "platform/paths.h"
#include "platform/process.h"

#include <cstring>

namespace Hw {

std::vector<std::string> splitCommandLine(const char* commandLine)
{
    std::vector<std::string> args;
    if (!commandLine) return args;
    std::string current;
    bool inQuotes = false, hasToken = false;
    for (const char* p = commandLine; *p; ++p) {
        char c = *p;
        if (c == '"') {
            inQuotes = !inQuotes;
            hasToken = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (hasToken) args.push_back(current);
            current.clear();
            hasToken = false;
        } else {
            current.push_back(c);
            hasToken = true;
        }
    }
    if (hasToken) args.push_back(current);
    return args;
}

bool runProcess(const char* commandLine)
{
    std::vector<std::string> args = splitCommandLine(commandLine);
    return platform::runAndWait(args) >= 0;
}

static void copyBounded(char* out, size_t size, const std::string& text)
{
    if (!out || size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void makeExePath(char* out, size_t size, const char* name)
{
    std::string n = name ? name : "";
    if (!n.empty() && n[0] == '/') {
        copyBounded(out, size, n);
        return;
    }
    copyBounded(out, size, platform::executableFolder() + n);
}

void normalizePath(char* out, size_t size, const char* text)
{
    std::string t = text ? text : "";
    if (t.size() >= 2) {
        size_t start = (t[0] == '\\' && t[1] == '\\') ? 2 : 0;
        for (size_t i = start; i < t.size(); ++i)
            if (t[i] == '/') t[i] = '\\';
    }
    copyBounded(out, size, t);
}

uint32_t getSystemEvents(uint32_t) { return 0; }

static PlatformSettings gSettings;
PlatformSettings& platformSettings() { return gSettings; }
void resetPlatformSettings() { gSettings = PlatformSettings{}; }

}  // namespace Hw
