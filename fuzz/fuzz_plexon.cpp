// plexon's conversion of one DXF drawing to its XML document.
#include <cstdint>
#include <cstdio>

#include <libxml/tree.h>

#include "plexon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FILE *warnings = fopen("/dev/null", "w");
    if (size == 0)
        return 0;
    // The first byte chooses the "-utf8" option.
    bool force_utf8 = data[0] & 1;
    FILE *in = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!in)
        return 0;
    {
        plexon::converter conversion(in, force_utf8, warnings);
        xmlDocPtr doc = conversion.convert_dxf();
        if (doc) {
            xmlChar *text = nullptr;
            int length = 0;
            xmlDocDumpMemoryEnc(doc, &text, &length, "utf-8");
            xmlFree(text);
            xmlFreeDoc(doc);
        }
    }
    fclose(in);
    return 0;
}
