#include "dxf_filter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

#include "dxf_chain_store.h"
#include "platform.h"
#include "shell.h"
#ifndef QUENDAL_IMPORTER_BUILD
#include "prefs.h"
#endif

int dxf_filter_counter = 1;

namespace {

const char *const kColorNames[8] = {"BLACK", "RED", "YELLOW", "GREEN", "CYAN", "BLUE", "MAGENTA", "WHITE"};

const double kUnitFactors[21] = {1.0,    25.4,   304.8,  1609344, 1.0,     10,    1000,
                                 1000000, 2.54e-5, 0.0254, 914.4,  1e-7,    1e-6,  0.001,
                                 100,    10000,  100000, 1e12,    1.4959787e14, 9.4605284e18, 3.0856776e19};

std::vector<std::string> strings_of(GList *list)
{
    std::vector<std::string> out;
    for (GList *l = list; l; l = l->next)
        out.push_back(l->data ? static_cast<const char *>(l->data) : "");
    return out;
}

GList *names_to_list(const std::vector<std::string> &names)
{
    GList *list = nullptr;
    for (const std::string &n : names)
        list = g_list_prepend(list, g_strdup(n.c_str()));
    return g_list_reverse(list);
}

// Whether the attribute's text is one of the wanted texts (no list: yes).
bool passes(xmlNodePtr node, const char *attribute, const std::set<std::string> *wanted)
{
    if (!wanted)
        return true;
    std::optional<std::string> value = dxf_attribute(node, attribute);
    return value && wanted->count(*value) > 0;
}


// A new list of copies of the chains.
dxf_chains_ptr copy_of_chains(const col_list *chains)
{
    dxf_chains_ptr copy(new col_list(0));
    col_node *node = chains->first;
    for (int i = 0; i < chains->count; ++i, node = node->next) {
        auto chain = std::make_unique<point3d_array>(*static_cast<const point3d_array *>(node->data));
        copy->append(chain.get());
        chain.release();
    }
    return copy;
}

// The section elements named name, under the root.
std::vector<xmlNodePtr> sections(const dxf_document *document, const char *name)
{
    std::vector<xmlNodePtr> out;
    xmlNodePtr root = document && document->doc ? xmlDocGetRootElement(document->doc) : nullptr;
    for (xmlNodePtr s = root ? root->children : nullptr; s; s = s->next) {
        if (!document->index->isDxfElement(s, "section"))
            continue;
        std::optional<std::string> n = dxf_attribute(s, "name");
        if (n && *n == name)
            out.push_back(s);
    }
    return out;
}

// The entries (elements of that local name) of the table named table.
std::vector<xmlNodePtr> table_entries(const dxf_document *document, const char *table, const char *entry,
                                      bool *found)
{
    std::vector<xmlNodePtr> out;
    *found = false;
    for (xmlNodePtr s : sections(document, "tables")) {
        for (xmlNodePtr t = s->children; t; t = t->next) {
            if (!document->index->isDxfElement(t, "table"))
                continue;
            std::optional<std::string> n = dxf_attribute(t, "name");
            if (!n || *n != table)
                continue;
            *found = true;
            for (xmlNodePtr e = t->children; e; e = e->next)
                if (document->index->isDxfElement(e, entry))
                    out.push_back(e);
        }
    }
    return out;
}

// What the ENTITIES elements use, then what the blocks' elements add.
dxf_entity_usage used_by_entities_and_blocks(const dxf_document *document)
{
    dxf_entity_usage usage = dxf_entities_usage(document);
    for (xmlNodePtr block : document->index->blocks())
        for (xmlNodePtr e = block->children; e; e = e->next)
            usage.add(e);
    return usage;
}

// The program to start for a command's first word: one of the suite's own
// programs from <root>/bin when it is there, else the word as it is.
std::string program_for(const std::string &word)
{
    if (word.find('/') == std::string::npos) {
        std::string own = quendal::program_path(word);
        if (access(own.c_str(), X_OK) == 0)
            return own;
    }
    return word;
}

// The first step of the cleaning, for one chain: spikes and points that
// keep the line within the tolerance filtered out.
double cleaning_tolerance();
void simplify_chain(point3d_array *chain, double tolerance);

}  // namespace

void dxf_report_filter_failure(const std::string &program, const std::string &reason)
{
    // The launcher names the program in its reason: said once is enough.
    std::string why = reason;
    for (const std::string &prefix : {"cannot start " + program + ": ", program + " "})
        if (!program.empty() && why.rfind(prefix, 0) == 0) {
            why.erase(0, prefix.size());
            break;
        }
    if (why.empty())
        why = "it did not run";
    log_printf("Cannot execute filter %s: %s\n", program.c_str(), why.c_str());
    fprintf(stderr, "Cannot execute filter %s: %s\n", program.c_str(), why.c_str());
}

