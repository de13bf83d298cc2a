/*
 * Loads an importer's settings from an XML document into one storable object and falls back to
 * built-in defaults when that fails. The reader creates the object through the registered factory,
 * so the constructor's defaults are in place before load overwrites the attributes it finds. Lists
 * are owned arrays paired with counts, and clearLists resets both together. read_importer_config
 * always returns an object and clears the save flags, which keeps the configuration out of the
 * model document written later.
 */
#include "importer_config.h"

#include <libxml/xmlerror.h>

#include <cstring>
#include <vector>

#include "platform.h"
#include "read_errors.h"
#include "storable_io.h"

// The address of this record also serves as the class identity: classRecord returns it and
// read_importer_config compares against it before casting.
storableClass register_config_class("trovex-config", VImporterPrefs::create);

VImporterPrefs *importer_config = nullptr;

namespace {

int *copy_list(const std::vector<int> &values)
{
    // An empty list is a null pointer, which goes with a count of 0; list_has then never touches
    // the pointer.
    if (values.empty())
        return nullptr;
    int *list = new int[values.size()];
    std::memcpy(list, values.data(), values.size() * sizeof(int));
    return list;
}

// The entries name[index][0], [1], ... up to the first missing one or the
// bound.
std::vector<int> read_list(storable_attr_list *attributes, const char *name, int index)
{
    // The number of values read so far is the next subindex asked for, so a gap ends the list:
    // entries 0, 1 and 3 give two values.
    std::vector<int> values;
    int value = 0;
    while (static_cast<int>(values.size()) < IMPORTER_LIST_MAX &&
           attributes->getInt(name, value, index, static_cast<int>(values.size())))
        values.push_back(value);
    return values;
}

void quiet_generic(void *, const char *, ...) {}
void quiet_structured(void *, xmlErrorPtr) {}

bool list_has(const int *list, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == value)
            return true;
    return false;
}

}  // namespace

VImporterPrefs::VImporterPrefs()
    : outside_border_qual(0),
      stab_output_points(0),
      stab_input_diameter(-1.0),
      size_system(1),
      vospel_cad(false),
      reorient_lines(true),
      out_border_default_qual(3),
      symmetric(false),
      min_radius(0),
      tarnel_quendal_elitron(false),
      lectra_win_ignore_layer(false),
      lectra_win_defined_color_quals(false),
      lectra_win_nodoublemarking(false),
      filter_lines(true),
      comelz_outborder_tool(5),
      nest_dir_layer(-1),
      low_pass_filter_precision(0.025),
      high_pass_filter_precision(0.025),
      nyssel_prefix_parts_names(false),
      aama_variant(false)
{
    // Every pointer must be null before anything else happens, because clearLists calls delete[]
    // on all of them, from load as well as from the destructor.
    for (int i = 0; i < IMPORTER_TOOL_LISTS; ++i) {
        tool[i] = nullptr;
        ntool[i] = 0;
    }
    for (int i = 0; i < IMPORTER_QUAL_LISTS; ++i) {
        qual[i] = nullptr;
        nqual[i] = 0;
    }
    tool[0] = copy_list({7, 2});
    ntool[0] = 2;
    tool[1] = copy_list({1});
    ntool[1] = 1;
}

VImporterPrefs::~VImporterPrefs()
{
    clearLists();
}

storable *VImporterPrefs::create()
{
    return new VImporterPrefs();
}

storableClass *VImporterPrefs::classRecord()
{
    return &register_config_class;
}

storable_attr_list *VImporterPrefs::save()
{
    return nullptr;
}

void VImporterPrefs::clearLists()
{
    for (int i = 0; i < IMPORTER_TOOL_LISTS; ++i) {
        delete[] tool[i];
        tool[i] = nullptr;
        ntool[i] = 0;
    }
    for (int i = 0; i < IMPORTER_QUAL_LISTS; ++i) {
        delete[] qual[i];
        qual[i] = nullptr;
        nqual[i] = 0;
    }
}

