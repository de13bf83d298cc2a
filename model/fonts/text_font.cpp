/*
 * Finds the installed fonts and turns text into lists of point arrays laid out along x.
 * scan_text_fonts fills the shared text_fonts list, from which get_text_font_names takes its names
 * and VTextFont looks up a file by name, so the scan must come before such a lookup. textOutlines
 * reduces the text to bytes and hands them one by one to glyphOutlines with a running pen
 * position. VTextFont draws its contours from FreeType in font units, while VGraphTextFont copies
 * strokes it gathered from a model document when it was opened. The main program and the importer
 * programs read that document and their settings differently.
 */
#include "text_font.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <glib.h>
#include <libxml/encoding.h>

#include "part.h"
#include "platform.h"
#include "shell.h"
#include "storable_io.h"

#ifndef QUENDAL_IMPORTER_BUILD
#include "cam_model.h"
#include "cam_part.h"
#include "model_io.h"
#include "prefs.h"
#else
#include "model.h"
#endif

// Owns its entries. After scan_text_fonts they are sorted by name, and no two neighbours share a
// name.
col_list text_fonts(0);
// Borrows the name strings of the entries in text_fonts, so its nodes may be freed but not its
// strings, and an entry must not be freed while its name is still listed here.
GList *text_font_names = nullptr;
// The FreeType index of the last glyph drawn by any VTextFont, the left partner for kerning. It is
// shared by all fonts and is not reset between texts.
int previous_glyph_index = 0;

namespace {

// The program's one FreeType library, made on first use and kept.
struct {
    FT_Library library = nullptr;
    bool initialised = false;
} freetype_library;

bool init_freetype()
{
    // A failed start leaves the flag unset, so the next call tries again.
    if (!freetype_library.initialised) {
        if (FT_Init_FreeType(&freetype_library.library) != 0)
            return false;
        freetype_library.initialised = true;
    }
    return true;
}

// The pieces of a ":"-separated list, empty pieces left out.
std::vector<std::string> split_folders(const std::string &list)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    // An end at the string's length still moves start past it, which ends the loop. "a::b" gives
    // "a" from 0 to 1, nothing at 2, "b" from 3 to 4, and then start is 5.
    while (start <= list.size()) {
        std::string::size_type end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            pieces.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The system's font folders: those of FONTPATH, else the shared and the
// user's folder.  The second result tells the defaults were taken.
std::vector<std::string> system_font_folders(bool &defaults)
{
    const char *env = getenv("FONTPATH");
    // A FONTPATH that is set but empty counts as unset.
    defaults = !env || !*env;
    if (!defaults)
        return split_folders(env);
    std::vector<std::string> folders{"/usr/share/fonts"};
    const char *home = getenv("HOME");
    if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/fonts");
    return folders;
}

bool latin_charmap(FT_Face face)
{
    // Selecting a charmap changes the face itself: later character lookups go through the one
    // chosen here. Unicode is tried when the face has no old Latin-2 map.
    return FT_Select_Charmap(face, FT_ENCODING_OLD_LATIN_2) == 0 || FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
}

// Adds the usable faces of one font file to text_fonts.
void add_font_file(const std::string &path)
{
    // One file may hold several faces, and their number is known only once one is open. With three
    // faces the loop opens 0, 1 and 2 and returns after the last.
    for (FT_Long i = 0;; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(freetype_library.library, path.c_str(), i, &face) != 0)
            return;
        // Bitmap-only faces have no outlines to draw, so they stay off the list.
        if (FT_IS_SCALABLE(face) && latin_charmap(face)) {
            text_font_entry *entry = new text_font_entry;
            const char *family = face->family_name ? face->family_name : "";
            const char *style = face->style_name ? face->style_name : "";
#ifndef QUENDAL_IMPORTER_BUILD
            // This joined form, such as "Sans / Bold", is the key by which the VTextFont
            // constructor finds the entry again. The name comes from GLib's allocator and the path
            // from strdup, which free_entry has to match.
            entry->name = g_strdup_printf("%s / %s", family, style);
            entry->path = strdup(path.c_str());
            entry->face_index = static_cast<int>(i);
#else
            font_entry_init(entry, family, style, path.c_str(), static_cast<int>(i));
#endif
            text_fonts.append(entry);
        }
        FT_Long faces = face->num_faces;
        FT_Done_Face(face);
        if (i + 1 >= faces)
            return;
    }
}

// Every font file below a folder, entries in byte order of their names,
// sub-folders searched in place.  Folders already seen (through a link)
// are not searched again.
void scan_folder(const std::string &folder, std::set<std::pair<dev_t, ino_t>> &seen)
{
    struct stat st;
    // stat follows links, so a link back to a parent folder shows the same device and inode and
    // ends the recursion. When stat fails the folder is still tried, and opendir then reports the
    // error.
    if (stat(folder.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second)
        return;
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        perror(folder.c_str());
        return;
    }
    // The names are gathered and the folder closed before any sub-folder is entered, so a deep
    // tree doesn't hold one open handle for each level.
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
            names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        // Below the root folder the separator is already there; without this case the path would
        // start with two slashes.
        std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        // A link whose target is gone fails here and is passed over silently.
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            scan_folder(path, seen);
        else if (S_ISREG(st.st_mode))  // never a pipe or a device
            add_font_file(path);
    }
}

