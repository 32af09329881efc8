#pragma once
// Random edits of a text for the fuzz tests of the text readers: one to six
// of: a random byte, an inserted or overwritten byte from `interesting`, a
// cut of one to four bytes, or the text cut short.
#include <random>
#include <string>

namespace fuzztext {

inline std::string mutate(std::string s, std::mt19937& rng, const std::string& interesting)
{
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 5) {
        case 0:
            if (at < s.size()) s[at] = char(rng() & 0xFF);
            break;
        case 1: s.insert(s.begin() + long(at), interesting[rng() % interesting.size()]); break;
        case 2:
            if (at < s.size()) s.erase(at, 1 + rng() % 4);
            break;
        case 3: s.resize(at); break;
        default:
            if (at < s.size()) s[at] = interesting[rng() % interesting.size()];
            break;
        }
    }
    return s;
}

}  // namespace fuzztext
