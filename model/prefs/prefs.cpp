/*
 * Holds the program's settings as one object, gives them defaults, and moves them to and from an
 * attribute list and a file. The constructor fills each setting, and load then lays the stored
 * values over those defaults. Both save and load run visitKeys, handing it a visitor that writes
 * or reads one attribute per call. Reading a file yields either the stored object or a new default
 * one, after trying to move an unusable file aside. If that move fails, the path goes into a set
 * held for the whole process, and the write function refuses any path in that set.
 */
#include "prefs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"
#include "shell.h"
#include "model_io.h"
#include "storable_io.h"

// Names the "korvel" domain at each lookup, so the result does not depend on the domain chosen
// with textdomain. The text returned belongs to gettext and must not be freed or changed.
#define KORVEL_TEXT(text) dgettext("korvel", text)

// The class name given here is the text read_prefs_file compares with classId(), so the two must
// change together.
storableClass VPrefs::record("korvel_prefs", VPrefs::create);

// ---------------------------------------------------------------- material types

MaterialType *new_material_type(const char *name, double cons_corr)
{
    // The record comes from new but its name from strdup, hence malloc; delete_material_type pairs
    // each with its own release. A null name is stored as an empty string, so name can be passed
    // to strcmp or copied without a null test.
    MaterialType *type = new MaterialType;
    type->name = strdup(name ? name : "");
    type->cons_corr = cons_corr;
    return type;
}

void delete_material_type(MaterialType *type)
{
    // Null is accepted and does nothing.
    if (!type)
        return;
    free(type->name);
    delete type;
}

// ---------------------------------------------------------------- defaults

namespace {

// Text settings are kept whole: a long path or command is never cut.
void assign_text(std::string &field, const char *text)
{
    // A null text becomes an empty string, since assigning a null pointer to std::string is
    // undefined.
    field = text ? text : "";
}

// Each row lists its strokes up to the first 4, and the language fills the rest with 0. As 0 is
// also a stroke value (row 0 starts with it), the rows must pass through normalise_code_row before
// use.
const int default_grading_codes[10][12] = {
    {0, 4},
    {1, 4},
    {1, 1, 4},
    {1, 1, 1, 4},
    {1, 1, 1, 1, 4},
    {2, 4},
    {2, 1, 4},
    {2, 1, 1, 4},
    {2, 1, 1, 1, 4},
    {2, 1, 1, 1, 1, 4},
};

// Every position after a row's first 4 holds 4.
void normalise_code_row(int row[12])
{
    // Set by the first 4 met; from then on each position is overwritten. For example 2, 1, 4, 0, 0
    // ... becomes 2, 1, 4, 4, 4 ..., while a row without a 4 is left unchanged.
    bool ended = false;
    for (int p = 0; p < 12; ++p) {
        if (ended)
            row[p] = 4;
        else if (row[p] == 4)
            ended = true;
    }
}

// These are message keys: the constructor looks each one up through KORVEL_TEXT, so changing a
// spelling here also detaches it from its translation.
const char *const default_material_names[] = {
    "Leather", "Leather 1", "Leather 2", "Lining", "Lining 1", "Lining 2", "Syntetic", "Syntetic 1",
    "Syntetic 2", "Reinforcement", "Front-Reinforcement", "Back-Reinforcement", "Insole", "Spume", "Textile",
    "Interlining",
};

}  // namespace

storable *VPrefs::create()
{
    return new VPrefs;
}

