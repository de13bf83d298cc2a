// The model reports on small models made here: the PostScript report read
// back with Ghostscript's text device (texts, grid positions, page breaks),
// the HTML report data checked with xmllint, and the per-part figures both
// share.  Nothing here needs a display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "model.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "print_colors.h"
#include "printer.h"
#include "report.h"
#include "report_figures.h"
#include "report_test_support.h"
#include "shell.h"
#include "size_table.h"

using namespace reporttest;

namespace {

class Report : public ::testing::Test {
protected:
    VCAMModel *model = nullptr;
    std::string dir;

    void SetUp() override
    {
        if (!prefs)
            prefs = new VPrefs;
        prefs->area_units = 10000;
        prefs->length_units = 1;
        prefs->printer_fill = false;
        model = new VCAMModel;
        set_text(model->model->reference, "M-100");
        dir = quendal::temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
        quendal::remove_tree(dir);
        quendal::make_folders(dir);
    }
    void TearDown() override
    {
        delete model;
        quendal::remove_tree(dir);
    }

    // The PostScript report of the model, as a file.
    std::string print(const std::string &name = "report.ps")
    {
        std::string path = dir + "/" + name;
        VPSPrinter printer(path.c_str());
        EXPECT_FALSE(printer.error);
        VReport report(model, &printer);
        EXPECT_TRUE(report.printModel());
        EXPECT_TRUE(printer.close());
        return path;
    }
    std::vector<shown_text> printed_texts()
    {
        return shown_texts(print(), dir + "/report.txt");
    }

    // The HTML report data of the model, as text.
    std::string export_html(const std::string &name = "report.html")
    {
        std::string path = dir + "/" + name;
        VASCIIPrinter printer(path.c_str());
        EXPECT_FALSE(printer.error);
        VReport report(model, &printer);
        EXPECT_TRUE(report.exportHtml());
        EXPECT_TRUE(printer.close());
        return read_file(path);
    }

    // A model of `materials` parts, each of its own material, named "P0",
    // "P1" ...
    void parts_in_own_materials(int materials)
    {
        for (int i = 0; i < materials; ++i) {
            std::string name = "P" + std::to_string(i), material = "Mat" + std::to_string(i);
            add_part(model, name.c_str(), material.c_str(), 50);
        }
    }
};

void expect_at(const shown_text *t, double column, double row, int page = 1)
{
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->column, column, 0.35) << t->text;
    EXPECT_NEAR(t->row, row, 0.35) << t->text;
    EXPECT_EQ(t->page, page) << t->text;
}

// ---------------------------------------------------------------- header

TEST_F(Report, HeaderRowsStandOnTheGrid)
{
    set_text(model->client, "Client Co");
    set_text(model->order, "Order 77");
    model->model->base_gradingsystem = 1;
    VCAMGrading *table = model->grading_table;
    table->min = 36;
    table->base = 40;
    table->max = 46;
    table->step = 0.5;
    ASSERT_TRUE(table->generateSizes());
    add_part(model, "Vamp", "Leather", 100, 1.5, true);
    add_part(model, "Quarter", "Leather", 80, 2, false);

    std::vector<shown_text> texts = printed_texts();
    double n = 260 * 0.9 / 66;
    struct {
        const char *text;
        double column, row, size;
    } cases[] = {
        {"Model:", 1, 2, 2 * n},
        {"M-100", 14, 2, 2 * n},
        {"Client:", 1, 3, n},
        {"Client Co", 14, 3, n},
        {"Order:", 1, 4, n},
        {"Order 77", 14, 4, n},
        {"Date: ", 40, 4, n},
        {"Grading Range:", 1, 5, n},
        {"36.0 / 40.0 / 46.0  Step 0.5", 14, 5, n},
        {"Grading System: UK", 40, 5, n},
        {"Number of parts:", 1, 6, n},
        {" (1 symmetric)", 20, 6, n},
        {"Material uses (size 40.0):", 1, 7, n},
        {"Material name:", 5, 8, n},
        {"Real area (dm2):", 30, 8, n},
        {"Est. Consumption (dm2):", 46, 8, n},
        {"Q/m2", 66, 8, n},
        {"Leather", 5, 9, n},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const shown_text *t = find_text(texts, c.text);
        expect_at(t, c.column, c.row);
        if (t) {
            EXPECT_NEAR(t->size, c.size, 0.15);
        }
    }
    // Two parts, one symmetric.
    EXPECT_EQ(row_text(texts, 1, 6), "Number of parts: 2 (1 symmetric)");
    // Leather: 1 dm² x 3 pieces (mult 1.5 mirrored) + 0.64 dm² x 2.
    EXPECT_NE(row_text(texts, 1, 9).find("Leather 4.2800"), std::string::npos) << row_text(texts, 1, 9);
    // The mirrored part's Area line counts 3 pieces.
    const shown_text *vamp = find_text(texts, "Vamp");
    ASSERT_NE(vamp, nullptr);
    EXPECT_EQ(row_text(texts, 1, vamp->row + 5), "Area: 1.0000 x 3 = 3.0000 dm2");
    EXPECT_EQ(row_text(texts, 1, vamp->row + 3), "Quantity: 1.5 Mirror: Yes");
}