// ---------------------------------------------------------------- names and units

std::string dxf_color_name(int n)
{
    if (n >= 0 && n < 8)
        return kColorNames[n];
    char text[32];
    snprintf(text, sizeof text, "Color %3d", n);
    return text;
}

int dxf_color_number(const char *entry)
{
    if (!entry)
        return -1;
    for (int i = 0; i < 8; ++i)
        if (strcmp(entry, kColorNames[i]) == 0)
            return i;
    int n = -1;
    if (sscanf(entry, "%*s %d", &n) != 1)
        return -1;
    return n;
}

double dxf_unit_factor(int code)
{
    return code >= 1 && code <= 20 ? kUnitFactors[code] : 0;
}

double dxf_units_factor(int units, const dxf_document *document)
{
    int code = 0;
    if (units == 1)
        code = 4;
    else if (units == 2)
        code = 5;
    else if (units == 3)
        code = 1;
    else if (document && document->index) {
        // $INSUNITS is the drawing's unit ($LUNITS only its display format).
        xmlNodePtr variable = document->index->headerVariable("$INSUNITS");
        double value = variable ? getNumberAttr(variable, "flags", 0) : 0;
        code = value >= 0 && value <= 20 ? static_cast<int>(value) : 0;
    }
    double factor = dxf_unit_factor(code);
    return factor > 0 ? factor : 1;
}

void dxf_free_names(GList *names)
{
    g_list_free_full(names, g_free);
}

// ---------------------------------------------------------------- the filter

VDXFFilter::VDXFFilter(const char *path) : text_records(0)
{
    if (!path) {
        fail("Empty file name !");
        return;
    }
    dxf_path = path;

    // A unique name in the private temporary folder, then ".%03d".
    std::string folder = quendal::temp_folder();
    if (folder.empty()) {
        fail("Cannot create temporary file !");
        return;
    }
    std::string base_template = folder + "/korvel_tmp-XXXXXX";
    std::vector<char> buffer(base_template.begin(), base_template.end());
    buffer.push_back('\0');
    int base_fd = mkstemp(buffer.data());
    if (base_fd < 0) {
        fail("Cannot create temporary file !");
        return;
    }
    close(base_fd);
    unlink(buffer.data());
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%03d", dxf_filter_counter++);
    std::string name = std::string(buffer.data()) + suffix;
    unlink(name.c_str());
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        fail("Cannot create temporary file !");
        return;
    }
    close(fd);
    temp_path = name;
    // A failed allocation from here on leaves no object whose destructor
    // would delete the file: it goes at once.
    struct file_dropped_on_throw {
        const std::string &path;
        int exceptions = std::uncaught_exceptions();
        ~file_dropped_on_throw()
        {
            if (std::uncaught_exceptions() > exceptions)
                unlink(path.c_str());
        }
    } file_guard{temp_path};

    // The converter: the preference's words, the DXF file, the output.
#ifndef QUENDAL_IMPORTER_BUILD
    std::string command = prefs ? prefs->plexon_cmd : std::string("plexon");
#else
    std::string command = "plexon";
#endif
    std::vector<std::string> argv;
    std::string split_error;
    quendal::run_result result;
    if (quendal::split_command(command, argv, &split_error)) {
        argv[0] = program_for(argv[0]);
        argv.push_back(dxf_path);
        argv.push_back(temp_path);
        result = quendal::run_program(argv);
    }
    int status = !result.started || result.signal ? -1 : result.exit_status;
    log_printf("Filter returned code %d\n", status);
    if (status < 0) {
        dxf_report_filter_failure(argv.empty() ? command : argv[0],
                                  split_error.empty() ? result.error : split_error);
        char *text = g_strdup_printf("Cannot execute %s filter !", command.c_str());
        fail(text);
        g_free(text);
        return;
    }
    if (status > 0) {
        char text[64];
        snprintf(text, sizeof text, "Plexon filter returned error %d!", status);
        fail(text);
        return;
    }

    std::string open_error;
    // The ENTITIES section, most of a drawing, is read again as a stream by
    // each readLines instead of being held.
    document = dxf_open_document(temp_path.c_str(), &open_error, true);
    if (!document) {
        char *text;
        if (open_error.rfind("Cannot find dxf namespace", 0) == 0)
            text = g_strdup_printf("Cannot find dxf namespace in document '%s'", dxf_path.c_str());
        else if (open_error.rfind("Cannot create xpath context", 0) == 0)
            text = g_strdup_printf("Cannot create xpath context for document '%s'", dxf_path.c_str());
        else
            text = g_strdup_printf("Error parsing document '%s' !", dxf_path.c_str());
        fail(text);
        g_free(text);
    }
}

