// The FreeType outline font on DejaVu Sans and the installed-font list
// (main program build).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>

#include "font_support.h"
#include "prefs.h"

using namespace font_test;

namespace {

// What FreeType itself says of a character of a font file, to compare the
// font's outlines against.
struct face_facts {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit face_facts(const std::string &path)
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, path.c_str(), 0, &face);
    }
    ~face_facts()
    {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FT_UInt index(int code) { return FT_Get_Char_Index(face, static_cast<FT_ULong>(code)); }
    int contours(int code)
    {
        FT_Load_Glyph(face, index(code), FT_LOAD_NO_SCALE);
        return face->glyph->outline.n_contours;
    }
    long advance(int code)
    {
        FT_Load_Glyph(face, index(code), FT_LOAD_NO_SCALE);
        return face->glyph->advance.x;
    }
    long kerning(int left, int right)
    {
        FT_Vector k{0, 0};
        FT_Get_Kerning(face, index(left), index(right), FT_KERNING_UNSCALED, &k);
        return k.x;
    }
};

class TextFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_text_fonts();
        saved_path = prefs->font_path;
        saved_latin1 = prefs->text_is_latin1;
    }
    void TearDown() override
    {
        prefs->font_path = saved_path;
        prefs->text_is_latin1 = saved_latin1;
        clear_text_fonts();
    }

    // A DejaVu Sans font opened from its file.
    static VTextFont *sans()
    {
        VTextFont *font = new VTextFont("no such font");
        font->open(dejavu_file("DejaVuSans.ttf").c_str(), 0);
        return font;
    }

    std::string saved_path;
    bool saved_latin1 = true;
};

TEST_F(TextFontTest, OutlinesAreClosedContoursInFontUnits)
{
    std::unique_ptr<VTextFont> font(sans());
    ASSERT_FALSE(font->invalid);
    face_facts facts(dejavu_file("DejaVuSans.ttf"));
    for (const char *text : {"O", "B", "8", "i", "l", "&"}) {
        outlines o = take(font->textOutlines(text));
        SCOPED_TRACE(text);
        EXPECT_EQ(static_cast<int>(o.size()), facts.contours(text[0]));
        for (const std::vector<point3d> &contour : o) {
            ASSERT_GE(contour.size(), 3u);
            // The decomposition closes every contour on its start point.
            EXPECT_EQ(contour.front().x, contour.back().x);
            EXPECT_EQ(contour.front().y, contour.back().y);
            for (const point3d &p : contour)
                EXPECT_EQ(p.z, 0);
        }
    }
    EXPECT_EQ(take(font->textOutlines("O")).size(), 2u);
    // Font units: the cap height of DejaVu Sans is 1493 of its 2048.
    outlines o = take(font->textOutlines("H"));
    double top = -1e9;
    for (const auto &c : o)
        for (const point3d &p : c)
            top = std::max(top, p.y);
    EXPECT_EQ(top, 1493);
    EXPECT_EQ(font->height(), facts.face->height / 2);
    EXPECT_TRUE(font->hasKerning());
}

TEST_F(TextFontTest, KerningMovesTheSecondLetterAndNeverTheFirst)
{
    std::unique_ptr<VTextFont> font(sans());
    face_facts facts(dejavu_file("DejaVuSans.ttf"));
    long kern = facts.kerning('A', 'V');
    ASSERT_LT(kern, 0) << "DejaVu Sans kerns the pair AV";

    outlines alone = take(font->textOutlines("V"));
    outlines pair = take(font->textOutlines("AV"));
    int a_contours = facts.contours('A');
    ASSERT_EQ(pair.size(), static_cast<size_t>(a_contours) + alone.size());
    EXPECT_EQ(min_x(pair, a_contours) - min_x(alone), facts.advance('A') + kern);

    // A new text starts without kerning, although A was outlined last.
    outlines again = take(font->textOutlines("V"));
    EXPECT_EQ(min_x(again), min_x(alone));

    // A first character without a glyph leaves the pen at 0; the next one is
    // kerned against the glyph outlined last anywhere.
    take(font->textOutlines("A"));
    outlines after_gap = take(font->textOutlines("\x01V"));
    EXPECT_EQ(min_x(after_gap) - min_x(alone), kern);
}

