// The importers on a machine that gives no thread: with every thread
// creation refused (refuse_threads, preloaded), corlith, esquor, harvune and
// galdric read a drawing big enough for their helper threads (the reading
// thread, the gzip writer's workers) and write the same model as with
// threads: the work is done on the calling thread instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "dialect_test_support.h"
#include "model_text.h"

namespace {

using namespace dialect_test;

// A closed outline of 48 points around (cx, cy).
std::string outline(const std::string &layer, int colour, double cx, double cy, double r)
{
    points pts;
    for (int i = 0; i < 48; ++i)
        pts.push_back({cx + r * std::cos(2 * M_PI * i / 48), cy + r * std::sin(2 * M_PI * i / 48)});
    return lwpolyline(layer, colour, pts);
}

// An outline and 48 small squares on the given layers and colours: a part
// size whose model text is some kilobytes.
std::string part(const std::string &outline_layer, int outline_colour, const std::string &square_layer,
                 int first_colour, int colours)
{
    std::string s = outline(outline_layer, outline_colour, 100, 100, 100);
    for (int k = 0; k < 48; ++k)
        s += rectangle(square_layer, first_colour + k % colours, 50 + (k % 8) * 13, 50 + (k / 8) * 12, 8, 8);
    return s;
}

const int parts = 150;  // some megabytes of model text: more than a block of the gzip writer

std::string corlith_drawing()
{
    std::string blocks, inserts;
    for (int b = 0; b < parts; ++b) {
        std::string name = "P" + std::to_string(b);
        blocks += block(name, part("Q0", 3, "Q" + std::to_string(1 + b % 3), 1, 4));
        inserts += "0|INSERT|8|0|2|" + name + "|10|" + num((b % 10) * 250.0) + "|20|" + num((b / 10) * 250.0) + "|";
    }
    return drawing(blocks, inserts);
}

std::string esquor_drawing()
{
    std::string blocks;
    for (int b = 0; b < parts; ++b)
        blocks += block("P" + std::to_string(b) + ";38", part("1", 1, "8", 0, 8));
    return drawing(blocks, "");
}

std::string harvune_drawing()
{
    std::vector<std::string> layers;
    std::string entities;
    for (int b = 0; b < parts; ++b) {
        layers.push_back("P" + std::to_string(b) + "_385");
        entities += part(layers.back(), 5, layers.back(), 1, 7);
    }
    return drawing("", entities, layer_table(layers));
}

std::string galdric_drawing()
{
    std::string blocks;
    for (int b = 0; b < parts; ++b)
        blocks += block("PART" + std::to_string(b) + "-40", part("0", 7, "0", 1, 6));
    return drawing(blocks, "");
}

TEST(NoThreads, ImportersWriteTheSameModelWithoutHelperThreads)
{
    struct {
        const char *program;
        std::string (*drawing)();
    } cases[] = {{"corlith", corlith_drawing},
                 {"esquor", esquor_drawing},
                 {"harvune", harvune_drawing},
                 {"galdric", galdric_drawing}};
    // A sanitized build's runtime need not come first in the list; the
    // options the tests were given stay in force.
    const char *asan = std::getenv("ASAN_OPTIONS");
    std::string asan_options = asan && *asan ? std::string(asan) + ":" : std::string();
    std::vector<std::string> refused = {"LD_PRELOAD=" REFUSE_THREADS_LIBRARY,
                                        "ASAN_OPTIONS=" + asan_options + "verify_asan_link_order=0"};
    for (auto c : cases) {
        SCOPED_TRACE(c.program);
        Sandbox box;
        std::string xml = box.convert(c.drawing());
        ASSERT_FALSE(xml.empty());
        Result threaded = box.run(c.program, {"base", xml, "-o", box.file("threaded.vmd")});
        ASSERT_EQ(threaded.status, 0) << box.log();
        std::string with_threads = comparable_model_text(box.file("threaded.vmd"));
        ASSERT_GT(with_threads.size(), 1u << 20) << "the drawing is too small to start the helpers";

        Result alone = box.run(c.program, {"base", xml, "-o", box.file("alone.vmd")}, "/dev/null", refused);
        EXPECT_EQ(alone.status, 0) << alone.err << box.log();
        EXPECT_NE(alone.err.find("pthread_create refused"), std::string::npos) << "no helper thread was asked for";
        EXPECT_TRUE(comparable_model_text(box.file("alone.vmd")) == with_threads);
    }
}

}  // namespace