VDXFFilter::~VDXFFilter()
{
    if (!temp_path.empty())
        unlink(temp_path.c_str());
    if (!temp_model_path.empty())
        unlink(temp_model_path.c_str());
    dxf_close_document(document);
    dxf_free_text_records(&text_records);
}

void VDXFFilter::fail(const std::string &text)
{
    error = true;
    error_text = text;
}

const char *VDXFFilter::tempModelPath()
{
    if (temp_model_path.empty() && !temp_path.empty())
        temp_model_path = temp_path + ".vmd";
    return temp_model_path.c_str();
}

GList *VDXFFilter::blockNames()
{
    if (!document)
        return nullptr;
    std::vector<std::string> names{DXF_ENTITIES_SECTION};
    for (xmlNodePtr block : document->index->blocks()) {
        std::optional<std::string> n = dxf_attribute(block, "block-name");
        if (n)
            names.push_back(*n);
    }
    return names_to_list(names);
}

GList *VDXFFilter::layerNames()
{
    if (!document)
        return nullptr;
    bool found = false;
    std::vector<std::string> names;
    for (xmlNodePtr layer : table_entries(document, "layer", "layer", &found)) {
        std::optional<std::string> n = dxf_attribute(layer, "name");
        if (n)
            names.push_back(*n);
    }
    if (!found) {
        // No layer table: the layers the entities use.
        dxf_entity_usage usage = used_by_entities_and_blocks(document);
        names = usage.layers;
    }
    return names_to_list(names);
}

GList *VDXFFilter::colorNames()
{
    if (!document)
        return nullptr;
    dxf_entity_usage usage = used_by_entities_and_blocks(document);
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i)
        if (usage.colors[i])
            names.push_back(dxf_color_name(i));
    return names_to_list(names);
}

GList *VDXFFilter::lineTypeNames()
{
    if (!document)
        return nullptr;
    bool found = false;
    std::vector<std::string> names;
    for (xmlNodePtr ltype : table_entries(document, "ltype", "ltype", &found)) {
        std::optional<std::string> n = dxf_attribute(ltype, "name");
        if (n)
            names.push_back(*n);
    }
    return names_to_list(names);
}

bool VDXFFilter::readSelection(const char *block_name, GList *colors, GList *line_types, int units, bool texts,
                               bool flatten, const std::function<dxf_chain_store *(xmlNodePtr, bool *records)> &route)
{
    // The selection: the entities of the section or of the block, no
    // dimensions, each given filter list as alternatives.  Names are
    // compared as text; nothing from the file becomes part of a query.
    dxf_entity_filter where;
    if (block_name && strcmp(block_name, DXF_ENTITIES_SECTION) != 0)
        where.block = std::string(block_name);
    std::set<std::string> color_set, ltype_set;
    for (const std::string &s : strings_of(colors))
        color_set.insert(std::to_string(dxf_color_number(s.c_str())));
    for (const std::string &s : strings_of(line_types))
        ltype_set.insert(s);
    // Each selected element is read, and its text kept as a label record,
    // as it comes: the ENTITIES elements may be streamed from the file and
    // live only for the call.  Its chains are scaled, flattened and cleaned
    // at once (each chain on its own), and only their cleaned points are
    // held, in the store, until the joining.
    double factor = dxf_units_factor(units, document);
    double tolerance = cleaning_tolerance();
    col_list records(0);
    // What was read is freed too when a failed allocation ends the reading.
    struct records_freed {
        col_list &records;
        ~records_freed() { dxf_free_text_records(&records); }
    } records_guard{records};
    auto take = [&](xmlNodePtr e) {
        if (e->type != XML_ELEMENT_NODE || document->index->isDxfElement(e, "dimension"))
            return;
        if (!passes(e, "color", colors ? &color_set : nullptr) ||
            !passes(e, "line-type", line_types ? &ltype_set : nullptr))
            return;
        bool keep_texts = false;
        dxf_chain_store *store = route(e, &keep_texts);
        if (!store)
            return;
        dxf_chains_ptr read(dxf_read_entity(document->context, e, texts));
        col_node *node = read ? read->first : nullptr;
        for (int i = 0; read && i < read->count; ++i, node = node->next) {
            point3d_array *chain = static_cast<point3d_array *>(node->data);
            for (int k = 0; k < chain->count; ++k) {
                point3d &p = chain->points[k];
                if (factor != 1)
                    p = point3d(p.x * factor, p.y * factor, p.z * factor);
                if (flatten)
                    p.z = 0;
            }
            simplify_chain(chain, tolerance);
            store->add(chain->points, chain->count, chain->kind);
        }
        read.reset();
        if (keep_texts)
            dxf_read_text_nodes(&records, {e});
    };
    bool read_all = true;
    if (where.block) {
        for (xmlNodePtr e : document->index->select(where))
            take(e);
    } else {
        read_all = dxf_for_each_entity(document, take);
    }
    if (!read_all) {
        // The converter's output no longer reads: nothing of it is used.
        char *text = g_strdup_printf("Error parsing document '%s' !", dxf_path.c_str());
        fail(text);
        g_free(text);
        return false;
    }

    // The label records always describe the last selection, unscaled.
    dxf_free_text_records(&text_records);
    text_records.appendList(&records);
    records.clear();
    last_factor = factor;
    return true;
}

