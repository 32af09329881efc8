// Mesh patterns over the object's mesh-pattern reader. Entries without a
// "name" (or, where it is read, a "visible") attribute are skipped.
#include "model/MeshPattern.h"

#include <cstring>

#include "model/ModelMaterial.h"
#include "model/Obj.h"

namespace {

enum class Mode { Apply, ApplyInverted, Show, Hide };

void run(cObj* model, int32_t pattern, Mode mode)
{
    if (model == nullptr) return;
    const cXmlBinary& xml = model->meshPattern;
    if (!xml.isLoaded()) return;
    const int32_t node = MeshPattern::findPatternNode(xml, pattern);
    if (node < 0) return;
    const int32_t entries = xml.getChildCount(node);
    for (int32_t i = 0; i < entries; ++i) {
        const int32_t entry = xml.getChild(node, i);
        const char* name = xml.getValueText(xml.findAttribute(entry, "name"));
        if (name == nullptr) continue;
        bool show = mode == Mode::Show;
        if (mode == Mode::Apply || mode == Mode::ApplyInverted) {
            const char* visible = xml.getValueText(xml.findAttribute(entry, "visible"));
            if (visible == nullptr) continue;
            show = visible[0] != '0';
            if (mode == Mode::ApplyInverted) show = !show;
        }
        const bool all = std::strcmp(name, "ALL") == 0;
        for (uint32_t m = 0; model->meshes != nullptr && m < model->meshCount; ++m) {
            cMesh& mesh = model->meshes[m];
            if (!all) {
                const char* own = mesh.name();
                if (own == nullptr || std::strcmp(own, name) != 0) continue;
            }
            mesh.flags = show ? mesh.flags | cMesh::kHasMaterials : mesh.flags & ~cMesh::kHasMaterials;
        }
    }
}

}  // namespace

namespace MeshPattern {

int32_t findPatternNode(const cXmlBinary& xml, int32_t pattern)
{
    if (!xml.isLoaded()) return -1;
    const int32_t root = xml.getRoot();
    const int32_t list = xml.findChild(root, "PatternList");
    if (list >= 0) return pattern == -1 ? xml.findChild(root, "Default") : pattern < 0 ? -1 : xml.getChild(list, pattern);
    return pattern < 0 ? -1 : xml.getChild(root, pattern);
}

void apply(cObj* model, int32_t pattern) { run(model, pattern, Mode::Apply); }
void applyInverted(cObj* model, int32_t pattern) { run(model, pattern, Mode::ApplyInverted); }
void showNamed(cObj* model, int32_t pattern) { run(model, pattern, Mode::Show); }
void hideNamed(cObj* model, int32_t pattern) { run(model, pattern, Mode::Hide); }

}  // namespace MeshPattern

void cObj::loadMeshPattern(const Hw::cFilePackage& package)
{
    meshPattern.detach();
    const void* image = package.findFileDataInArchive(0, "meshPattern.bxm");
    if (image == nullptr) return;
    meshPattern.attach(image, package.findFileSizeInArchive(0, "meshPattern.bxm"));
}
