// Text fonts and property-table additions of the importer programs.
//
// The importer build of the model carries (declared in text_font.h and
// model.h):
//   VTextFont()                      the empty font, base of the stroke font
//   VTextFont(folder, file_name)     face 0 of folder + "/" + file_name
//   VTextFont(name)                  the installed font of exactly that name
//                                    ("family / style"); invalid without one
//   font_entry_init(entry, family, style, path, face_index)
//   VPropertyTable::insertSorted, propertyIndex, assign, nameAt (modulo)
// The stroke font of the importers' DXF texts is <root>/data/ssfont.vmd,
// scaled by QUENDAL_GRAPH_FONT_XSCALE / _YSCALE, spaced by
// QUENDAL_GRAPH_FONT_SPACE; texts are converted to Latin-1 whole unless
// USE_UTF_FONTS is set.
#ifndef QUENDAL_IMPORTER_FONTS_AND_PROPERTIES_H
#define QUENDAL_IMPORTER_FONTS_AND_PROPERTIES_H

#include "model.h"
#include "text_font.h"

// The first installed font name (get_text_font_names) that begins with
// prefix; the first name for a null or empty prefix or when none matches;
// null when there are no names.  Construct the font with VTextFont(name).
const char *find_font_by_prefix(const char *prefix);

// Formats as printf does and returns the formatted length; the text goes
// nowhere.
int discard_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
