// The stroke font of the main program: the font the build writes into the
// stage, and small font files made here.
#include <cstring>
#include <memory>

#include "cam_model.h"
#include "cam_part.h"
#include "font_support.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "storable_io.h"

using namespace font_test;

namespace {

VPolyline *line(int tool, std::initializer_list<point3d> points)
{
    VPolyline *l = new VPolyline(6, 0, nullptr);
    l->resize(static_cast<int>(points.size()));
    std::copy(points.begin(), points.end(), l->points);
    l->flags = tool;
    return l;
}

// A glyph part of a document: name (null: none) and lines; a part with no
// line list gets no base size.
VCAMPart *glyph_part(VCAMModel *doc, const char *name, std::initializer_list<VPolyline *> lines, bool base = true)
{
    VCAMPart *cam = VCAMPart::newPart();
    free(cam->part->name);
    cam->part->name = name ? strdup(name) : nullptr;
    for (VPolyline *l : lines)
        cam->base_spart->lines.append(l);
    if (!base)
        cam->base_spart = nullptr;
    doc->addPart(cam);
    return cam;
}

void add_part_objects(VPart *part, col_list &all)
{
    all.append(part);
    col_node *s = part->scaled.first;
    for (int i = 0; i < part->scaled.count; ++i, s = s->next) {
        VScaledPart *size = static_cast<VScaledPart *>(s->data);
        all.append(size);
        col_node *l = size->lines.first;
        for (int k = 0; k < size->lines.count; ++k, l = l->next)
            all.append(l->data);
    }
}

// Writes a document with every object it holds, then deletes it.
void write_document(VCAMModel *doc, const std::string &path)
{
    col_list all(0);
    all.append(doc);
    all.append(doc->model);
    if (doc->model->props)
        all.append(doc->model->props);
    all.append(doc->grading_table);
    col_node *node = doc->cam_parts.first;
    for (int i = 0; i < doc->cam_parts.count; ++i, node = node->next) {
        VCAMPart *cam = static_cast<VCAMPart *>(node->data);
        all.append(cam);
        if (cam->part)
            add_part_objects(cam->part, all);
    }
    storable_libxml_file out(path.c_str());
    ASSERT_EQ(out.write(&all), 1);
    delete doc;
}

int live_objects()
{
    return storable_objects ? storable_objects->count : 0;
}

class GraphFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stage is the root when the test runs outside CTest too.
        if (!getenv("QUENDAL_ROOT"))
            setenv("QUENDAL_ROOT", QUENDAL_STAGE_DIR, 1);
    }
    Folder folder;
};

TEST_F(GraphFontTest, StageFontHoldsAsciiAndLatin1Letters)
{
    int before = live_objects();
    LogCapture log;
    VGraphTextFont font;
    ASSERT_FALSE(font.invalid) << graph_font_path() << ": " << log.text();
    EXPECT_EQ(log.text().find("Duplicate"), std::string::npos);
    // None of the font's objects stays alive to be saved with a model.
    EXPECT_EQ(live_objects(), before);

    for (int c = 32; c < 127; ++c)
        EXPECT_NE(font.glyphs[c], nullptr) << "code " << c;
    const unsigned char latin1[] = {0xA0, 0xA1, 0xB0, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC7, 0xC8, 0xC9,
                                    0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
                                    0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7,
                                    0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,
                                    0xF6, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFF};
    for (unsigned char c : latin1)
        EXPECT_NE(font.glyphs[c], nullptr) << "code " << int(c);
    EXPECT_EQ(font.glyphs[127], nullptr);
    EXPECT_EQ(font.glyphs[0], nullptr);
    EXPECT_EQ(font.glyphs[' ']->count, 0);

    // Hershey units: the glyph cell runs from the lowest descender to the
    // ring of the A, the base line 7 above its bottom.
    EXPECT_EQ(font.height(), 33.5);
    EXPECT_EQ(font.max_height, 33.5);
    EXPECT_FALSE(font.hasKerning());
    EXPECT_EQ(font.advance['A'], 18);
    EXPECT_EQ(font.advance[' '], 16);
    EXPECT_EQ(font.advance['W'], 24);
    EXPECT_EQ(font.advance[0xF1], font.advance['n']);

    // The A: two slanted strokes and the bar, from its apex at the capital
    // height (21 above the base line).
    ASSERT_EQ(font.glyphs['A']->count, 3);
    point3d_array *first = static_cast<point3d_array *>(font.glyphs['A']->first->data);
    ASSERT_EQ(first->count, 2);
    EXPECT_EQ(first->points[0].x, 9);
    EXPECT_EQ(first->points[0].y, 28);
    EXPECT_EQ(first->points[1].x, 1);
    EXPECT_EQ(first->points[1].y, 7);
    EXPECT_EQ(first->kind, 0);

    // The N with tilde: the strokes of the N and, above the capitals, the
    // tilde.
    ASSERT_GT(font.glyphs[0xD1]->count, font.glyphs['N']->count);
    point3d_array *tilde = static_cast<point3d_array *>(font.glyphs[0xD1]->last()->data);
    for (int i = 0; i < tilde->count; ++i)
        EXPECT_GT(tilde->points[i].y, 28);
}