TEST_F(TextFontTest, Latin1ConversionFollowsThePreference)
{
    std::unique_ptr<VTextFont> font(sans());
    prefs->text_is_latin1 = true;
    outlines converted = take(font->textOutlines("\xc3\xb1"));  // n tilde in UTF-8
    prefs->text_is_latin1 = false;
    outlines latin1_byte = take(font->textOutlines("\xf1"));
    outlines two_bytes = take(font->textOutlines("\xc3\xb1"));
    EXPECT_TRUE(same(converted, latin1_byte));
    EXPECT_NE(converted.size(), two_bytes.size());
    // A text that is not UTF-8 is outlined as it is.
    prefs->text_is_latin1 = true;
    EXPECT_TRUE(same(take(font->textOutlines("\xf1")), latin1_byte));
}

TEST_F(TextFontTest, LongContoursAreNeverCut)
{
    std::unique_ptr<VTextFont> font(sans());
    // U+2725 (four club-spoked asterisk) has one contour of over 1024
    // points once its curves are flattened.
    col_list *list = new col_list(0);
    int pen = 0;
    font->glyphOutlines(0x2725, list, pen, false);
    outlines o = take(list);
    ASSERT_FALSE(o.empty());
    size_t longest = 0;
    for (const auto &c : o) {
        longest = std::max(longest, c.size());
        EXPECT_EQ(c.front().x, c.back().x);
        EXPECT_EQ(c.front().y, c.back().y);
    }
    EXPECT_GT(longest, 1024u);
    EXPECT_GT(pen, 0);
}

TEST_F(TextFontTest, UnusableFontsGiveNoOutlines)
{
    {
        LogCapture log;
        VTextFont unknown("DejaVu Sans / Book");  // the list is empty
        EXPECT_TRUE(unknown.invalid);
        EXPECT_EQ(log.text(), "");
        col_list *list = unknown.textOutlines("abc");
        EXPECT_EQ(list->count, 0);
        delete list;
        EXPECT_EQ(unknown.height(), 1);
    }
    {
        LogCapture log;
        VTextFont font("x");
        std::string missing = "/no/such/font.ttf";
        EXPECT_FALSE(font.open(missing.c_str(), 0));
        EXPECT_TRUE(font.invalid);
        EXPECT_EQ(log.text(), "Error: cannot load fonts from file: '/no/such/font.ttf' !\n");
    }
    {
        // A file that is no font.
        LogCapture log;
        VTextFont font("x");
        EXPECT_FALSE(font.open((std::string(QUENDAL_SOURCE_DIR) + "/CMakeLists.txt").c_str(), 0));
        EXPECT_TRUE(font.invalid);
    }
    std::unique_ptr<VTextFont> font(sans());
    col_list *none = font->textOutlines(nullptr);
    EXPECT_EQ(none->count, 0);
    delete none;
}

// Font folders: two folders of DejaVu files (links and copies), a file
// that is no font, a pipe, a sub-folder and a link back to the top.
class FontFoldersTest : public TextFontTest {
protected:
    void SetUp() override
    {
        TextFontTest::SetUp();
        first = folder.make("first");
        second = folder.make("second");
        std::string sub = folder.make("first/sub");
        ASSERT_EQ(symlink(dejavu_file("DejaVuSans.ttf").c_str(), (first + "/DejaVuSans.ttf").c_str()), 0);
        ASSERT_EQ(symlink(dejavu_file("DejaVuSerif.ttf").c_str(), (sub + "/DejaVuSerif.ttf").c_str()), 0);
        ASSERT_EQ(symlink(first.c_str(), (sub + "/loop").c_str()), 0);
        ASSERT_EQ(mkfifo((first + "/a-pipe").c_str(), 0600), 0);
        FILE *notes = fopen((first + "/notes.txt").c_str(), "w");
        ASSERT_NE(notes, nullptr);
        fputs("not a font\n", notes);
        fclose(notes);
        ASSERT_EQ(symlink(dejavu_file("DejaVuSans-Bold.ttf").c_str(), (second + "/DejaVuSans-Bold.ttf").c_str()), 0);
        ASSERT_EQ(symlink(dejavu_file("DejaVuSans.ttf").c_str(), (second + "/Copy.ttf").c_str()), 0);
    }

