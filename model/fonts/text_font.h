// Text outline fonts: texts become contours that the text commands and the
// drawing readers turn into lines.  VTextFont outlines the characters of an
// installed scalable font through FreeType; VGraphTextFont is the built-in
// single-stroke font, whose glyphs are the parts of the model file
// "<root>/data/ssfont.vmd".  Outlines come in the font's own units: the
// caller scales them by the wanted text height divided by height().
//
// An outline list is a col_list of point3d_array (kind 0, z 0), one per
// contour or stroke, owned by the caller.  A FreeType contour ends with its
// start point again; a stroke is the line as it was drawn.
//
// The installed fonts are found in the font folders: the preference
// font_path, a ":"-separated list of folders in which the entry "FONTS"
// stands for the system's font folders (those of the environment variable
// FONTPATH, else /usr/share/fonts and ~/.local/share/fonts).  In the
// importer programs the folders come from FONTPATH alone.  Folders are
// searched recursively, their entries in sorted order.
//
// The importer build differs: the stroke font is read from a path given by
// the caller, as a plain model, scaled by QUENDAL_GRAPH_FONT_XSCALE and
// QUENDAL_GRAPH_FONT_YSCALE and spaced by QUENDAL_GRAPH_FONT_SPACE; texts are
// converted from UTF-8 to Latin-1 unless USE_UTF_FONTS is set.
#ifndef QUENDAL_MODEL_TEXT_FONT_H
#define QUENDAL_MODEL_TEXT_FONT_H

#include <string>
#include <vector>

#include "containers.h"
#include "geometry.h"

typedef struct _GList GList;
struct FT_FaceRec_;

// One installed face.  The name comes first, so compare_by_name sorts a
// list of entries.
struct text_font_entry {
    char *name;      // "%s / %s" of family and style (malloc)
    char *path;      // the font file (malloc)
    int face_index;  // the face in that file
};

#ifdef QUENDAL_IMPORTER_BUILD
// Fills an entry: name "%s / %s" of family and style, a copy of the file
// path (empty for null), the face index.
void font_entry_init(text_font_entry *entry, const char *family, const char *style, const char *file_path,
                     int face_index);
#endif

// The installed faces (text_font_entry), sorted by name, each name once.
extern col_list text_fonts;
// The names of text_fonts for the font selectors (the entries' own texts),
// or the one text "No fonts available !"; built once per run.
extern GList *text_font_names;
// The glyph index of the last character outlined by any font: the left
// glyph of the next kerning pair.
extern int previous_glyph_index;

// Scans the font folders and fills text_fonts with every scalable face that
// has a Latin-2 or a Unicode character map; logs "Found %d text fonts !".
void scan_text_fonts();
// The installed font names for the font selectors; scans the folders on the
// first call.  The list and its texts are shared: never free or change them.
GList *get_text_font_names();
// The font folders to scan, in order (see above).
std::vector<std::string> text_font_folders();

class VTextFont {
public:
    char *path;           // the font file (malloc); null until a face is opened
    FT_FaceRec_ *face;    // owned; open while path is set
    bool invalid;         // no face could be opened: no outlines

    // The installed font of that exact name ("family / style"), as
    // get_text_font_names lists it; invalid when no font has that name or
    // the face cannot be opened.
    explicit VTextFont(const char *name);
#ifdef QUENDAL_IMPORTER_BUILD
    // Face 0 of the file name in the folder.
    VTextFont(const char *folder, const char *file_name);
    // An empty valid font with no face (the base of the stroke font).
    VTextFont();
#endif

    // Appends to list the contours of the character code drawn at pen_x and
    // moves pen_x on by its advance, first by the kerning against the last
    // glyph outlined when use_kerning is set.  A code without a glyph adds
    // nothing and leaves pen_x.
    virtual void glyphOutlines(int code, col_list *list, int &pen_x, bool use_kerning);
    // Opens that face of the file into this font; false, the font invalid,
    // when it cannot.
    virtual bool open(const char *file_name, int face_index);
    // The face carries kerning pairs.
    virtual bool hasKerning();
    virtual ~VTextFont();
    // The unit height of the font: half the face's line height (truncated),
    // 1 when there is no face or no line height.
    virtual double height();

    // A new outline list (the caller owns it and its arrays) of the whole
    // text, the pen starting at 0; empty for a null text or an invalid font.
    col_list *textOutlines(const char *text);
    // The same, appended to result; returns result.
    col_list *textOutlines(col_list *result, const char *text);

    VTextFont(const VTextFont &) = delete;
    VTextFont &operator=(const VTextFont &) = delete;

protected:
    struct no_face {};
    explicit VTextFont(no_face);
    void closeFace();
};

class VGraphTextFont : public VTextFont {
public:
    col_list *glyphs[256];   // per Latin-1 code: null, or owned strokes (point3d_array, owned)
    double advance[256];     // the width of each glyph
    double max_height;       // the tallest glyph; 0 before loading

#ifndef QUENDAL_IMPORTER_BUILD
    // The stroke font of the root folder's data/ssfont.vmd.
    VGraphTextFont();
#else
    // The stroke font of that file.
    explicit VGraphTextFont(const char *file_name);
#endif
    ~VGraphTextFont() override;

    // Appends the strokes of the code at pen_x and moves the pen on; the
    // kerning flag is not used.
    void glyphOutlines(int code, col_list *list, int &pen_x, bool use_kerning) override;
    // Loads the stroke font from a model file (the face index is not
    // used), replacing any glyphs loaded before; false, the font invalid,
    // when the file cannot be read.
    bool open(const char *file_name, int face_index = 0) override;
    bool hasKerning() override { return false; }
    // The tallest glyph's height.
    double height() override { return max_height; }

private:
    void clearGlyphs();
};

// The stroke font's file: data/ssfont.vmd in the root folder.
std::string graph_font_path();

#endif
