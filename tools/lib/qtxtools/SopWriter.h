#pragma once
// Writes rig-operator files (".sop") byte-exact from tables in code: 8 zero
// bytes, the operator count, the table of record offsets, then each record
// {kind hash, output, input and parameter counts, a zero byte, the ports
// {name hash, part number}, the parameters {name hash, type, value}}. Names
// are stored as their NameHash. See docs/formats/rig-operator.md.
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools {

struct SopOperator {
    struct Port {
        std::string name;
        int32_t part;
    };
    struct Parameter {
        std::string name;
        uint32_t type;  // 0 and 2 integer, 1 float
        uint32_t bits;  // the value as stored

        static Parameter integer(std::string n, uint32_t v) { return {std::move(n), 0, v}; }
        static Parameter real(std::string n, float v);
    };

    std::string kind;
    std::vector<Port> outputs, inputs;
    std::vector<Parameter> parameters;
};

std::vector<uint8_t> writeSop(const std::vector<SopOperator>& operators);

}  // namespace qtxtools