col_list *VDXFFilter::readLines(const char *block_name, GList *layers, GList *colors, GList *line_types, int units,
                                bool texts, bool flatten)
{
    if (!document)
        return nullptr;
    std::set<std::string> layer_set;
    for (const std::string &s : strings_of(layers))
        layer_set.insert(s);
    dxf_chain_store store;
    auto route = [&](xmlNodePtr e, bool *records) -> dxf_chain_store * {
        if (!passes(e, "layer", layers ? &layer_set : nullptr))
            return nullptr;
        *records = true;
        return &store;
    };
    if (!readSelection(block_name, colors, line_types, units, texts, flatten, route))
        return nullptr;
    dxf_chains_ptr result(new col_list(0));
    store.join_into(result.get());
    return result.release();
}

bool VDXFFilter::readLayers(const char *block_name, GList *colors, GList *line_types, int units, bool texts,
                            bool flatten, const std::function<void(const std::string &layer, col_list *chains)> &take)
{
    if (!document)
        return false;
    GList *names = layerNames();
    std::vector<std::string> layers;
    for (const std::string &name : strings_of(names))
        if (name != "0")
            layers.push_back(name);
    dxf_free_names(names);

    // One store per distinct name; a name the table gives twice reads the
    // same chains twice, as reading each name alone does.
    std::unordered_map<std::string_view, size_t> store_of;
    std::vector<size_t> store_at;  // by place in layers
    for (const std::string &name : layers)
        store_at.push_back(store_of.emplace(name, store_of.size()).first->second);
    std::vector<std::unique_ptr<dxf_chain_store>> stores;
    for (size_t i = 0; i < store_of.size(); ++i)
        stores.push_back(std::make_unique<dxf_chain_store>());
    size_t last = store_at.empty() ? stores.size() : store_at.back();
    std::string scratch;
    auto route = [&](xmlNodePtr e, bool *records) -> dxf_chain_store * {
        const char *layer = dxf_attribute_text(e, "layer", scratch);
        auto found = layer ? store_of.find(layer) : store_of.end();
        if (found == store_of.end())
            return nullptr;
        *records = found->second == last;
        return stores[found->second].get();
    };
    if (!readSelection(block_name, colors, line_types, units, texts, flatten, route))
        return false;

    // Each layer's chains are joined when its turn comes, so that only one
    // layer's are held as chains at a time besides what take keeps.
    std::vector<size_t> uses_left(stores.size(), 0);
    for (size_t s : store_at)
        ++uses_left[s];
    std::vector<dxf_chains_ptr> kept(stores.size());  // for a name's next turn
    for (size_t i = 0; i < layers.size(); ++i) {
        size_t s = store_at[i];
        dxf_chains_ptr chains = std::move(kept[s]);
        if (!chains) {
            chains.reset(new col_list(0));
            stores[s]->join_into(chains.get());
        }
        if (--uses_left[s] > 0)
            kept[s] = copy_of_chains(chains.get());
        take(layers[i], chains.release());
    }
    return true;
}

// ---------------------------------------------------------------- cleaning

namespace {

double cleaning_tolerance()
{
#ifndef QUENDAL_IMPORTER_BUILD
    return (prefs ? prefs->filter_dist : 0.1) * 0.25;
#else
    return 0.1 * 0.25;
#endif
}

void simplify_chain(point3d_array *c, double tolerance)
{
    if (c->count <= 1)
        return;
    filter_spikes(c->count, c->points, tolerance, false);
#ifndef QUENDAL_IMPORTER_BUILD
    simplify_points(c->count, c->points, tolerance, 0.8830222216, 1e12);
#else
    simplify_points(c->count, c->points, tolerance, 0.8830222216);
#endif
}

}  // namespace

void simplify_and_join_lines(col_list *list)
{
    if (!list)
        return;
    double tolerance = cleaning_tolerance();
    dxf_chain_store store;
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        point3d_array *chain = static_cast<point3d_array *>(node->data);
        simplify_chain(chain, tolerance);
        store.add(chain->points, chain->count, chain->kind);
        delete chain;
    }
    list->clear();
    store.join_into(list);
}