// The list of material types starts empty and is filled below. Material names are translated at
// this moment and stored as plain text, so the language must be set before an object is built; a
// later change of language does not alter them.
VPrefs::VPrefs() : material_type_list(0)
{
    assign_text(userver_url, "http://localhost:8888/");
    assign_text(username, "");
    assign_text(password, "");
    logged_in = false;

    assign_text(printer_queue, "lpt1:");
    assign_text(cut_cmd, "cut_material.sh");
    assign_text(plexon_cmd, "plexon");
    assign_text(font_path, "FONTS");
    assign_text(dxf_importers, "AAMA-Adisa=esquor:Crispin=galdric:Lectra=mervish:Lectra-win=fennox:Shoemaster=istrel:"
              "Teseo=lorvane:Elitron=harvune:Comelz=jorvath:Sipeco-2D=harvune:MicroDynamics=kelmish:");
    assign_text(ext_importer, "");
    assign_text(ext_exporter, "");
    assign_text(ext_nesting, "");
    // Stored untranslated, so that a file means the same in every language;
    // the Preferences dialog shows it translated.
    assign_text(digitizer_device, "Disabled");
    assign_text(digitizer_format, "%f,%f,A%*c%x");
    assign_text(reports_lang, "");
    assign_text(default_font, "Arial / Regular");

    // The "*" entry comes first and is not translated. With the sixteen names that follow, a
    // default object holds seventeen records.
    material_type_list.append(new_material_type("*", 0.25));
    for (const char *name : default_material_names)
        material_type_list.append(new_material_type(KORVEL_TEXT(name), 0.25));

    text_is_latin1 = true;
    length_units = 1;
    // Square millimetres in a square foot: 304.8 * 304.8 = 92903.04. areaUnitName tests for this
    // same literal.
    area_units = 92903.04;
    grid_snap = 0.2;
    line_snap = 2;
    pick_dist = 1;
    close_dist = 2;
    filter_dist = 0.1;
    vect_filter_dist = 0.2;
    printer_calibration_mode = false;
    printer_fill = true;
    printer_paper_side = true;
    printer_real_length = printer_real_width = printer_measured_length = printer_measured_width = 200;
    draw_part_names = false;
    draw_grading_sizes = false;
    drawing_tool = 2;
    scanner_calibration_mode = false;
    native_scanner_interface = true;
    scanner_real_length = scanner_real_width = scanner_measured_length = scanner_measured_width = 200;
    scanner_auto_size = true;
    scanner_min_x = 10;
    scanner_max_x = 412;
    scanner_min_y = 10;
    scanner_max_y = 287;
    scanner_filter = 0;
    scanner_fixed_radius = 1;
    scanner_detect_holes = true;
    scanner_fixed_holes = false;
    scanner_brightness = 0;
    scanner_contrast = 0;
    page_width = 297;
    page_height = 422;
    top_margin = left_margin = right_margin = bottom_margin = 25;
    landscape = false;
    show_ruler = true;
    show_grid = true;
    snap_to_grid = false;
    snap_to_lines = false;
    show_file_toolbar = true;
    show_draw_toolbar = true;
    toolbar_display_mode = 2;
    printer_mode_ps = true;
    entry_point_mode = 0;
    max_nesting_strip = 500;
    reinforcement_height = 0;
    reinforcement_start = 0;
    for (double &radius : cut_tool_compensation)
        radius = 0;
    cut_separation_gap = 1;
    cut_symmetrics = true;
    cut_break_lines = false;
    cut_break_tool = 1;
    cut_break_length = 40;
    cut_break_separation = 0.5;
    def_parallel_dist = 7;
    def_margin_dist = 7;
    def_marker_dist = 7;
    def_marker_thickness = 2;
    def_hole_diameter = 0;
    def_hole_spacing = 10;
    def_hole_dist = 7;
    def_notch_width = 3;
    def_notch_deepness = 3;
    def_notch_roundcorners = 0;
    def_chanfer_dist = 5;
    def_arc_radius = 5;
    for (int d = 0; d < 10; ++d) {
        // The copy brings along the zeros that pad the table, and the call after it turns them
        // into 4s: row 5 arrives as 2, 4, 0, 0 ... and ends as 2 followed by eleven 4s.
        for (int p = 0; p < 12; ++p)
            grading_code_symbols[d][p] = default_grading_codes[d][p];
        normalise_code_row(grading_code_symbols[d]);
    }
    grading_code_scale = 2;
    grading_code_spacing = 1;
    grading_code_half_spacing = 3;
    grading_code_side = true;
    grading_system = 0;
    grading_min = 28;
    grading_base = 37;
    grading_max = 46;
    grading_step = 1;
    grading_last_len = 360;
    grading_toe_len = 120;
    grading_last_len_incr = 6.66;
    grading_toe_len_incr = 2.5;
    dxf_import_units = 1;
    export_notool = true;
    digitizer_resolution = 1000;
    plt_file_resolution = 1000;
    cut_corner_angle = 45;
    check_consistency = true;
    default_parity = true;
    enable_extended_tools = false;
    enable_prop_editor = false;

    // Never part of a document but the preferences file itself.
    save_flag = 0;
}