void free_entry(text_font_entry *entry)
{
    g_free(entry->name);
    free(entry->path);
    delete entry;
}

// The installed faces and their names list are the program's until it
// ends: they go with it.  (Defined after text_fonts, so gone before it.)
struct font_list_at_exit {
    ~font_list_at_exit()
    {
        // The names list goes first because it points into the entries. g_list_free releases only
        // the nodes; the strings go with their entries.
        g_list_free(text_font_names);
        text_font_names = nullptr;
        while (text_fonts.count > 0)
            free_entry(static_cast<text_font_entry *>(text_fonts.removeNode(text_fonts.first)));
    }
} font_list_owner;

// ---------------------------------------------------------------- outlines

// The contours of one glyph as FreeType decomposes it.  Each contour grows
// as long as the glyph needs; it goes into the list when the next one
// starts or the glyph ends.
struct outline_builder {
    col_list *list;
    std::vector<point3d> contour;
    bool open = false;

    void finish()
    {
        // The flag, not the number of points, tells whether there is a contour to hand over, so a
        // second call in a row adds nothing. The array made here belongs to whoever owns the list.
        if (open)
            list->append(new point3d_array(static_cast<int>(contour.size()), contour.data(), 0));
        contour.clear();
        open = false;
    }
};

point3d vector_point(const FT_Vector *v)
{
    return point3d(static_cast<double>(v->x), static_cast<double>(v->y), 0);
}

int outline_move_to(const FT_Vector *to, void *user)
{
    outline_builder *b = static_cast<outline_builder *>(user);
    // A move is the sign that the previous contour is complete, as FreeType gives no separate
    // closing call.
    b->finish();
    b->open = true;
    b->contour.push_back(vector_point(to));
    // Zero tells FreeType to go on; any other value would stop the decomposition.
    return 0;
}

int outline_line_to(const FT_Vector *to, void *user)
{
    outline_builder *b = static_cast<outline_builder *>(user);
    point3d p = vector_point(to);
    // A line without a contour opens one at its end point. Otherwise a point equal to the last one
    // is dropped, so that lines add no segment of zero length.
    if (!b->open) {
        b->open = true;
        b->contour.push_back(p);
    } else if (!points_equal(p, b->contour.back())) {
        b->contour.push_back(p);
    }
    return 0;
}

