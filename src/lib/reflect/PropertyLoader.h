#pragma once
// Fills a reflective object from an XML node through any cXml reader. Each
// child of the node whose "name" attribute (any letter case) names one of the
// object's own class's properties (exact, case-sensitive, the whole text) is
// converted to the property's type and stored at the property's offset:
// a child with fewer than two children of its own is element 0; otherwise
// its children are elements 0, 1, ... (at most the property's count).
// Element names are not looked at; unknown names, children without a name
// and type codes of 16 and above are skipped.
#include <cstdint>

#include "lib/reflect/Reflection.h"
#include "lib/xml/Xml.h"

void loadProperties(const cXml& reader, int32_t node, cObject* object);
// Converts the value of node into element `index` of the property.
void loadPropertyValue(const cXml& reader, int32_t node, cObject* object, const PropertyDescriptor* property,
                       uint32_t index);
