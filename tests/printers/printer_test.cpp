// The page printers: the PostScript document as text and as Ghostscript
// renders it, the plain-text form against a golden file, and failed writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"
#include "printer.h"

namespace {

// Each test gets a fresh temporary folder, made in SetUp and deleted with its contents in
// TearDown, so tests can reuse file names without seeing each other's output. The helpers split a
// written document into lines or pages, or hand it to Ghostscript.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char templ[] = "/tmp/printer-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        folder = templ;
    }
    void TearDown() override { quendal::remove_tree(folder); }

    std::string file(const std::string &name) const { return folder + "/" + name; }

    // Binary mode keeps form feeds and Latin-1 bytes as written. A file that can't be opened reads
    // as an empty string.
    static std::string read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A final newline adds no empty last element: "a\n\nb\n" gives "a", "", "b". The tests rely on
    // this when they index the trailer from the end.
    static std::vector<std::string> lines(const std::string &text)
    {
        std::vector<std::string> out;
        std::stringstream in(text);
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }

    // The lines of the first page section, from "%%Page:" to "showpage".
    static std::vector<std::string> pageLines(const std::string &text, int page)
    {
        std::vector<std::string> all = lines(text), out;
        bool in_page = false;
        for (const std::string &line : all) {
            // The whole line is compared, so page 1 doesn't match "%%Page: 10". A page that
            // doesn't exist gives an empty list.
            if (line == "%%Page: " + std::to_string(page))
                in_page = true;
            if (in_page)
                out.push_back(line);
            // Tested after the line is stored, so "showpage" is the last element of the result.
            if (in_page && line == "showpage")
                break;
        }
        return out;
    }

    // The lines that begin with a prefix.
    static int count(const std::string &text, const std::string &prefix)
    {
        int n = 0;
        // rfind with position 0 can match only at the start of the line, and the comparison adds 0
        // or 1.
        for (const std::string &line : lines(text))
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    // Runs Ghostscript on a file with an output device; its standard output
    // and error together.
    quendal::run_result ghostscript(const std::string &ps, const std::string &device, const std::string &output,
                                    std::string &messages)
    {
        quendal::run_options options;
        // Both streams share one file, and append mode keeps one from overwriting what the other
        // wrote.
        options.stdout_file = file("gs.out");
        options.stderr_file = file("gs.out");
        options.append_output = true;
        // Appending would otherwise keep the messages of an earlier call in the same test, and a
        // search could match stale output.
        std::remove(options.stdout_file.c_str());
        // -dBATCH makes gs exit after the file instead of waiting at its prompt, and -dNOPAUSE
        // stops it waiting for a key after each page. Without them the test could hang.
        quendal::run_result result =
            quendal::run_program({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
                                  "-sOutputFile=" + output, ps},
                                 options);
        messages = read(options.stdout_file);
        return result;
    }

    std::string folder;
};

// A rectangle 100 wide and 200 high, in millimetres. The first corner isn't repeated at the end;
// the closing side comes from the third argument of drawPolyline.
const point3d frame[4] = {point3d(20, 30, 0), point3d(120, 30, 0), point3d(120, 230, 0), point3d(20, 230, 0)};