TEST_F(Report, GradingTableWithoutSizesPrintsZeroesAndStepOne)
{
    add_part(model, "Vamp", "Leather");
    ASSERT_EQ(model->grading_table->n_sizes, 0);
    std::vector<shown_text> texts = printed_texts();
    expect_at(find_text(texts, "0.0 / 0.0 / 0.0 Step 1"), 14, 5);
    expect_at(find_text(texts, "Material uses (size 0.0):"), 1, 7);
    // Any other size system than 1 to 3 is Europe.
    expect_at(find_text(texts, "Grading System: Europe"), 40, 5);
}

// ---------------------------------------------------------------- part blocks

TEST_F(Report, PartBlockRowsAndFigures)
{
    VCAMPart *part = add_part(model, "Vamp (left) \\ 1", "Leather", 100);
    part->part->rotation[0] = point3d(0, 1, 0);
    part->part->rotation[1] = point3d(0, 0, 0);
    part->part->rot_tolerance = 5;
    part->base_spart->lines.append(square(10, 10, 20, 2, 1));
    part->base_spart->lines.append(open_line({{50, 50, 0}, {60, 50, 0}}, 1, 2));
    // The outline is cut with tool 1 as well: tool 1 cuts 400 + 80 mm, and
    // each four-point square has two inner corners.
    static_cast<VPolyline *>(part->base_spart->lines.first->data)->flags |= 1;
    set_text(part->notes, "Cut on the grain");
    add_part(model, "Lining", "Pig");

    std::vector<shown_text> texts = printed_texts();
    const int p = 16 + 2;  // two material rows
    expect_at(find_text(texts, "Part ref:"), 1, p);
    const shown_text *name = find_text(texts, "Vamp (left) \\ 1");
    expect_at(name, 14, p);
    if (name) {
        EXPECT_NEAR(name->size, 1.25 * 260 * 0.9 / 66, 0.15);
    }
    EXPECT_EQ(row_text(texts, 1, p + 1), "Material: Leather");
    EXPECT_EQ(row_text(texts, 1, p + 2), "Quality: 0 Special: 0");
    EXPECT_EQ(row_text(texts, 1, p + 3), "Quantity: 1 Mirror: No");
    EXPECT_EQ(row_text(texts, 1, p + 4), "Rotations: 90.0 / 0.0 +- 5.0 Deg");
    EXPECT_EQ(row_text(texts, 1, p + 5), "Area: 1.0000 x 1 = 1.0000 dm2");
    EXPECT_EQ(row_text(texts, 1, p + 7),
              "Perimeters: T1: 480.0000 T2: 10.0000 T3: 0.0000 T4: 0.0000 T5: 0.0000 mm");
    EXPECT_EQ(row_text(texts, 1, p + 8), "Entry/Corners: T1:02/04 - T2:01/00 - T3:00/00 - T4:00/00 - T5:00/00");
    EXPECT_EQ(row_text(texts, 1, p + 9), "Annotation: Cut on the grain");
    // The next block: 10 rows on, after its separator.
    expect_at(find_text(texts, "Lining"), 14, p + 11);
    EXPECT_EQ(row_text(texts, 1, p + 11 + 9), "");
    // The footer below the printable area.
    expect_at(find_text(texts, "Model M-100 - pag. 1"), 4, 67);
}