int outline_conic_to(const FT_Vector *control, const FT_Vector *to, void *user)
{
    outline_builder *b = static_cast<outline_builder *>(user);
    // Without a start point there is no curve to compute, so only its end point is taken.
    if (!b->open)
        return outline_line_to(to, user);
    point3d p0 = b->contour.back();
    point3d c = vector_point(control);
    point3d p1 = vector_point(to);
    // The curve becomes eight straight segments: seven points at t = 1/8 to 7/8, then the exact
    // end point. At t = 1/2 the weights are 1/4, 1/2 and 1/4, so (0,0), (10,20), (20,0) gives
    // (10,10).
    for (int i = 1; i < 8; ++i) {
        double t = i / 8.0, u = 1 - t;
        b->contour.push_back(p0 * (u * u) + c * (2 * t * u) + p1 * (t * t));
    }
    b->contour.push_back(p1);
    return 0;
}

int outline_cubic_to(const FT_Vector *control1, const FT_Vector *control2, const FT_Vector *to, void *user)
{
    outline_builder *b = static_cast<outline_builder *>(user);
    if (!b->open)
        return outline_line_to(to, user);
    // The start is copied by value, since the pushes below may move the vector's storage.
    point3d p0 = b->contour.back();
    point3d c1 = vector_point(control1);
    point3d c2 = vector_point(control2);
    point3d p1 = vector_point(to);
    // Sixteen segments here, as a cubic can bend twice. At t = 1/2 the four points weigh 1/8, 3/8,
    // 3/8 and 1/8. The end point is added afterwards as given, free of rounding.
    for (int i = 1; i < 16; ++i) {
        double t = i / 16.0, u = 1 - t;
        b->contour.push_back(p0 * (u * u * u) + c1 * (3 * t * u * u) + c2 * (3 * t * t * u) + p1 * (t * t * t));
    }
    b->contour.push_back(p1);
    return 0;
}

// Up to in_limit bytes of text converted from UTF-8 to Latin-1 into at most
// out_limit bytes.  False when the conversion fails or yields nothing.
bool to_latin1(const char *text, size_t in_limit, size_t out_limit, std::string &out)
{
    // strnlen stops at the terminator, so in_limit may be larger than the text.
    int in_length = static_cast<int>(strnlen(text, in_limit));
    std::string buffer(out_limit, '\0');
    int out_length = static_cast<int>(out_limit);
    // out is changed only on success, so a caller can go on with the unconverted bytes after a
    // failure.
    if (in_length == 0 ||
        UTF8Toisolat1(reinterpret_cast<unsigned char *>(&buffer[0]), &out_length,
                      reinterpret_cast<const unsigned char *>(text), &in_length) < 0 ||
        out_length < 1)
        return false;
    buffer.resize(static_cast<size_t>(out_length));
    out.swap(buffer);
    return true;
}

// The Latin-1 code of the first character of a glyph's name: its first
// byte when that is ASCII, else the UTF-8 character when Latin-1 has it;
// 0 for an empty name, -1 when the character has no Latin-1 form.
int glyph_code(const char *name)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(name ? name : "");
    if (s[0] < 0x80)
        return s[0];
    // Only the lead bytes C2 and C3 encode the codes 128 to 255. For C3 A9 the low bits are 3 and
    // 41, giving 3 * 64 + 41 = 233.
    if ((s[0] == 0xC2 || s[0] == 0xC3) && (s[1] & 0xC0) == 0x80)
        return ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    return -1;
}

