// cXmlTree::writeProperties: the saved properties of a reflective object
// below a node, in the shape loadProperties reads.
#include "lib/reflect/Reflection.h"
#include "lib/xml/XmlTree.h"

namespace {

constexpr XmlValueForm kForms[kPropEmbeddedObject] = {
    XmlValueForm::U8,  XmlValueForm::U16,   XmlValueForm::U32,   XmlValueForm::U64,   XmlValueForm::I8,
    XmlValueForm::I16, XmlValueForm::I32,   XmlValueForm::F32,   XmlValueForm::F64,   XmlValueForm::Vec2,
    XmlValueForm::Vec3, XmlValueForm::Vec4b, XmlValueForm::Vec4c, XmlValueForm::Vec4d, XmlValueForm::Packed,
};

}  // namespace

void cXmlTree::writeProperties(int32_t node, const cObject* object)
{
    if (object == nullptr || !validNode(node)) return;
    const ClassDescriptor* cls = object->getClassDescriptor();
    if (cls == nullptr) return;
    const unsigned char* base = reinterpret_cast<const unsigned char*>(object);

    auto writeElement = [&](int32_t target, const PropertyDescriptor* p, uint32_t j) {
        const unsigned char* first = base + p->offset;
        if (p->type == kPropEmbeddedObject) {
            const ClassDescriptor* embedded = reinterpret_cast<const cObject*>(first)->getClassDescriptor();
            if (embedded == nullptr) return;
            writeProperties(target, reinterpret_cast<const cObject*>(first + size_t(embedded->instanceSize) * j));
        } else if (p->type < kPropEmbeddedObject) {
            setNodeValueTyped(target, kForms[p->type], first + size_t(propertyElementSize(p->type)) * j);
        }
    };

    for (const PropertyDescriptor* p = cls->firstProperty; p; p = p->next) {
        if ((p->flags & kPropertySaved) == 0) continue;
        const int32_t prop = addChild(node, "prop");
        setAttribute(prop, "name", p->name);
        if (p->count == 1) {
            writeElement(prop, p, 0);
        } else {
            for (uint32_t j = 0; j < p->count; ++j) writeElement(addChild(prop, "value"), p, j);
        }
    }
}