TEST_F(Report, QualityAndSpecialQualityByCase)
{
    struct {
        const char *name;
        int sp_layer;
        int first_layer;  // layer of the only line; -1: no lines
        const char *row;
    } cases[] = {
        {"Default", 32, 3, "Quality: 3 Special: 0"},
        {"NoSpecial", 0, 2, "Quality: 2"},
        {"High", 35, 1, "Quality: 1 Special: 3"},
        {"Empty", 32, -1, "Quality: 6 Special: 0"},
    };
    for (const auto &c : cases) {
        VCAMPart *part = add_part(model, c.name, "Leather", 0);
        part->part->sp_layer = c.sp_layer;
        if (c.first_layer >= 0) {
            part->base_spart->lines.append(square(0, 0, 10, c.first_layer));
            part->base_spart->lines.append(square(20, 0, 10, 6));
        }
    }
    std::vector<shown_text> texts = printed_texts();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const shown_text *t = find_text(texts, c.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(row_text(texts, t->page, t->row + 2), c.row);
    }
}

// A row counter of 56 still gets a separator and its block at row 57; one
// of 57 moves the block to a new page at row 1 without a separator.  With k
// material rows the counter before part j is 15 + k + 11 j.
TEST_F(Report, PageBreaksAfterRow56)
{
    struct {
        int materials, part, page;
        double row;
    } cases[] = {
        {8, 2, 1, 46},  // counter 45
        {8, 3, 1, 57},  // counter 56
        {8, 4, 2, 1},   // counter 67
        {9, 3, 2, 1},   // counter 57
        {9, 4, 2, 12},
    };
    for (int materials : {8, 9}) {
        SCOPED_TRACE(materials);
        delete model;
        model = new VCAMModel;
        parts_in_own_materials(materials);
        std::string path = print("breaks" + std::to_string(materials) + ".ps");
        std::vector<shown_text> texts = shown_texts(path, dir + "/breaks.txt");
        std::string ps = read_file(path);
        for (const auto &c : cases) {
            if (c.materials != materials)
                continue;
            std::string name = "P" + std::to_string(c.part);
            SCOPED_TRACE(name);
            const shown_text *t = nullptr;
            for (const shown_text &s : texts)
                if (s.text == name)
                    t = &s;
            expect_at(t, 14, c.row, c.page);
        }
        EXPECT_EQ(count_of(ps, "%%Page: "), 2);
        EXPECT_NE(ps.find("%%Pages: 2\n"), std::string::npos);
        EXPECT_EQ(count_of(ps, " - pag. 1) show"), 1);
        EXPECT_EQ(count_of(ps, " - pag. 2) show"), 1);
        // The separator of a counter of 56 (at 55.8) is there; none on the second page at row 0.8.
        char separator[96];
        snprintf(separator, sizeof separator, "15 %lg moveto\n195 %lg lineto\nclosepath\n", 275 - 260 * 55.8 / 66,
                 275 - 260 * 55.8 / 66);
        EXPECT_EQ(count_of(ps, separator), materials == 8 ? 1 : 0);
        snprintf(separator, sizeof separator, "15 %lg moveto\n195 %lg lineto\nclosepath\n", 275 - 260 * 0.8 / 66,
                 275 - 260 * 0.8 / 66);
        EXPECT_EQ(count_of(ps, separator), 0);
    }
}

// ---------------------------------------------------------------- notes

TEST_F(Report, NotesShowTheirFirstEightLinesEachWhole)
{
    add_part(model, "Vamp", "Leather");
    std::string long_line(3000, 'Q');
    std::string notes;
    for (int i = 1; i <= 10; ++i)
        notes += (i == 3 ? "line3 " + long_line : "line" + std::to_string(i)) + "\n";
    set_text(model->notes, notes.c_str());

    std::string path = print();
    std::vector<shown_text> texts = shown_texts(path, dir + "/notes.txt");
    const int r = 9 + 1;
    expect_at(find_text(texts, "Notes:"), 1, r);
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        const shown_text *t = find_text(texts, "line" + std::to_string(i));
        expect_at(t, 8, r + 0.75 * (i - 1));
        if (t) {
            EXPECT_NEAR(t->size, 0.75 * 260 * 0.9 / 66, 0.15);
        }
    }
    EXPECT_EQ(find_text(texts, "line9"), nullptr);
    EXPECT_EQ(find_text(texts, "line10"), nullptr);
    // The long line reaches the page whole, not cut at any buffer size.
    std::string ps = read_file(path);
    for (size_t at = ps.find(") show\n("); at != std::string::npos; at = ps.find(") show\n(", at))
        ps.erase(at, 8);
    EXPECT_NE(ps.find("(line3 " + long_line + ") show"), std::string::npos);
    // The first part block still starts at row 16 + the material rows.
    expect_at(find_text(texts, "Part ref:"), 1, 17);
}

