// corlith's reading in the test process: the templates made while the file
// is parsed on a thread of its own give the model, the order of its
// objects (and so their numbers) and the log that reading the whole file
// first and making each template in its turn gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "corlith.h"
#include "dxf_test_support.h"
#include "importer_framework.h"
#include "log_capture.h"
#include "storable_io.h"

namespace {

using dxf_test::dxfxml;
using dxf_test::Folder;

struct outcome {
    bool ok = false;
    std::string log;
    std::string model;  // the model file's text, its date left out
    int objects = 0;    // live objects after the reading, written or not
};

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

outcome import(const Folder &folder, const std::string &path, bool ahead)
{
    storable::deleteAll();
    storable::resetNextId();
    outcome result;
    VModel *model = new_model("REF");
    {
        LogCapture log;
        result.ok = ahead ? corlith_import_model(model, path.c_str()) : corlith_import_model_in_turn(model, path.c_str());
        result.log = log.text();
    }
    result.objects = storable_objects ? storable_objects->count : 0;
    std::string written = folder.file(ahead ? "ahead.vmd" : "in_turn.vmd");
    {
        storable_libxml_file out(written.c_str());
        out.compression = 0;
        srand(7);
        EXPECT_TRUE(out.write(storable_objects));
    }
    std::string text = file_text(written);
    const std::string date_name = "\"date-created\">";
    size_t date = text.find(date_name);
    if (date != std::string::npos) {
        date += date_name.size();
        text.erase(date, text.find('<', date) - date);
    }
    result.model = text;
    storable::deleteAll();
    return result;
}

// Where two long texts part: a few lines of each from there, or empty.
std::string difference(const std::string &a, const std::string &b)
{
    if (a == b)
        return std::string();
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    size_t from = at > 200 ? at - 200 : 0;
    return "at " + std::to_string(at) + ":\n" + a.substr(from, 400) + "\n---- against ----\n" + b.substr(from, 400);
}

void expect_same_both_ways(const Folder &folder, const std::string &path)
{
    outcome in_turn = import(folder, path, false);
    outcome ahead = import(folder, path, true);
    EXPECT_EQ(ahead.ok, in_turn.ok);
    EXPECT_EQ(difference(ahead.log, in_turn.log), "");
    EXPECT_EQ(ahead.objects, in_turn.objects);
    EXPECT_EQ(difference(ahead.model, in_turn.model), "");
}

std::string line(const std::string &layer, int colour, double x1, double y1, double x2, double y2, double z = 0)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "<dxf:line layer=\"%s\" color=\"%d\" x=\"%g\" y=\"%g\" z=\"%g\" x1=\"%g\" y1=\"%g\" z1=\"%g\"/>",
                  layer.c_str(), colour, x1, y1, z, x2, y2, z);
    return text;
}

std::string square(const std::string &layer, int colour, double x, double y, double s, double z = 0)
{
    return line(layer, colour, x, y, x + s, y, z) + line(layer, colour, x + s, y, x + s, y + s, z) +
           line(layer, colour, x + s, y + s, x, y + s, z) + line(layer, colour, x, y + s, x, y, z);
}

std::string block(const std::string &name, const std::string &entities)
{
    return "<dxf:block layer=\"0\" block-name=\"" + name + "\">" + entities + "</dxf:block>";
}

std::string insert(const std::string &name, double x, double y, double rotation)
{
    return "<dxf:insert layer=\"0\" block-name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" z=\"0\" rotation=\"" + std::to_string(rotation) + "\"/>";
}

// A part: an outline on Q0, holes of tools 1 and 2 on Q1 and Q2 (one at a
// height), a marking line of colour 5 and a text.
std::string part(int i)
{
    double s = 50 + i % 7;
    return square("Q0", 3, 0, 0, s) + square("Q1", 1, 5, 5, 4) + square("Q2", 2, 15, 5, 4, 30) +
           line("Q3", 5, 2, 2, 8, 2) +
           "<dxf:text layer=\"Q4\" color=\"2\" x=\"12\" y=\"12\" z=\"0\" height=\"4\" string=\"P" + std::to_string(i) +
           "\"/>";
}

