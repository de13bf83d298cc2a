// The importer configuration "trovex-config": defaults, loading in order
// with the vospel-cad override, the list bounds, rejected files, and the
// installed files of the seven programs that have one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer_config.h"
#include "model.h"
#include "storable_io.h"
#include "test_support.h"

namespace {

// A storable document holding the objects (each "<object ...>...</object>").
std::string document(const std::vector<std::string> &objects)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file>"
                       "<object id=\"0\" class=\"STORABLE-HEADER\"><int name=\"num-objects\">" +
                       std::to_string(objects.size() + 1) + "</int></object>";
    for (const std::string &o : objects)
        text += o;
    return text + "</storable-file>\n";
}

std::string config_object(const std::string &attributes, int id = 1)
{
    return "<object id=\"" + std::to_string(id) + "\" class=\"trovex-config\">" + attributes + "</object>";
}

std::string tool_entry(int index, int subindex, int value)
{
    return "<int name=\"tool\" index=\"" + std::to_string(index) + "\" subindex=\"" + std::to_string(subindex) +
           "\">" + std::to_string(value) + "</int>";
}

std::vector<int> list(int *values, int count) { return std::vector<int>(values, values + count); }

// Every scalar and list equal to the defaults.
void expect_defaults(const VImporterPrefs &c, const std::string &what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(c.outside_border_qual, 0);
    EXPECT_EQ(list(c.tool[0], c.ntool[0]), (std::vector<int>{7, 2}));
    EXPECT_EQ(list(c.tool[1], c.ntool[1]), (std::vector<int>{1}));
    for (int i = 2; i < IMPORTER_TOOL_LISTS; ++i)
        EXPECT_EQ(c.ntool[i], 0) << "tool list " << i;
    for (int i = 0; i < IMPORTER_QUAL_LISTS; ++i)
        EXPECT_EQ(c.nqual[i], 0) << "qual list " << i;
    EXPECT_EQ(c.stab_output_points, 0);
    EXPECT_EQ(c.stab_input_diameter, -1.0);
    EXPECT_EQ(c.size_system, 1);
    EXPECT_FALSE(c.vospel_cad);
    EXPECT_TRUE(c.reorient_lines);
    EXPECT_EQ(c.out_border_default_qual, 3);
    EXPECT_FALSE(c.symmetric);
    EXPECT_EQ(c.min_radius, 0);
    EXPECT_FALSE(c.tarnel_quendal_elitron);
    EXPECT_FALSE(c.lectra_win_ignore_layer);
    EXPECT_FALSE(c.lectra_win_defined_color_quals);
    EXPECT_FALSE(c.lectra_win_nodoublemarking);
    EXPECT_TRUE(c.filter_lines);
    EXPECT_EQ(c.comelz_outborder_tool, 5);
    EXPECT_EQ(c.nest_dir_layer, -1);
    EXPECT_EQ(c.low_pass_filter_precision, 0.025);
    EXPECT_EQ(c.high_pass_filter_precision, 0.025);
    EXPECT_FALSE(c.nyssel_prefix_parts_names);
    EXPECT_FALSE(c.aama_variant);
}