// The strokes of one glyph from a size of its part: every line with a tool,
// moved so that the size's bounding box starts at the origin and scaled
// by (x_scale, y_scale).  The glyph's width and height come back.
col_list *glyph_strokes(VScaledPart *size, double x_scale, double y_scale, double &width, double &height)
{
    // With x running from 5 to 25 and x_scale 0.5, the width is 10 and a point at x = 15 moves to
    // 5. z is shifted by the minimum but not scaled.
    point3d min, max;
    size->bounds(min, max);
    width = (max.x - min.x) * x_scale;
    height = (max.y - min.y) * y_scale;
    col_list *strokes = new col_list(0);
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (!line || line->tool() == 0)
            continue;
        // A line without points still gives a stroke, an empty one.
        point3d_array *stroke = new point3d_array(line->npts > 0 ? line->npts : 0, 0);
        for (int k = 0; k < stroke->count; ++k) {
            point3d p = line->points[k] - min;
            stroke->points[k] = point3d(p.x * x_scale, p.y * y_scale, p.z);
        }
        strokes->append(stroke);
    }
    return strokes;
}

#ifdef QUENDAL_IMPORTER_BUILD
// The importer programs' read of a plain model file: the object of class
// "model" in it (null when the file cannot be read or holds none), every
// object read kept out of later saves.
VModel *read_model_object(storable_io &reader)
{
    // The result is looked at only at the end, because a failed read may also have left objects
    // behind, and their save flags have to be cleared too. The objects stay in the reader's list
    // for the caller to delete.
    int ok = reader.read(1);
    VModel *found = nullptr;
    col_node *node = reader.objects_read.first;
    for (int i = 0; i < reader.objects_read.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        object->save_flag = 0;
        if (!found)
            found = dynamic_cast<VModel *>(object);
    }
    return ok ? found : nullptr;
}

// Deletes every object read, each once: the links between them are cut
// first, so that no owner frees an object of the list again.
void delete_read_objects(col_list &objects)
{
    // The set is complete before any list is pruned, so a link is recognised whichever of its two
    // objects was read first.
    std::set<storable *> doomed;
    col_node *node = objects.first;
    for (int i = 0; i < objects.count; ++i, node = node->next)
        doomed.insert(static_cast<storable *>(node->data));
    // Keeps just the entries that are not about to be deleted, in their old order.
    auto prune = [&](col_list &list) {
        col_list kept(0);
        col_node *n = list.first;
        for (int i = 0; i < list.count; ++i, n = n->next) {
            if (!doomed.count(static_cast<storable *>(n->data)))
                kept.append(n->data);
        }
        list.assign(&kept);
    };
    node = objects.first;
    for (int i = 0; i < objects.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        if (VModel *model = dynamic_cast<VModel *>(object)) {
            if (doomed.count(model->props))
                model->props = nullptr;
            model->parts.clear();
        } else if (VPart *part = dynamic_cast<VPart *>(object)) {
            prune(part->scaled);
        } else if (VScaledPart *size = dynamic_cast<VScaledPart *>(object)) {
            prune(size->lines);
            size->parent = nullptr;
        }
    }
    // Runs only after all links are cut, since deleting an owner earlier could free objects this
    // list still holds.
    while (objects.count > 0)
        delete static_cast<storable *>(objects.removeNode(objects.first));
}

// A scale factor of the stroke font from the environment; 1 when unset.
double scale_factor(const char *variable)
{
    const char *env = getenv(variable);
    return env ? atof(env) : 1.0;
}
#endif

}  // namespace

// ---------------------------------------------------------------- font list

#ifdef QUENDAL_IMPORTER_BUILD
void font_entry_init(text_font_entry *entry, const char *family, const char *style, const char *file_path,
                     int face_index)
{
    entry->name = g_strdup_printf("%s / %s", family ? family : "", style ? style : "");
    entry->path = strdup(file_path ? file_path : "");
    entry->face_index = face_index;
}
#endif

std::vector<std::string> text_font_folders()
{
    std::vector<std::string> folders;
    bool defaults = false;
#ifndef QUENDAL_IMPORTER_BUILD
    // An empty setting means the system's folders alone. The word FONTS, in any case, is replaced
    // in place by those folders: "/a:fonts:/b" gives /a, the system's folders, then /b.
    std::string list = prefs ? prefs->font_path : std::string();
    if (list.empty())
        list = "FONTS";
    for (const std::string &piece : split_folders(list)) {
        if (g_ascii_strcasecmp(piece.c_str(), "FONTS") == 0) {
            for (const std::string &folder : system_font_folders(defaults))
                folders.push_back(folder);
        } else {
            folders.push_back(piece);
        }
    }
#else
    folders = system_font_folders(defaults);
#endif
    return folders;
}