TEST_F(Report, NoNotesKeepTheBracketsAndTheLabel)
{
    add_part(model, "Vamp", "Leather");
    std::string path = print();
    std::vector<shown_text> texts = shown_texts(path, dir + "/nonotes.txt");
    expect_at(find_text(texts, "Notes:"), 1, 10);
    // Two four-point brackets of the notes box, plus the frame.
    std::string ps = read_file(path);
    char left[64];
    snprintf(left, sizeof left, "%lg %lg moveto\n", 15 + 180 * 7.5 / 84, 275 - 260 * 9.4 / 66);
    EXPECT_EQ(count_of(ps, left), 1);
}

// ---------------------------------------------------------------- units

TEST_F(Report, UnitNamesByPreference)
{
    struct {
        double value;
        const char *name;
    } areas[] = {{1000000, "m2"}, {92903.04, "ft2"}, {10000, "dm2"}, {12345, "dm2"}, {100, "dm2"}},
      lengths[] = {{1, "mm"}, {10, "cm"}, {25.4, "in"}, {2, "in"}};
    for (const auto &c : areas)
        EXPECT_STREQ(area_unit_name(c.value), c.name) << c.value;
    for (const auto &c : lengths)
        EXPECT_STREQ(length_unit_name(c.value), c.name) << c.value;
    EXPECT_STREQ(grading_system_name(2), "USA");
    EXPECT_STREQ(grading_system_name(3), "MX");
    EXPECT_STREQ(grading_system_name(7), "Europe");
}