VPrefs::~VPrefs()
{
    // The list holds plain pointers to records this object owns, so they are released here by
    // hand.
    freeMaterialTypes();
    // Overwrites the characters before the string gives up its memory. explicit_bzero is used
    // because a plain memset just before release may be optimised away.
    if (!password.empty())
        explicit_bzero(&password[0], password.size());
}

void VPrefs::freeMaterialTypes()
{
    // Takes the first node off until the count reaches 0, which leaves an empty list that can be
    // filled again; setMaterialTypes relies on this.
    while (material_type_list.count > 0)
        delete_material_type(static_cast<MaterialType *>(material_type_list.removeNode(material_type_list.first)));
}

// ---------------------------------------------------------------- units

void VPrefs::setLengthUnits(const char *name)
{
    // The name is compared with the translated text, so it must be in the current language, as
    // lengthUnitName returns it. A null name falls through to inches. The factor is millimetres
    // per unit: with 10 stored, 25 mm is 2.5 cm.
    if (name && !strcmp(name, KORVEL_TEXT("mm")))
        length_units = 1;
    else if (name && !strcmp(name, KORVEL_TEXT("cm")))
        length_units = 10;
    else
        length_units = 25.4;
}

void VPrefs::setAreaUnits(const char *name)
{
    // Same scheme as setLengthUnits, with null falling through to square feet. The factors are
    // 1000 * 1000 for m2 and 100 * 100 for dm2.
    if (name && !strcmp(name, KORVEL_TEXT("m2")))
        area_units = 1000000;
    else if (name && !strcmp(name, KORVEL_TEXT("dm2")))
        area_units = 10000;
    else
        area_units = 92903.04;
}

void VPrefs::setDxfImportUnits(const char *name)
{
    // Stores a code rather than a factor: centimetres are 2 here, whereas length_units holds 10
    // for them.
    if (name && !strcmp(name, KORVEL_TEXT("Millimeters")))
        dxf_import_units = 1;
    else if (name && !strcmp(name, KORVEL_TEXT("Centimeters")))
        dxf_import_units = 2;
    else if (name && !strcmp(name, KORVEL_TEXT("Inches")))
        dxf_import_units = 3;
    else
        dxf_import_units = 0;
}

const char *VPrefs::lengthUnitName() const
{
    // Exact comparison of doubles works here because setLengthUnits stores these very literals.
    if (length_units == 1)
        return KORVEL_TEXT("mm");
    if (length_units == 10)
        return KORVEL_TEXT("cm");
    return KORVEL_TEXT("in");
}

const char *VPrefs::areaUnitName() const
{
    if (area_units == 1000000)
        return KORVEL_TEXT("m2");
    // The literal must stay identical to the one in setAreaUnits and the constructor, as the
    // comparison is exact.
    if (area_units == 92903.04)
        return KORVEL_TEXT("ft2");
    return KORVEL_TEXT("dm2");
}

const char *VPrefs::dxfImportUnitName() const
{
    if (dxf_import_units == 1)
        return KORVEL_TEXT("Millimeters");
    if (dxf_import_units == 2)
        return KORVEL_TEXT("Centimeters");
    return KORVEL_TEXT("Inches");
}

void VPrefs::setMaterialTypes()
{
    // Passing the address picks the overload that takes a list, where the copying is done.
    setMaterialTypes(&material_types);
}

void VPrefs::setMaterialTypes(const col_list *types)
{
    // Copies first: the list given may share records with this one.
    col_list copies(0);
    // A null list skips both branches and so empties the material types. Passing this object's own
    // list returns early and changes nothing.
    if (types && types != &material_type_list) {
        col_node *node = types->first;
        for (int i = 0; i < types->count; ++i, node = node->next) {
            const MaterialType *t = static_cast<const MaterialType *>(node->data);
            copies.append(new_material_type(t->name, t->cons_corr));
        }
    } else if (types) {
        return;
    }
    // The old records go only after the copies exist; freeing first would leave any shared record
    // dangling while it is being copied.
    freeMaterialTypes();
    material_type_list.appendList(&copies);
}