void scan_text_fonts()
{
    if (!init_freetype()) {
        log_printf("Error: Cannot initialize freetype library !\n");
        return;
    }
    // A default folder that is not there is no error.
    bool defaults = false;
    // Holds the built-in folders, which may be absent without a message. When FONTPATH names the
    // folders the list is emptied, so a missing one is reported by scan_folder.
    std::vector<std::string> optional = system_font_folders(defaults);
    if (!defaults)
        optional.clear();
    // Shared by all the folders of the search, so one listed twice or lying inside another is read
    // once.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string &folder : text_font_folders()) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 && std::find(optional.begin(), optional.end(), folder) != optional.end())
            continue;
        scan_folder(folder, seen);
    }

    text_fonts.sort(compare_by_name);
    col_node *node = text_fonts.first;
    // The list is a ring, so the last node is the one whose next is the first. Sorting has put
    // equal names side by side; node stays put after a removal, so of three equal names just the
    // first remains.
    while (node && node->next != text_fonts.first) {
        text_font_entry *current = static_cast<text_font_entry *>(node->data);
        text_font_entry *next = static_cast<text_font_entry *>(node->next->data);
        if (strcmp(current->name, next->name) == 0) {
            text_fonts.removeNode(node->next);
            free_entry(next);
        } else {
            node = node->next;
        }
    }
    log_printf("Found %d text fonts !\n", text_fonts.count);
}

GList *get_text_font_names()
{
    // The folders are searched on the first call only, so a font installed later doesn't appear
    // until the program starts again.
    static bool built = false;
    if (built)
        return text_font_names;
    built = true;
    scan_text_fonts();
    col_node *node = text_fonts.first;
    for (int i = 0; i < text_fonts.count; ++i, node = node->next)
        text_font_names = g_list_append(text_font_names, static_cast<text_font_entry *>(node->data)->name);
    // The list handed out is never empty. This entry is a literal, not a name from text_fonts, so
    // a lookup with it finds no font.
    if (!text_font_names)
        text_font_names = g_list_append(nullptr, const_cast<char *>("No fonts available !"));
    return text_font_names;
}

std::string graph_font_path()
{
    return quendal::root_path("data/ssfont.vmd");
}

// ---------------------------------------------------------------- VTextFont

VTextFont::VTextFont(no_face) : path(nullptr), face(nullptr), invalid(false) {}

VTextFont::VTextFont(const char *name) : VTextFont(no_face{})
{
    // The match needs the full "family / style" name, letter for letter. A null or unknown name
    // leaves the font without a face and marked invalid, and textOutlines then adds nothing.
    col_node *node = text_fonts.first;
    for (int i = 0; name && i < text_fonts.count; ++i, node = node->next) {
        text_font_entry *entry = static_cast<text_font_entry *>(node->data);
        if (strcmp(entry->name, name) == 0) {
            open(entry->path, entry->face_index);
            return;
        }
    }
    invalid = true;
}

#ifdef QUENDAL_IMPORTER_BUILD
VTextFont::VTextFont(const char *folder, const char *file_name) : VTextFont(no_face{})
{
    // Takes the first face of the file directly, without need of the scanned list.
    std::string file = std::string(folder ? folder : "") + "/" + (file_name ? file_name : "");
    open(file.c_str(), 0);
}

VTextFont::VTextFont() : VTextFont(no_face{}) {}
#endif

VTextFont::~VTextFont()
{
    closeFace();
}