std::string drawing(const std::string &blocks, const std::string &entities, const std::string &namespaces = "")
{
    std::string text = dxfxml("<dxf:section name=\"header\"/><dxf:section name=\"blocks\">" + blocks +
                              "</dxf:section><dxf:section name=\"entities\">" + entities + "</dxf:section>");
    if (!namespaces.empty())
        text.replace(text.find("<dxf:file ") + 10, 0, namespaces + " ");
    return text;
}

// Many templates, each placed twice, between blocks that are no templates;
// one name given to two blocks (both read for each of them), one template
// placing another defined after it, one with an entity of a kind no reader
// knows, one with an attribute in another namespace.
std::string big_drawing()
{
    std::string blocks = block("*Model_Space", line("Q0", 3, 0, 0, 5, 5)) + block("_X", square("Q0", 1, 0, 0, 9));
    std::string entities;
    for (int i = 0; i < 300; ++i) {
        std::string name = "P" + std::to_string(i);
        std::string entities_of = part(i);
        if (i == 20 || i == 200)
            name = "TWICE";
        if (i == 40)
            entities_of += "<dxf:insert layer=\"Q1\" color=\"1\" block-name=\"P250\" x=\"3\" y=\"3\" z=\"0\"/>";
        if (i == 60)
            entities_of += "<dxf:hatch layer=\"Q0\" color=\"3\"/>";
        if (i == 80)
            entities_of += "<dxf:line o:layer=\"Q1\" layer=\"Q2\" color=\"4\" x=\"1\" y=\"1\" x1=\"9\" y1=\"1\"/>";
        blocks += block(name, entities_of);
        if (i != 200)
            entities += insert(name, (i % 20) * 100, (i / 20) * 100, (i % 4) * 90) + insert(name, 0, 0, 0);
    }
    return drawing(blocks, entities + insert("_X", 0, 0, 0), "xmlns:o=\"urn:o\"");
}

TEST(CorlithReading, AheadGivesTheModelAndLogOfReadingInTurn)
{
    Folder folder;
    struct drawing_case {
        const char *name;
        std::string text;
    };
    const drawing_case cases[] = {
        {"many templates", big_drawing()},
        {"one template", drawing(block("7A", part(1)), insert("7A", 10, 0, 90) + insert("7A", 0, 0, 0))},
        {"a template not placed, one placed before its block",
         drawing(block("A", part(2)) + block("B", part(3)), insert("B", 0, 0, 0))},
        {"blocks without templates", drawing(block("_A", part(4)) + block("*B", part(5)), insert("_A", 0, 0, 0))},
        {"no blocks", dxfxml("<dxf:section name=\"entities\">" + insert("A", 0, 0, 0) + "</dxf:section>")},
        {"no dxf namespace", "<?xml version=\"1.0\"?><file><section name=\"blocks\"/></file>"},
        {"cut in a block", big_drawing().substr(0, big_drawing().size() / 2)},
        {"cut after the blocks", big_drawing().substr(0, big_drawing().find("<dxf:section name=\"entities\">") + 10)},
    };
    for (const drawing_case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_same_both_ways(folder, folder.write("drawing.xml", c.text));
    }
    expect_same_both_ways(folder, folder.file("missing.xml"));
}

// What the comparison rests on: the big drawing is read, and each of its
// odd blocks shows in the log and the model.
TEST(CorlithReading, TheBigDrawingIsReadWhole)
{
    Folder folder;
    outcome ahead = import(folder, folder.write("drawing.xml", big_drawing()), true);
    ASSERT_TRUE(ahead.ok);
    EXPECT_NE(ahead.log.find("Reading part 'P299'"), std::string::npos);
    EXPECT_NE(ahead.log.find("Warning: DXF entity not supported: hatch !"), std::string::npos);
    EXPECT_NE(ahead.log.find("Inserted part TWICE"), std::string::npos);
    EXPECT_NE(ahead.model.find(">P250<"), std::string::npos);
    EXPECT_NE(ahead.model.find("\"date-created\"></string>"), std::string::npos);
    EXPECT_EQ(ahead.log.find("Cannot find"), std::string::npos);

    outcome cut = import(folder, folder.write("cut.xml", big_drawing().substr(0, 200000)), true);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.log.find("Reading part"), std::string::npos) << "templates made ahead are not logged";
    EXPECT_NE(cut.log.find("Error parsing document"), std::string::npos);
}

}  // namespace
