// plexon's conversion of one DXF drawing to its DXF-XML document.  A
// document the conversion calls complete must be well-formed XML.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <libxml/parser.h>

#include "fuzz_dxf_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string output = fuzz::file("output.xml");
    if (size == 0)
        return 0;
    // The first byte chooses the "-utf8" option.
    bool force_utf8 = data[0] & 1;
    FILE *out = fopen(output.c_str(), "wb");
    if (!out)
        abort();
    plexon::outcome result = fuzz::convert_drawing(data + 1, size - 1, force_utf8, out);
    if (fclose(out) != 0)
        abort();
    if (result != plexon::outcome::converted)
        return 0;
    xmlDocPtr doc = xmlReadFile(output.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                                             XML_PARSE_HUGE);
    if (!doc) {
        fprintf(stderr, "fuzz: plexon wrote a document that is not well-formed XML: %s\n", output.c_str());
        abort();
    }
    xmlFreeDoc(doc);
    return 0;
}