void VTextFont::closeFace()
{
    // The members are set to null so that a second call, as from the destructor after a failed
    // open, frees nothing twice.
    if (face)
        FT_Done_Face(face);
    face = nullptr;
    free(path);
    path = nullptr;
}

bool VTextFont::open(const char *file_name, int face_index)
{
    // The old path is freed here, before file_name is copied, so file_name must not point at this
    // font's own path.
    closeFace();
    if (!init_freetype()) {
        log_printf("Error: Cannot initialize freetype library !\n");
        invalid = true;
        return false;
    }
    // The path is kept even when loading fails; the next closeFace frees it.
    path = strdup(file_name ? file_name : "");
    FT_Face opened = nullptr;
    if (FT_New_Face(freetype_library.library, path, face_index, &opened) != 0) {
        log_printf("Error: cannot load fonts from file: '%s' !\n", path);
        invalid = true;
        return false;
    }
    face = opened;
    invalid = false;
    // A face without either charmap stays open and usable; this is only logged.
    if (!latin_charmap(face))
        log_printf("Error: Cannot select latin2/unicode encodings in font: '%s' !\n", path);
    return true;
}

bool VTextFont::hasKerning()
{
    return face && FT_HAS_KERNING(face);
}

double VTextFont::height()
{
    // Half the face's line height in font units, by whole-number division: 2355 gives 1177.
    // Without a face or with a height below 2 the answer is 1, so the result is always positive.
    int half = face ? face->height / 2 : 0;
    return half > 0 ? half : 1;
}

void VTextFont::glyphOutlines(int code, col_list *list, int &pen_x, bool use_kerning)
{
    if (invalid || !face || !list || code < 0)
        return;
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    // Index 0 is FreeType's missing glyph. The character is left out and the pen stays where it
    // is, so no gap appears.
    if (index == 0)
        return;
    // Unscaled loading keeps points, advance and kerning in the same font units, which lets them
    // be added directly below.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        log_printf("Error loading glyph %d on font '%s' !\n", code, path);
        return;
    }
    long x = pen_x;
    if (use_kerning) {
        FT_Vector kerning;
        if (FT_Get_Kerning(face, static_cast<FT_UInt>(previous_glyph_index), index, FT_KERNING_UNSCALED, &kerning) == 0)
            x += kerning.x;
    }
    FT_Outline *outline = &face->glyph->outline;
    // The outline is moved before it is decomposed, so the contours already stand at the pen. With
    // the pen at 1000, kerning -50 and an advance of 600, the glyph starts at 950 and the pen ends
    // at 1550.
    FT_Outline_Translate(outline, x, 0);

    static const FT_Outline_Funcs funcs = {outline_move_to, outline_line_to, outline_conic_to, outline_cubic_to, 0, 0};
    outline_builder builder;
    builder.list = list;
    FT_Error failed = FT_Outline_Decompose(outline, &funcs, &builder);
    // FreeType announces no end of the outline, so the last contour is still in the builder and
    // has to be handed over here.
    builder.finish();
    if (failed) {
        log_printf("Error decomposing glyph %d on font '%s' !\n", code, path);
        return;
    }
    // Set only after success, together with the pen, so a skipped glyph changes neither the
    // spacing nor the kerning partner.
    previous_glyph_index = static_cast<int>(index);
    pen_x = static_cast<int>(x + face->glyph->advance.x);
}

col_list *VTextFont::textOutlines(const char *text)
{
    // The caller owns the new list and its arrays. It comes back empty, not null, when the text is
    // null or the font invalid.
    return textOutlines(new col_list(0), text);
}