TEST_F(Report, AreasInSquareMetresAndLengthsInCentimetres)
{
    prefs->area_units = 1000000;
    prefs->length_units = 10;
    VCAMPart *part = add_part(model, "Vamp", "Leather", 100);
    static_cast<VPolyline *>(part->base_spart->lines.first->data)->flags |= 3;
    std::vector<shown_text> texts = printed_texts();
    expect_at(find_text(texts, "Real area (m2):"), 30, 8);
    const shown_text *t = find_text(texts, "Vamp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(row_text(texts, 1, t->row + 5), "Area: 0.0100 x 1 = 0.0100 m2");
    EXPECT_NE(row_text(texts, 1, t->row + 7).find("T3: 40.0000 T4: 0.0000 T5: 0.0000 cm"), std::string::npos);
}

// ---------------------------------------------------------------- the model afterwards

TEST_F(Report, TheModelKeepsItsLineOrderAndGetsItsConsumption)
{
    // Small closed lines first, an open line in the middle, the outline last:
    // the drawing sorts by area, the model must not.
    VCAMPart *part = add_part(model, "Vamp", "Leather", 0);
    col_list &lines = part->base_spart->lines;
    lines.append(square(10, 10, 5, 2, 1));
    lines.append(open_line({{0, 0, 0}, {50, 50, 0}}, 1, 2));
    lines.append(square(0, 0, 100, 0, 3));
    lines.append(square(40, 40, 20, 3, 1));
    part->base_spart->markLargestOutline();
    std::vector<void *> before;
    for (int i = 0; i < lines.count; ++i)
        before.push_back(lines.nodeAt(i)->data);
    part->cached_consumption = 0;
    model->modified = false;

    print();
    ASSERT_EQ(lines.count, static_cast<int>(before.size()));
    for (int i = 0; i < lines.count; ++i)
        EXPECT_EQ(lines.nodeAt(i)->data, before[i]) << i;
    EXPECT_GT(part->cached_consumption, 0);
    EXPECT_FALSE(model->modified);

    part->cached_consumption = 0;
    export_html();
    for (int i = 0; i < lines.count; ++i)
        EXPECT_EQ(lines.nodeAt(i)->data, before[i]) << i;
    EXPECT_GT(part->cached_consumption, 0);
}

TEST_F(Report, PartDrawingIsTenRowsHighInLayerColours)
{
    VCAMPart *part = add_part(model, "Vamp", "Leather", 0);
    part->base_spart->lines.append(square(0, 0, 200, 1));
    // A part without lines draws nothing but still takes its place.
    add_part(model, "Empty", "Leather", 0);
    std::string ps = read_file(print());
    // The 200 mm square scaled to ten rows (39.39 mm), its lower left corner
    // at column 63 of the block's row p + 9.5; with one material row p = 17.
    double s = (260.0 * 10 / 66) / 200;
    char corner[64];
    snprintf(corner, sizeof corner, "%lg %lg moveto\n", 15 + 180 * 63.0 / 84, 275 - 260 * 26.5 / 66);
    EXPECT_EQ(count_of(ps, corner), 1);
    snprintf(corner, sizeof corner, "%lg %lg lineto\n", 15 + 180 * 63.0 / 84 + 200 * s, 275 - 260 * 26.5 / 66);
    EXPECT_EQ(count_of(ps, corner), 1);
    // Layer 1 in its print colour, then back to black.
    const double *rgb = layer_print_colors[1];
    char colour[96];
    snprintf(colour, sizeof colour, "%lg %lg %lg setrgbcolor\n%lg %lg moveto\n", rgb[0], rgb[1], rgb[2],
             15 + 180 * 63.0 / 84, 275 - 260 * 26.5 / 66);
    EXPECT_EQ(count_of(ps, colour), 1);
    EXPECT_NE(ps.find("stroke\n\n0 0 0 setrgbcolor\n"), std::string::npos);
}

// ---------------------------------------------------------------- HTML

std::vector<std::string> rows_of_table(const std::string &html, const std::string &id)
{
    std::vector<std::string> rows;
    size_t start = html.find("<table id=\"" + id + "\"");
    size_t end = html.find("</table>", start);
    for (size_t at = html.find("<tr", start); at != std::string::npos && at < end; at = html.find("<tr", at + 1)) {
        size_t close = html.find("</tr>", at);
        rows.push_back(html.substr(at, close - at));
    }
    return rows;
}

std::vector<std::string> cells_of(const std::string &row)
{
    std::vector<std::string> cells;
    for (size_t at = row.find("<td>"); at != std::string::npos; at = row.find("<td>", at + 1)) {
        size_t close = row.find("</td>", at);
        cells.push_back(row.substr(at + 4, close - at - 4));
    }
    return cells;
}

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST_F(Report, HtmlTablesRowsAndFigures)
{
    // Two parts of one material (one mirrored), one of another; the list's
    // cursor on the last part must not change the order.
    VCAMPart *vamp = add_part(model, "Vamp", "Leather", 100, 1.5, true);
    add_part(model, "Quarter", "Leather", 50, 2, false);
    VCAMPart *lining = add_part(model, "Lining", "Pig", 30);
    lining->part->sp_layer = 0;
    vamp->part->rotation[0] = point3d(-1, 0, 0);
    model->cam_parts.seek(lining);
    prefs->length_units = 25.4;

    std::string html = export_html();
    std::vector<std::string> uses = rows_of_table(html, "consumptions");
    ASSERT_EQ(uses.size(), 4u);  // title, header, Leather, Pig
    std::vector<std::string> leather = cells_of(uses[2]);
    ASSERT_EQ(leather.size(), 3u);
    EXPECT_EQ(leather[0], "Leather");
    EXPECT_EQ(trim(leather[1]), "3.5000");  // 1 dm² x 3 + 0.25 dm² x 2
    EXPECT_EQ(cells_of(uses[3])[0], "Pig");
    EXPECT_NE(uses[2].find("bgcolor=\"#ffffb0\""), std::string::npos);
    EXPECT_NE(uses[3].find("bgcolor=\"#b0ffff\""), std::string::npos);

    std::vector<std::string> parts = rows_of_table(html, "parts");
    ASSERT_EQ(parts.size(), 6u);  // title, two header rows, three parts
    EXPECT_NE(parts[1].find("<th colspan=\"5\">Perimeters (in)</th>"), std::string::npos);
    const char *colours[] = {"#ffffb0", "#b0ffff", "#ffffb0"};
    const char *names[] = {"Vamp", "Quarter", "Lining"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string &row = parts[3 + i];
        EXPECT_NE(row.find(std::string("<tr align=\"right\" bgcolor=\"") + colours[i] + "\">"), std::string::npos);
        std::vector<std::string> cells = cells_of(row);
        ASSERT_EQ(cells.size(), 26u);
        EXPECT_EQ(cells[0], names[i]);
    }
    std::vector<std::string> v = cells_of(parts[3]);
    EXPECT_EQ(v[1], "Leather");
    EXPECT_EQ(v[3], "0");            // sp_layer 32
    EXPECT_EQ(trim(v[4]), "180.00");  // rotation (-1, 0)
    EXPECT_EQ(trim(v[7]), "1.50");   // raw mult
    EXPECT_EQ(v[8], "yes");
    EXPECT_EQ(trim(v[9]), "1.0000");  // one piece
    // No tool on the outline: perimeters 0 in inches.
    EXPECT_EQ(trim(v[11]), "0.0000");
    EXPECT_EQ(cells_of(parts[5])[3], "-32");
    EXPECT_EQ(cells_of(parts[4])[8], "no");
    // The last part row is followed directly by the table's end.
    EXPECT_NE(html.find("   </tr>\n  </table>\n </font></center>\n"), std::string::npos);
    EXPECT_EQ(html.find('\f'), std::string::npos);
}

TEST_F(Report, HtmlPerimetersInInches)
{
    prefs->length_units = 25.4;
    VCAMPart *part = add_part(model, "Vamp", "Leather", 127);
    static_cast<VPolyline *>(part->base_spart->lines.first->data)->flags |= 2;
    std::vector<std::string> cells = cells_of(rows_of_table(export_html(), "parts")[3]);
    ASSERT_EQ(cells.size(), 26u);
    EXPECT_EQ(trim(cells[12]), "20.0000");  // 4 x 127 mm
    EXPECT_EQ(cells[17], "1");              // one entry of tool 2
}

// The document is valid HTML, texts from the model are escaped and read back
// as they were, and accented names survive.
TEST_F(Report, HtmlIsValidAndEscapesModelTexts)
{
    set_text(model->model->reference, "Ref <script>alert(1)</script> & Co");
    add_part(model, "<b>&\"x\"", "Größe & <i>", 40);
    add_part(model, "Größe", "Leather", 40);
    std::string html = export_html();
    std::string path = dir + "/report.html";
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"),
              std::string::npos);

    std::string lint = dir + "/lint.txt";
    quendal::run_options quiet;
    quiet.stdout_file = lint;
    quiet.stderr_file = lint;
    quendal::run_result run = quendal::run_program({"xmllint", "--html", "--noout", path}, quiet);
    EXPECT_TRUE(run.ok()) << read_file(lint);
    EXPECT_EQ(read_file(lint), "");

    struct {
        const char *xpath;
        const char *text;
    } cases[] = {
        {"string(//table[@id='parts']/tr[4]/td[1])", "<b>&\"x\""},
        {"string(//table[@id='parts']/tr[4]/td[2])", "Größe & <i>"},
        {"string(//table[@id='parts']/tr[5]/td[1])", "Größe"},
        {"string(//title)", "Model Ref <script>alert(1)</script> & Co"},
        {"string(//table[@id='consumptions']/tr[3]/td[1])", "Größe & <i>"},
        {"count(//table[@id='parts']/tr[4]/td)", "26"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xpath);
        std::string out = dir + "/xpath.txt";
        quendal::run_options options;
        options.stdout_file = out;
        options.stderr_file = dir + "/xpath.err";
        quendal::run_result r = quendal::run_program({"xmllint", "--html", "--xpath", c.xpath, path}, options);
        EXPECT_TRUE(r.ok()) << read_file(dir + "/xpath.err");
        std::string got = read_file(out);
        if (!got.empty() && got.back() == '\n')
            got.pop_back();
        EXPECT_EQ(got, c.text);
    }
}

