#include "lib/qtxtools/SequenceWriter.h"

#include "lib/xml/XmlTree.h"

namespace qtxtools {

std::vector<uint8_t> writeSequenceFile(const std::vector<SequenceTrackSpec>& tracks)
{
    cXmlTree tree;
    for (const SequenceTrackSpec& track : tracks) {
        const int32_t node = tree.addChild(tree.getRoot(), track.name.c_str());
        if (track.seqNum == "auto")
            tree.setAttribute(node, "SeqNum", std::to_string(track.entries.size()));
        else if (!track.seqNum.empty())
            tree.setAttribute(node, "SeqNum", track.seqNum);
        for (const SequenceTrackSpec::Entry& entry : track.entries) {
            const int32_t child = tree.addChild(node, "Seq");
            for (const auto& [name, value] : entry) tree.setAttribute(child, name.c_str(), value);
        }
    }
    std::vector<uint8_t> out;
    if (!tree.writeBinary(out)) out.clear();
    return out;
}

}  // namespace qtxtools