col_list *VTextFont::textOutlines(col_list *result, const char *text)
{
    if (!result || !text || invalid)
        return result;
    std::string converted;
    const char *bytes = text;
    size_t length = strlen(text);
#ifndef QUENDAL_IMPORTER_BUILD
    // Reads at most 1024 bytes of the text. If the conversion fails, the original bytes are drawn
    // one by one with no such limit.
    if (prefs && prefs->text_is_latin1 && to_latin1(text, 1024, 1023, converted)) {
        bytes = converted.data();
        length = converted.size();
    }
#else
    // The whole text, so that no character is cut in two.
    if (!getenv("USE_UTF_FONTS") && to_latin1(text, length, length, converted)) {
        bytes = converted.data();
        length = converted.size();
    }
#endif
    int pen_x = 0;
    bool kerning = hasKerning();
    for (size_t i = 0; i < length; ++i) {
        // Through unsigned char, because a byte such as E9 would otherwise be negative where char
        // is signed, and glyphOutlines ignores negative codes.
        int code = static_cast<unsigned char>(bytes[i]);
        if (code == 0)
            break;
        // The first glyph is never kerned, since previous_glyph_index may still hold the last
        // glyph of another text.
        glyphOutlines(code, result, pen_x, i > 0 && kerning);
    }
    return result;
}

// ---------------------------------------------------------------- VGraphTextFont

#ifndef QUENDAL_IMPORTER_BUILD
VGraphTextFont::VGraphTextFont() : VTextFont(no_face{}), max_height(0)
{
    // The tables must be filled before open, which starts by deleting whatever glyphs points to.
    std::fill(glyphs, glyphs + 256, nullptr);
    std::fill(advance, advance + 256, 0.0);
    open(graph_font_path().c_str());
}
#else
VGraphTextFont::VGraphTextFont(const char *file_name) : VTextFont(), max_height(0)
{
    // As in the main program, the pointers must be null before open clears them.
    std::fill(glyphs, glyphs + 256, nullptr);
    std::fill(advance, advance + 256, 0.0);
    open(file_name);
}
#endif

VGraphTextFont::~VGraphTextFont()
{
    clearGlyphs();
}

void VGraphTextFont::clearGlyphs()
{
    // Taken by reference so that the slot itself becomes null; an empty slot is how glyphOutlines
    // and open recognise a code without a glyph.
    for (col_list *&strokes : glyphs) {
        if (!strokes)
            continue;
        while (strokes->count > 0)
            delete static_cast<point3d_array *>(strokes->removeNode(strokes->first));
        delete strokes;
        strokes = nullptr;
    }
    std::fill(advance, advance + 256, 0.0);
    max_height = 0;
}

void VGraphTextFont::glyphOutlines(int code, col_list *list, int &pen_x, bool)
{
    // A code without a glyph adds nothing and doesn't move the pen, so a blank needs a part of its
    // own to take up room.
    if (code < 0 || code > 255 || !glyphs[code] || !list)
        return;
    col_list *strokes = glyphs[code];
    col_node *node = strokes->first;
    for (int i = 0; i < strokes->count; ++i, node = node->next) {
        // The caller gets its own copies, as the stored strokes serve every later use of the
        // character and must keep starting at zero.
        point3d_array *copy = new point3d_array(*static_cast<point3d_array *>(node->data));
        for (int k = 0; k < copy->count; ++k)
            copy->points[k].x += pen_x;
        list->append(copy);
    }
#ifndef QUENDAL_IMPORTER_BUILD
    // A tenth of the tallest glyph is put between letters. With a height of 120 and an advance of
    // 50.5 the pen moves by 62, the fraction being cut off.
    pen_x += static_cast<int>(max_height / 10 + advance[code]);
#else
    // The letter spacing, a fraction of the tallest glyph, read once.
    static double spacing = 0;
    if (spacing == 0) {
        const char *env = getenv("QUENDAL_GRAPH_FONT_SPACE");
        spacing = env ? atof(env) : 0.1;
    }
    pen_x += static_cast<int>(spacing * max_height + advance[code]);
#endif
}

#ifndef QUENDAL_IMPORTER_BUILD