    Folder folder;
    std::string first, second;
};

TEST_F(FontFoldersTest, ScanListsEveryFaceOnceByName)
{
    EnvSetting fontpath("FONTPATH", (first + ":" + second).c_str());
    prefs->font_path = "FONTS";
    LogCapture log;
    scan_text_fonts();
    std::vector<std::string> expected = {"DejaVu Sans / Bold", "DejaVu Sans / Book", "DejaVu Serif / Book"};
    EXPECT_EQ(font_names(), expected);
    // Of equal names the first found stays: the one of the first folder.
    text_font_entry *book = static_cast<text_font_entry *>(text_fonts.first->next->data);
    EXPECT_EQ(std::string(book->path), first + "/DejaVuSans.ttf");
    EXPECT_EQ(book->face_index, 0);
    EXPECT_EQ(log.text(), "Found 3 text fonts !\n");

    VTextFont serif("DejaVu Serif / Book");
    EXPECT_FALSE(serif.invalid);
    EXPECT_EQ(std::string(serif.path), first + "/sub/DejaVuSerif.ttf");
    VTextFont wrong_case("dejavu serif / book");
    EXPECT_TRUE(wrong_case.invalid);
}

TEST_F(FontFoldersTest, PreferenceNamesFoldersBesideTheSystemOnes)
{
    EnvSetting fontpath("FONTPATH", first.c_str());
    prefs->font_path = second + "::" + folder.file("missing");
    {
        LogCapture log;
        scan_text_fonts();  // the missing folder is reported on standard error
        std::vector<std::string> expected = {"DejaVu Sans / Bold", "DejaVu Sans / Book"};
        EXPECT_EQ(font_names(), expected);
    }
    clear_text_fonts();
    prefs->font_path = second + ":fonts";
    std::vector<std::string> folders = {second, first};
    EXPECT_EQ(text_font_folders(), folders);
    prefs->font_path = "";
    EXPECT_EQ(text_font_folders(), std::vector<std::string>{first});
}

TEST_F(FontFoldersTest, DefaultFoldersWithoutFontpath)
{
    EnvSetting fontpath("FONTPATH", nullptr);
    EnvSetting home("HOME", "/home/somebody");
    prefs->font_path = "/opt/fonts:FONTS";
    std::vector<std::string> expected = {"/opt/fonts", "/usr/share/fonts", "/home/somebody/.local/share/fonts"};
    EXPECT_EQ(text_font_folders(), expected);
}

TEST_F(FontFoldersTest, NamesForTheSelectorsAreBuiltOnce)
{
    EnvSetting fontpath("FONTPATH", (first + ":" + second).c_str());
    prefs->font_path = "FONTS";
    GList *names = get_text_font_names();
    ASSERT_EQ(g_list_length(names), 3u);
    EXPECT_STREQ(static_cast<char *>(g_list_nth_data(names, 0)), "DejaVu Sans / Bold");
    EXPECT_STREQ(static_cast<char *>(g_list_nth_data(names, 2)), "DejaVu Serif / Book");
    // The entries' own texts, not copies.
    EXPECT_EQ(g_list_nth_data(names, 1), static_cast<text_font_entry *>(text_fonts.first->next->data)->name);
    // Later calls answer the same list without scanning again.
    LogCapture log;
    EXPECT_EQ(get_text_font_names(), names);
    EXPECT_EQ(log.text(), "");
    VTextFont bold("DejaVu Sans / Bold");
    EXPECT_FALSE(bold.invalid);
}

}  // namespace