// ---------------------------------------------------------------- shared figures

TEST_F(Report, FiguresOfAPart)
{
    VCAMPart *part = add_part(model, "Vamp", "Leather", 100, 2, true);
    part->part->rotation[0] = point3d(1, 1, 0);
    part->part->rotation[1] = point3d(0, -2, 0);
    part_figures f = figures_of_part(part);
    EXPECT_EQ(f.pieces, 4);
    EXPECT_EQ(f.mult, 2);
    EXPECT_NEAR(f.rotation[0], 45, 1e-9);
    EXPECT_NEAR(f.rotation[1], -90, 1e-9);
    EXPECT_NEAR(f.area, 10000, 1e-6);
    EXPECT_GT(f.consumption, 0);
    EXPECT_EQ(part->cached_consumption, f.consumption);
    // A cached value is taken as it is.
    part->cached_consumption = 123;
    EXPECT_EQ(figures_of_part(part).consumption, 123);
    // A part without VPart or base size is all zeroes, quality 6.
    VCAMPart bare;
    part_figures none = figures_of_part(&bare);
    EXPECT_EQ(none.quality, 6);
    EXPECT_EQ(none.pieces, 0);
    EXPECT_STREQ(none.name, "");
    EXPECT_EQ(pieces_per_square_metre(0), 0);
    EXPECT_EQ(pieces_per_square_metre(-5), 0);
    EXPECT_EQ(pieces_per_square_metre(250000), 4);
}

}  // namespace