bool VGraphTextFont::open(const char *file_name, int)
{
    // The old glyphs go before the read, so a failed open leaves an empty font rather than the
    // previous one.
    clearGlyphs();
    const char *name = file_name ? file_name : "";
    storable_libxml_file reader(name);
    VCAMModel *doc = read_model(&reader);
    if (!doc) {
        log_printf("Error loading graph font '%s'\n", name);
        invalid = true;
        return false;
    }
    col_node *node = doc->cam_parts.first;
    for (int i = 0; i < doc->cam_parts.count; ++i, node = node->next) {
        VCAMPart *cam = static_cast<VCAMPart *>(node->data);
        if (!cam || !cam->part)
            continue;
        // An empty name gives code 0, a slot that textOutlines never asks for because it stops at
        // a zero byte.
        int code = glyph_code(cam->part->name);
        if (code < 0)
            continue;
        // The first part with a code wins. A part without a base size leaves the slot free, so a
        // later part of that code can still fill it.
        if (glyphs[code]) {
            log_printf("Duplicate gliph %02d in font %s\n", code, name);
            continue;
        }
        if (!cam->base_spart)
            continue;
        double width = 0, glyph_height = 0;
        // The strokes are new arrays that don't belong to the document, so they outlive its
        // deletion below. Model units are taken as they are, with scale 1.
        glyphs[code] = glyph_strokes(cam->base_spart, 1, 1, width, glyph_height);
        advance[code] = width;
        if (glyph_height > max_height)
            max_height = glyph_height;
    }

    // The font's document goes: none of it may stay alive to be saved with
    // the user's model.  A document made around a plain model is not among
    // the objects read, nor are its new parts; they go with them.
    col_list &objects = reader.objects_read;
    // The check keeps the document from being listed, and so deleted, twice. The list is the
    // reader's own, which delete_objects leaves empty.
    if (!objects.findNode(doc))
        objects.append(doc);
    node = doc->cam_parts.first;
    for (int i = 0; i < doc->cam_parts.count; ++i, node = node->next) {
        if (!objects.findNode(node->data))
            objects.append(node->data);
    }
    delete_objects(&objects);
    invalid = false;
    return true;
}

#else

bool VGraphTextFont::open(const char *file_name, int)
{
    clearGlyphs();
    const char *name = file_name ? file_name : "";
    storable_libxml_file reader(name);
    VModel *model = read_model_object(reader);
    if (!model) {
        fprintf(stderr, "Error loading graph font '%s'\n", name);
        // A failed read may still have made objects, so they are deleted on this path as well.
        delete_read_objects(reader.objects_read);
        invalid = true;
        return false;
    }
    // The factors are applied before the width and height are stored, so the advance and the
    // letter spacing follow the scaled size.
    double x_scale = scale_factor("QUENDAL_GRAPH_FONT_XSCALE");
    double y_scale = scale_factor("QUENDAL_GRAPH_FONT_YSCALE");
    col_node *node = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, node = node->next) {
        VPart *part = static_cast<VPart *>(node->data);
        if (!part || !part->name)
            continue;
        int code = glyph_code(part->name);
        if (code < 0)
            continue;
        if (glyphs[code]) {
            fprintf(stderr, "Duplicate gliph %02d in font %s\n", code, name);
            continue;
        }
        // The first size is the smallest.
        VScaledPart *size = part->scaled.count > 0 ? static_cast<VScaledPart *>(part->scaled.first->data) : nullptr;
        if (!size)
            continue;
        double width = 0, glyph_height = 0;
        glyphs[code] = glyph_strokes(size, x_scale, y_scale, width, glyph_height);
        advance[code] = width;
        if (glyph_height > max_height)
            max_height = glyph_height;
    }
    // Comes after the last use of model and its parts, which are among the objects deleted here;
    // the glyph strokes are separate arrays and stay.
    delete_read_objects(reader.objects_read);
    invalid = false;
    return true;
}

#endif
