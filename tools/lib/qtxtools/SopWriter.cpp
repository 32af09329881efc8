#include "lib/qtxtools/SopWriter.h"

#include <cstring>

#include "lib/qtxtools/ByteOut.h"
#include "system/hash/NameHash.h"

namespace qtxtools {

SopOperator::Parameter SopOperator::Parameter::real(std::string n, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return {std::move(n), 1, bits};
}

std::vector<uint8_t> writeSop(const std::vector<SopOperator>& operators)
{
    ByteOut out;
    out.zeros(8);
    out.u32(uint32_t(operators.size()));
    const size_t table = out.size();
    out.zeros(4 * operators.size());
    for (size_t i = 0; i < operators.size(); ++i) {
        const SopOperator& op = operators[i];
        out.patch32(table + 4 * i, uint32_t(out.size()));
        out.u32(NameHash(op.kind.c_str()));
        out.u8(uint8_t(op.outputs.size()));
        out.u8(uint8_t(op.inputs.size()));
        out.u8(uint8_t(op.parameters.size()));
        out.u8(0);
        for (const auto* list : {&op.outputs, &op.inputs})
            for (const SopOperator::Port& p : *list) {
                out.u32(NameHash(p.name.c_str()));
                out.u32(uint32_t(p.part));
            }
        for (const SopOperator::Parameter& p : op.parameters) {
            out.u32(NameHash(p.name.c_str()));
            out.u32(p.type);
            out.u32(p.bits);
        }
    }
    return out.take();
}

}  // namespace qtxtools