TEST_F(GraphFontTest, TextsAdvanceByWidthAndATenthOfTheHeight)
{
    VGraphTextFont font;
    ASSERT_FALSE(font.invalid);
    outlines av = take(font.textOutlines("AV"));
    ASSERT_EQ(av.size(), 3u + font.glyphs['V']->count);
    // int(33.5 / 10 + 18) = 21.
    EXPECT_EQ(min_x(av, 3), 21 + min_x(take(font.textOutlines("V"))));

    // UTF-8 text comes to its Latin-1 glyphs.
    prefs->text_is_latin1 = true;
    outlines n = take(font.textOutlines("\xc3\xb1"));
    EXPECT_EQ(n.size(), static_cast<size_t>(font.glyphs[0xF1]->count));

    col_list *list = new col_list(0);
    int pen = 5;
    font.glyphOutlines(300, list, pen, true);
    font.glyphOutlines(127, list, pen, true);
    font.glyphOutlines(-1, list, pen, true);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(pen, 5);
    font.glyphOutlines('A', list, pen, false);
    EXPECT_EQ(pen, 26);
    EXPECT_EQ(static_cast<point3d_array *>(list->first->data)->points[0].x, 14);
    take(list);
}

TEST_F(GraphFontTest, FontFileWithDuplicateGlyph)
{
    VCAMModel *doc = new VCAMModel;
    glyph_part(doc, "A", {line(0, {point3d(0, -5, 0), point3d(10, 20, 0)}),
                          line(1, {point3d(0, 0, 0), point3d(5, 15, 0), point3d(10, 0, 0)})});
    glyph_part(doc, "A", {line(1, {point3d(0, 0, 0), point3d(50, 50, 0)})});
    glyph_part(doc, "\xc3\xa9", {line(2, {point3d(2, 3, 0), point3d(4, 8, 0)})});  // e acute
    glyph_part(doc, "\xe2\x82\xac", {line(1, {point3d(0, 0, 0), point3d(90, 90, 0)})});  // no Latin-1 form
    glyph_part(doc, "B", {line(0, {point3d(0, 0, 0), point3d(7, 12, 0)})});
    glyph_part(doc, nullptr, {line(1, {point3d(0, 0, 0), point3d(1, 1, 0)})});
    glyph_part(doc, "C", {line(1, {point3d(0, 0, 0), point3d(60, 60, 0)})}, false);
    std::string path = folder.file("font.vmd");
    write_document(doc, path);

    int before = live_objects();
    LogCapture log;
    VGraphTextFont font;
    ASSERT_TRUE(font.open(path.c_str()));
    EXPECT_FALSE(font.invalid);
    EXPECT_EQ(log.text(), "Duplicate gliph 65 in font " + path + "\n");
    EXPECT_EQ(live_objects(), before);

    // Only this file's glyphs: the stage font's are gone.
    EXPECT_EQ(font.glyphs['V'], nullptr);
    ASSERT_NE(font.glyphs['A'], nullptr);
    EXPECT_EQ(font.advance['A'], 10);
    EXPECT_EQ(font.max_height, 25);
    ASSERT_EQ(font.glyphs['A']->count, 1);
    point3d_array *stroke = static_cast<point3d_array *>(font.glyphs['A']->first->data);
    ASSERT_EQ(stroke->count, 3);
    EXPECT_EQ(stroke->points[1].x, 5);
    EXPECT_EQ(stroke->points[1].y, 20);
    ASSERT_NE(font.glyphs[0xE9], nullptr);
    EXPECT_EQ(font.advance[0xE9], 2);
    point3d_array *acute = static_cast<point3d_array *>(font.glyphs[0xE9]->first->data);
    EXPECT_EQ(acute->points[0].x, 0);
    EXPECT_EQ(acute->points[0].y, 0);
    // A glyph without strokes still has its width.
    ASSERT_NE(font.glyphs['B'], nullptr);
    EXPECT_EQ(font.glyphs['B']->count, 0);
    EXPECT_EQ(font.advance['B'], 7);
    // A part without name is the glyph of code 0; without a base, none.
    EXPECT_NE(font.glyphs[0], nullptr);
    EXPECT_EQ(font.glyphs['C'], nullptr);
    for (int c = 128; c < 256; ++c) {
        if (c != 0xE9) {
            EXPECT_EQ(font.glyphs[c], nullptr) << c;
        }
    }

    // A space without a glyph does not move the pen: the second A lands at
    // int(2.5 + 10).
    outlines o = take(font.textOutlines("A A"));
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[1][0].x - o[0][0].x, 12);
}