class ImporterConfig : public ::testing::Test {
protected:
    VImporterPrefs *read(const std::string &text)
    {
        std::string path = folder.file("config.xml");
        FILE *f = fopen(path.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
        return read_importer_config(path);
    }
    TempFolder folder;
};

TEST_F(ImporterConfig, MissingFileGivesTheDefaultsAndIsNeverSaved)
{
    VImporterPrefs *c = read_importer_config(folder.file("none.xml"));
    ASSERT_NE(c, nullptr);
    expect_defaults(*c, "no file");
    EXPECT_EQ(c->save_flag, 0);
    EXPECT_EQ(c->save(), nullptr) << "the object writes nothing";
    EXPECT_STREQ(c->classId(), "trovex-config");
    EXPECT_EQ(storableClass::find("trovex-config"), &register_config_class);
    delete c;
}

TEST_F(ImporterConfig, AbsentKeysKeepDefaultsButListsAreCleared)
{
    VImporterPrefs *c = read(document({config_object("<bool name=\"filter_lines\">False</bool>")}));
    EXPECT_FALSE(c->filter_lines);
    EXPECT_TRUE(c->reorient_lines);
    EXPECT_EQ(c->out_border_default_qual, 3);
    EXPECT_EQ(c->comelz_outborder_tool, 5);
    EXPECT_EQ(c->stab_input_diameter, -1.0);
    for (int i = 0; i < IMPORTER_TOOL_LISTS; ++i)
        EXPECT_EQ(c->ntool[i], 0) << "a file without tool entries empties list " << i;
    EXPECT_EQ(c->tool[0], nullptr);
    EXPECT_EQ(c->save_flag, 0);
    delete c;
}

TEST_F(ImporterConfig, VospelCadForcesThreeKeys)
{
    VImporterPrefs *c = read(document({config_object(
        "<bool name=\"vospel-cad\">True</bool><bool name=\"filter_lines\">True</bool>"
        "<bool name=\"reorient_lines\">True</bool><int name=\"out_border_default_qual\">2</int>"
        "<int name=\"nest_dir_layer\">4</int><double name=\"min_radius\">1.5</double>")}));
    EXPECT_TRUE(c->vospel_cad);
    EXPECT_FALSE(c->filter_lines);
    EXPECT_FALSE(c->reorient_lines);
    EXPECT_EQ(c->out_border_default_qual, 0);
    EXPECT_EQ(c->nest_dir_layer, 4) << "other keys are read as written";
    EXPECT_EQ(c->min_radius, 1.5);
    delete c;
}

TEST_F(ImporterConfig, ListsEndAtAGapAndAtTheirBound)
{
    std::string entries = tool_entry(2, 0, 11) + tool_entry(2, 1, 12) + tool_entry(2, 3, 14) +
                          "<int name=\"qual\" index=\"6\" subindex=\"0\">9</int>" +
                          "<int name=\"qual\" index=\"7\" subindex=\"0\">9</int>";
    for (int i = 0; i < 1030; ++i)
        entries += tool_entry(15, i, i);
    VImporterPrefs *c = read(document({config_object(entries)}));
    EXPECT_EQ(list(c->tool[2], c->ntool[2]), (std::vector<int>{11, 12})) << "the gap at subindex 2 ends the list";
    EXPECT_EQ(c->ntool[15], IMPORTER_LIST_MAX);
    EXPECT_EQ(c->tool[15][IMPORTER_LIST_MAX - 1], IMPORTER_LIST_MAX - 1);
    EXPECT_EQ(list(c->qual[6], c->nqual[6]), (std::vector<int>{9}));
    EXPECT_TRUE(c->qualListHas(6, 9));
    EXPECT_FALSE(c->qualListHas(7, 9)) << "no eighth quality list";
    EXPECT_TRUE(c->toolListHas(2, 12));
    EXPECT_FALSE(c->toolListHas(16, 0));
    c->clearLists();
    EXPECT_EQ(c->ntool[15], 0);
    EXPECT_EQ(c->tool[15], nullptr);
    delete c;
}

TEST_F(ImporterConfig, RejectedFilesGiveTheDefaultsAndTheirObjectsStayOutOfSaves)
{
    const std::string model = "<object id=\"2\" class=\"model\"><string name=\"reference\">SECRET</string></object>";
    const std::string odd = "<object id=\"3\" class=\"no.such.class\"><int name=\"x\">1</int></object>";
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"two configuration objects",
         document({config_object("<int name=\"size_system\">7</int>"),
                   config_object("<int name=\"size_system\">8</int>", 2)})},
        {"an object of class model", document({model})},
        {"an object of an unknown class", document({odd})},
        {"a configuration and a model", document({config_object("<int name=\"size_system\">7</int>"), model})},
        {"no object", document({})},
        {"not XML", "this is not a configuration"},
        {"truncated", document({config_object("<int name=\"size_system\">7</int>")}).substr(0, 150)},
        {"empty", ""},
    };
    for (const Case &k : cases) {
        int live = storable_objects->count;
        VImporterPrefs *c = read(k.text);
        ASSERT_NE(c, nullptr) << k.what;
        expect_defaults(*c, k.what);
        // Every object the file gave is kept out of any document written
        // afterwards.
        col_node *node = storable_objects->first;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
            storable *o = static_cast<storable *>(node->data);
            if (i >= live) {
                EXPECT_EQ(o->save_flag, 0) << k.what << ": " << o->classId();
            }
        }
    }
}

// The installed files of the seven programs that read one load as the
// defaults, tool lists included.
TEST(ImporterConfigFiles, InstalledFilesHoldTheDefaults)
{
    for (const char *name : {"arvesk", "corlith", "esquor", "fennox", "galdric", "harvune", "jorvath"}) {
        std::string path = std::string(QUENDAL_STAGE_DIR) + "/etc/trovex/" + name + ".xml";
        storable_libxml_file in(path.c_str());
        storable *object = in.readSingle();
        ASSERT_NE(object, nullptr) << path << " is one object";
        EXPECT_STREQ(object->classId(), "trovex-config") << path;
        VImporterPrefs *c = read_importer_config(path);
        expect_defaults(*c, name);
        EXPECT_EQ(c->tool[0] != nullptr, true) << name << ": the tool lists are written out in the file";
    }
    EXPECT_EQ(importer_config_path("corlith"), std::string(getenv("QUENDAL_ROOT")) + "/etc/trovex/corlith.xml");
}

}  // namespace
