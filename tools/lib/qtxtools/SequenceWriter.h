#pragma once
// Builds motion sequence files ("_seq.bxm") from tables: one track node per
// track under the root, its "SeqNum" attribute and one child per entry with
// the entry's attributes as text, written as binary XML.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qtxtools {

struct SequenceTrackSpec {
    using Entry = std::vector<std::pair<std::string, std::string>>;  // attribute name, value text
    std::string name;                                                // "EffectTrack", ...
    std::vector<Entry> entries;
    // "SeqNum": the entry count unless set; "" leaves the attribute out.
    std::string seqNum = "auto";
};

// The binary XML image; empty when the writer refuses the tree.
std::vector<uint8_t> writeSequenceFile(const std::vector<SequenceTrackSpec>& tracks);

}  // namespace qtxtools
