/*
 * Keeps the table that turns a drawing's layer names into line settings. load_layer_table fills it
 * once, from the server or a local file, and makes sure of an entry "0"; add_layer_names then adds
 * a descriptor, parsed from the name itself, for each layer still unknown. That order lets stored
 * entries win over parsed ones. find_layer_desc searches the table and moves its cursor to the
 * hit, and applyTo puts a descriptor's values on a line.
 */
#include "layer_desc.h"

#include <libxml/xpath.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dxf_selection.h"
#include "platform.h"
#include "polyline.h"
#include "shell.h"
#include "storable_io.h"
#include "storable_libxml_http.h"

// The record's address also serves as the type test when objects are read back, see
// append_object_descs.
storableClass VLayerDesc::record("belvane.layer", VLayerDesc::create);
// The registration under its own name, as the other classes of the
// program have theirs.
storableClass &register_layer_desc_class = VLayerDesc::record;

col_array layer_descs(0);

namespace {

bool table_loaded = false;

bool same_name(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// A reader may bring objects of other classes too: all lose their save_flag, but only layer
// descriptors enter the table, in the order read.
void append_object_descs(storable_io &reader)
{
    col_node *node = reader.objects_read.first;
    for (int i = 0; i < reader.objects_read.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        object->save_flag = 0;
        if (object->classRecord() == &VLayerDesc::record)
            layer_descs.append(object);
    }
}

// The table from the model server's storage.  false: "Error reading from
// server" is logged and nothing is added.
void read_server_table(const char *host, const char *user, const char *password)
{
    // The host is pasted into the URL below, so it is checked first; a name with its own port,
    // such as "name:80", is refused because of the colon.
    if (!velmar_host_usable(host)) {
        log_printf("Error reading from server\n");
        return;
    }
    std::string url = std::string("http://") + host + ":8888/storage";
    // The request's user agent is the program's module id (the frame set
    // it as the document application).
    storable_libxml_http reader(url.c_str());
    // The VELMAR credentials belong to this request only.
    storable_libxml_http::setCredentials(user, password);
    reader.loadQuery("action", "getWorkplaceFile", "workplace", "webadmin", "name", "belvane_layers.tbl", "revision",
                     "-1", nullptr);
    // Cleared before the status is looked at, so the early return below leaves no credentials set.
    storable_libxml_http::setCredentials(nullptr, nullptr);
    int status = reader.statusCode();
    if (status < 200 || status > 299) {
        log_printf("Error reading from server\n");
        // Objects that came with a failed answer are unmarked just as those of a good one are, but
        // stay out of the table.
        col_node *node = reader.objects_read.first;
        for (int i = 0; i < reader.objects_read.count; ++i, node = node->next)
            static_cast<storable *>(node->data)->save_flag = 0;
        return;
    }
    // 2xx: the objects read (none for an answer without content).
    append_object_descs(reader);
}

void read_local_table()
{
    std::string path = quendal::root_path("etc/trovex/belvanetbl.xml");
    if (!file_has_content(path.c_str()))
        return;
    storable_libxml_file reader(path.c_str());
    reader.read(1);
    append_object_descs(reader);
}

}  // namespace

storable *VLayerDesc::create() { return new VLayerDesc; }

// A tool of -1 and the two LAYER_NO_ values mean "not given", and applyTo then leaves the line's
// own value. qual and comp have no such mark: their 0 is written to the line.
VLayerDesc::VLayerDesc()
    : tool(-1), vert_angle(LAYER_NO_VERT_ANGLE), zelev(LAYER_NO_ZELEV), qual(0), comp(0)
{
}

// The attribute names must stay the same as those in load, or stored tables lose the value.
storable_attr_list *VLayerDesc::save()
{
    storable_attr_list *list = new storable_attr_list;
    list->addString("layername", name.c_str());
    list->addInt("tool", tool);
    list->addDouble("vert_angle", vert_angle);
    list->addDouble("zelev", zelev);
    list->addInt("qual", qual);
    list->addInt("comp", comp);
    return list;
}

void VLayerDesc::load(storable_attr_list *attributes)
{
    if (!attributes)
        return;
    std::string text;
    if (attributes->getString("layername", text))
        name = text;
    attributes->getInt("tool", tool);
    attributes->getDouble("vert_angle", vert_angle);
    attributes->getDouble("zelev", zelev);
    attributes->getInt("qual", qual);
    attributes->getInt("comp", comp);
}

void VLayerDesc::assign(const VLayerDesc &other)
{
    name = other.name;
    tool = other.tool;
    vert_angle = other.vert_angle;
    zelev = other.zelev;
    qual = other.qual;
    comp = other.comp;
}

void VLayerDesc::applyTo(VPolyline *line) const
{
    if (!line)
        return;
    // Only the tool bits are replaced; the line's other flags survive.
    if (tool >= 0)
        line->flags = (line->flags & ~LINE_TOOL_MASK) | (tool & LINE_TOOL_MASK);
    if (vert_angle < LAYER_NO_VERT_ANGLE)
        line->vert_angle = vert_angle;
    if (zelev < LAYER_NO_ZELEV)
        line->elev = zelev;
    line->layer = qual;
    line->tool_comp = comp;
}

// Reads codes from the name, left to right and anywhere in it, a later code overriding an earlier
// one. "T3 DEG45 Z1.5 Q2 CL" gives tool 3, angle 45, elevation 1.5, qual 2 and comp 1. A name
// without codes keeps the defaults set here, which applyTo does write, unlike the constructor's.
// Code letters count in upper case only, except the side letter after C.
void VLayerDesc::parseName()
{
    tool = 1;
    vert_angle = 0;
    zelev = 0;
    qual = 0;
    comp = 0;
    const char *p = name.c_str();
    while (*p) {
        int n = 0, ivalue = 0;
        double dvalue = 0;
        char c = 0;
        // sscanf does not count %n in its result, so n is zeroed before each try and tested apart;
        // n > 0 also guarantees that the scan moves on.
        if (n = 0, sscanf(p, "T%d%n", &ivalue, &n) == 1 && n > 0) {
            tool = ivalue;
            p += n;
        } else if (n = 0, sscanf(p, "DEG%lf%n", &dvalue, &n) == 1 && n > 0) {
            vert_angle = dvalue;
            p += n;
        } else if (n = 0, sscanf(p, "Z%lf%n", &dvalue, &n) == 1 && n > 0) {
            zelev = dvalue;
            p += n;
        } else if (n = 0, sscanf(p, "Q%d%n", &ivalue, &n) == 1 && n > 0) {
            qual = ivalue;
            p += n;
        } else if (n = 0, sscanf(p, "C%c%n", &c, &n) == 1 && n > 0) {
            // Any other letter after C is consumed too and leaves comp as it was: in "CUT2" the C
            // takes the U, then "T2" sets tool 2.
            if (c == 'l' || c == 'L')
                comp = 1;
            else if (c == 'r' || c == 'R')
                comp = -1;
            p += n;
        } else {
            ++p;
        }
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            ++p;
    }
    log_printf("%s: T=%d, VA=%lf, Z=%lf, Q=%d C=%d\n", name.c_str(), tool, vert_angle, zelev, qual, comp);
}

VLayerDesc *find_layer_desc(const char *name)
{
    if (!name || layer_descs.count == 0)
        return nullptr;
    // Remembers the first match that differs in case only; it can be answered only after the full
    // round, as an exact one may still follow.
    VLayerDesc *folded = nullptr;
    // Starting at the last hit answers a repeated name at the first comparison. With 4 entries and
    // the cursor at 2 the order is 2, 3, 0, 1. A cursor outside the table counts as 0.
    int start = layer_descs.cursorIndex();
    if (start < 0 || start >= static_cast<int>(layer_descs.count))
        start = 0;
    // In circular order from the cursor: the exact spelling wins over one
    // that differs in case only.
    for (unsigned int k = 0; k < layer_descs.count; ++k) {
        int i = static_cast<int>((start + k) % layer_descs.count);
        VLayerDesc *d = static_cast<VLayerDesc *>(layer_descs.data[i]);
        if (d->name == name) {
            layer_descs.cursor = layer_descs.data + i;
            return d;
        }
        if (!folded && same_name(d->name, name))
            folded = d;
    }
    if (folded)
        layer_descs.cursor = layer_descs.findSlot(folded);
    return folded;
}

bool file_has_content(const char *path)
{
    if (!path)
        return false;
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    struct stat st;
    // A file that opens but whose size cannot be had counts as having content; only a known size
    // of 0 is refused.
    bool ok = fstat(fileno(f), &st) != 0 || st.st_size > 0;
    fclose(f);
    return ok;
}

bool velmar_host_usable(const char *host)
{
    if (!host || !*host || strlen(host) > 253)
        return false;
    size_t n = strlen(host);
    // The shortest form accepted is 4 characters, as in "[::]".
    if (host[0] == '[') {
        // An IPv6 address: hexadecimal digits, ":" and "." in brackets.
        if (n < 4 || host[n - 1] != ']')
            return false;
        for (size_t i = 1; i + 1 < n; ++i)
            if (!isxdigit(static_cast<unsigned char>(host[i])) && host[i] != ':' && host[i] != '.')
                return false;
        return true;
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        if (!isalnum(c) && c != '-' && c != '.' && c != '_')
            return false;
    }
    // Dots and hyphens are fine inside the name but not as its first character.
    return host[0] != '-' && host[0] != '.';
}

void load_layer_table()
{
    if (table_loaded)
        return;
    // Set before reading, so a failed read is not tried again until reset_layer_table.
    table_loaded = true;
    const char *host = getenv("VELMAR_HOST");
    const char *user = getenv("VELMAR_USER");
    const char *password = getenv("VELMAR_PASS");
    // All three variables must be set for the server to be asked; an empty value counts as set. A
    // server that fails is not replaced by the local file: the table then holds just the "0" entry
    // added below.
    if (host && user && password)
        read_server_table(host, user, password);
    else
        read_local_table();
    log_printf("belvane_layers.tbl:\n");
    for (unsigned int i = 0; i < layer_descs.count; ++i) {
        VLayerDesc *d = static_cast<VLayerDesc *>(layer_descs.data[i]);
        log_printf("Layer '%s': tool=%d VA=%lg Comp=%d\n", d->name.c_str(), d->tool, d->vert_angle, d->comp);
    }
    bool has_zero = false;
    for (unsigned int i = 0; i < layer_descs.count; ++i)
        if (static_cast<VLayerDesc *>(layer_descs.data[i])->name == "0")
            has_zero = true;
    // The same values parseName gives a name without codes, so "0" behaves alike whether added
    // here or parsed.
    if (!has_zero) {
        VLayerDesc *zero = new VLayerDesc;
        zero->name = "0";
        zero->tool = 1;
        zero->vert_angle = 0;
        zero->zelev = 0;
        zero->qual = 0;
        zero->comp = 0;
        zero->save_flag = 0;
        layer_descs.append(zero);
    }
}

namespace {

void add_layer_name(const std::string &name)
{
    // A match in another case is enough: with "Cut" in the table, "CUT" gets no entry of its own.
    // The check also keeps a layer used by many entities from being added again.
    if (find_layer_desc(name.c_str()))
        return;
    VLayerDesc *d = new VLayerDesc;
    d->name = name;
    d->save_flag = 0;
    d->parseName();
    layer_descs.append(d);
}

}  // namespace

void add_layer_names(dxf_document *document)
{
    if (!document)
        return;
    if (!document->index)
        return;
    for (xmlNodePtr layer : document->index->tableEntries("layer", "layer"))
        if (std::optional<std::string> name = dxf_attribute(layer, "name"))
            add_layer_name(*name);
    // Entities may name layers that the drawing's layer table does not list; these are added after
    // the listed ones.
    for (xmlNodePtr e : document->index->entities())
            if (std::optional<std::string> name = dxf_attribute(e, "layer"))
                add_layer_name(*name);
}

void reset_layer_table()
{
    layer_descs.clear();
    // Goes with the clearing: were the flag left set, the next load_layer_table would return at
    // once and leave the table empty.
    table_loaded = false;
}
