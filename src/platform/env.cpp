#include "platform/env.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::optional<std::string> envString(const char* name)
{
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

int64_t envInt(const char* name, int64_t fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 10);
    if (errno != 0 || end == v || *end != '\0') return fallback;
    return static_cast<int64_t>(n);
}

bool envFlag(const char* name)
{
    const char* v = std::getenv(name);
    if (!v) return false;
    return !(std::strcmp(v, "") == 0 || std::strcmp(v, "0") == 0 || strcasecmp(v, "false") == 0 ||
             strcasecmp(v, "no") == 0);
}

}  // namespace platform