TEST_F(PrinterTest, OnePageDocumentHasHeaderProloguePageAndTrailer)
{
    std::string path = file("report.ps");
    {
        // The printer lives in its own block because its destructor finishes the document. Reading
        // the file before the block ends could miss the trailer, as close() isn't called here.
        VPSPrinter printer(path.c_str());
        ASSERT_FALSE(printer.error);
        EXPECT_EQ(printer.pages, 0);
        printer.beginPage();
        EXPECT_EQ(printer.pages, 1);
        printer.drawPolyline(4, frame, true, false);
        printer.endPage();
    }
    std::vector<std::string> text = lines(read(path));
    // Stops the test before the fixed indexes below could run past the end of a short document.
    ASSERT_GT(text.size(), 300u);
    const char *header[] = {"%!PS-Adobe", "%%Title: Korvel Report", "%%Creator: korvel-3.5.20"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(text[i], header[i]);
    // The date changes from run to run, so only the prefix is compared, and the next check makes
    // sure that something follows it.
    EXPECT_EQ(text[3].rfind("%%CreationDate: ", 0), 0u);
    EXPECT_GT(text[3].size(), strlen("%%CreationDate: "));
    const char *more[] = {"%%Orientation: Portrait", "%%DocumentMedia: A4", "%%Pages: (atend)", "%%EndComments", "",
                          "%%BeginProlog", "%Postscript cookbook recipe:", "/reencodedict 5 dict def",
                          "/reencode_font { reencodedict begin", "    /newname exch def"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(text[4 + i], more[i]);
    // Index 14 is the first line after the ten compared above, so these are samples from the rest
    // of the prologue. The tabs are part of the expected text.
    EXPECT_EQ(text[14 + 4], "\texch dup dup /FID ne exch /Encoding ne and");
    EXPECT_EQ(text[14 + 6], "\t    { pop pop }");

    // The encoding vector: 256 names after its opening line.
    size_t vector_line = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == "/ISO8859-1 [")
            vector_line = i;
    ASSERT_GT(vector_line, 0u);
    // The name for character code c stands at vector_line + 1 + c. For example, code 0xD1 (209) is
    // 210 lines below the opening line and must be /Ntilde.
    EXPECT_EQ(text[vector_line + 1 + 0], "/.ND");
    EXPECT_EQ(text[vector_line + 1 + 32], "/space");
    EXPECT_EQ(text[vector_line + 1 + 39], "/quotesingle");
    EXPECT_EQ(text[vector_line + 1 + 65], "/A");
    EXPECT_EQ(text[vector_line + 1 + 96], "/grave");
    EXPECT_EQ(text[vector_line + 1 + 127], "/.ND");
    EXPECT_EQ(text[vector_line + 1 + 0xD1], "/Ntilde");
    EXPECT_EQ(text[vector_line + 1 + 0xF1], "/ntilde");
    EXPECT_EQ(text[vector_line + 1 + 0xE7], "/ccedilla");
    EXPECT_EQ(text[vector_line + 1 + 0xFF], "/ydieresis");
    // Finding the closing bracket exactly here shows that the vector takes 256 lines. One name too
    // many or too few would shift every later code.
    EXPECT_EQ(text[vector_line + 1 + 256], "] readonly def");
    EXPECT_EQ(text[vector_line + 2 + 256], "%%EndProlog");
    EXPECT_EQ(text[vector_line + 5 + 256], "/TimesRoman findfont ISO8859-1 /myfont reencode_font");

    std::vector<std::string> page = pageLines(read(path), 1);
    // The scale line turns the 1/72 inch units of PostScript into millimetres, so the corners
    // appear with the same numbers as in the frame array.
    std::vector<std::string> expected = {"%%Page: 1",       "gsave",       "72 25.4 div dup scale",
                                         "0.2 setlinewidth", "20 30 moveto", "120 30 lineto",
                                         "120 230 lineto",  "20 230 lineto", "closepath",
                                         "stroke",          "",            "grestore",
                                         "showpage"};
    EXPECT_EQ(page, expected);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[text.size() - 2], "%%Trailer");
    EXPECT_EQ(text[text.size() - 1], "%%Pages: 1");
    EXPECT_EQ(count(read(path), "%%Page: "), 1);
}

