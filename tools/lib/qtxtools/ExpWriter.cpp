#include "lib/qtxtools/ExpWriter.h"

#include <cstring>

#include "lib/qtxtools/ByteOut.h"

namespace qtxtools {

std::vector<uint8_t> writeExp(const ExpDescription& d)
{
    constexpr uint32_t kHeader = 20, kEntry = 12;
    ByteOut out;
    out.u32(0);
    out.u32(1);
    out.u32(kHeader);
    out.u32(uint32_t(d.entries.size()));
    out.u32(0);  // curve table, patched below
    const size_t table = out.size();
    out.zeros(d.entries.size() * kEntry);
    for (size_t i = 0; i < d.entries.size(); ++i) {
        const ExpEntry& e = d.entries[i];
        const size_t entry = table + i * kEntry;
        const size_t at = out.size();
        for (const ExpToken& t : e.tokens) {
            out.u8(t.kind);
            out.u8(t.a);
            out.u16(uint16_t(t.b));
            f32(out, t.c);
            if (t.wide) out.zeros(8);
        }
        out.patch32(entry, uint32_t(uint16_t(e.part)) | uint32_t(e.channel) << 16);
        out.patch32(entry + 8, uint32_t(at - entry));
    }
    out.align(4);
    const size_t curves = out.size();
    out.patch32(16, uint32_t(curves));
    out.zeros(d.curves.size() * 8);
    for (size_t i = 0; i < d.curves.size(); ++i) {
        const size_t record = curves + 8 * i;
        const size_t keys = out.size();
        for (const ExpCurve::Key& k : d.curves[i].keys) {
            f32(out, k.x);
            f32(out, k.value);
            f32(out, k.in);
            f32(out, k.out);
        }
        out.patch32(record, uint16_t(d.curves[i].keys.size()));
        out.patch32(record + 4, uint32_t(keys - record));
    }
    return out.take();
}

}  // namespace qtxtools