void VImporterPrefs::load(storable_attr_list *attributes)
{
    // This drops the constructor's {7, 2} and {1} as well, even for null attributes. Unlike an
    // absent scalar, which keeps its default, a document without tool entries leaves all tool
    // lists empty.
    clearLists();
    if (!attributes)
        return;
    attributes->getInt("outside_border_qual", outside_border_qual);
    attributes->getInt("stab_output_points", stab_output_points);
    attributes->getInt("size_system", size_system);
    attributes->getDouble("stab_input_diameter", stab_input_diameter);
    attributes->getBool("reorient_lines", reorient_lines);
    attributes->getBool("vospel-cad", vospel_cad);
    attributes->getBool("symmetric", symmetric);
    attributes->getDouble("min_radius", min_radius);
    attributes->getBool("tarnel_quendal_elitron", tarnel_quendal_elitron);
    attributes->getBool("filter_lines", filter_lines);
    attributes->getInt("out_border_default_qual", out_border_default_qual);
    attributes->getBool("lectra_win_ignore_layer", lectra_win_ignore_layer);
    attributes->getBool("lectra_win_nodoublemarking", lectra_win_nodoublemarking);
    attributes->getBool("lectra_win_defined_color_quals", lectra_win_defined_color_quals);
    attributes->getInt("comelz_outborder_tool", comelz_outborder_tool);
    attributes->getInt("nest_dir_layer", nest_dir_layer);
    attributes->getDouble("low_pass_filter_precision", low_pass_filter_precision);
    attributes->getDouble("high_pass_filter_precision", high_pass_filter_precision);
    attributes->getBool("nyssel_prefix_parts_names", nyssel_prefix_parts_names);
    attributes->getBool("aama_variant", aama_variant);
    for (int i = 0; i < IMPORTER_TOOL_LISTS; ++i) {
        std::vector<int> values = read_list(attributes, "tool", i);
        tool[i] = copy_list(values);
        ntool[i] = static_cast<int>(values.size());
    }
    for (int i = 0; i < IMPORTER_QUAL_LISTS; ++i) {
        std::vector<int> values = read_list(attributes, "qual", i);
        qual[i] = copy_list(values);
        nqual[i] = static_cast<int>(values.size());
    }
    // Comes after all the reads so that it overrides explicit values: a file with both vospel-cad
    // and filter_lines true still ends with filter_lines false.
    if (vospel_cad) {
        reorient_lines = false;
        out_border_default_qual = 0;
        filter_lines = false;
    }
}

bool VImporterPrefs::toolListHas(int i, int value) const
{
    // The range tests must stay first, since they short-circuit before the arrays are indexed.
    return i >= 0 && i < IMPORTER_TOOL_LISTS && list_has(tool[i], ntool[i], value);
}

bool VImporterPrefs::qualListHas(int i, int value) const
{
    return i >= 0 && i < IMPORTER_QUAL_LISTS && list_has(qual[i], nqual[i], value);
}

std::string importer_config_path(const char *program_name)
{
    return quendal::root_path(std::string("etc/trovex/") + (program_name ? program_name : "") + ".xml");
}

VImporterPrefs *read_importer_config(const std::string &path)
{
    VImporterPrefs *config = nullptr;
    // A missing or broken file silently gives the defaults: the parser's
    // reports are kept quiet while it is read.
    xmlSetGenericErrorFunc(nullptr, quiet_generic);
    xmlSetStructuredErrorFunc(nullptr, quiet_structured);
    {
        read_error_scope quiet;  // the reader's own reasons are kept too
        storable_libxml_file reader(path.c_str());
        storable *object = reader.readSingle();
        // The record is compared before the cast, so an object of another class is never treated
        // as a configuration; config then stays null and the defaults are used.
        if (object && object->classRecord() == &register_config_class)
            config = static_cast<VImporterPrefs *>(object);
        // Whatever else the file held (a second object, a model, an object
        // of a class no importer knows) is not the configuration and must
        // never reach the program's output.
        col_node *node = reader.objects_read.first;
        // Runs over all objects read, the accepted configuration included. The count bounds the
        // loop, so an empty list never has its node dereferenced.
        for (int i = 0; i < reader.objects_read.count; ++i, node = node->next)
            static_cast<storable *>(node->data)->save_flag = 0;
    }
    // The handlers are global to libxml2, so they are reset once the reader is gone; null selects
    // the library's default handlers, not ones installed earlier.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    if (!config)
        config = new VImporterPrefs();
    // A default object made just above was not among the objects read, so its flag has to be
    // cleared here.
    config->save_flag = 0;
    return config;
}