double VPrefs::toolCompensation(int tool) const
{
    // Keeps the index inside the six-entry array; tool 0 and tool 6 both give 0.
    if (tool < 1 || tool > 5)
        return 0;
    return cut_tool_compensation[tool];
}

// ---------------------------------------------------------------- save and load

namespace {

// Writes each field it is handed into the attribute list. Its methods must match those of
// load_visitor in name and argument order, since the same visitKeys is compiled for both. The list
// is borrowed, not freed here.
class save_visitor {
public:
    explicit save_visitor(storable_attr_list *list) : list_(list) {}

    void text(const char *key, const std::string &value) { list_->addString(key, value.c_str()); }
    void flag(const char *key, bool &value) { list_->addBool(key, value); }
    void number(const char *key, double &value) { list_->addDouble(key, value); }
    void integer(const char *key, int &value) { list_->addInt(key, value); }
    void tools(const char *key, double (&radius)[6])
    {
        // The tool number is the attribute's index, so entry 0 is not written.
        for (int t = 1; t <= 5; ++t)
            list_->addDouble(key, radius[t], t);
    }
    void codes(const char *key, int (&rows)[10][12])
    {
        // Stores digit d as index and position p as subindex, stopping before the first 4. A row
        // 2, 1, 4, 4 ... gives two attributes, at (d, 0) and (d, 1), and the ending is rebuilt on
        // loading.
        for (int d = 0; d < 10; ++d)
            for (int p = 0; p < 12 && rows[d][p] != 4; ++p)
                list_->addInt(key, rows[d][p], d, p);
    }
    void materials(const char *count_key, const char *name_key, const char *corr_key, col_list &types)
    {
        // The count goes in first; name and correction of record k then share index k under two
        // keys, which is how the loader pairs them.
        list_->addInt(count_key, types.count);
        col_node *node = types.first;
        for (int k = 0; k < types.count; ++k, node = node->next) {
            const MaterialType *t = static_cast<const MaterialType *>(node->data);
            list_->addString(name_key, t->name, k);
            list_->addDouble(corr_key, t->cons_corr, k);
        }
    }

private:
    storable_attr_list *list_;
};

// Mirror of save_visitor: takes the same keys and puts the values found back into the fields. The
// list is borrowed here too.
class load_visitor {
public:
    explicit load_visitor(storable_attr_list *list) : list_(list) {}

    void text(const char *key, std::string &value) { list_->getString(key, value); }
    void flag(const char *key, bool &value) { list_->getBool(key, value); }
    void number(const char *key, double &value) { list_->getDouble(key, value); }
    void integer(const char *key, int &value) { list_->getInt(key, value); }
    void tools(const char *key, double (&radius)[6])
    {
        for (int t = 1; t <= 5; ++t)
            list_->getDouble(key, radius[t], t);
    }
    void codes(const char *key, int (&rows)[10][12])
    {
        for (int d = 0; d < 10; ++d) {
            // Position 0 decides whether the row is replaced at all; without it the existing
            // strokes stay.
            int value = 0;
            if (!list_->getInt(key, value, d, 0))
                continue;  // the row keeps what it held
            rows[d][0] = value;
            // A missing position becomes 4, which restores the ending left out on saving. With
            // values at positions 0, 1 and 3, position 2 becomes 4 and the normalising call then
            // overwrites position 3 as well.
            for (int p = 1; p < 12; ++p) {
                if (list_->getInt(key, value, d, p))
                    rows[d][p] = value;
                else
                    rows[d][p] = 4;
            }
            normalise_code_row(rows[d]);
        }
    }
    void materials(const char *count_key, const char *name_key, const char *corr_key, col_list &types)
    {
        int count = 0;
        // A missing, zero or negative count leaves the present list alone, so a default object
        // keeps its default types.
        if (!list_->getInt(count_key, count) || count <= 0)
            return;
        // The stored types replace the present ones rather than adding to them; otherwise the
        // defaults would appear beside the loaded records.
        while (types.count > 0)
            delete_material_type(static_cast<MaterialType *>(types.removeNode(types.first)));
        // An entry is two attributes: no index beyond the attribute count
        // can be present, however large the count in the file.
        int limit = count < list_->count ? count : list_->count;
        // A record needs both attributes; an index lacking either is skipped and later ones move
        // up. A count of 3 with no correction at index 1 gives two records.
        for (int k = 0; k < limit; ++k) {
            std::string name;
            double corr = 0;
            if (list_->getString(name_key, name, k) && list_->getDouble(corr_key, corr, k))
                types.append(new_material_type(name.c_str(), corr));
        }
    }

private:
    storable_attr_list *list_;
};

}  // namespace

