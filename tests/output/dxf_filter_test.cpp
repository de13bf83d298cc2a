// The DXF import filter with the real converter: the lists, the selection
// by layer, colour and line type (names with quotes included), the units,
// the joining and cleaning of chains, the label records, the converter's
// failures, one part per layer of thousands of layers in a bounded address
// space; and the reader mends the main program relies on.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../support/log_capture.h"
#include "dxf_filter_support.h"
#include "shell.h"

using namespace dxf_test;

namespace {

const double kPi = 3.14159265358979323846;
// Ends in a slash, so a drawing's file name is appended directly.
const std::string kOpenscad = "/usr/share/openscad/testdata/dxf/";

// Builds a list of the kind the filter takes for a selection. Every string is a g_strdup copy, so
// the caller releases the list with dxf_free_names. No items give nullptr, which readLines treats
// as no restriction.
GList *strings(std::initializer_list<const char *> items)
{
    GList *list = nullptr;
    // The result has to be stored each time: the first append turns the null list into a real one.
    for (const char *s : items)
        list = g_list_append(list, g_strdup(s));
    return list;
}

// The base fixture puts prefs->plexon_cmd back in TearDown, so a test here may point it at any
// command and leave it so.
class DxfFilter : public PlexonFilterTest {
protected:
    // The filter's constructor already runs the converter, so error and error_text are settled
    // when this returns; the tests check them before reading.
    std::unique_ptr<VDXFFilter> filter_of(const std::string &groups)
    {
        return std::make_unique<VDXFFilter>(folder.write("in.dxf", dxf(groups)).c_str());
    }
    // Makes a shell script to take the converter's place; its second argument is the path the
    // converter writes to. The file name is fixed, so a later call replaces the earlier script.
    std::string stand_in(const std::string &body)
    {
        std::string path = folder.write("stand-in.sh", "#!/bin/sh\n" + body + "\n");
        // Without the execute bit the script could not be started, and the test would see a
        // permission error in place of the behaviour of the body.
        chmod(path.c_str(), 0755);
        return path;
    }
};

// Opens the entities section; kEnd closes it and the drawing. Groups put between the two must end
// with a bar, since kEnd does not begin with one.
const std::string kEntities = "0|SECTION|2|ENTITIES|";
const std::string kEnd = "0|ENDSEC|0|EOF";

// Takes the layer name from the filter's own list and hands it back as the selection, so a name
// holding quotes has to survive both directions.
TEST_F(DxfFilter, MultipleLayersFileSelectsTheHexagonByItsQuotedLayerName)
{
    VDXFFilter filter((kOpenscad + "multiple-layers.dxf").c_str());
    ASSERT_FALSE(filter.error) << filter.error_text;
    std::vector<std::string> layers = names(filter.layerNames());
    ASSERT_EQ(layers.size(), 3u);
    const std::string pretty = layers[2];
    EXPECT_NE(pretty.find("\"special\""), std::string::npos);
    EXPECT_EQ(names(filter.blockNames()).front(), "Entities Section");
    GList *layer = strings({pretty.c_str()});
    col_list *chains = filter.readLines("Entities Section", layer, nullptr, nullptr, 1, false, true);
    // The selection list stays the caller's: readLines has finished with it, and it is freed here
    // apart from the chains.
    dxf_free_names(layer);
    auto read = take(chains);
    ASSERT_EQ(read.size(), 1u) << "six LINEs joined into one chain";
    // Six lines round a hexagon have six corners; the seventh point is the first one again, which
    // closes the chain.
    ASSERT_EQ(read[0].size(), 7u);
    EXPECT_NEAR(distance2(read[0].front(), read[0].back()), 0, 1e-6);
    // All corners lie at one distance from the origin, so a point taken from another layer's shape
    // would stand out.
    for (const point3d &p : read[0])
        EXPECT_NEAR(length2(p), 100, 1e-6);
}

TEST_F(DxfFilter, EllipseArcFileGivesFourClosedChains)
{
    VDXFFilter filter((kOpenscad + "ellipse-arc-rot.dxf").c_str());
    ASSERT_FALSE(filter.error) << filter.error_text;
    auto read = take(filter.readLines("Entities Section", nullptr, nullptr, nullptr, 1, false, true));
    ASSERT_EQ(read.size(), 4u);
    for (const auto &c : read)
        EXPECT_LT(distance2(c.front(), c.back()), 1e-3);
}

TEST_F(DxfFilter, SelectionByColourLineTypeAndBlockWithoutDimensions)
{
    // The three LINEs lie 50 apart, too far to be joined, so the number of chains equals the
    // number of lines selected. The first is on A, RED and DASHED, the second on B with colour 12,
    // the third on A with neither colour nor line type. The DIMENSION shares layer and colour with
    // the first but must add no chain.
    auto filter = filter_of(
        "0|SECTION|2|BLOCKS|0|BLOCK|2|B \"q\"|10|0|20|0|30|0|0|LINE|8|0|10|0|20|0|11|5|21|0|0|ENDBLK|0|ENDSEC|" +
        kEntities +
        "0|LINE|8|A|62|1|6|DASHED|10|0|20|0|11|10|21|0|"
        "0|LINE|8|B|62|12|10|0|20|50|11|10|21|50|"
        "0|DIMENSION|8|A|62|1|"
        "0|LINE|8|A|10|0|20|100|11|10|21|100|" + kEnd);
    ASSERT_FALSE(filter->error) << filter->error_text;
    // Names come in order of first use and once each: the DIMENSION's colour 1 does not repeat
    // RED, and the LINE without a colour adds nothing.
    EXPECT_EQ(names(filter->colorNames()), (std::vector<std::string>{"RED", "Color  12"}));
    EXPECT_EQ(names(filter->blockNames()), (std::vector<std::string>{"Entities Section", "B \"q\""}));
    EXPECT_TRUE(names(filter->lineTypeNames()).empty()) << "no line-type table: an empty list";
    // Layer 0 is used only inside the block and comes last, although BLOCKS stands before ENTITIES
    // in the drawing.
    EXPECT_EQ(names(filter->layerNames()), (std::vector<std::string>{"A", "B", "0"}))
        << "the layers entities and block entities use";
    // The kinds of selection are combined with "and", the names within one kind with "or". Layers
    // A and B with RED leave one line: the third is on A but has no colour. A name that matches
    // nothing selects nothing, rather than lifting the restriction. The first row gives 3, not 4,
    // because no INSERT places the block's line.
    struct {
        std::initializer_list<const char *> layers, colors, ltypes;
        size_t chains;
    } cases[] = {
        {{}, {}, {}, 3},
        {{"A"}, {}, {}, 2},
        {{"A", "B"}, {"RED"}, {}, 1},
        {{}, {"Color  12"}, {}, 1},
        {{}, {"nonsense"}, {}, 0},
        {{}, {}, {"DASHED"}, 1},
    };
    for (const auto &c : cases) {
        GList *l = c.layers.size() ? strings(c.layers) : nullptr;
        GList *k = c.colors.size() ? strings(c.colors) : nullptr;
        GList *t = c.ltypes.size() ? strings(c.ltypes) : nullptr;
        EXPECT_EQ(take(filter->readLines("Entities Section", l, k, t, 1, false, true)).size(), c.chains);
        dxf_free_names(l);
        dxf_free_names(k);
        dxf_free_names(t);
    }
    // Reading a block by name gives its own content: the line from 0 to 5, so the second point has
    // x = 5.
    auto block = take(filter->readLines("B \"q\"", nullptr, nullptr, nullptr, 1, false, true));
    ASSERT_EQ(block.size(), 1u) << "a block whose name holds quotes";
    EXPECT_NEAR(block[0][1].x, 5, 1e-9);
}

TEST_F(DxfFilter, UnitsFromTheChoiceOrInsunits)
{
    // A choice other than 0 fixes the factor, and 0 leaves it to $INSUNITS: code 5, centimetres,
    // gives 10. A header without that variable, or with an unknown code such as 99, gives 1. The
    // last row has the code for inches, yet the explicit choice of 1 wins over 25.4.
    struct {
        const char *header;
        int units;
        double factor;
    } cases[] = {
        {"", 3, 25.4},
        {"", 2, 10},
        {"", 0, 1},
        {"9|$INSUNITS|70|5|", 0, 10},
        {"9|$LUNITS|70|2|", 0, 1},
        {"9|$INSUNITS|70|99|", 0, 1},
        {"9|$INSUNITS|70|1|", 1, 1},
    };
    for (const auto &c : cases) {
        auto filter = filter_of(std::string("0|SECTION|2|HEADER|") + c.header + "0|ENDSEC|" + kEntities +
                                "0|LINE|8|0|10|1|20|2|11|3|21|2|" + kEnd);
        ASSERT_FALSE(filter->error) << filter->error_text;
        auto read = take(filter->readLines("Entities Section", nullptr, nullptr, nullptr, c.units, false, true));
        ASSERT_EQ(read.size(), 1u);
        // The line runs from x = 1 to x = 3, so the first point shows the factor itself; with 25.4
        // the points land at 25.4 and 76.2.
        EXPECT_NEAR(read[0][0].x, c.factor, 1e-9) << c.header << " units " << c.units;
        EXPECT_NEAR(read[0][1].x, 3 * c.factor, 1e-9);
        // Holds the factor of the latest read, so it is only compared after readLines.
        EXPECT_DOUBLE_EQ(filter->lastFactor(), c.factor);
    }
}

TEST_F(DxfFilter, JoiningCleaningAndLabelRecords)
{
    // The first line ends at (10,0), where the second also ends, so the second is taken backwards.
    // The third starts at (10.2,10), 0.2 from the free end (10,10), and joins with both points
    // kept: (0,0), (10,0), (10,10), (10.2,10), (20,10). The fourth is far off and shrinks to one
    // point. The INSERT names a block that does not exist and adds no chain.
    auto filter = filter_of(kEntities +
                            "0|LINE|8|0|10|0|20|0|11|10|21|0|"
                            "0|LINE|8|0|10|10|20|10|11|10|21|0|"
                            "0|LINE|8|0|10|10.2|20|10|11|20|21|10|"
                            "0|LINE|8|0|10|50|20|0|11|50.001|21|0|"
                            "0|TEXT|8|0|10|2|20|3|40|1|1|P1|"
                            "0|INSERT|8|0|2|NONE|" + kEnd);
    ASSERT_FALSE(filter->error) << filter->error_text;
    auto read = take(filter->readLines("Entities Section", nullptr, nullptr, nullptr, 1, false, true));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].size(), 5u) << "lines meeting at an end or within 0.25 become one chain";
    EXPECT_EQ(read[1].size(), 1u) << "points 0.001 apart keep only the first";
    ASSERT_EQ(filter->text_records.count, 1);
    // The record belongs to the filter and is only looked at here, not freed.
    auto *r = static_cast<dxf_text_record *>(filter->text_records.first->data);
    EXPECT_STREQ(r->string, "P1");
    EXPECT_EQ(r->x, 2) << "records keep document coordinates";
    EXPECT_EQ(r->y, 3);
    // Choice 3 scales chains by 25.4, so a scaled record would have x = 50.8. The record is
    // fetched again from the filter after this read instead of going through r.
    dxf_free_chains(filter->readLines("Entities Section", nullptr, nullptr, nullptr, 3, false, true));
    EXPECT_EQ(static_cast<dxf_text_record *>(filter->text_records.first->data)->x, 2)
        << "unscaled even when the chains were scaled";
}

