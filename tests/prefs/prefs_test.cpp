// The preferences object and the preferences file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "prefs.h"
#include "storable_write_faults.h"
#include "storable_io.h"
#include "test_support.h"

namespace {


// Reads the file in binary, so that comparisons are byte for byte. A file that cannot be opened
// gives an empty string rather than a failure, so a check that some text is absent proves nothing
// by itself.
std::string slurp(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces whatever the file held. The stream closes when it goes out of scope, so the text is
// flushed by the time the caller reads the file back.
void spit(const std::string &file, const std::string &text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// True for folders as well as files, which the path tests rely on. Whatever makes stat fail, not
// just a missing entry, counts as absent.
bool exists(const std::string &file)
{
    struct stat st;
    return stat(file.c_str(), &st) == 0;
}

// Collects every key of the walk, for comparing two objects key by key.
struct Snapshot {
    // The map finds a value by key and the vector keeps the order of the walk. A key visited twice
    // would keep its last value here but appear twice in the order.
    std::map<std::string, std::string> values;
    std::vector<std::string> order;

    void put(const std::string &key, const std::string &value)
    {
        values[key] = value;
        order.push_back(key);
    }
    // Going through c_str() cuts the value at its first null byte, so two texts compare equal when
    // they agree up to there.
    void text(const char *key, const std::string &value) { put(key, value.c_str()); }
    void flag(const char *key, bool &v) { put(key, v ? "T" : "F"); }
    // Six decimals, so two numbers that differ only beyond the sixth decimal count as equal: 0.3
    // becomes "0.300000" on both sides of a round trip.
    void number(const char *key, double &v)
    {
        char buf[64];
        snprintf(buf, sizeof buf, "%.6f", v);
        put(key, buf);
    }
    void integer(const char *key, int &v) { put(key, std::to_string(v)); }
    // Takes in slot 0 too, although only slots 1 to 5 are stored. It compares equal after a round
    // trip only as long as both objects still have the default there.
    void tools(const char *key, double (&r)[6])
    {
        std::string s;
        for (int t = 0; t < 6; ++t)
            s += std::to_string(r[t]) + " ";
        put(key, s);
    }
    // Joins all 120 cells without separators. That stays unambiguous because the codes used in
    // these tests are single digits, 0 to 5.
    void codes(const char *key, int (&rows)[10][12])
    {
        std::string s;
        for (auto &row : rows)
            for (int v : row)
                s += std::to_string(v);
        put(key, s);
    }
    // Walks by count and not to a null link, and writes each type as name=correction, for example
    // "Cordovan=0.300000;". A change of order therefore shows as a difference too. The two unnamed
    // strings play no part in the comparison.
    void materials(const char *key, const char *, const char *, col_list &types)
    {
        std::string s;
        col_node *node = types.first;
        for (int i = 0; i < types.count; ++i, node = node->next) {
            MaterialType *t = static_cast<MaterialType *>(node->data);
            s += std::string(t->name) + "=" + std::to_string(t->cons_corr) + ";";
        }
        put(key, s);
    }
};

// visitKeys calls the visitor's method for the type of each key and hands over references to the
// fields. The same walk thus serves to read the object here and to change it with Scrambler, which
// is why the parameter is not const.
Snapshot snapshot(VPrefs &p)
{
    Snapshot s;
    p.visitKeys(s);
    return s;
}

// Gives every key a value of its own, none of them a default.
struct Scrambler {
    // One counter runs through the texts, numbers and integers, so no two of them get the same
    // value and a pair of swapped keys would be noticed.
    int n = 0;
    // The angle brackets, ampersand and quotes are characters that XML has to escape, so each text
    // also checks that escaping is undone on reading.
    void text(const char *key, std::string &value)
    {
        char buf[128];
        snprintf(buf, sizeof buf, "<%s> & \"%d\"", key, ++n);
        value = buf;
    }
    void flag(const char *, bool &v) { v = !v; }
    // A fraction of .125 is exact in binary and fits in six decimals, so nothing is lost in the
    // file: the third number counted would be 1003.125.
    void number(const char *, double &v) { v = 1000.125 + ++n; }
    void integer(const char *, int &v) { v = 40 + ++n; }
    // Slot 0 is left alone because it is not stored; a value there would be lost on reading and
    // fail the comparison. Slot 3, for example, gets 0.75.
    void tools(const char *, double (&r)[6])
    {
        for (int t = 1; t <= 5; ++t)
            r[t] = t * 0.25;
    }
    // Row d gets d + 1 codes and is then filled with 4, the code that ends a row. The sum modulo 4
    // gives 0 to 3, and 3 is turned into 5 so that this code is used as well. Row 2 becomes 2, 5,
    // 0 and then 4 up to the end. A 4 among the codes would cut the row short on saving.
    void codes(const char *, int (&rows)[10][12])
    {
        for (int d = 0; d < 10; ++d)
            for (int p = 0; p < 12; ++p)
                rows[d][p] = p <= d ? ((d + p) % 4 == 3 ? 5 : (d + p) % 4) : 4;
    }
    // Empties the list first, because the defaults would otherwise stay in front of the new types.
    // removeNode unlinks the node and hands back its record, which is then released separately.
    void materials(const char *, const char *, const char *, col_list &types)
    {
        while (types.count > 0)
            delete_material_type(static_cast<MaterialType *>(types.removeNode(types.first)));
        types.append(new_material_type("Cordovan", 0.3));
        types.append(new_material_type("*", 0.125));
    }
};

// The test framework builds a new fixture for each test, so the folder and the captured log are
// not shared between tests. The path only names a file; it does not exist until a test writes it.
class PrefsFile : public testing::Test {
protected:
    TempFolder dir_;
    LogCapture log_;
    std::string path() const { return dir_.file("korvel.rc"); }
};

// ---------------------------------------------------------------- defaults

TEST(PrefsDefaults, TheValuesOfAFreshObject)
{
    VPrefs p;
    EXPECT_EQ(p.save_flag, 0);
    EXPECT_EQ(p.printer_queue, "lpt1:");
    EXPECT_EQ(p.plexon_cmd, "plexon");
    EXPECT_NE(strstr(p.dxf_importers.c_str(), "Crispin=galdric:"), nullptr);
    EXPECT_EQ(strstr(p.dxf_importers.c_str(), ".exe"), nullptr);
    EXPECT_EQ(p.digitizer_format, "%f,%f,A%*c%x");
    EXPECT_EQ(p.password, "");
    EXPECT_FALSE(p.logged_in);
    EXPECT_EQ(p.length_units, 1);
    EXPECT_EQ(p.area_units, 92903.04);
    EXPECT_EQ(p.close_dist, 2);
    EXPECT_EQ(p.grading_last_len_incr, 6.66);
    EXPECT_EQ(p.toolbar_display_mode, 2);
    EXPECT_FALSE(p.printer_calibration_mode);
    EXPECT_FALSE(p.scanner_calibration_mode);
    EXPECT_STREQ(p.lengthUnitName(), "mm");
    EXPECT_STREQ(p.areaUnitName(), "ft2");
    EXPECT_STREQ(p.dxfImportUnitName(), "Millimeters");
    ASSERT_EQ(p.material_type_list.count, 17);
    EXPECT_STREQ(static_cast<MaterialType *>(p.material_type_list.first->data)->name, "*");
    EXPECT_STREQ(static_cast<MaterialType *>(p.material_type_list.last()->data)->name, "Interlining");
    // Only six columns are given, and the language fills the rest with zeros: {0, 4} is really 0,
    // 4, 0, 0, 0, 0. Those zeros are padding and not expected codes.
    const int rows[10][6] = {{0, 4}, {1, 4}, {1, 1, 4}, {1, 1, 1, 4}, {1, 1, 1, 1, 4},
                             {2, 4}, {2, 1, 4}, {2, 1, 1, 4}, {2, 1, 1, 1, 4}, {2, 1, 1, 1, 1, 4}};
    for (int d = 0; d < 10; ++d) {
        bool ended = false;
        for (int q = 0; q < 12; ++q) {
            // Once a 4 has been met, each later position must be 4 as well, which keeps the
            // padding zeros out of the comparison. Row 2, {1, 1, 4}, expects 1, 1 and then 4 in
            // positions 2 to 11.
            int want = ended ? 4 : (q < 6 ? rows[d][q] : 4);
            if (want == 4)
                ended = true;
            EXPECT_EQ(p.grading_code_symbols[d][q], want) << d << "," << q;
        }
    }
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(p.cut_tool_compensation[t], 0);
}

TEST(PrefsUnits, NamesAndFactors)
{
    VPrefs p;
    struct Case {
        const char *name;
        double length;
        double area;
        int dxf;
    };
    // Each name goes to all three setters, so a name known to one of them also tests the fallback
    // of the others. "cm" gives length 10, but area falls back to square feet (304.8 x 304.8 =
    // 92903.04 square millimetres) and the import unit to 0. An unknown length name gives 25.4,
    // the inch. The object is reused, so a fallback must really assign and not leave the previous
    // value.
    const Case cases[] = {
        {"mm", 1, 92903.04, 0}, {"cm", 10, 92903.04, 0}, {"inch", 25.4, 92903.04, 0},
        {"m2", 25.4, 1000000, 0}, {"dm2", 25.4, 10000, 0}, {"Millimeters", 25.4, 92903.04, 1},
        {"Centimeters", 25.4, 92903.04, 2}, {"Inches", 25.4, 92903.04, 3}, {"", 25.4, 92903.04, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.setLengthUnits(c.name);
        p.setAreaUnits(c.name);
        p.setDxfImportUnits(c.name);
        EXPECT_EQ(p.length_units, c.length);
        EXPECT_EQ(p.area_units, c.area);
        EXPECT_EQ(p.dxf_import_units, c.dxf);
    }
    // A null name is accepted and treated like an unknown one.
    p.setLengthUnits(nullptr);
    EXPECT_EQ(p.length_units, 25.4);
    EXPECT_STREQ(p.lengthUnitName(), "in");
    // The name functions work backwards from the stored number, so setting the field directly is
    // enough: 10000 square millimetres are one square decimetre.
    p.area_units = 10000;
    EXPECT_STREQ(p.areaUnitName(), "dm2");
    // 0 is what the setter stores for an unknown name, and it reads back as "Inches", the name
    // that also belongs to 3.
    p.dxf_import_units = 0;
    EXPECT_STREQ(p.dxfImportUnitName(), "Inches");
}

TEST(PrefsMaterials, SetMaterialTypesCopiesTheWorkingList)
{
    VPrefs p;
    col_list work(0);
    work.append(new_material_type("Suede", 0.1));
    work.append(new_material_type("*", 0.2));
    // Replaces the 17 default types instead of adding to them, hence the count of 2 below.
    p.setMaterialTypes(&work);
    ASSERT_EQ(p.material_type_list.count, 2);
    MaterialType *first = static_cast<MaterialType *>(p.material_type_list.first->data);
    EXPECT_STREQ(first->name, "Suede");
    EXPECT_NE(first, work.first->data);  // copies, not the shell's records
    // Releases the source records while the preferences stay in use. The name checked afterwards
    // must therefore be a copy too, not only the record that holds it.
    while (work.count > 0)
        delete_material_type(static_cast<MaterialType *>(work.removeNode(work.first)));
    EXPECT_STREQ(first->name, "Suede");

    // The no-argument form reads the shell's list.
    material_types.append(new_material_type("Felt", 0.5));
    // The count of 1 afterwards shows that a second call also drops the types set before it.
    p.setMaterialTypes();
    ASSERT_EQ(p.material_type_list.count, 1);
    EXPECT_DOUBLE_EQ(static_cast<MaterialType *>(p.material_type_list.first->data)->cons_corr, 0.5);
    // The shell's list is global, so it is emptied again for the tests that run later in this
    // process.
    while (material_types.count > 0)
        delete_material_type(static_cast<MaterialType *>(material_types.removeNode(material_types.first)));
}

TEST(PrefsTools, CompensationOnlyForToolsOneToFive)
{
    VPrefs p;
    // Gives each slot its own number, so that the result for tool 3 shows which slot was read.
    // Tools 6, -1 and 255 lie outside the six slots and must be answered with 0 without indexing
    // the array.
    for (int t = 0; t < 6; ++t)
        p.cut_tool_compensation[t] = t;
    EXPECT_EQ(p.toolCompensation(0), 0);
    EXPECT_EQ(p.toolCompensation(3), 3);
    EXPECT_EQ(p.toolCompensation(6), 0);
    EXPECT_EQ(p.toolCompensation(-1), 0);
    EXPECT_EQ(p.toolCompensation(255), 0);
}

// ---------------------------------------------------------------- the stored keys

TEST(PrefsSave, KeysTypesAndIndexesInFileOrder)
{
    VPrefs p;
    p.grading_code_symbols[3][0] = 4;  // an emptied row writes no positions
    p.grading_code_symbols[3][1] = 4;
    p.grading_code_symbols[3][2] = 4;
    // The caller owns the returned list and deletes it at the end of the test.
    storable_attr_list *list = p.save();
    std::vector<std::string> got;
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        storable_attr *a = static_cast<storable_attr *>(node->data);
        // Builds one line per attribute from name, type and whichever indexes are set; a negative
        // index means none. Examples are "save"-style plain keys such as "show_grid:bool",
        // "cut_tool_compensation:double[1]" and "grading_code_symbols:int[4,3]".
        std::string k = std::string(a->name) + ":" + a->type;
        if (a->index >= 0)
            k += "[" + std::to_string(a->index) + (a->subindex >= 0 ? "," + std::to_string(a->subindex) : "") + "]";
        got.push_back(k);
    }
    std::vector<std::string> want = {
        "userver_url:string", "username:string", "printer_queue:string", "cut_cmd:string", "plexon_cmd:string",
        "font_path:string", "dxf_importers:string", "ext_importer:string", "ext_exporter:string",
        "ext_nesting:string", "digitizer_device:string", "digitizer_format:string", "reports_lang:string",
        "default_font:string", "text_is_latin1:bool", "length_units:double", "area_units:double",
        "dxf_import_units:int", "export_notool:bool", "digitizer_resolution:double", "plt_file_resolution:double",
        "grid_snap:double", "line_snap:double", "pick_dist:double", "close_dist:double", "filter_dist:double",
        "vect_filter_dist:double", "printer_real_length:double", "printer_real_width:double",
        "printer_measured_length:double", "printer_measured_width:double", "draw_part_names:bool",
        "draw_grading_sizes:bool", "drawing_tool:int", "native_scanner_interface:bool",
        "scanner_real_length:double", "scanner_real_width:double", "scanner_measured_length:double",
        "scanner_measured_width:double", "scanner_auto_size:bool", "scanner_min_x:double", "scanner_max_x:double",
        "scanner_min_y:double", "scanner_max_y:double", "scanner_filter:double", "scanner_fixed_radius:double",
        "scanner_detect_holes:bool", "scanner_fixed_holes:bool", "scanner_brightness:double",
        "scanner_contrast:double", "page_width:double", "page_height:double", "top_margin:double",
        "left_margin:double", "right_margin:double", "bottom_margin:double", "landscape:bool", "printer_fill:bool",
        "printer_paper_side:bool", "printer_mode_ps:bool", "entry_point_mode:int", "max_nesting_strip:double",
        "reinforcement_height:double", "reinforcement_start:double"};
    for (int t = 1; t <= 5; ++t)
        want.push_back("cut_tool_compensation:double[" + std::to_string(t) + "]");
    for (const char *k :
         {"cut_separation_gap:double", "cut_symmetrics:bool", "cut_break_lines:bool", "cut_break_tool:int",
          "cut_break_length:double", "cut_break_separation:double", "show_ruler:bool", "show_grid:bool",
          "snap_to_grid:bool", "snap_to_lines:bool", "show_file_toolbar:bool", "show_draw_toolbar:bool",
          "toolbar_display_mode:int", "def_parallel_dist:double", "def_margin_dist:double", "def_marker_dist:double",
          "def_marker_thickness:double", "def_hole_diameter:double", "def_hole_spacing:double",
          "def_hole_dist:double", "def_notch_width:double", "def_notch_deepness:double",
          "def_notch_roundcorners:double", "def_chanfer_dist:double", "def_arc_radius:double"})
        want.push_back(k);
    // The number of codes before the first 4 in each default row, since the closing 4 is not
    // written. Row 2, {1, 1, 4}, gives 2; row 3 would give 3 but was emptied above, so it gives 0.
    const int lengths[10] = {1, 1, 2, 0, 4, 1, 2, 3, 4, 5};
    for (int d = 0; d < 10; ++d)
        for (int q = 0; q < lengths[d]; ++q)
            want.push_back("grading_code_symbols:int[" + std::to_string(d) + "," + std::to_string(q) + "]");
    for (const char *k :
         {"grading_code_scale:double", "grading_code_spacing:double", "grading_code_half_spacing:double",
          "grading_code_side:bool", "grading_system:int", "grading_min:double", "grading_max:double",
          "grading_base:double", "grading_step:double", "grading_last_len:double", "grading_toe_len:double",
          "grading_last_len_incr:double", "grading_toe_len_incr:double", "cut_corner_angle:double",
          "check_consistency:bool", "default_parity:bool", "enable_extended_tools:bool", "enable_prop_editor:bool",
          "material_types_count:int"})
        want.push_back(k);
    // Name and correction alternate, one pair for each of the 17 default types, after the count
    // that was written before them.
    for (int k = 0; k < 17; ++k) {
        want.push_back("material_type:string[" + std::to_string(k) + "]");
        want.push_back("cons_corr:double[" + std::to_string(k) + "]");
    }
    EXPECT_EQ(got, want);
    delete list;
}

// ---------------------------------------------------------------- the file

TEST_F(PrefsFile, RoundTripOfEveryKey)
{
    VPrefs p;
    Scrambler scramble;
    p.visitKeys(scramble);
    // These four are not among the stored keys. They are moved off their defaults so that finding
    // the defaults again after reading proves they were not carried through the file.
    p.password = "secret-42";
    p.logged_in = true;
    p.printer_calibration_mode = true;
    p.scanner_calibration_mode = true;
    ASSERT_TRUE(write_prefs_file(&p, path()));

    {
        // The file is compressed like every document; read it plainly.
        storable_libxml_file io(path().c_str());
        storable *o = io.readSingle();
        ASSERT_NE(o, nullptr);
        delete o;
    }
    VPrefs *r = read_prefs_file(path());
    ASSERT_NE(r, nullptr);
    Snapshot want = snapshot(p), got = snapshot(*r);
    // The order is compared first, and the loop below then names the key whose value went astray.
    EXPECT_EQ(got.order, want.order);
    for (const std::string &key : want.order)
        EXPECT_EQ(got.values[key], want.values[key]) << key;
    EXPECT_EQ(r->password, "");
    EXPECT_FALSE(r->logged_in);
    EXPECT_FALSE(r->printer_calibration_mode);
    EXPECT_FALSE(r->scanner_calibration_mode);
    EXPECT_EQ(r->save_flag, 0);
    EXPECT_EQ(log_.text().find("Error"), std::string::npos) << log_.text();
    delete r;

    // The password is nowhere in the file.
    storable_libxml_file plain(dir_.file("plain.rc").c_str());
    // Compressed bytes would hide the password from a text search, so this copy is written
    // plainly.
    plain.compression = 0;
    ASSERT_TRUE(plain.writeOne(&p));
    std::string body = slurp(dir_.file("plain.rc"));
    EXPECT_EQ(body.find("secret-42"), std::string::npos);
    EXPECT_EQ(body.find("password"), std::string::npos);
    EXPECT_EQ(body.find("logged_in"), std::string::npos);
    EXPECT_EQ(body.find("calibration_mode"), std::string::npos);
    // Shows that the body really is readable text; on an empty or compressed file the searches
    // above would succeed without proving anything.
    EXPECT_NE(body.find("korvel_prefs"), std::string::npos);
}

// A preferences document holding the given attributes, as the program
// writes it (uncompressed here, which reads the same).
std::string prefs_document(const std::string &attributes, const char *class_id = "korvel_prefs")
{
    // The header counts itself, so one object makes num-objects 2. The attributes are inserted as
    // they are, so the caller must supply valid XML. The object's id of 5 shows that ids need not
    // follow on from the header's 0.
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file>"
                       "<object id=\"0\" class=\"STORABLE-HEADER\"><int name=\"num-objects\">2</int></object>"
                       "<object id=\"5\" class=\"") +
           class_id + "\">" + attributes + "</object></storable-file>\n";
}

TEST_F(PrefsFile, MissingKeysKeepTheirDefaults)
{
    spit(path(), prefs_document("<double name=\"length_units\">10.000000</double>"));
    VPrefs *r = read_prefs_file(path());
    VPrefs d;
    // The expected object is a default one with the single stored key changed, so the loop covers
    // both the key that was read and those left alone.
    d.length_units = 10;
    Snapshot want = snapshot(d), got = snapshot(*r);
    for (const std::string &key : want.order)
        EXPECT_EQ(got.values[key], want.values[key]) << key;
    delete r;
}

TEST_F(PrefsFile, GradingCodeRowsAndMaterialLists)
{
    struct Case {
        const char *name;
        std::string attributes;
        int row1[12];
        std::vector<std::string> materials;  // empty: the 17 defaults
    };
    // Writes the codes at subindexes 0, 1, 2 and so on, without a closing 4; the reader has to
    // supply that.
    auto row = [](int d, std::vector<int> v) {
        std::string s;
        for (size_t q = 0; q < v.size(); ++q)
            s += "<int name=\"grading_code_symbols\" index=\"" + std::to_string(d) + "\" subindex=\"" +
                 std::to_string(q) + "\">" + std::to_string(v[q]) + "</int>";
        return s;
    };
    // With corr false the correction is left out, which makes the entry incomplete.
    auto material = [](int k, const char *name, bool corr) {
        std::string s = std::string("<string name=\"material_type\" index=\"") + std::to_string(k) + "\">" + name +
                        "</string>";
        if (corr)
            s += "<double name=\"cons_corr\" index=\"" + std::to_string(k) + "\">0.300000</double>";
        return s;
    };
    // A row is read up to its first missing position: with 2 at 0 and 3 at 2, position 1 ends it
    // and the 3 is dropped. If position 0 is missing, the default row stays. For materials, an
    // incomplete entry is skipped and the next ones are still read, giving A and C. The stored
    // count is only an upper limit, so two thousand million with one entry must yield one type.
    const Case cases[] = {
        {"row written as 1, 1", row(1, {1, 1}), {1, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {}},
        {"row with a gap", row(1, {2}) + "<int name=\"grading_code_symbols\" index=\"1\" subindex=\"2\">3</int>",
         {2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {}},
        {"row without its first position keeps the default",
         "<int name=\"grading_code_symbols\" index=\"1\" subindex=\"1\">2</int>", {1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
         {}},
        {"count 0 keeps the defaults", "<int name=\"material_types_count\">0</int>" + material(0, "X", true),
         {1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {}},
        {"count 3, one correction missing",
         "<int name=\"material_types_count\">3</int>" + material(0, "A", true) + material(1, "B", false) +
             material(2, "C", true),
         {1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {"A", "C"}},
        {"count 2 without entries", "<int name=\"material_types_count\">2</int>",
         {1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {"-"}},
        {"a huge count", "<int name=\"material_types_count\">2000000000</int>" + material(0, "Only", true),
         {1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, {"Only"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        spit(path(), prefs_document(c.attributes));
        VPrefs *r = read_prefs_file(path());
        for (int q = 0; q < 12; ++q)
            EXPECT_EQ(r->grading_code_symbols[1][q], c.row1[q]) << q;
        if (c.materials.empty()) {
            EXPECT_EQ(r->material_type_list.count, 17);
        } else if (c.materials[0] == "-") {
            EXPECT_EQ(r->material_type_list.count, 0);
        } else {
            // Stops the test on a wrong count, because the loop below follows the links by the
            // number of expected names and would run past the end of a shorter list.
            ASSERT_EQ(r->material_type_list.count, static_cast<int>(c.materials.size()));
            col_node *node = r->material_type_list.first;
            for (const std::string &name : c.materials) {
                EXPECT_EQ(static_cast<MaterialType *>(node->data)->name, name);
                node = node->next;
            }
        }
        delete r;
    }
}

TEST_F(PrefsFile, LongTextsAreKeptWhole)
{
    std::string queue(600, 'q');
    std::string path_text(3000, 'p');
    spit(path(), prefs_document("<string name=\"printer_queue\">" + queue + "</string><string name=\"font_path\">" +
                                path_text + "</string>"));
    VPrefs *r = read_prefs_file(path());
    EXPECT_EQ(r->printer_queue, queue);
    EXPECT_EQ(r->font_path, path_text);
    // Writes the long text back and reads it again, so that both directions are tested and not
    // only the reading of a document made by hand.
    ASSERT_TRUE(write_prefs_file(r, path()));
    delete r;
    r = read_prefs_file(path());
    EXPECT_EQ(r->font_path, path_text);
    delete r;
}

TEST_F(PrefsFile, BrokenOrForeignFilesAreKeptAside)
{
    struct Case {
        const char *name;
        std::string content;
    };
    const Case cases[] = {
        {"not XML", "this is not a preferences file"},
        {"truncated", prefs_document("<double name=\"length_units\">10.0").substr(0, 150)},
        {"another class", prefs_document("<double name=\"length_units\">10.000000</double>", "polyline")},
        {"two objects",
         "<?xml version=\"1.0\"?><storable-file><object id=\"0\" class=\"STORABLE-HEADER\">"
         "<int name=\"num-objects\">3</int></object><object id=\"1\" class=\"korvel_prefs\"></object>"
         "<object id=\"2\" class=\"korvel_prefs\"></object></storable-file>"},
        // A model whose property table, part, size and line point at one
        // another: each goes once.
        {"a model document", slurp(QUENDAL_SOURCE_DIR "/tests/fixtures/read/prefs-holding-model.rc")},
        {"a document of many classes", slurp(QUENDAL_SOURCE_DIR "/tests/fixtures/read/documents-sharing-a-part.vmd")},
    };
    // Counts the storable objects alive before any reading. Each round may add only the returned
    // preferences, which are deleted at its end, so the same base holds for all cases.
    int live = storable_objects->count;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        spit(path(), c.content);
        VPrefs *r = read_prefs_file(path());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->length_units, 1);  // the defaults
        EXPECT_EQ(storable_objects->count, live + 1);  // nothing read is left behind
        EXPECT_FALSE(exists(path()));
        // The kept copy has the exact bytes of this round's file, which also means that a copy
        // kept from the round before is replaced.
        EXPECT_EQ(slurp(path() + ".bad"), c.content);
        EXPECT_NE(log_.text().find("Error reading preferences file !"), std::string::npos);
        // At exit the defaults are written; the kept file stays.
        EXPECT_TRUE(write_prefs_file(r, path()));
        EXPECT_EQ(slurp(path() + ".bad"), c.content);
        delete r;
        remove(path().c_str());
    }
}

TEST_F(PrefsFile, MissingFileGivesDefaultsAndKeepsNothing)
{
    // A missing file is logged like an unreadable one, but there is nothing to set aside, so no
    // ".bad" file may appear.
    VPrefs *r = read_prefs_file(path());
    EXPECT_EQ(r->length_units, 1);
    EXPECT_FALSE(exists(path() + ".bad"));
    EXPECT_NE(log_.text().find("Error reading preferences file !"), std::string::npos);
    delete r;
}

TEST_F(PrefsFile, AnUnreadableFileThatCannotBeKeptIsNotOverwritten)
{
    // A folder in the way of "korvel.rc.bad" makes keeping the file fail.
    ASSERT_EQ(mkdir((path() + ".bad").c_str(), 0755), 0);
    // With a file inside, the folder cannot be removed as an empty one could be, so the obstacle
    // stays in place.
    spit(path() + ".bad/inside", "x");
    spit(path(), "garbage");
    VPrefs *r = read_prefs_file(path());
    EXPECT_EQ(r->length_units, 1);
    EXPECT_NE(log_.text().find("cannot keep"), std::string::npos);
    // The unreadable file is still the only copy of its content, so the write must refuse and
    // leave it there.
    EXPECT_FALSE(write_prefs_file(r, path()));
    EXPECT_EQ(slurp(path()), "garbage");
    delete r;
}

TEST_F(PrefsFile, AFailedWriteLeavesTheOldFile)
{
    VPrefs p;
    ASSERT_TRUE(write_prefs_file(&p, path()));
    std::string before = slurp(path());
    // Writing does not create missing folders, so this path fails, and the file written before
    // must not be touched by it.
    EXPECT_FALSE(write_prefs_file(&p, dir_.file("no/such/folder/korvel.rc")));
    EXPECT_EQ(slurp(path()), before);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(system(("test $(ls -A '" + dir_.path() + "' | wc -l) -eq 1").c_str()), 0);
}

// The same file as the one written before: whatever fails (a full disk part
// way, the close, the rename), the write says so and the old file stays
// byte for byte, for root too.
TEST_F(PrefsFile, AFailedWriteOverTheSameFileLeavesItByteForByte)
{
    // The fault setting is global. The destructor clears it even when an ASSERT leaves the test
    // early, so later tests do not inherit a failing write.
    struct FaultGuard {
        ~FaultGuard() { storable_write_fault_injected = storable_write_fault(); }
    } guard;
    VPrefs p;
    p.grid_snap = 2.5;
    ASSERT_TRUE(write_prefs_file(&p, path()));
    const std::string before = slurp(path());
    // A different value makes the new content differ from the old, so that a replaced file could
    // not pass for the untouched one.
    p.grid_snap = 7.5;
    // Covers failure before the first byte, half way through, on closing and on the final rename,
    // so the old file is checked at each stage of replacing it.
    const std::pair<storable_write_fault::place, size_t> faults[] = {
        {storable_write_fault::after_bytes, 0},
        {storable_write_fault::after_bytes, before.size() / 2},
        {storable_write_fault::on_close, 0},
        {storable_write_fault::on_rename, 0},
    };
    for (const auto &f : faults) {
        SCOPED_TRACE(std::to_string(f.first) + " " + std::to_string(f.second));
        storable_write_fault_injected.where = f.first;
        storable_write_fault_injected.bytes = f.second;
        EXPECT_FALSE(write_prefs_file(&p, path()));
        // Cleared before the checks and again before the next round, so that only the one write
        // above is affected.
        storable_write_fault_injected = storable_write_fault();
        EXPECT_EQ(slurp(path()), before);
        // ls -A also lists hidden names, so a temporary file left behind would make the count 2.
        EXPECT_EQ(system(("test $(ls -A '" + dir_.path() + "' | wc -l) -eq 1").c_str()), 0);
    }
    EXPECT_NE(log_.text().find("Error writing preferences file " + path() + " !"), std::string::npos);
    // The same object now writes successfully, which shows that a failed write does not block
    // later ones.
    ASSERT_TRUE(write_prefs_file(&p, path()));
    EXPECT_NE(slurp(path()), before);
}

TEST(PrefsPath, UserProfileOrConfigFolder)
{
    TempFolder dir;
    {
        EnvOverride profile("USERPROFILE", dir.file("profile").c_str());
        // With USERPROFILE the file lies directly in that folder, without a korvel subfolder.
        // Asking for the path also creates the folder.
        EXPECT_EQ(prefs_file_path(), dir.file("profile") + "/korvel.rc");
        EXPECT_TRUE(exists(dir.file("profile")));
    }
    {
        EnvOverride profile("USERPROFILE", nullptr);
        EnvOverride config("XDG_CONFIG_HOME", dir.file("config").c_str());
        EXPECT_EQ(prefs_file_path(), dir.file("config") + "/korvel/korvel.rc");
        EXPECT_TRUE(exists(dir.file("config/korvel")));
    }
    {
        // An empty USERPROFILE counts as not set, and without XDG_CONFIG_HOME the path is built
        // from HOME and .config. Nothing here makes the home folder beforehand, so all three
        // levels have to be created.
        EnvOverride profile("USERPROFILE", "");
        EnvOverride config("XDG_CONFIG_HOME", nullptr);
        EnvOverride home("HOME", dir.file("home").c_str());
        EXPECT_EQ(prefs_file_path(), dir.file("home") + "/.config/korvel/korvel.rc");
        EXPECT_TRUE(exists(dir.file("home/.config/korvel")));
    }
}

// A user without a home folder (HOME unset or relative, no entry in the
// password database) has no preferences file: the defaults are used and
// nothing is written, neither at the top of the file system nor beside
// the working folder.  Run as such a user in a child; where the user cannot
// be changed (not root, or the call refused) there is no such user to be.
TEST(PrefsPath, NoFileWithoutAHomeFolder)
{
    // 0 means none found yet, which is unambiguous because the search covers only the hundred ids
    // from 54321 to 54420.
    uid_t homeless = 0;
    for (uid_t uid = 54321; uid < 54421 && !homeless; ++uid)
        if (!getpwuid(uid))
            homeless = uid;
    if (!homeless)
        GTEST_SKIP() << "every user id tried has a password entry";
    TempFolder dir;
    // Open to all, so that the child could create a folder here under its new user. Otherwise the
    // check for "relative" would pass merely because permission was missing.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // the child's working folder
    // Output still buffered would be copied into the child by fork and might be printed twice.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups and group id go first, since after setuid the process no longer has the right to
        // change them. Status 77 means the change is not permitted here and turns into a skip in
        // the parent; 76 and 75 are other setup errors and fail the test.
        if (setgroups(0, nullptr) != 0 || setgid(homeless) != 0 || setuid(homeless) != 0)
            _exit(errno == EPERM || errno == ENOSYS ? 77 : 76);
        if (chdir(dir.path().c_str()) != 0)
            _exit(75);
        unsetenv("USERPROFILE");
        unsetenv("XDG_CONFIG_HOME");
        int faults = 0;
        // The null entry stands for HOME unset. The loop ends with HOME as "relative", and the
        // reading and writing below run in that state.
        for (const char *home : {static_cast<const char *>(nullptr), "", "relative"}) {
            if (home)
                setenv("HOME", home, 1);
            else
                unsetenv("HOME");
            if (!prefs_file_path().empty())
                faults |= 1;
        }
        // The path is empty here; reading must still return an object with defaults, and writing
        // to it must report failure.
        VPrefs *defaults = read_prefs_file(prefs_file_path());
        if (!defaults)
            faults |= 2;
        else if (write_prefs_file(defaults, prefs_file_path()))
            faults |= 4;
        if (exists("relative") || exists("/.config/korvel"))
            faults |= 8;
        // The bits add up, so 5 would mean both a path and a written file. The largest sum is 15,
        // clear of the setup codes 75 to 77. _exit leaves without running the exit handlers
        // inherited from the test program.
        _exit(faults);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to interpret, so a crash fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "the user cannot be changed here (not root, or the call is refused)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 a path, 2 no defaults, 4 written, 8 a folder made";
}

}  // namespace
