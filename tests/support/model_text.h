// A model file's text (gunzipped) without what changes from one writing to
// the next: the creation time, and the write-only figures drawn from a
// generator seeded with the time.  Two writings of one model compare equal
// this way.
#ifndef QUENDAL_TEST_MODEL_TEXT_H
#define QUENDAL_TEST_MODEL_TEXT_H

#include <zlib.h>

#include <string>

inline std::string comparable_model_text(const std::string &path)
{
    std::string text;
    gzFile in = gzopen(path.c_str(), "rb");
    char buf[65536];
    int n;
    while (in && (n = gzread(in, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    if (in)
        gzclose(in);
    for (const char *name : {"\"date-created\">", "\"freeze_temp_K\">", "\"boil_temp_K\">"}) {
        const std::string field = name;
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + field.size()))
            text.erase(at + field.size(), text.find('<', at + field.size()) - at - field.size());
    }
    return text;
}

#endif