// The import of a drawing whose SPLINE and INSERTs have counts past their
// 16-bit groups: each says so once, with its handle and the value, in the
// log and on standard error; the SPLINE in range says nothing.
TEST_F(DxfFilter, CountsOutOfRangeAreSaidOncePerEntity)
{
    // A signed 16-bit group ends at 32767, so 40000 is past it. The first SPLINE then gives no
    // chain, while each INSERT falls back to a single copy of the block's line. The second SPLINE,
    // with its two control points, is the one in range.
    auto filter = filter_of("0|SECTION|2|BLOCKS|0|BLOCK|2|B|10|0|20|0|30|0|0|LINE|8|0|10|0|20|0|11|1|21|0|"
                            "0|ENDBLK|0|ENDSEC|" + kEntities +
                            "0|SPLINE|5|2F|8|0|73|40000|10|0|20|0|30|0|10|5|20|5|30|0|"
                            "0|SPLINE|5|30|8|0|73|2|10|0|20|10|30|0|10|5|20|15|30|0|"
                            "0|INSERT|5|3A|8|0|2|B|10|0|20|50|70|40000|44|10|"
                            "0|INSERT|5|3B|8|0|2|B|10|0|20|80|71|40000|45|10|" + kEnd);
    ASSERT_FALSE(filter->error) << filter->error_text;
    // Both captures start after the conversion and before the read, so they hold just what reading
    // the entities says.
    LogCapture log;
    testing::internal::CaptureStderr();
    auto read = take(filter->readLines("Entities Section", nullptr, nullptr, nullptr, 1, false, false));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read.size(), 3u) << "the SPLINE in range and one copy of each INSERT";
    // The lines follow drawing order, and the whole text is compared, so one extra or repeated
    // warning fails the test.
    const std::string lines = "Warning: SPLINE handle 2F: control point count 40000 out of range !\n"
                              "Warning: INSERT handle 3A: columns 40000 out of range !\n"
                              "Warning: INSERT handle 3B: rows 40000 out of range !\n";
    EXPECT_EQ(log.text(), lines);
    EXPECT_EQ(err, lines);
}

