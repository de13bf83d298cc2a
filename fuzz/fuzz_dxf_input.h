// The DXF-XML file a DXF reader opens, made from a harness's input: input
// that begins with '<' is a DXF-XML document as it stands (what a user may
// hand an importer); anything else is a DXF drawing, converted as plexon
// converts it, so that mutations of drawings reach the readers as well
// formed documents.
#ifndef QUENDAL_FUZZ_DXF_INPUT_H
#define QUENDAL_FUZZ_DXF_INPUT_H

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "plexon.h"

namespace fuzz {

// plexon's conversion of the drawing into out; its outcome.
inline plexon::outcome convert_drawing(const uint8_t *data, size_t size, bool force_utf8, FILE *out)
{
    // fmemopen refuses an empty buffer: an empty drawing is a file with
    // nothing in it.
    FILE *in = size ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : fopen("/dev/null", "rb");
    if (!in)
        abort();
    plexon::converter_options options;
    options.force_utf8 = force_utf8;
    options.warnings = nullptr;
    options.temp_folder = folder();
    plexon::outcome result;
    {
        plexon::spool sink(out, 1 << 16);
        plexon::converter conversion(in, options);
        result = conversion.convert(sink);
        sink.flush();
    }
    fclose(in);
    return result;
}

// Writes the DXF-XML file at path; false when there is none to read (the
// drawing was refused by the converter, as plexon's status would say).
inline bool write_dxf_xml(const uint8_t *data, size_t size, const std::string &path)
{
    size_t first = 0;
    while (first < size && isspace(data[first]))
        ++first;
    if (first < size && data[first] == '<')
        return write_file(path, data, size);
    FILE *out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    plexon::outcome result = convert_drawing(data, size, false, out);
    return fclose(out) == 0 && result == plexon::outcome::converted;
}

}  // namespace fuzz

#endif
