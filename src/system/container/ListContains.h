#pragma once
// Chains of records linked through their first word (class-information
// records point at their base class's record this way).

// True when node is on the chain that starts at start (false for a null
// start); a record is on its own chain.
inline bool ListContains(const void* start, const void* node)
{
    for (const void* p = start; p; p = *static_cast<const void* const*>(p))
        if (p == node) return true;
    return false;
}
