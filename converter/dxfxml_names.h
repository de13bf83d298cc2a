// Names shared by the writer of DXF-XML documents (the converter plexon) and
// every reader of them (the main program's DXF import and the importer
// programs).  Header only, plain C++: include it wherever a DXF-XML document
// is written or read.
//
// Namespace.  Every element of a document is in one namespace, declared with
// the prefix "dxf" on the root element dxf:file.  Readers find it by that
// prefix on the root, so they never depend on the URI; the converter always
// writes dxfxml_namespace_uri.
//
// Element names.  An entity or table entry becomes an element named after its
// DXF type, lower-cased in ASCII ("LINE" gives dxf:line).  Two DXF types,
// 3DFACE and 3DSOLID, would give names that begin with a digit, and such a
// name is not a valid XML name: a namespace-aware parser rejects it.  So the
// converter writes them with a leading underscore:
//
//     DXF type 3DFACE   ->  element dxf:_3dface   (dxfxml_3dface)
//     DXF type 3DSOLID  ->  element dxf:_3dsolid  (dxfxml_3dsolid)
//
// The general rule (dxfxml_element_name below) is: lower-case the type in
// ASCII; replace every byte that may not stand in an XML name (anything but
// a-z, 0-9, '_', '-' and '.') with '_'; put '_' in front of a name that
// would begin with a digit, '-' or '.'; an empty type gives "_"; a name is
// cut at dxfxml_max_name_length bytes, the longest name libxml2's parser
// takes without XML_PARSE_HUGE (only junk input comes near).  Every DXF
// type of the AutoCAD reference is letters, digits and '_', so in practice
// only the two digit-led names change, and dxfxml_type_name() gives back the
// lower-cased DXF type ("_3dface" -> "3dface").
//
// A reader therefore selects faces with
//     /dxf:file/dxf:section[@name="entities"]/dxf:_3dface
// and a dispatcher over local names compares dxfxml_type_name(local_name)
// with "3dface", or the local name with dxfxml_3dface.
#ifndef QUENDAL_DXFXML_NAMES_H
#define QUENDAL_DXFXML_NAMES_H

#include <cstring>
#include <string>

namespace dxfxml {

// The namespace of every element, and the prefix readers look for on the root.
constexpr const char *dxfxml_namespace_uri = "urn:quendal:dxf-xml:1";
constexpr const char *dxfxml_prefix = "dxf";

// Element names of the two entity types whose DXF names begin with a digit.
constexpr const char *dxfxml_3dface = "_3dface";
constexpr const char *dxfxml_3dsolid = "_3dsolid";

// The longest element name written (see the rule above).
constexpr size_t dxfxml_max_name_length = 50000;

// The element name for a DXF entity or table entry type (any case).
inline std::string dxfxml_element_name(const char *type, size_t length)
{
    if (length > dxfxml_max_name_length - 1)
        length = dxfxml_max_name_length - 1;
    std::string name;
    name.reserve(length + 1);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(type[i]);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        name += ok ? static_cast<char>(c) : '_';
    }
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.')
        name.insert(name.begin(), '_');
    return name;
}

inline std::string dxfxml_element_name(const char *type)
{
    return dxfxml_element_name(type, std::strlen(type));
}

// The lower-cased DXF type an element name stands for: the name itself, less
// the '_' that the writer puts before a name beginning with a digit.
inline std::string dxfxml_type_name(const char *element_name)
{
    if (element_name[0] == '_' && element_name[1] >= '0' && element_name[1] <= '9')
        return std::string(element_name + 1);
    return std::string(element_name);
}

}  // namespace dxfxml

#endif
