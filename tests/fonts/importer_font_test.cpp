// The fonts of the importer programs: the stroke font read as a plain
// model, scaled and spaced from the environment; the font folders of
// FONTPATH; texts converted unless USE_UTF_FONTS is set.
#include <cstring>
#include <memory>

#include "font_support.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "storable_io.h"

using namespace font_test;

namespace {

// The letter spacing is read once per run: this program runs with a
// quarter of the tallest glyph.
struct spacing_setting {
    // The constructor of this namespace-scope object runs during static initialisation, ahead of
    // the test bodies, so whichever test outlines a text first already finds 0.25. Setting it
    // inside a test would make the result depend on the order of the tests.
    spacing_setting() { setenv("QUENDAL_GRAPH_FONT_SPACE", "0.25", 1); }
} spacing_for_the_run;

int live_objects()
{
    // A null list counts as zero objects, so the count can be taken before anything storable has
    // been created.
    return storable_objects ? storable_objects->count : 0;
}

std::string stage_font()
{
    return std::string(QUENDAL_STAGE_DIR) + "/data/ssfont.vmd";
}

VPolyline *line(int tool, std::initializer_list<point3d> points)
{
    VPolyline *l = new VPolyline(6, 0, nullptr);
    // The copy below writes straight through the points pointer, so the resize has to come first
    // to make room.
    l->resize(static_cast<int>(points.size()));
    std::copy(points.begin(), points.end(), l->points);
    l->flags = tool;
    return l;
}

// A plain model file as the importer programs write it: one part per
// (name, lines) pair, each with one size.  The model goes last: saving it
// makes the names of its parts unique, and the duplicate must stay.
void write_plain_font(const std::string &path,
                      std::initializer_list<std::pair<const char *, std::initializer_list<VPolyline *>>> glyphs)
{
    VModel *model = new VModel;
    col_list all(0);
    for (const auto &g : glyphs) {
        VPart *part = new VPart;
        part->name = g.first ? strdup(g.first) : nullptr;
        VScaledPart *size = new VScaledPart;
        // The link goes both ways by hand: the size knows its part through parent, and the part
        // lists the size in scaled.
        size->parent = part;
        part->scaled.append(size);
        model->parts.append(part);
        all.append(part);
        all.append(size);
        for (VPolyline *l : g.second) {
            size->lines.append(l);
            all.append(l);
        }
    }
    all.append(model);
    storable_libxml_file out(path.c_str());
    // A failed ASSERT returns from this helper only, not from the test that called it, and it
    // needs a function returning void.
    ASSERT_EQ(out.write(&all), 1);
    // removeNode hands back the part its node held, so a part is out of the model's list before it
    // is deleted, and the model goes last with an empty list.
    while (model->parts.count > 0)
        delete static_cast<VPart *>(model->parts.removeNode(model->parts.first));
    delete model;
}

TEST(ImporterGraphFont, StageFontReadAsPlainModel)
{
    // With both scale factors unset, the numbers below are the font's own units; the next test
    // repeats some of them scaled.
    EnvSetting x("QUENDAL_GRAPH_FONT_XSCALE", nullptr);
    EnvSetting y("QUENDAL_GRAPH_FONT_YSCALE", nullptr);
    // Counted before the load and compared after it: the model read from the file must be gone
    // again while the font lives on with glyph data of its own.
    int before = live_objects();
    StderrCapture err;
    VGraphTextFont font(stage_font().c_str());
    std::string messages = err.text();
    ASSERT_FALSE(font.invalid) << messages;
    // The word is spelt as in the font's message about duplicates, so this checks that the stage
    // font has none.
    EXPECT_EQ(messages.find("gliph"), std::string::npos) << messages;
    EXPECT_EQ(live_objects(), before);
    EXPECT_EQ(font.height(), 33.5);
    EXPECT_EQ(font.advance['A'], 18);
    // 33 to 126 are the printable ASCII characters after the space.
    for (int c = 33; c < 127; ++c)
        EXPECT_NE(font.glyphs[c], nullptr) << c;
    EXPECT_NE(font.glyphs[0xF1], nullptr);
    ASSERT_EQ(font.glyphs['A']->count, 3);
    point3d_array *first = static_cast<point3d_array *>(font.glyphs['A']->first->data);
    EXPECT_EQ(first->points[0].x, 9);
    EXPECT_EQ(first->points[0].y, 28);

    // The pen moves on by int(0.25 x 33.5 + 18) = 26, the value of the
    // spacing read at the first use.
    outlines av = take(font.textOutlines("AV"));
    outlines v = take(font.textOutlines("V"));
    // The A has three strokes, so the outlines from index 3 on belong to the V. Its left edge in
    // "AV" less its left edge alone is how far the A moved the pen.
    EXPECT_EQ(min_x(av, 3) - min_x(v), 26);
    // A later change of the variable must not count. With a spacing of 3 the step would be int(3 x
    // 33.5 + 18) = 118 instead of 26.
    EnvSetting later("QUENDAL_GRAPH_FONT_SPACE", "3");
    outlines again = take(font.textOutlines("AV"));
    EXPECT_EQ(min_x(again, 3) - min_x(v), 26);
}

TEST(ImporterGraphFont, ScaleFactorsFromTheEnvironment)
{
    EnvSetting x("QUENDAL_GRAPH_FONT_XSCALE", "2");
    EnvSetting y("QUENDAL_GRAPH_FONT_YSCALE", "0.5");
    VGraphTextFont font(stage_font().c_str());
    ASSERT_FALSE(font.invalid);
    // Widths follow the x factor and heights the y factor: 18 x 2 = 36 here, 33.5 x 0.5 = 16.75
    // for the height, and the first point of the A goes from (9, 28) to (18, 14).
    EXPECT_EQ(font.advance['A'], 36);
    EXPECT_EQ(font.advance[' '], 32);
    EXPECT_EQ(font.max_height, 16.75);
    point3d_array *first = static_cast<point3d_array *>(font.glyphs['A']->first->data);
    EXPECT_EQ(first->points[0].x, 18);
    EXPECT_EQ(first->points[0].y, 14);
    EXPECT_EQ(first->points[1].x, 2);
    EXPECT_EQ(first->points[1].y, 3.5);
    // int(0.25 x 16.75 + 36) = 40.
    col_list *list = new col_list(0);
    int pen = 0;
    // The pen is passed by reference and moved on by the call; the spacing is taken from the
    // scaled height.
    font.glyphOutlines('A', list, pen, false);
    EXPECT_EQ(pen, 40);
    take(list);
}

TEST(ImporterGraphFont, DuplicateAndNamelessGlyphs)
{
    EnvSetting x("QUENDAL_GRAPH_FONT_XSCALE", nullptr);
    EnvSetting y("QUENDAL_GRAPH_FONT_YSCALE", nullptr);
    Folder folder;
    std::string path = folder.file("font.vmd");
    write_plain_font(path, {{"A", {line(0, {point3d(0, 0, 0), point3d(10, 20, 0)}),
                                   line(1, {point3d(0, 0, 0), point3d(5, 20, 0), point3d(10, 0, 0)})}},
                            {"A", {line(1, {point3d(0, 0, 0), point3d(40, 40, 0)})}},
                            {nullptr, {line(1, {point3d(0, 0, 0), point3d(1, 1, 0)})}},
                            {"\xc3\xa9", {line(1, {point3d(3, 3, 0), point3d(6, 9, 0)})}}});
    int before = live_objects();
    LogCapture log;
    StderrCapture err;
    VGraphTextFont font(path.c_str());
    // 65 is the code of "A". The first glyph of a name stays: advance 10 and height 20 are those
    // of the first "A", where the second would have given 40 for both.
    EXPECT_EQ(err.text(), "Duplicate gliph 65 in font " + path + "\n");
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(font.invalid);
    EXPECT_EQ(live_objects(), before);
    EXPECT_EQ(font.advance['A'], 10);
    EXPECT_EQ(font.max_height, 20);
    // The part without a name is skipped and does not land in slot 0.
    EXPECT_EQ(font.glyphs[0], nullptr);
    // The part's name is the UTF-8 pair C3 A9, and the glyph is filed under its Latin-1 code E9.
    ASSERT_NE(font.glyphs[0xE9], nullptr);
    // The advance is the width of the strokes, not their right edge: 6 - 3 = 3.
    EXPECT_EQ(font.advance[0xE9], 3);

    // Texts are converted from UTF-8 unless USE_UTF_FONTS is set.
    {
        EnvSetting utf("USE_UTF_FONTS", nullptr);
        EXPECT_EQ(take(font.textOutlines("\xc3\xa9")).size(), 1u);
    }
    {
        EnvSetting utf("USE_UTF_FONTS", "1");
        // Unconverted, C3 and A9 are looked up as two characters, and this font has a glyph for
        // neither. The byte E9 given directly finds its glyph.
        EXPECT_EQ(take(font.textOutlines("\xc3\xa9")).size(), 0u);
        EXPECT_EQ(take(font.textOutlines("\xe9")).size(), 1u);
    }
}

TEST(ImporterGraphFont, MissingFileIsReportedOnStandardError)
{
    std::string missing = "/no/such/ssfont.vmd";
    StderrCapture err;
    VGraphTextFont font(missing.c_str());
    EXPECT_TRUE(font.invalid);
    // The message is searched for, not compared whole, so other lines on standard error do not
    // matter.
    EXPECT_NE(err.text().find("Error loading graph font '/no/such/ssfont.vmd'\n"), std::string::npos);
}

TEST(ImporterTextFont, FolderAndFileAndTextConversion)
{
    VTextFont font(dejavu, "DejaVuSans.ttf");
    ASSERT_FALSE(font.invalid);
    EXPECT_EQ(std::string(font.path), dejavu_file("DejaVuSans.ttf"));
    // A lone F1 is not valid UTF-8, so this text stands for the Latin-1 n tilde itself and serves
    // as the reference for the conversions below.
    outlines latin1 = take(font.textOutlines("\xf1"));
    {
        EnvSetting utf("USE_UTF_FONTS", nullptr);
        EXPECT_TRUE(same(take(font.textOutlines("\xc3\xb1")), latin1));
    }
    {
        EnvSetting utf("USE_UTF_FONTS", "yes");
        EXPECT_NE(take(font.textOutlines("\xc3\xb1")).size(), latin1.size());
    }
    LogCapture log;
    VTextFont missing("/no/such", "font.ttf");
    EXPECT_TRUE(missing.invalid);
    EXPECT_EQ(log.text(), "Error: cannot load fonts from file: '/no/such/font.ttf' !\n");
    // A font made without a file is not marked invalid, unlike one whose file cannot be loaded,
    // and it answers a height of 1.
    VTextFont empty;
    EXPECT_FALSE(empty.invalid);
    EXPECT_EQ(empty.height(), 1);
}

TEST(ImporterTextFont, FoldersComeFromFontpath)
{
    Folder folder;
    std::string fonts = folder.make("fonts");
    ASSERT_EQ(symlink(dejavu_file("DejaVuSans.ttf").c_str(), (fonts + "/DejaVuSans.ttf").c_str()), 0);
    // Opening a pipe for reading waits until somebody writes to it, so a scan that opened this one
    // like a font file would hang.
    ASSERT_EQ(mkfifo((fonts + "/pipe.ttf").c_str(), 0600), 0);
    {
        // The colons at both ends make empty entries, which must not turn into folders.
        EnvSetting fontpath("FONTPATH", (":" + fonts + ":").c_str());
        EXPECT_EQ(text_font_folders(), std::vector<std::string>{fonts});
        // The font list is shared by the whole program, so it is emptied before the scan and again
        // after it.
        clear_text_fonts();
        LogCapture log;
        scan_text_fonts();
        EXPECT_EQ(font_names(), std::vector<std::string>{"DejaVu Sans / Book"});
        EXPECT_EQ(log.text(), "Found 1 text fonts !\n");
        clear_text_fonts();
    }
    // An empty FONTPATH counts like an unset one: the system folder and the one under HOME are
    // used.
    EnvSetting unset("FONTPATH", "");
    EnvSetting home("HOME", "/home/somebody");
    std::vector<std::string> defaults = {"/usr/share/fonts", "/home/somebody/.local/share/fonts"};
    EXPECT_EQ(text_font_folders(), defaults);
}

TEST(ImporterTextFont, NoFontsFound)
{
    Folder folder;
    EnvSetting fontpath("FONTPATH", folder.make("empty").c_str());
    clear_text_fonts();
    // With nothing found the list still has one row, a text telling so, instead of being empty.
    GList *names = get_text_font_names();
    ASSERT_EQ(g_list_length(names), 1u);
    EXPECT_STREQ(static_cast<char *>(names->data), "No fonts available !");
}

}  // namespace