TEST_F(PrinterTest, GhostscriptRendersThePageAndBoundsTheDrawnLines)
{
    std::string path = file("frame.ps");
    {
        VPSPrinter printer(path.c_str());
        printer.beginPage();
        printer.setColor(0, 0, 1, 0.5);
        printer.drawPolyline(4, frame, true, false);
        printer.drawText(point3d(30, 100, 0), "Se\xc3\xb1or a(b)c", 5);
        printer.endPage();
        // Closed explicitly so that a failed write stops the test here, before Ghostscript is
        // given an incomplete file.
        ASSERT_TRUE(printer.close());
    }
    std::string messages;
    // The nullpage device interprets the whole program but produces no image, so this run looks
    // only for PostScript errors.
    quendal::run_result rendered = ghostscript(path, "nullpage", "/dev/null", messages);
    ASSERT_TRUE(rendered.started) << rendered.error;
    EXPECT_TRUE(rendered.ok()) << messages;
    EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;

    // The bbox device reports its result on standard error, which the helper collects into
    // messages.
    quendal::run_result bounded = ghostscript(path, "bbox", "/dev/null", messages);
    ASSERT_TRUE(bounded.ok()) << messages;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    size_t at = messages.find("%%HiResBoundingBox:");
    ASSERT_NE(at, std::string::npos) << messages;
    // In the format, "%%%%" stands for two literal percent signs. All four numbers must be read,
    // or the comparisons below would use the initial zeros.
    ASSERT_EQ(sscanf(messages.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
    // The frame in points, widened by half the 0.2 mm line width.
    const double pt = 72 / 25.4, half = 0.1 * pt;
    // With 72 / 25.4 = 2.8346 points per millimetre, the left edge is 56.69 - 0.28 = 56.41 and the
    // right edge 340.16 + 0.28 = 340.44. The text lies inside the frame, so it doesn't widen the
    // box.
    EXPECT_NEAR(x0, 20 * pt - half, 0.5);
    EXPECT_NEAR(y0, 30 * pt - half, 0.5);
    EXPECT_NEAR(x1, 120 * pt + half, 0.5);
    EXPECT_NEAR(y1, 230 * pt + half, 0.5);
}

TEST_F(PrinterTest, Latin1TextShowsItsOwnCharacters)
{
    std::string path = file("latin1.ps");
    {
        VPSPrinter printer(path.c_str());
        printer.beginPage();
        printer.drawText(point3d(20, 200, 0), "Se\xc3\xb1or \xc3\x81ngel \xc3\xa7\xc3\xbc", 6);
        printer.endPage();
    }
    std::string text = read(path);
    // The converted Latin-1 bytes: n tilde 0xF1, A acute 0xC1.
    EXPECT_NE(text.find("20 200 moveto (Se\xf1or \xc1ngel \xe7\xfc) show"), std::string::npos);

    std::string messages;
    std::string extracted = file("latin1.txt");
    // This checks the whole round trip: UTF-8 input becomes Latin-1 bytes, the font's encoding
    // vector maps those to glyphs, and txtwrite turns the glyphs back into UTF-8.
    ASSERT_TRUE(ghostscript(path, "txtwrite", extracted, messages).ok()) << messages;
    // Ghostscript names the characters by their glyphs.
    EXPECT_NE(read(extracted).find("Se\xc3\xb1or \xc3\x81ngel \xc3\xa7\xc3\xbc"), std::string::npos) << read(extracted);
}

TEST_F(PrinterTest, TextOperatorsFontSelectionAndEscapes)
{
    std::string path = file("text.ps");
    {
        VPSPrinter printer(path.c_str());
        printer.beginPage();
        printer.drawText(point3d(10, 10, 0), "one", 4);
        printer.drawText(point3d(10, 20, 0), "a(b)c", 4);
        printer.drawText(point3d(10, 30, 0), "back\\slash", 4);
        // Line ends must come out as octal escapes. Written raw, they would let "%%Page: 9" start
        // a line of its own, where a reader of the document structure would take it for a page.
        printer.drawText(point3d(10, 40, 0), "two\nlines\r%%Page: 9", 4);
        printer.drawText(point3d(10, 50, 0), "bigger", 6);
        printer.endPage();
        printer.beginPage();
        printer.drawText(point3d(10, 10, 0), "again", 6);
        printer.endPage();
        EXPECT_EQ(printer.pages, 2);
    }
    std::string text = read(path);
    std::vector<std::string> page1 = pageLines(text, 1);
    // The font line appears only when the size changes: once for the four texts of size 4, then
    // again before the one of size 6.
    std::vector<std::string> expected = {"%%Page: 1",
                                         "gsave",
                                         "72 25.4 div dup scale",
                                         "0.2 setlinewidth",
                                         "/myfont findfont 4 scalefont setfont",
                                         "10 10 moveto (one) show",
                                         "10 20 moveto (a\\(b\\)c) show",
                                         "10 30 moveto (back\\\\slash) show",
                                         "10 40 moveto (two\\012lines\\015%%Page: 9) show",
                                         "/myfont findfont 6 scalefont setfont",
                                         "10 50 moveto (bigger) show",
                                         "grestore",
                                         "showpage"};
    EXPECT_EQ(page1, expected);
    // Every page selects its font again.
    std::vector<std::string> page2 = pageLines(text, 2);
    ASSERT_GE(page2.size(), 6u);
    // Size 6 was also the last size on page 1, but that page's grestore discarded the font, so
    // remembering the size across pages would leave page 2 without it.
    EXPECT_EQ(page2[4], "/myfont findfont 6 scalefont setfont");
    EXPECT_EQ(page2[5], "10 10 moveto (again) show");
    EXPECT_EQ(count(text, "%%Page: "), 2);
    EXPECT_NE(text.find("%%Trailer\n%%Pages: 2\n"), std::string::npos);
}

TEST_F(PrinterTest, TextThatIsNotLatin1IsShownAsItsBytesAndLongTextsAreCut)
{
    std::string path = file("bytes.ps");
    std::string long_text(1500, 'x');
    {
        VPSPrinter printer(path.c_str());
        printer.beginPage();
        // One character outside Latin-1 makes the whole string fall back to its original UTF-8
        // bytes, including the plain " 5".
        printer.drawText(point3d(0, 0, 0), "\xe2\x82\xac 5", 4);  // the euro sign has no Latin-1 form
        printer.drawText(point3d(0, 10, 0), long_text.c_str(), 4);
        printer.drawTextf(point3d(0, 20, 0), 4, "%d pieces of %s", 12, "Pala");
        printer.endPage();
    }
    std::string text = read(path);
    EXPECT_NE(text.find("0 0 moveto (\xe2\x82\xac 5) show"), std::string::npos);
    // The first string must close after exactly 1024 of the 1500 bytes. This search doesn't look
    // at what follows it.
    EXPECT_NE(text.find("0 10 moveto (" + std::string(1024, 'x') + ") show"), std::string::npos);
    EXPECT_NE(text.find("0 20 moveto (12 pieces of Pala) show"), std::string::npos);
}

// A text longer than one piece is shown whole: the pieces follow one
// another from the same position, and no piece ends inside a character.
TEST_F(PrinterTest, LongTextsAreShownWholeInPiecesOfWholeCharacters)
{
    std::string path = file("whole.ps");
    // "ö" (two bytes in UTF-8) straddles the 1024th byte.
    std::string text = std::string(1023, 'a') + "\xc3\xb6" + std::string(2000, 'b') + "(end)";
    {
        VPSPrinter printer(path.c_str());
        printer.beginPage();
        printer.drawText(point3d(0, 0, 0), text.c_str(), 4);
        printer.endPage();
    }
    std::string ps = read(path);
    // The limit of 1024 counts input bytes, before conversion and escaping. The first piece stops
    // at 1023 to keep the two-byte character whole; the second takes those 2 bytes and 1022 b's;
    // the third has the remaining 978 b's and "(end)". Only the first needs a moveto, because show
    // leaves the current point at the end of its text.
    std::string shown = "0 0 moveto (" + std::string(1023, 'a') + ") show\n(\xf6" + std::string(1022, 'b') +
                        ") show\n(" + std::string(978, 'b') + "\\(end\\)) show\n";
    EXPECT_NE(ps.find(shown), std::string::npos);
}

TEST_F(PrinterTest, SizeFollowsTheScaleOfTheTransformButNotItsTranslation)
{
    std::string path = file("transform.ps");
    {
        VPSPrinter printer(path.c_str());
        // Elements 0 and 5 scale x and y, while 12 and 13 translate them. The elements not set
        // here are expected to hold identity values.
        printer.transform[0] = 2;
        printer.transform[5] = 2;
        printer.transform[12] = 10;
        printer.transform[13] = 20;
        printer.beginPage();
        printer.drawText(point3d(1, 2, 0), "t", 5);
        const point3d two[2] = {point3d(0, 0, 0), point3d(5, 5, 0)};
        printer.drawPolyline(2, two, false, false);
        printer.endPage();
    }
    std::string text = read(path);
    // The size becomes 5 * 2 = 10, without the translation. The position becomes 1 * 2 + 10 = 12
    // and 2 * 2 + 20 = 24.
    EXPECT_NE(text.find("/myfont findfont 10 scalefont setfont\n12 24 moveto (t) show\n"), std::string::npos);
    EXPECT_NE(text.find("10 20 moveto\n20 30 lineto\nstroke\n"), std::string::npos);
}

TEST_F(PrinterTest, PathsAndColours)
{
    std::string path = file("paths.ps");
    {
        VPSPrinter printer(path.c_str());
        printer.beginPage();
        printer.drawPolyline(1, frame, false, false);
        // Zero and negative counts must write nothing at all, not even a stroke or blank line,
        // whereas the single point above still gives a moveto and a stroke.
        printer.drawPolyline(0, frame, true, true);
        printer.drawPolyline(-3, frame, true, true);
        printer.drawPolyline(3, frame, true, true);
        printer.drawPolyline(2, frame, false, true);  // fill needs a closed path
        printer.setColor(0.25, 0.5, 1, 0.5);
        EXPECT_EQ(printer.alpha, 0.5);
        printer.endPage();
    }
    std::vector<std::string> page = pageLines(read(path), 1);
    // The colour comes last because setColor writes its operator at once, in call order.
    // setrgbcolor takes three components, so alpha is only kept in the printer.
    std::vector<std::string> expected = {
        "%%Page: 1",     "gsave",        "72 25.4 div dup scale", "0.2 setlinewidth", "20 30 moveto",
        "stroke",        "",             "20 30 moveto",          "120 30 lineto",    "120 230 lineto",
        "closepath",     "fill",         "stroke",                "",                 "20 30 moveto",
        "120 30 lineto", "stroke",       "",                      "0.25 0.5 1 setrgbcolor",
        "grestore",      "showpage"};
    EXPECT_EQ(page, expected);
}

TEST_F(PrinterTest, DocumentWithoutPagesHoldsOnlyTheTrailer)
{
    std::string path = file("empty.ps");
    {
        VPSPrinter printer(path.c_str());
        EXPECT_TRUE(printer.close());
        // A repeated close() returns the same result and must not write a second trailer; neither
        // may the destructor that runs afterwards.
        EXPECT_TRUE(printer.close());  // once only
    }
    // Even the header is absent, so it is written with the first page and not when the file is
    // opened.
    EXPECT_EQ(read(path), "%%Trailer\n%%Pages: 0\n");
}

TEST_F(PrinterTest, PlainTextMatchesTheGoldenFile)
{
    std::string path = file("report.txt");
    {
        VASCIIPrinter printer(path.c_str());
        ASSERT_FALSE(printer.error);
        printer.beginPage();
        printer.setColor(1, 0, 0, 1);
        printer.drawPolyline(4, frame, true, true);
        printer.drawText(point3d(10, 10, 0), "Model: Bot\xc3\xadn se\xc3\xb1ora\n", 12);
        printer.drawTextf(point3d(10, 20, 0), 3, "Parts: %d\tSizes: %g-%g\n", 3, 36.0, 41.0);
        printer.drawText(point3d(0, 0, 0), "  Pala (2 pieces)\n", 3);
        printer.endPage();
        printer.beginPage();
        printer.drawText(point3d(0, 0, 0), "Page 2\n", 3);
        printer.endPage();
        // Unlike the PostScript printer, this one doesn't count pages, even after two beginPage
        // calls.
        EXPECT_EQ(printer.pages, 0);
        EXPECT_EQ(printer.red, 1);
        EXPECT_TRUE(printer.close());
    }
    // The comparison is byte for byte, so any change to spacing, line ends or character conversion
    // in the plain-text output needs a matching change to the golden file.
    EXPECT_EQ(read(path), read(std::string(QUENDAL_SOURCE_DIR) + "/tests/printers/data/report.txt"));

    std::string small = file("ab.txt");
    {
        VASCIIPrinter printer(small.c_str());
        printer.drawText(point3d(), "a", 1);
        printer.drawText(point3d(), "b", 1);
        printer.endPage();
    }
    // Texts are joined without added line breaks or regard to position, and endPage adds a form
    // feed, here even without a beginPage.
    EXPECT_EQ(read(small), std::string("ab\f"));
}

TEST_F(PrinterTest, PageGeometryOfEitherPrinter)
{
    VPSPrinter ps(file("g.ps").c_str());
    VASCIIPrinter plain(file("g.txt").c_str());
    for (VPrinter *printer : {static_cast<VPrinter *>(&ps), static_cast<VPrinter *>(&plain)}) {
        // low starts at 1 so that the zeros expected below can only come from the call.
        point3d low(1, 1, 1), high;
        double margin = 0;
        printer->pageGeometry(low, high, margin);
        EXPECT_EQ(low.x, 0);
        EXPECT_EQ(low.y, 0);
        EXPECT_EQ(low.z, 0);
        EXPECT_EQ(high.x, 210);
        EXPECT_EQ(high.y, 290);
        EXPECT_EQ(high.z, 0);
        EXPECT_EQ(margin, 15);
    }
}

TEST_F(PrinterTest, UnopenableFileSetsTheErrorFlagAndWritesNothing)
{
    // The parent folders don't exist, so the file can't be created.
    std::string path = file("no/such/folder/report.ps");
    VPSPrinter printer(path.c_str());
    EXPECT_TRUE(printer.error);
    EXPECT_EQ(printer.file, nullptr);
    printer.beginPage();  // harmless
    printer.drawText(point3d(), "x", 3);
    printer.endPage();
    EXPECT_FALSE(printer.close());
    // A bare nullptr could match either a path or a FILE pointer, so the cast selects the
    // constructor that takes an open file.
    VASCIIPrinter plain(static_cast<FILE *>(nullptr));
    EXPECT_TRUE(plain.error);
    EXPECT_FALSE(plain.close());
}

TEST_F(PrinterTest, FailedWritesAreReportedByTheResult)
{
    // Writes to /dev/full fail as on a full disk.
    {
        // Opening this device succeeds, so error stays false; the failure shows up only when data
        // is written out.
        VPSPrinter printer("/dev/full");
        ASSERT_FALSE(printer.error);
        printer.beginPage();
        printer.drawPolyline(4, frame, true, false);
        printer.endPage();
        EXPECT_TRUE(printer.writeFailed());
        EXPECT_FALSE(printer.close());
    }
    {
        VASCIIPrinter printer("/dev/full");
        ASSERT_FALSE(printer.error);
        printer.drawText(point3d(), "a short text", 3);
        // So short a text can stay in the stdio buffer until the file is closed, so close() has to
        // report a failure that arises only in that last flush.
        EXPECT_FALSE(printer.close());
    }
    // A document that reached its file says so.
    VASCIIPrinter good(file("ok.txt").c_str());
    // The counterpart to the failures above: with an ordinary file, neither check may report a
    // problem.
    good.drawText(point3d(), "fine", 3);
    good.endPage();
    EXPECT_FALSE(good.writeFailed());
    EXPECT_TRUE(good.close());
}

}  // namespace
