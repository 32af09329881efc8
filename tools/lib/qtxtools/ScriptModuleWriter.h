#pragma once
// Assembles compiled script modules: code with its operands, the constant
// region, both relocation tables and the native imports, written in the
// module file format (header of 24 bytes, code from offset 24, constants,
// table 1, table 2, import block).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools {

class ScriptModuleWriter {
public:
    // Image offset of the next code byte (code starts at 24).
    uint32_t here() const { return uint32_t(24 + code_.size()); }

    ScriptModuleWriter& op(uint8_t opcode) { return u8(opcode); }
    ScriptModuleWriter& u8(uint8_t v);
    ScriptModuleWriter& u16(uint16_t v);
    ScriptModuleWriter& u32(uint32_t v);
    ScriptModuleWriter& i32(int32_t v) { return u32(uint32_t(v)); }
    ScriptModuleWriter& f64(double v);
    ScriptModuleWriter& bytes(const void* data, size_t size);

    // A word addressing the copied image at `imageOffset` (relocation table 1).
    ScriptModuleWriter& codeAddress(uint32_t imageOffset);
    // A word addressing the constant region at `constOffset` (table 2).
    ScriptModuleWriter& constAddress(uint32_t constOffset);
    // A word patched with the entry of native `id` (plus `addend`).
    ScriptModuleWriter& nativeAddress(int32_t id, uint32_t addend = 0);

    // Places bytes in the constant region; returns their offset there.
    uint32_t constant(const void* data, size_t size);
    uint32_t constantText(const std::string& text) { return constant(text.c_str(), text.size() + 1); }

    // Rewrites a code word already emitted (image offset).
    void patchU32(uint32_t imageOffset, uint32_t value);
    // Sets the 32-bit displacement operand at `operandOffset` to reach
    // `targetOffset` (displacements count from the operand itself).
    void patchJump32(uint32_t operandOffset, uint32_t targetOffset)
    {
        patchU32(operandOffset, targetOffset - operandOffset);
    }

    // Raw table entries (for malformed fixtures).
    void addRelocation(int table, uint32_t imageOffset) { relocations_[table & 1].push_back(imageOffset); }
    void addImport(int32_t id, uint32_t imageOffset) { imports_.push_back({id, imageOffset}); }
    // Bytes after the import block that the total size covers.
    void setTrailing(size_t bytes) { trailing_ = bytes; }

    std::vector<uint8_t> build(uint32_t magic = 0x190) const;

private:
    struct Import {
        int32_t id;
        uint32_t offset;
    };
    std::vector<uint8_t> code_;
    std::vector<uint8_t> constants_;
    std::vector<uint32_t> relocations_[2];
    std::vector<Import> imports_;
    size_t trailing_ = 0;
};

}  // namespace qtxtools