// A chain takes the first chain (in drawing order) at one of its free ends;
// an end that a join made inner is free no more.
TEST_F(DxfFilter, JoinsTakeTheFirstChainAtAFreeEnd)
{
    // All four lines meet at (1,0). The first chain takes the second line, the earliest candidate,
    // and (1,0) becomes an inner point. The third line therefore cannot attach there and pairs
    // with the fourth.
    auto filter = filter_of(kEntities +
                            "0|LINE|8|0|10|0|20|0|11|1|21|0|"
                            "0|LINE|8|0|10|5|20|0|11|1|21|0|"
                            "0|LINE|8|0|10|1|20|0|11|1|21|5|"
                            "0|LINE|8|0|10|1|20|0|11|1|21|-5|" + kEnd);
    ASSERT_FALSE(filter->error) << filter->error_text;
    auto read = take(filter->readLines("Entities Section", nullptr, nullptr, nullptr, 1, false, true));
    ASSERT_EQ(read.size(), 2u);
    // Drops z and turns points into pairs, which can be compared as whole vectors; the expected
    // lists fix the order and direction of the points too.
    auto xy = [](const std::vector<point3d> &chain) {
        std::vector<std::pair<double, double>> out;
        for (const point3d &p : chain)
            out.emplace_back(p.x, p.y);
        return out;
    };
    using points = std::vector<std::pair<double, double>>;
    EXPECT_EQ(xy(read[0]), (points{{5, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(xy(read[1]), (points{{1, 5}, {1, 0}, {1, -5}}));
}

// One part per layer keeps the chains of every layer until all are read: a
// drawing of 3,000 layers, a triangle each, reads in a process held to 3 GB
// of address space, every layer's triangle one closed chain.
TEST_F(DxfFilter, ThreeThousandLayersReadOnePartEachInThreeGigabytes)
{
#ifdef QUENDAL_SANITIZED
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can hold it";
#endif
    const int layers = 3000;
    // The table's count is one more than the loop's layers because layer 0 is declared as well. It
    // has no entities and is not among the layers the callback is expected to see.
    std::string groups = "0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|" + std::to_string(layers + 1) +
                         "|0|LAYER|2|0|70|0|62|7|6|CONTINUOUS|";
    for (int l = 0; l < layers; ++l)
        groups += "0|LAYER|2|L" + std::to_string(l) + "|70|0|62|7|6|CONTINUOUS|";
    groups += "0|ENDTAB|0|ENDSEC|" + kEntities;
    char line[256];
    for (int l = 0; l < layers; ++l) {
        // Sets the triangles out in rows of 60, 20 apart; layer 61 starts at (20,20). A triangle
        // is 10 wide and 8 high, so neighbours stay well beyond the joining distance.
        double x = (l % 60) * 20.0, y = (l / 60) * 20.0;
        for (int side = 0; side < 3; ++side) {
            // The first corner is repeated as the fourth so that side 2 can read corners[side + 1]
            // and return to the start.
            double corners[4][2] = {{x, y}, {x + 10, y}, {x + 5, y + 8}, {x, y}};
            snprintf(line, sizeof line, "0|LINE|8|L%d|10|%g|20|%g|11|%g|21|%g|", l, corners[side][0],
                     corners[side][1], corners[side + 1][0], corners[side + 1][1]);
            groups += line;
        }
    }
    // The conversion happens here, before the fork, so only the reading runs under the memory
    // limit.
    auto filter = filter_of(groups + kEnd);
    ASSERT_FALSE(filter->error) << filter->error_text;

    // The layers read and those that gave one closed chain, from a child
    // process under the limit; -1: it ran out of memory.
    int report[2] = {0, 0};
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // The limit applies to a whole process and the hard limit is lowered too, so it is set in a
    // child; in the test process it would stay for the tests that follow.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        struct rlimit limit = {3000000000ul, 3000000000ul};
        // Stays -1 when setrlimit fails, so a read without the limit cannot pass as a success.
        int out[2] = {-1, -1};
        if (setrlimit(RLIMIT_AS, &limit) == 0) {
            try {
                out[0] = out[1] = 0;
                // The callback runs once per layer and owns the chains it gets, so it must free
                // them. A layer counts as closed only with exactly one chain of four points, three
                // corners and the first again. Both counters should reach 3000.
                filter->readLayers("Entities Section", nullptr, nullptr, 1, false, true,
                                   [&](const std::string &, col_list *chains) {
                                       ++out[0];
                                       const point3d_array *c =
                                           chains->count == 1 ? static_cast<point3d_array *>(chains->first->data)
                                                              : nullptr;
                                       out[1] += c && c->count == 4 && points_equal(c->points[0], c->points[3]);
                                       dxf_free_chains(chains);
                                   });
            } catch (const std::bad_alloc &) {
                out[0] = out[1] = -1;
            }
        }
        ssize_t written = write(channel[1], out, sizeof out);
        // Leaves without running destructors or exit handlers: the filter and the test framework
        // belong to the parent, which still uses them and the temporary files.
        _exit(written == sizeof out ? 0 : 1);
    }
    // The parent must give up its own writing end, or read would wait for ever if the child died
    // without writing.
    close(channel[1]);
    // Two ints are far below the size up to which a pipe write is atomic, so one read gets the
    // whole report or, if the child wrote nothing, zero bytes.
    ssize_t got = read(channel[0], report, sizeof report);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report[0], layers) << "-1: out of memory";
    EXPECT_EQ(report[1], layers);
}

TEST_F(DxfFilter, AConverterThatCannotRunIsExplainedInTheLogAndOnStandardError)
{
    // message is the expected error_text, with an empty one standing for the usual wording built
    // from the command; line is how the logged line must end. The cases are a missing program with
    // an argument, a script that kills its own shell, a command with an unclosed quote, and a file
    // without execute permission.
    struct failure_case {
        std::string command, message, line;
    } cases[] = {
        {folder.file("missing/plexon") + " -q", "Cannot execute " + folder.file("missing/plexon") + " -q filter !",
         "Cannot execute filter " + folder.file("missing/plexon") + ": No such file or directory\n"},
        {stand_in("kill -9 $$"), "", "was ended by signal 9\n"},
        {"'plexon", "Cannot execute 'plexon filter !",
         "Cannot execute filter 'plexon: Text ended before matching quote was found for '.\n"},
        {folder.write("not-a-program", "data"), "", ": Permission denied\n"},
    };
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.command);
        prefs->plexon_cmd = c.command;
        LogCapture log;
        testing::internal::CaptureStderr();
        // Built inside the captures because the constructor itself starts the converter and
        // reports the failure.
        VDXFFilter filter(folder.write("x.dxf", "").c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(filter.error);
        EXPECT_EQ(filter.error_text, c.message.empty() ? "Cannot execute " + c.command + " filter !" : c.message);
        // One line, the same in both places, naming the program tried.
        std::string text = log.text();
        size_t at = text.find("Cannot execute filter ");
        ASSERT_NE(at, std::string::npos) << text;
        // Takes everything from the message to the end of the log, so the comparison with standard
        // error also catches text logged after it.
        std::string line = text.substr(at);
        EXPECT_EQ(err, line);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        // Compares only the end of the line. The length check keeps the subtraction from wrapping
        // round when the line is shorter than expected; then the full line is compared and shown.
        EXPECT_EQ(line.size() >= c.line.size() ? line.substr(line.size() - c.line.size()) : line, c.line);
        // Cuts the command at its first space, so "missing/plexon -q" leaves the program alone;
        // without a space, find gives npos and the whole command is kept. The log names the
        // program, whereas error_text names the full command.
        std::string first_word = c.command.substr(0, c.command.find(' '));
        if (c.command[0] != '\'') {
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(line.rfind("Cannot execute filter " + first_word + ": ", 0), 0u) << line;
        }
    }
}

TEST_F(DxfFilter, ConverterFailuresAndTemporaryFiles)
{
    // The script starts properly but ends with status 2, and that status must appear in the
    // message.
    prefs->plexon_cmd = stand_in("exit 2");
    {
        VDXFFilter filter(folder.write("x.dxf", "").c_str());
        EXPECT_TRUE(filter.error);
        EXPECT_EQ(filter.error_text, "Plexon filter returned error 2!");
    }
    prefs->plexon_cmd = folder.file("no such program");
    {
        VDXFFilter filter(folder.write("x.dxf", "").c_str());
        EXPECT_EQ(filter.error_text, "Cannot execute " + folder.file("no such program") + " filter !");
    }
    // Ends with status 0 but leaves text that is not XML in the output file, so the failure shows
    // up only on parsing. The message names the drawing, not the temporary file.
    prefs->plexon_cmd = stand_in("echo nonsense > \"$2\"");
    {
        VDXFFilter filter(folder.write("x.dxf", "").c_str());
        EXPECT_EQ(filter.error_text, "Error parsing document '" + folder.file("x.dxf") + "' !");
        // A filter in the error state can still be asked: it answers with null lists.
        EXPECT_EQ(filter.readLines("Entities Section", nullptr, nullptr, nullptr, 1, false, true), nullptr);
        EXPECT_EQ(filter.layerNames(), nullptr);
    }
    VDXFFilter empty(nullptr);
    EXPECT_EQ(empty.error_text, "Empty file name !");

    prefs->plexon_cmd = std::string(QUENDAL_STAGE_DIR) + "/bin/plexon";
    // Declared outside the block so that the paths outlive the filter and can be checked once it
    // is destroyed.
    std::string temp, model;
    {
        auto filter = filter_of(kEntities + kEnd);
        ASSERT_FALSE(filter->error) << filter->error_text;
        temp = filter->temp_path;
        model = filter->tempModelPath();
        EXPECT_EQ(model, temp + ".vmd");
        EXPECT_NE(temp.find("/korvel_tmp-"), std::string::npos);
        // The fourth character from the end is a dot: the path has a three-letter extension.
        EXPECT_EQ(temp.compare(temp.size() - 4, 1, "."), 0);
        // Puts a file at the model path, so that the check after the block shows the filter
        // removing it and not merely that it was never there.
        FILE *f = fopen(model.c_str(), "w");
        fclose(f);
        EXPECT_EQ(access(temp.c_str(), F_OK), 0);
        EXPECT_TRUE(names(filter->layerNames()).empty()) << "ENTITIES only: no layers, no error";
        // The one name is the entities section, which is listed even when the drawing has no
        // blocks.
        EXPECT_EQ(names(filter->blockNames()).size(), 1u);
        EXPECT_FALSE(filter->error);
    }
    EXPECT_NE(access(temp.c_str(), F_OK), 0) << "the temporary files go with the filter";
    EXPECT_NE(access(model.c_str(), F_OK), 0);
}

// ---------------------------------------------------------------- reader mends

class ReaderMends : public ::testing::Test {
protected:
    Folder folder;
    // Wraps the fragments in their sections, blocks first and only if given, and returns the
    // chains of all entities in one flat list. The order is that of the entities, so a test finds
    // a chain by counting those before it.
    std::vector<std::vector<point3d>> read(const std::string &entities, const std::string &blocks = "")
    {
        std::string xml = dxfxml((blocks.empty() ? "" : "<dxf:section name=\"blocks\">" + blocks + "</dxf:section>") +
                                 "<dxf:section name=\"entities\">" + entities + "</dxf:section>");
        doc = std::make_unique<Doc>(folder.write("d.xml", xml));
        std::vector<std::vector<point3d>> out;
        for (xmlNodePtr e : doc->get()->index->entities())
            for (auto &c : take(dxf_read_entity(doc->context(), e, true)))
                out.push_back(c);
        return out;
    }
    std::unique_ptr<Doc> doc;
};

TEST_F(ReaderMends, XlineSolidAndMinsert)
{
    // One chain each for the XLINE and the SOLID, then four from the INSERT's grid of two columns
    // by two rows.
    auto c = read("<dxf:xline x=\"1\" y=\"2\" direction-x=\"0\" direction-y=\"1\"/>"
                  "<dxf:solid x=\"0\" y=\"0\" x1=\"1\" y1=\"0\" x2=\"0\" y2=\"1\" x3=\"1\" y3=\"1\"/>"
                  "<dxf:insert block-name=\"B\" columns=\"2\" rows=\"2\" column-spacing=\"10\" row-spacing=\"20\" "
                  "rotation=\"90\"/>",
                  "<dxf:block block-name=\"B\"><dxf:point x=\"1\"/></dxf:block>");
    ASSERT_EQ(c.size(), 2u + 4u);
    EXPECT_NEAR(c[0][1].x, 1, 1e-12);
    EXPECT_NEAR(c[0][1].y, 3, 1e-12) << "XLINE ends at base plus direction";
    // Taken in the order 1, 2, 3, 4 the outline would cross itself; the first corner is repeated
    // to close it.
    std::vector<point3d> solid{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(distance2(c[1][i], solid[i]), 0, 1e-12) << "SOLID corners 1, 2, 4, 3";
    // MINSERT: the grid turns with the insert (90 degrees).
    std::vector<point3d> grid{{0, 1, 0}, {0, 11, 0}, {-20, 1, 0}, {-20, 11, 0}};
    // The block's point (1,0) is shifted by column and row, then turned from (x,y) to (-y,x):
    // (11,0) becomes (0,11) and (1,20) becomes (-20,1). Columns advance fastest, and the offset 2
    // skips the XLINE and the SOLID.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(distance2(c[2 + i][0], grid[i]), 0, 1e-9) << i;
}

TEST_F(ReaderMends, MinusZExtrusion)
{
    auto c = read("<dxf:arc center-x=\"10\" radius=\"1\" start-angle=\"0\" end-angle=\"90\" normal-z=\"-1\"/>"
                  "<dxf:line x=\"10\" x1=\"20\" normal-z=\"-1\"/>"
                  "<dxf:lwpolyline normal-z=\"-1\"><dxf:vertex x=\"3\" y=\"0\"/><dxf:vertex x=\"4\" y=\"0\"/>"
                  "</dxf:lwpolyline>"
                  "<dxf:ellipse center-x=\"0\" major-axis-dx=\"2\" axis-ratio=\"0.5\" start-angle=\"0\" "
                  "end-angle=\"1.5707963267948966\" normal-z=\"-1\"/>"
                  "<dxf:insert block-name=\"B\" x=\"5\" normal-z=\"-1\"/>",
                  "<dxf:block block-name=\"B\"><dxf:point x=\"1\"/></dxf:block>");
    ASSERT_EQ(c.size(), 5u);
    // The arc starts at 10 + 1 = 11 and ends at (10,1) in its own coordinates; the mirroring only
    // changes the sign of x, giving -11 and (-10,1).
    EXPECT_NEAR(c[0].front().x, -11, 1e-9) << "OCS arc mirrored in x";
    EXPECT_NEAR(c[0].back().x, -10, 1e-9);
    EXPECT_NEAR(c[0].back().y, 1, 1e-9);
    EXPECT_NEAR(c[1][0].x, 10, 1e-12) << "LINE is drawn in world coordinates";
    EXPECT_NEAR(c[2][0].x, -3, 1e-12);
    EXPECT_NEAR(c[3].back().x, 0, 1e-9);
    // The centre and major axis stay as given. The minor axis is the normal crossed with the major
    // axis (2,0), times 0.5, which is (0,-1), and a quarter turn ends there.
    EXPECT_NEAR(c[3].back().y, -1, 1e-9) << "the ellipse runs the other way";
    // The insertion point 5 and the block's point 1 add up to 6 before the sign changes.
    EXPECT_NEAR(c[4][0].x, -6, 1e-12) << "what the INSERT places is mirrored";
}

TEST_F(ReaderMends, RunawayInsertsAreRefused)
{
    // A chain of 70 nested blocks, and a block placing 4^12 points.
    std::string blocks;
    // Each block inserts the next and places a point of its own, so the number of points read
    // tells how deep the reader went: N0 to N63 give 64, and N64 is refused.
    for (int i = 0; i < 70; ++i)
        blocks += "<dxf:block block-name=\"N" + std::to_string(i) + "\"><dxf:insert block-name=\"N" +
                  std::to_string(i + 1) + "\"/><dxf:point x=\"" + std::to_string(i) + "\"/></dxf:block>";
    blocks += "<dxf:block block-name=\"N70\"><dxf:point/></dxf:block>";
    blocks += "<dxf:block block-name=\"G0\"><dxf:point/></dxf:block>";
    // Each level places the one below four times, so G12 stands for 16,777,216 points while being
    // only 12 levels deep. The depth limit cannot stop it; the limit on points has to.
    for (int i = 1; i <= 12; ++i)
        blocks += "<dxf:block block-name=\"G" + std::to_string(i) + "\"><dxf:insert block-name=\"G" +
                  std::to_string(i - 1) + "\" columns=\"4\"/></dxf:block>";
    LogCapture log;
    // The arc comes last to show that refusing the inserts does not stop the reading, and its huge
    // angles must still give one chain in reasonable time.
    auto c = read("<dxf:insert block-name=\"N0\"/><dxf:insert block-name=\"G12\"/>"
                  "<dxf:arc radius=\"1e300\" start-angle=\"-1e300\" end-angle=\"1e300\"/>",
                  blocks);
    EXPECT_EQ(c.size(), 64u + 1u) << "64 levels read, the arc still read";
    EXPECT_EQ(log.count("Error: Recursive insert of block 'N64' !\n"), 1u);
    EXPECT_EQ(log.count("points: skipped !\n"), 1u);
}

// Every INSERT of openscad's transform-insert.dxf places what ezdxf's
// virtual_entities() places (nested inserts expanded), within 1e-6.
TEST_F(ReaderMends, InsertsMatchEzdxf)
{
    const std::string drawing = kOpenscad + "transform-insert.dxf";
    // Prints one row per line segment: the number of the top-level INSERT, then start and end.
    // Only INSERTs are numbered, so the index matches the count n kept below.
    const std::string script = folder.write("virtual.py",
        "import sys, ezdxf\n"
        "def lines(e):\n"
        "    for v in e.virtual_entities():\n"
        "        if v.dxftype() == 'INSERT':\n"
        "            yield from lines(v)\n"
        "        elif v.dxftype() == 'LINE':\n"
        "            yield v.dxf.start, v.dxf.end\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for i, e in enumerate(x for x in d.modelspace() if x.dxftype() == 'INSERT'):\n"
        "    for a, b in lines(e):\n"
        "        print(i, '%.12f %.12f %.12f %.12f' % (a.x, a.y, b.x, b.y))\n");
    std::string out = folder.file("virtual.txt");
    std::string command = "/usr/bin/python3 '" + script + "' '" + drawing + "' > '" + out + "' 2>/dev/null";
    if (system(command.c_str()) != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    std::vector<std::vector<std::vector<double>>> expected;
    std::ifstream in(out);
    int i;
    double x0, y0, x1, y1;
    while (in >> i >> x0 >> y0 >> x1 >> y1) {
        // Rows are grouped by their INSERT number; one without any lines before a later one keeps
        // an empty group, so the numbering does not shift.
        if (static_cast<int>(expected.size()) <= i)
            expected.resize(i + 1);
        expected[i].push_back({x0, y0, x1, y1});
    }
    ASSERT_FALSE(expected.empty());

    // The temporary stream lives until the end of this full expression, so its buffer remains
    // valid while the string is filled.
    std::string xml = convert(folder, std::string(std::istreambuf_iterator<char>(std::ifstream(drawing).rdbuf()), {}));
    ASSERT_FALSE(xml.empty());
    Doc converted(xml);
    ASSERT_TRUE(converted.get()) << converted.error();
    size_t n = 0;
    for (xmlNodePtr e : converted.get()->index->entities()) {
        if (!converted.get()->index->isDxfElement(e, "insert"))
            continue;
        auto chains = take(dxf_read_entity(converted.context(), e, false));
        // Must come before expected[n] is indexed: more INSERTs here than in the script's output
        // would read past the end.
        ASSERT_LT(n, expected.size());
        ASSERT_EQ(chains.size(), expected[n].size()) << "insert " << n;
        // Segments are compared position by position, so the reader must give the lines in the
        // same order as the script, nested inserts included.
        for (size_t k = 0; k < chains.size(); ++k) {
            ASSERT_EQ(chains[k].size(), 2u);
            EXPECT_NEAR(chains[k][0].x, expected[n][k][0], 1e-6) << n << " " << k;
            EXPECT_NEAR(chains[k][0].y, expected[n][k][1], 1e-6) << n << " " << k;
            EXPECT_NEAR(chains[k][1].x, expected[n][k][2], 1e-6) << n << " " << k;
            EXPECT_NEAR(chains[k][1].y, expected[n][k][3], 1e-6) << n << " " << k;
        }
        ++n;
    }
    // Catches the opposite case, INSERTs the script listed that the converted drawing lacks.
    EXPECT_EQ(n, expected.size());
}

}  // namespace