TEST_F(GraphFontTest, PlainModelFileIsReadToo)
{
    // A plain model as older programs wrote it: a model with two sizes of
    // one part; the smallest size is the glyph.
    VModel *model = new VModel;
    VPart *part = new VPart;
    part->name = strdup("x");
    for (double s : {40.0, 38.0}) {
        VScaledPart *size = new VScaledPart;
        size->size = s;
        size->parent = part;
        size->lines.append(line(1, {point3d(0, 0, 0), point3d(s - 30, s - 30, 0)}));
        part->scaled.append(size);
    }
    model->parts.append(part);
    col_list all(0);
    all.append(model);
    add_part_objects(part, all);
    std::string path = folder.file("plain.vmd");
    {
        storable_libxml_file out(path.c_str());
        ASSERT_EQ(out.write(&all), 1);
    }
    while (part->scaled.count > 0)
        delete static_cast<VScaledPart *>(part->scaled.removeNode(part->scaled.first));
    delete part;
    delete model;

    int before = live_objects();
    LogCapture log;
    VGraphTextFont font;
    ASSERT_TRUE(font.open(path.c_str()));
    EXPECT_EQ(live_objects(), before);
    ASSERT_NE(font.glyphs['x'], nullptr);
    EXPECT_EQ(font.advance['x'], 8);
    EXPECT_EQ(font.max_height, 8);
}

TEST_F(GraphFontTest, UnreadableFileLeavesTheFontInvalid)
{
    std::string missing = folder.file("none.vmd");
    {
        LogCapture log;
        VGraphTextFont font;
        EXPECT_FALSE(font.open(missing.c_str()));
        EXPECT_TRUE(font.invalid);
        EXPECT_EQ(log.text().find("Error loading graph font '" + missing + "'\n") != std::string::npos, true)
            << log.text();
        col_list *list = font.textOutlines("abc");
        EXPECT_EQ(list->count, 0);
        delete list;
        EXPECT_EQ(font.height(), 0);
    }
    // A file that is no document.
    FILE *junk = fopen(folder.file("junk.vmd").c_str(), "w");
    ASSERT_NE(junk, nullptr);
    fputs("<storable-file><object", junk);
    fclose(junk);
    int before = live_objects();
    LogCapture log;
    EnvSetting root("QUENDAL_ROOT", folder.path().c_str());
    quendal::make_folders(folder.file("data"));
    rename(folder.file("junk.vmd").c_str(), folder.file("data/ssfont.vmd").c_str());
    StderrCapture parser;
    VGraphTextFont font;
    EXPECT_TRUE(font.invalid);
    EXPECT_EQ(live_objects(), before);
}

}  // namespace