storable_attr_list *VPrefs::save()
{
    // Allocated with new and handed to the caller. The visitor only borrows it during the walk.
    storable_attr_list *list = new storable_attr_list;
    save_visitor v(list);
    visitKeys(v);
    return list;
}

void VPrefs::load(storable_attr_list *list)
{
    if (!list)
        return;
    load_visitor v(list);
    visitKeys(v);
    // The visitor reads tools 1 to 5, so the unused entry is set here to keep the rule that it is
    // 0.
    cut_tool_compensation[0] = 0;
}

// ---------------------------------------------------------------- the file

namespace {

// Paths whose unusable file could not be kept aside: never overwritten.
std::set<std::string> &protected_paths()
{
    // Allocated once and not destroyed, so the set still exists when preferences are written late
    // in program exit. Paths are matched as text, so reading and writing must use the same
    // spelling.
    static std::set<std::string> *paths = new std::set<std::string>;
    return *paths;
}

}  // namespace

std::string prefs_file_path()
{
    std::string folder;
    // An empty USERPROFILE counts as unset. When it is used, the file sits directly in that
    // folder, with no "korvel" subfolder.
    const char *profile = getenv("USERPROFILE");
    if (profile && *profile) {
        folder = profile;
    } else {
        std::string base = quendal::user_base_folder("XDG_CONFIG_HOME", ".config");
        if (base.empty())
            return std::string();  // no home folder: the defaults, never written
        folder = base + "/korvel";
    }
    quendal::make_folders(folder);
    return folder + "/korvel.rc";
}

VPrefs *read_prefs_file(const std::string &path)
{
    struct stat st;
    // lstat looks at the link itself, so a symbolic link with a missing target still counts as
    // existing and is set aside like any unusable file. An empty path counts as no file.
    bool exists = !path.empty() && lstat(path.c_str(), &st) == 0;
    storable_libxml_file io(path.c_str());
    if (exists) {
        storable *object = io.readSingle();
        VPrefs *result = nullptr;
        // Both the stored class name and the C++ type must fit; a document holding some other
        // object leaves result null and is treated as unusable.
        if (object && !strcmp(object->classId(), "korvel_prefs"))
            result = dynamic_cast<VPrefs *>(object);
        if (result)
            return result;
    }
    // Reached also when there is no file yet, so a first run logs this line and goes on with
    // defaults.
    log_printf("Error reading preferences file !\n");
    if (exists) {
        std::string kept = path + ".bad";
        // rename replaces an earlier ".bad" file, so one such copy is kept per path.
        if (rename(path.c_str(), kept.c_str()) == 0) {
            log_printf("Warning: the unusable preferences file was kept as %s\n", kept.c_str());
        } else {
            log_printf("Error: cannot keep the unusable preferences file as %s: %s\n", kept.c_str(),
                       strerror(errno));
            // Makes write_prefs_file refuse this path for the rest of the run, so the defaults
            // returned below cannot replace the user's settings at exit.
            protected_paths().insert(path);
        }
    }
    // The file is set aside first; what was read then goes, each object
    // once, whatever its class and however the objects point at one another.
    delete_objects(&io.objects_read);
    return new VPrefs;
}

bool write_prefs_file(VPrefs *object, const std::string &path)
{
    // An empty path is what prefs_file_path returns without a home folder; nothing is written or
    // logged then.
    if (!object || path.empty())
        return false;
    // Tested before the writer is created, so a protected file is left untouched.
    if (protected_paths().count(path)) {
        log_printf("Error: the preferences file %s was not overwritten: it could not be read at start\n",
                   path.c_str());
        return false;
    }
    storable_libxml_file io(path.c_str());
    if (!io.writeOne(object)) {
        log_printf("Error writing preferences file %s !\n", path.c_str());
        return false;
    }
    return true;
}
