/*
 * Turns an XML design drawing, with or without the SVG namespace, into the parts, sizes and cut
 * lines of a model. read_design_file parses the document, finds its version and namespace form,
 * indexes the groups by id and makes one scaled part for each pattern that has an id; read_pattern
 * then queries the groups of that pattern, turns their elements into point chains and hands the
 * chains on as lines with a tool number. The design_file object carries the state these steps
 * share: the XPath context, the compiled expressions, the current pattern and the drill mark
 * switch. The pattern id and groups must be set before the queries below a pattern run, and the
 * model is cleaned only once all patterns are in.
 */
#include "design_reader.h"

#include "dxf_tree.h"

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "importer_framework.h"
#include "notch_splicing.h"
#include "part.h"
#include "platform.h"
#include "shell.h"

// One set of settings for the whole program, filled through the hooks at the end of the code and
// read by the functions below. Paper mode reaches far: it changes tool numbers, query predicates,
// drill marks, stencil trimming and the model reference.
design_settings arvesk_settings;

namespace {

const char *const SVG_NAMESPACE = "http://www.w3.org/2000/svg";
const int CIRCLE_POINTS = 60;
// Circles up to and including this radius count as drill marks, but only while file.drill_marks is
// set; see read_element.
const double DRILL_MARK_RADIUS = 1.5;

// The chains of the list are deleted; the list stays.
void empty_chains(col_list *chains)
{
    while (chains->count > 0)
        delete static_cast<point3d_array *>(chains->removeNode(chains->first));
}

void free_chains(col_list *chains)
{
    if (!chains)
        return;
    empty_chains(chains);
    delete chains;
}

void move_chains(col_list *to, col_list *from)
{
    // Ownership passes with the node: afterwards "from" is empty and can take the next element,
    // and the chains keep their order at the end of "to".
    while (from->count > 0)
        to->append(from->removeNode(from->first));
}

std::string node_text(xmlNodePtr node)
{
    // libxml2 hands out a fresh copy of the content, which has to be released with xmlFree. A null
    // answer becomes an empty string, so callers need no null check.
    xmlChar *text = xmlNodeGetContent(node);
    std::string s = text ? reinterpret_cast<const char *>(text) : "";
    xmlFree(text);
    return s;
}

bool has_attribute(xmlNodePtr node, const char *name)
{
    return xmlHasProp(node, BAD_CAST name) != nullptr;
}

std::string attribute(xmlNodePtr node, const char *name)
{
    // xmlGetProp pays no heed to namespaces, so "href" also finds an attribute written as
    // xlink:href. A missing attribute and an empty one both give an empty string; where the
    // difference matters, has_attribute is asked first.
    xmlChar *value = xmlGetProp(node, BAD_CAST name);
    std::string s = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return s;
}

// The attribute outside any namespace, as "@name" in a query sees it.
std::string plain_attribute(xmlNodePtr node, const char *name)
{
    xmlChar *value = xmlGetNoNsProp(node, BAD_CAST name);
    std::string s = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return s;
}

bool named(xmlNodePtr node, const char *name)
{
    // libxml2 keeps the prefix apart from node->name, so this local name test holds for files with
    // and without the namespace. Null, text nodes and comments answer false, which lets callers
    // walk all the children of a node without sorting them first.
    return node && node->type == XML_ELEMENT_NODE && node->name && !strcmp(reinterpret_cast<const char *>(node->name), name);
}

// atof_comma on a copy of the text.
double comma_number(std::string text)
{
    // atof_comma writes into its text, hence the writable buffer with its own end mark. An empty
    // text, as from a missing attribute, gives 0.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return atof_comma(buffer.data());
}

// Nodes the query selects; *nodeset false when the answer is not a node
// set (a broken query).
std::vector<xmlNodePtr> select_nodes(design_file &file, const std::string &query, bool *nodeset = nullptr)
{
    std::vector<xmlNodePtr> nodes;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST query.c_str(), file.context);
    // A query that matches nothing still yields a node set, only an empty one. The flag therefore
    // tells "nothing found" from "could not be evaluated", which the returned vector alone cannot.
    if (nodeset)
        *nodeset = result && result->type == XPATH_NODESET;
    if (result && result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            nodes.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    return nodes;
}

// "%d" of the text: true with the number.
bool scan_int(const std::string &text, int &value) { return sscanf(text.c_str(), "%d", &value) == 1; }

// Qualities are held to 0..4: -3 becomes 0 and 7 becomes 4.
int clamp_quality(int q) { return std::min(std::max(q, 0), 4); }

// Points of a polyline's points attribute: pairs of numbers, a comma or
// blanks between the two numbers of a pair, any run of blanks, commas and
// line ends between pairs.  Every pair is kept.
void scan_points(const char *text, std::vector<point3d> &points)
{
    const char *p = text;
    while (*p) {
        while (*p == '\n' || *p == '\r' || *p == ' ' || *p == ',')
            ++p;
        char *end = nullptr;
        double x = quendal::read_double(p, &end);
        // No number here: either the text has ended or something unreadable follows. The pairs
        // gathered so far are kept.
        if (end == p)
            break;
        const char *q = end;
        // A number without a comma or blank after it has no partner, and the scan ends. "1,2 3"
        // thus gives the one point (1, 2), and the lone 3 is dropped.
        if (*q != ',' && *q != ' ')
            break;
        while (*q == ',' || *q == ' ')
            ++q;
        double y = quendal::read_double(q, &end);
        if (end == q)
            break;
        points.push_back(point3d(x, y, 0));
        p = end;
    }
}

void append_circle(col_list *out, double cx, double cy, double r)
{
    point3d_array *chain = new point3d_array(CIRCLE_POINTS);
    for (int j = 0; j < CIRCLE_POINTS - 1; ++j) {
        double a = j * 2 * M_PI / CIRCLE_POINTS;
        chain->points[j] = point3d(cx + r * std::cos(a), cy + r * std::sin(a), 0);
    }
    // The last point is a copy of the first, not a computed one, so both ends are equal to the
    // last bit and the chain is closed.
    chain->points[CIRCLE_POINTS - 1] = chain->points[0];
    out->append(chain);
}

void add_cut_lines(VScaledPart *size, col_list *chains, int tool, bool keep_open)
{
    // Takes over the list: it is deleted below, so a caller can pass the result of a reader
    // directly but must not touch the list afterwards. Code that needs the answer of add_lines, as
    // read_holes does, calls add_lines itself.
    add_lines(size, chains, false, tool, IMPORT_FILTER, true, keep_open, arvesk_settings.spike_distance,
              arvesk_settings.simplify_tolerance);
    delete chains;
}

// The first child of node named one of the names, or null.
xmlNodePtr first_child_named(xmlNodePtr node, std::initializer_list<const char *> names)
{
    // The order of the children decides, not the order of the names: with {"polyline", "circle"} a
    // circle that stands before a polyline is the one returned. A null node has no children and
    // gives null.
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        for (const char *name : names)
            if (named(c, name))
                return c;
    return nullptr;
}

// The name without trailing white space; the first character always stays.
std::string trimmed_name(const char *name)
{
    std::string s = name ? name : "";
    size_t end = s.size();
    // The cast matters for bytes above 127, which may be negative as plain char and are then not
    // allowed as an argument of isspace.
    while (end > 1 && isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(0, end);
}

// The sizes of a part by value, for remove_duplicate_sizes: which size, not
// yet marked, with its value in a range of the sorted values, comes first
// in the part's list from a place on (round the end to the start).  A tree
// over the sorted values; each node holds the list places of its values in
// order, with a link from each place to the next one not yet marked.
class sizes_by_value {
public:
    // Keeps a reference to the values, so the vector must outlive the index and stay unchanged.
    // For the values 38, 38.5, 38.1 order_ becomes 0, 2, 1 (list places by rising value) and
    // rank_, its inverse, also 0, 2, 1.
    explicit sizes_by_value(const std::vector<double> &values) : values_(values)
    {
        // NaN compares false with everything and would break the ordering the sort and the binary
        // searches rely on. Such a size stays out of order_ and keeps rank -1, so mark must not be
        // called for it.
        for (size_t j = 0; j < values.size(); ++j)
            if (!std::isnan(values[j]))
                order_.push_back(static_cast<int>(j));
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return values[a] < values[b]; });
        rank_.assign(values.size(), -1);
        for (size_t r = 0; r < order_.size(); ++r)
            rank_[static_cast<size_t>(order_[r])] = static_cast<int>(r);
        if (!order_.empty()) {
            // The tree is numbered like a heap, root 1 and children 2n and 2n + 1; four times the
            // number of leaves is enough room for ranges halved this way.
            nodes_.resize(4 * order_.size());
            build(1, 0, static_cast<int>(order_.size()));
        }
    }
    // The sorted values v with 0 < v - s < 0.2, as the comparison computes.
    void range_above(double s, int &lo, int &hi) const
    {
        // Both tests subtract first, because comparing with s + 0.2 could round differently at the
        // border. The difference rises along order_, so each test changes its answer once and a
        // binary search finds the place. With s = 38 and the sorted values 38, 38.1, 38.5 the
        // range is lo = 1, hi = 2: 38 itself gives 0 and is out, 38.5 gives 0.5 and is out.
        auto above = [&](int j) { return values_[static_cast<size_t>(j)] - s > 0; };
        auto near = [&](int j) { return values_[static_cast<size_t>(j)] - s < 0.2; };
        lo = static_cast<int>(std::partition_point(order_.begin(), order_.end(), [&](int j) { return !above(j); }) -
                              order_.begin());
        hi = static_cast<int>(std::partition_point(order_.begin(), order_.end(), near) - order_.begin());
    }
    // The first unmarked size of sorted values lo..hi-1 in list order from
    // start on, round the end; -1 when there is none.
    int first_from(int lo, int hi, int start) const
    {
        // This return also covers an index without any values, whose tree has no nodes to query.
        if (lo >= hi)
            return -1;
        int best = query(1, 0, static_cast<int>(order_.size()), lo, hi, start);
        // The second query starts at 0 and is reached only when nothing unmarked lies at or after
        // start, so what it finds lies before start. With start = 3 and only place 1 left, the
        // first gives -1 and the second 1.
        return best >= 0 ? best : query(1, 0, static_cast<int>(order_.size()), lo, hi, 0);
    }
    void mark(int j)
    {
        // Walks from the root to the leaf of j's rank, since j is listed in each node on that path
        // and has to be marked in all of them. Leaving one out would let a query that stops at
        // that node return j again.
        int r = rank_[static_cast<size_t>(j)];
        int node = 1, from = 0, to = static_cast<int>(order_.size());
        for (;;) {
            tree_node &t = nodes_[static_cast<size_t>(node)];
            size_t at = static_cast<size_t>(std::lower_bound(t.places.begin(), t.places.end(), j) - t.places.begin());
            // Linking to the following position marks the place. For the last place the link
            // equals the size of the list, which stands for "none left".
            t.next[at] = static_cast<int>(at) + 1;
            if (to - from == 1)
                break;
            int mid = (from + to) / 2;
            if (r < mid) {
                node = 2 * node;
                to = mid;
            } else {
                node = 2 * node + 1;
                from = mid;
            }
        }
    }

private:
    struct tree_node {
        std::vector<int> places;        // list places, in order
        mutable std::vector<int> next;  // the place itself when unmarked, else a later one
        int unmarked_from(int at) const
        {
            // Follows the links to the first position that points to itself, then points each
            // position passed on the way straight at it, so a long run of marked places is not
            // walked step by step again. With next = {1, 2, 2} a search from 0 ends at 2 and
            // leaves {2, 2, 2}. A start at the end of the list comes back as it is. The shortening
            // happens inside const queries, which is why next is mutable.
            int root = at;
            while (root < static_cast<int>(next.size()) && next[static_cast<size_t>(root)] != root)
                root = next[static_cast<size_t>(root)];
            while (at != root) {
                int step = next[static_cast<size_t>(at)];
                next[static_cast<size_t>(at)] = root;
                at = step;
            }
            return root;
        }
    };
    void build(int node, int from, int to)
    {
        tree_node &t = nodes_[static_cast<size_t>(node)];
        // The node covers the ranks from..to-1, and its places are sorted back into list order.
        // Every rank appears once on each level it reaches, so memory grows with n log n. At the
        // start each place links to itself, that is, nothing is marked.
        t.places.assign(order_.begin() + from, order_.begin() + to);
        std::sort(t.places.begin(), t.places.end());
        t.next.resize(t.places.size());
        for (size_t k = 0; k < t.next.size(); ++k)
            t.next[k] = static_cast<int>(k);
        if (to - from > 1) {
            int mid = (from + to) / 2;
            build(2 * node, from, mid);
            build(2 * node + 1, mid, to);
        }
    }
    int query(int node, int from, int to, int lo, int hi, int start) const
    {
        if (hi <= from || to <= lo)
            return -1;
        const tree_node &t = nodes_[static_cast<size_t>(node)];
        // A node wholly inside lo..hi answers by itself: a binary search for the first place not
        // below start, then the links past the marked ones. A node partly inside asks both halves,
        // and the smaller place that is not -1 wins, because the answer goes by list order and not
        // by value.
        if (lo <= from && to <= hi) {
            int at = static_cast<int>(std::lower_bound(t.places.begin(), t.places.end(), start) - t.places.begin());
            at = t.unmarked_from(at);
            return at < static_cast<int>(t.places.size()) ? t.places[static_cast<size_t>(at)] : -1;
        }
        int mid = (from + to) / 2;
        int a = query(2 * node, from, mid, lo, hi, start), b = query(2 * node + 1, mid, to, lo, hi, start);
        return a < 0 ? b : b < 0 ? a : std::min(a, b);
    }

    const std::vector<double> &values_;
    std::vector<int> order_;  // list places by value
    std::vector<int> rank_;   // the place of each list place in order_
    std::vector<tree_node> nodes_;
};

// Sizes within 0.2 above another size of the same part go (logged): for
// each size in list order, the first size in list order from where the
// previous one was found (round the end) that is not yet marked.
void remove_duplicate_sizes(VPart *part)
{
    std::vector<col_node *> nodes;
    std::vector<double> values;
    col_node *node = part->scaled.first;
    for (int i = 0; i < part->scaled.count; ++i, node = node->next) {
        nodes.push_back(node);
        values.push_back(static_cast<VScaledPart *>(node->data)->size);
    }
    const size_t n = nodes.size();
    std::vector<bool> marked(n, false);
    sizes_by_value index(values);
    int start = 0;
    for (size_t i = 0; i < n; ++i) {
        // A size already marked still takes its turn here: 38, 38.1, 38.25 loses both later sizes,
        // 38.1 because of 38 and 38.25 because of 38.1. Equal sizes differ by 0 and do not count
        // as duplicates.
        double s = values[i];
        if (std::isnan(s))
            continue;
        int lo, hi;
        index.range_above(s, lo, hi);
        int j = index.first_from(lo, hi, start);
        if (j < 0)
            continue;
        marked[static_cast<size_t>(j)] = true;
        index.mark(j);
        log_printf("Removing part %s size %lg duplicated from %lg\n", part->name ? part->name : "",
                   values[static_cast<size_t>(j)], s);
        // The next search begins at this place, so which of several candidates goes depends on the
        // earlier finds.
        start = j;
    }
    // Removal waits until the search is over: until then the places in nodes, values and the index
    // must go on matching the list.
    for (size_t j = 0; j < n; ++j)
        if (marked[j])
            delete static_cast<VScaledPart *>(part->scaled.removeNode(nodes[j]));
}

void clean_model(VModel *model)
{
    std::vector<VPart *> parts;
    col_node *node = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, node = node->next)
        parts.push_back(static_cast<VPart *>(node->data));
    // Duplicate sizes go first, so that no work is spent on the lines of sizes about to be
    // deleted. The names are trimmed last; the log lines of the size check still show them as
    // read.
    for (VPart *part : parts)
        remove_duplicate_sizes(part);
    for (VPart *part : parts) {
        col_node *s = part->scaled.first;
        for (int i = 0; i < part->scaled.count; ++i, s = s->next)
            remove_duplicate_lines(static_cast<VScaledPart *>(s->data));
    }
    // Five passes over the whole model, a fixed number that does not depend on whether a pass
    // joined anything.
    for (int pass = 0; pass < 5; ++pass)
        for (VPart *part : parts) {
            col_node *s = part->scaled.first;
            for (int i = 0; i < part->scaled.count; ++i, s = s->next)
                join_touching_lines(static_cast<VScaledPart *>(s->data));
        }
    for (VPart *part : parts) {
        std::string name = trimmed_name(part->name);
        part->setName(name.c_str());
    }
}

// A stencil region as read and, once trimmed, its line.
struct stencil_region {
    // The region owns both chains until read_stencil_marks picks one. A null "trimmed" means that
    // the chain as read is used.
    point3d_array *chain;
    point3d_array *trimmed = nullptr;
};

// The work trimming one stencil group may take (see trim_carrier): in
// proportion to the points the group holds, its regions and its carriers
// as read, so that neither the way its numbers are written nor anything
// else in the file changes its result.  Far more than any drawn stencil
// needs, and within about a second a megabyte of the group.
const long stencil_work_per_point = 1000;
const long stencil_work_floor = 1L << 16;

// Trims the group's regions (members, indexes into regions) to its
// carriers, the "segment-vis" children of the group, read and cleaned once
// for all of them.  False when the group's work was spent: none of its
// regions is trimmed then.
bool trim_stencil_group(xmlNodePtr group, std::vector<stencil_region> &regions, const std::vector<size_t> &members,
                        design_file &file)
{
    col_list carriers(0);
    col_list element(0);
    // Only direct children whose class is exactly "segment-vis" count, each with its first
    // polyline; an attribute that lists further classes does not match.
    for (xmlNodePtr c = group ? group->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || attribute(c, "class") != "segment-vis")
            continue;
        xmlNodePtr line = first_child_named(c, {"polyline"});
        if (!line)
            continue;
        read_element(&element, line, file);
        move_chains(&carriers, &element);
    }
    // Nothing to trim against is no failure: the regions keep their chains as read, and no warning
    // follows.
    if (carriers.count == 0)
        return true;
    long points = 0;
    col_node *node = carriers.first;
    for (int i = 0; i < carriers.count; ++i, node = node->next)
        points += static_cast<point3d_array *>(node->data)->count;
    for (size_t k : members)
        points += regions[k].chain->count;
    // A group with 200 points gets 200 * 1000 + 65536 = 265536 units, shared by the indexing and
    // all its regions. The cap on the points keeps the multiplication within a 64-bit long.
    long work_left = stencil_work_per_point * std::min(points, 1L << 40) + stencil_work_floor;
    // The carriers are cleaned and indexed on the first region that needs
    // them.
    std::unique_ptr<carrier_index> carrier;
    bool cleaned = false, spent = false;
    for (size_t k : members) {
        stencil_region &r = regions[k];
        // A chain of one or two points is left as it is and uses up none of the work.
        if (r.chain->count <= 2)
            continue;
        if (!cleaned) {
            carrier = index_carriers(&carriers, &work_left);
            cleaned = true;
        }
        // index_carriers is tried once for the group; when it gives no index, the regions stay
        // untrimmed.
        if (carrier)
            r.trimmed = trim_indexed_carrier(r.chain, *carrier, &work_left);
        if (work_left <= 0) {
            spent = true;
            break;
        }
    }
    // All or nothing: the regions trimmed before the work ran out are set back too, so that a
    // group never comes out half trimmed. Deleting a null "trimmed" does nothing.
    if (spent)
        for (size_t k : members) {
            delete regions[k].trimmed;
            regions[k].trimmed = nullptr;
        }
    empty_chains(&carriers);
    return !spent;
}

// Holes of the new layout: one group each, with its tool and quality.
void read_holes(VScaledPart *size, design_file &file)
{
    for (xmlNodePtr group : select_in_pattern(file, file.pattern_id, "/svg:g[svg:ElementType=\"HOLE\"]")) {
        // The -1 stands for "not given". ToolNumber and QualityNumber may come after the shapes in
        // the group, so the chains are gathered first and the values used only after the loop.
        int tool = -1, quality = -1;
        col_list *chains = new col_list(0);
        col_list element(0);
        for (xmlNodePtr c = group->children; c; c = c->next) {
            if (named(c, "g")) {
                if (!group_is_visible(c->children))
                    continue;
                xmlNodePtr e = first_child_named(c, {"polyline", "circle", "use"});
                if (e) {
                    read_element(&element, e, file);
                    move_chains(chains, &element);
                }
            } else if (named(c, "ToolNumber")) {
                scan_int(node_text(c), tool);
            } else if (named(c, "QualityNumber")) {
                // Clamped only when a number was read: a text without one must leave -1, which
                // clamping would turn into quality 0.
                if (scan_int(node_text(c), quality))
                    quality = clamp_quality(quality);
            }
        }
        // Tool 104 becomes 2, or 1 in paper mode; 2 stays 2; any other number, and a missing one,
        // becomes 1.
        int tool_number = tool == 104 ? (arvesk_settings.paper_mode ? 1 : 2) : tool == 2 ? 2 : 1;
        // The hole's quality lines are the lines just added: every other
        // line of the size has its layer by now.
        col_list *added = add_lines(size, chains, quality >= 0, tool_number, IMPORT_FILTER, true, true,
                                    arvesk_settings.spike_distance, arvesk_settings.simplify_tolerance);
        delete chains;
        if (quality >= 0) {
            col_node *node = added->first;
            for (int i = 0; i < added->count; ++i, node = node->next) {
                VPolyline *line = static_cast<VPolyline *>(node->data);
                // Lines that already carry a layer keep it; only those still at -1 take the
                // quality of this hole.
                if (line->layer == -1)
                    line->layer = quality;
            }
        }
    }
}

}  // namespace

std::string design_file::query(const std::string &namespaced_form) const
{
    // Queries are written once, in the prefixed form. For a file without the namespace each "svg:"
    // is cut out: "/svg:svg/svg:g" becomes "/svg/g".
    if (namespaced)
        return namespaced_form;
    std::string plain;
    plain.reserve(namespaced_form.size());
    for (size_t i = 0; i < namespaced_form.size();) {
        if (namespaced_form.compare(i, 4, "svg:") == 0) {
            i += 4;
            continue;
        }
        plain += namespaced_form[i++];
    }
    return plain;
}

design_file::~design_file()
{
    // Only the compiled expressions are released here. The XPath context and the document tree are
    // freed by read_design_file on each of its ways out.
    for (auto &entry : compiled)
        xmlXPathFreeCompExpr(entry.second);
}

std::vector<xmlNodePtr> select_in_pattern(design_file &file, const std::string &id, const std::string &tail,
                                          bool plain_only)
{
    std::vector<xmlNodePtr> nodes;
    // Names without a prefix match only elements outside any namespace, so a plain query could
    // find none in a namespaced file.
    if (plain_only && file.namespaced)
        return nodes;
    const std::vector<xmlNodePtr> *groups = file.pattern_groups;
    // The groups set for the current pattern take precedence over the index by id. This keeps
    // patterns that share an id apart: each query sees only the groups chosen for the pattern
    // being read.
    if (!groups || id != file.pattern_id) {
        auto found = file.groups_by_id.find(id);
        if (found == file.groups_by_id.end())
            return nodes;
        groups = &found->second;
    }
    // The leading dot ties the query to the group: "/svg:g" asks for its children, "//svg:g" for
    // all levels below it.
    const std::string relative = "." + (plain_only ? tail : file.query(tail));
    // The reference points into the cache, so an expression is compiled on its first use and
    // reused for later patterns. One that fails to compile stays null and gives an empty answer.
    xmlXPathCompExprPtr &expression = file.compiled[relative];
    if (!expression)
        expression = xmlXPathCompile(BAD_CAST relative.c_str());
    if (!expression)
        return nodes;
    // Groups at one step never hold one another: their answers follow each
    // other in document order.
    for (xmlNodePtr group : *groups) {
        file.context->node = group;
        xmlXPathObjectPtr result = xmlXPathCompiledEval(expression, file.context);
        if (result && result->type == XPATH_NODESET && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                nodes.push_back(result->nodesetval->nodeTab[i]);
        xmlXPathFreeObject(result);
    }
    // Set back so that no later query starts from this group. The nodes are returned as a finished
    // vector, which leaves read_marker free to move the context node while a caller goes through
    // them.
    file.context->node = nullptr;
    return nodes;
}

double atof_comma(char *text)
{
    if (!text)
        return 0;
    // Works on the caller's text itself. Every comma is replaced, so "3,5" gives 3.5, and "3,5,7"
    // also gives 3.5 because atof stops at the second point.
    for (char *p = text; *p; ++p)
        if (*p == ',')
            *p = '.';
    return atof(text);
}

bool group_is_visible(xmlNodePtr first)
{
    for (xmlNodePtr c = first; c; c = c->next) {
        if (!named(c, "Visible"))
            continue;
        int value = 0;
        char extra = 0;
        std::string text = node_text(c);
        // The %c catches anything but white space after the number, so a result of 1 means the
        // text is a lone integer. "0" hides the group; "0 x", "no" and an empty text leave it
        // visible, as does a missing Visible element. The argument is the first child of the
        // group, not the group.
        if (sscanf(text.c_str(), "%d %c", &value, &extra) == 1 && value != 1)
            return false;
    }
    return true;
}

int transform_numbers(const char *text, const char *keyword, double *values, int max)
{
    if (!text || !keyword)
        return 0;
    // Finds the first occurrence of the keyword, then the next opening bracket. In
    // "translate(10,20) scale(2)" the keyword "scale" gives count 1 and values[0] = 2. Entries
    // past the count are not written, so defaults the caller put there stand.
    const char *at = strstr(text, keyword);
    if (!at)
        return 0;
    const char *open = strchr(at, '(');
    if (!open)
        return 0;
    const char *p = open + 1;
    int count = 0;
    while (count < max) {
        while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (*p == ')' || !*p)
            break;
        char *end = nullptr;
        double v = quendal::read_double(p, &end);
        if (end == p)
            break;
        values[count++] = v;
        p = end;
    }
    return count;
}

col_list *read_marker(col_list *out, const char *href, const char *transform, design_file &file)
{
    const char *id = href ? href : "";
    // A reference is written "#M1" and the id it names "M1".
    if (*id == '#')
        ++id;
    // The marker groups by id, once a file; the elements of the id's groups
    // in document order (the groups, children of the tables, hold no other).
    if (!file.markers_indexed) {
        file.markers_indexed = true;
        for (xmlNodePtr g : select_nodes(
                 file, file.query("/svg:svg/svg:g[@id=\"Design\"]/svg:g[@id=\"MarDefTable\"]/svg:g[@id]")))
            file.markers_by_id[plain_attribute(g, "id")].push_back(g);
    }
    col_list collected(0), element(0);
    auto groups = file.markers_by_id.find(id);
    if (groups != file.markers_by_id.end()) {
        // name() is the name as written, prefix included, so elements without a prefix match
        // whether or not a default namespace applies. "use" is left out on purpose of the loop
        // below: read_element then never comes back into read_marker, and markers cannot refer to
        // one another without end.
        const std::string elements = ".//*[name()=\"polyline\" or name()=\"circle\"]";
        xmlXPathCompExprPtr &expression = file.compiled[elements];
        if (!expression)
            expression = xmlXPathCompile(BAD_CAST elements.c_str());
        for (xmlNodePtr group : groups->second) {
            file.context->node = group;
            xmlXPathObjectPtr result = expression ? xmlXPathCompiledEval(expression, file.context) : nullptr;
            if (result && result->type == XPATH_NODESET && result->nodesetval)
                for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                    read_element(&element, result->nodesetval->nodeTab[i], file);
                    move_chains(&collected, &element);
                }
            xmlXPathFreeObject(result);
        }
        file.context->node = nullptr;
    }
    if (collected.count == 0) {
        log_printf("Empty marker: %s\n", id);
        return out;
    }
    double t[2] = {0, 0}, s[2] = {1, 1}, rotate = 0, skew_x = 0, skew_y = 0;
    transform_numbers(transform, "translate", t, 2);
    // A single scale number holds for both directions: "scale(2)" gives 2 and 2, "scale(2,3)"
    // gives 2 and 3, and no scale at all leaves 1 and 1.
    if (transform_numbers(transform, "scale", s, 2) == 1)
        s[1] = s[0];
    transform_numbers(transform, "rotate", &rotate, 1);
    transform_numbers(transform, "skewX", &skew_x, 1);
    transform_numbers(transform, "skewY", &skew_y, 1);
    const double degree = M_PI / 180;
    matrix4 mx = matrix4::identity(), my = matrix4::identity(), ms = matrix4::identity();
    mx[4] = std::tan(skew_x * degree);
    my[1] = std::tan(skew_y * degree);
    ms[0] = s[0];
    ms[5] = s[1];
    // The product is formed in one fixed order, skews, rotation, scale, translation, whatever
    // their order in the attribute. A keyword that is missing leaves its default, which makes its
    // factor the identity.
    matrix4 m = mx;
    matrix4_multiply(m, m, my);
    matrix4_multiply(m, m, matrix4::rotation_z(rotate * degree));
    matrix4_multiply(m, m, ms);
    matrix4_multiply(m, m, matrix4::translation(t[0], t[1]));
    // Applied to the marker's own chains before they join the others: chains already in "out" must
    // keep their coordinates.
    transform_chains(m, &collected);
    move_chains(out, &collected);
    return out;
}

col_list *read_element(col_list *out, xmlNodePtr node, design_file &file)
{
    // "out" is emptied first, so a caller that reuses one list must move the chains away before
    // reading the next element. A polyline or circle gives at most one chain, a "use" as many as
    // its marker holds.
    while (out->count > 0)
        delete static_cast<point3d_array *>(out->removeNode(out->first));
    if (named(node, "polyline")) {
        xmlChar *points = xmlGetProp(node, BAD_CAST "points");
        if (!points)
            return out;
        // The points are gathered in one scratch buffer that grows as
        // needed (no point is ever cut off) and copied once.
        static std::vector<point3d> element_points;
        // The buffer is static and keeps its capacity from element to element, so this function
        // must not run in two threads at once.
        element_points.clear();
        scan_points(reinterpret_cast<const char *>(points), element_points);
        xmlFree(points);
        if (!element_points.empty())
            out->append(new point3d_array(static_cast<int>(element_points.size()), element_points.data()));
    } else if (named(node, "circle")) {
        double cx = comma_number(attribute(node, "cx"));
        double cy = comma_number(attribute(node, "cy"));
        double r = comma_number(attribute(node, "r"));
        // With drill_marks set, a radius of 1.6 stays a circle as drawn, while 1.5 is a mark: it
        // becomes a circle of min_radius if that is set, else a chain of the single centre point.
        // A missing radius reads as 0 and is a mark as well.
        if (!file.drill_marks || r > DRILL_MARK_RADIUS) {
            append_circle(out, cx, cy, r);
        } else if (arvesk_settings.min_radius > 0) {
            append_circle(out, cx, cy, arvesk_settings.min_radius);
        } else {
            point3d centre(cx, cy, 0);
            out->append(new point3d_array(1, &centre));
        }
    } else if (named(node, "use")) {
        if (has_attribute(node, "href") && has_attribute(node, "transform")) {
            std::string href = attribute(node, "href");
            std::string transform = attribute(node, "transform");
            read_marker(out, href.c_str(), transform.c_str(), file);
        }
    }
    return out;
}

col_list *read_class_group(const char *id, const char *cls, design_file &file, bool no_invisible,
                           const char *predicate, bool segment_only)
{
    std::string p;
    // In paper mode no tool predicate applies, not even one the caller passes. Otherwise the
    // caller's text is used as it stands, so it has to begin with "and"; without one, files below
    // version 5 are limited to tools under 100.
    if (!arvesk_settings.paper_mode) {
        if (predicate)
            p = predicate;
        else if (file.version < 5)
            p = "and ./ToolNumber < 100";
    }
    std::string tail;
    bool plain_only = false;
    // The class sits on different levels: from version 5 on it names the group that is searched,
    // below that it names a child of an element-vis, hole-gen or element-invis group, and the
    // predicate tests the container. no_invisible therefore has an effect only in the older form,
    // segment_only only in the newer.
    if (file.version >= 5) {
        tail = std::string("//svg:g[@class=\"") + cls + "\" " + p + "]" +
                (segment_only ? "//*[../@class=\"segment-vis\" and (name()=\"polyline\" or  name()=\"circle\" or "
                                "name()=\"use\") ]"
                              : "//*[name()=\"polyline\" or  name()=\"circle\" or name()=\"use\" ]");
    } else {
        // The container's classes in parentheses: the tool predicate holds
        // for each of them (an element-vis group of tool 1 is not read again
        // as tool 2).
        plain_only = true;
        tail = std::string("//g[(@class=\"element-vis\" or @class=\"hole-gen\" ") +
                (no_invisible ? "" : "or @class=\"element-invis\"") + ") " + p + "]/g[@class=\"" + cls +
                "\"]//*[name()=\"polyline\" or name()=\"circle\" or name()=\"use\"]";
    }
    col_list *chains = new col_list(0);
    col_list element(0);
    for (xmlNodePtr node : select_in_pattern(file, id, tail, plain_only)) {
        read_element(&element, node, file);
        move_chains(chains, &element);
    }
    // The list is never null, may be empty and belongs to the caller.
    return chains;
}

void read_string_elements(design_file &file, const std::string &query, VScaledPart *size)
{
    for (xmlNodePtr group : select_in_pattern(file, file.pattern_id, query)) {
        int tool = 1;
        col_list *chains = new col_list(0);
        col_list element(0);
        for (xmlNodePtr c = group->children; c; c = c->next) {
            if (named(c, "g")) {
                if (!group_is_visible(c->children))
                    continue;
                // All shapes of a visible group are taken, unlike in read_holes, which takes the
                // first one only.
                for (xmlNodePtr e = c->children; e; e = e->next)
                    if (named(e, "polyline") || named(e, "circle") || named(e, "use")) {
                        read_element(&element, e, file);
                        move_chains(chains, &element);
                    }
            } else if (named(c, "ToolNumber")) {
                scan_int(node_text(c), tool);
            }
        }
        // Tool 10 counts as 1, and so does a missing number. What is then outside 1..5 is dropped
        // with its chains: a group of tool 104 adds no line here.
        if (tool == 10)
            tool = 1;
        if (tool < 1 || tool > 5) {
            free_chains(chains);
            continue;
        }
        add_cut_lines(size, chains, tool, true);
    }
}

col_list *read_stencil_midlines(const char *id, design_file &file)
{
    // Paper mode takes the polylines directly under the stencil group, otherwise those in its
    // Midline child.
    const char *tail = arvesk_settings.paper_mode ? "//svg:g[@class=\"mark-stencil\"]/svg:polyline"
                                                  : "//svg:g[@class=\"mark-stencil\"]/svg:Midline/svg:polyline";
    col_list *chains = new col_list(0);
    col_list element(0);
    for (xmlNodePtr node : select_in_pattern(file, id, tail)) {
        read_element(&element, node, file);
        move_chains(chains, &element);
    }
    return chains;
}

col_list *read_stencil_marks(const char *id, design_file &file)
{
    if (file.namespaced && file.version >= 5) {
        col_list *midlines = read_stencil_midlines(id, file);
        // Drawn midlines win: if there are any, the regions are not read and nothing needs
        // trimming.
        if (midlines->count > 0)
            return midlines;
        free_chains(midlines);
    }
    std::vector<xmlNodePtr> nodes;
    if (file.version >= 5)
        nodes = select_in_pattern(file, id,
                                  arvesk_settings.paper_mode ? "//svg:g[@class=\"mark-stencil\"]"
                                                             : "//svg:g[@class=\"mark-stencil\"]/svg:Carrier");
    else
        nodes = select_in_pattern(file, id,
                                  "//g[@class=\"element-vis\" or @class=\"element-invis\"]/g[@class=\"mark-stencil\"]",
                                  true);
    // The regions in document order; each group's, in order.
    std::vector<stencil_region> regions;
    std::vector<xmlNodePtr> groups;
    std::unordered_map<xmlNodePtr, std::vector<size_t>> of_group;
    col_list element(0);
    for (xmlNodePtr node : nodes) {
        xmlNodePtr polyline = first_child_named(node, {"polyline"});
        if (!polyline)
            continue;
        read_element(&element, polyline, file);
        if (element.count == 0)
            continue;
        std::vector<size_t> &members = of_group[node->parent];
        // The first region of a parent also records the parent in "groups". The map has no order
        // of its own, and this vector keeps the groups in document order.
        if (members.empty())
            groups.push_back(node->parent);
        members.push_back(regions.size());
        // The index is taken before the push, so it is the place the region gets. Indexes stay
        // valid when the vector grows; pointers to its elements would not.
        regions.push_back({static_cast<point3d_array *>(element.removeNode(element.first))});
        empty_chains(&element);
    }
    bool left_whole = false;
    // The call stands on the left of the ||, so each group is trimmed even after an earlier one
    // was left whole; the other way round the rest would be skipped.
    if (!arvesk_settings.paper_mode)
        for (xmlNodePtr group : groups)
            left_whole = !trim_stencil_group(group, regions, of_group[group], file) || left_whole;
    col_list *result = new col_list(0);
    for (stencil_region &r : regions) {
        // Exactly one of the two chains goes into the result: a trimmed one replaces the original,
        // which is deleted here.
        if (r.trimmed) {
            result->append(r.trimmed);
            delete r.chain;
        } else {
            result->append(r.chain);
        }
    }
    if (left_whole) {
        log_printf("Stencil marks of part id='%s' too complex to trim: left whole\n", id);
        file.stencil_left_whole = true;
    }
    return result;
}

void read_pattern(VScaledPart *size, const char *id, design_file &file)
{
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);
    // The queries of this pattern compare ids with this one, and read_holes and
    // read_string_elements take it from here, so it has to be set before the first of them.
    file.pattern_id = id;

    std::vector<xmlNodePtr> boundary = select_in_pattern(
        file, id, "/svg:g[svg:GroupType=\"BoundaryComplet\" or   svg:GroupType=\"BoundaryGraded\"]/svg:polyline");
    if (boundary.empty()) {
        log_printf("Cannot read part id='%s' boundary\n", id);
        return;
    }
    col_list *chains = new col_list(0);
    // Only the first boundary polyline is used. If it has no points, the pattern ends here without
    // further lines.
    read_element(chains, boundary[0], file);
    if (chains->count == 0) {
        delete chains;
        return;
    }
    add_cut_lines(size, chains, 1, false);
    // Chosen right after the boundary went in, before holes, marks or inner lines could be picked
    // instead.
    VPolyline *outline = select_outline(size, false);
    if (!outline)
        return;

    std::vector<xmlNodePtr> qualities =
        select_in_pattern(file, id, "/svg:g[svg:ElementType=\"BOUND\"]/svg:QualityNumber");
    if (qualities.empty()) {
        outline->layer = 4;
    } else {
        // With several numbers the last readable one wins; if none can be read the quality is 0.
        // That differs from a pattern with no QualityNumber at all, which gets 4 above.
        int q = 0;
        for (xmlNodePtr node : qualities) {
            int value;
            if (named(node, "QualityNumber") && scan_int(node_text(node), value))
                q = clamp_quality(value);
        }
        outline->layer = q;
    }
    // The old tool bits are cleared before 1 is set; without that, bits of another tool would mix
    // with it.
    outline->flags = (outline->flags & ~LINE_TOOL_MASK) | 1;

    if (file.version < 5) {
        add_cut_lines(size, read_class_group(id, "segment-vis", file, true, " and ./ToolNumber = \"2\"", false), 2,
                      false);
        add_cut_lines(size, read_class_group(id, "segment-vis", file, true, " and ./ToolNumber != \"2\"", false), 1,
                      false);
    } else {
        read_holes(size, file);
        for (const char *type : {"STRING(Circle)", "STRING", "STRING(Line)"})
            read_string_elements(file, std::string("/svg:g[svg:ElementType=\"") + type + "\"]", size);
    }

    add_cut_lines(size, read_class_group(id, "element-vis", file, true, " and ./ToolNumber=\"3\"", true), 1, false);
    for (const char *cls : {"hole-gen", "hole-drill", "hole-stencil"})
        add_cut_lines(size, read_class_group(id, cls, file, false, nullptr, false), 1, false);
    // The notches are not added as lines but kept back, since they are spliced into the lines of
    // the size once all of those are in.
    col_list *notches = read_class_group(id, "mark-notch", file, false, nullptr, false);
    clean_quality_lines(notches, true, false, true);
    add_cut_lines(size, read_class_group(id, "mark-decoration", file, false, nullptr, false), 1, false);
    // Switched on for this one query: in the others a small circle is an ordinary circle and must
    // keep its radius. Paper mode leaves it off for drills too.
    file.drill_marks = !arvesk_settings.paper_mode;
    col_list *drills = read_class_group(id, "mark-drill", file, false, nullptr, false);
    file.drill_marks = false;
    add_cut_lines(size, drills, 1, false);
    free_chains(read_class_group(id, "mark-sizenotch", file, false, nullptr, false));

    // read_stencil_marks only ever sets this flag, so it is cleared for each pattern; otherwise
    // one complex part would mark all later ones. The set holds parts, and several sizes of the
    // same part count once.
    file.stencil_left_whole = false;
    add_cut_lines(size, read_stencil_marks(id, file), arvesk_settings.paper_mode ? 1 : 2, false);
    if (file.stencil_left_whole)
        file.parts_with_stencils_whole.insert(part);

    splice_notches(notches, size);
    free_chains(notches);

    // A size without lines has no last line to take below.
    if (size->lines.count == 0)
        return;
    size->lines.sort(compare_line_area);
    VPolyline *largest = static_cast<VPolyline *>(size->lines.last()->data);
    col_node *node = size->lines.first;
    // The flag is cleared on all lines first, so that exactly one, the last after the sort,
    // carries it. This replaces the choice made from the boundary alone, and the size is then
    // moved to the origin by that line.
    for (int i = 0; i < size->lines.count; ++i, node = node->next)
        static_cast<VPolyline *>(node->data)->flags &= ~LINE_OUTLINE;
    largest->flags |= LINE_OUTLINE;
    scaled_part_to_origin(size, largest);
}

bool read_design_file(VModel *model, const char *path)
{
    design_file file;
    // NONET keeps libxml2 from fetching anything over the network, and HUGE lifts its built-in
    // limits on the size of a document.
    file.document = dxf_read_tree(path, XML_PARSE_NONET | XML_PARSE_HUGE, &file.tree);
    if (!file.document) {
        log_printf("Error parsing document '%s'\n", path);
        return false;
    }
    file.context = xmlXPathNewContext(file.document);
    if (!file.context) {
        log_printf("Cannot create xpath context for document '%s'\n", path);
        dxf_free_tree(file.tree);
        return false;
    }
    // XPath has no default namespace: without a registered prefix the elements of a namespaced
    // file could not be named in a query.
    xmlXPathRegisterNs(file.context, BAD_CAST "svg", BAD_CAST SVG_NAMESPACE);

    // Where the version element is found also settles the namespace question for the rest of the
    // read. With neither form present, the version keeps its initial value and the read goes on.
    std::vector<xmlNodePtr> version = select_nodes(file, "/svg:svg/svg:FileFormatVersion");
    if (!version.empty()) {
        file.namespaced = true;
        file.version = atoi(node_text(version[0]).c_str());
    } else {
        version = select_nodes(file, "/svg/FileFormatVersion");
        if (!version.empty())
            file.version = atoi(node_text(version[0]).c_str());
        else
            log_printf("Cannot find file version\n");
    }

    std::vector<xmlNodePtr> model_name = select_nodes(file, file.query("/svg:svg/svg:g[@id=\"Design\"]/svg:ModelName"));
    if (!model_name.empty()) {
        std::string text = node_text(model_name[0]);
        // As long as the whole text plus its end mark, so %s cannot write past it.
        std::vector<char> word(text.size() + 1, '\0');
        if (sscanf(text.c_str(), "%s", word.data()) != 1)
            word[0] = '\0';
        std::string reference = word.data();
        int number = 0;
        // Skips the first word and wants "DES" with a number in the second. "Alba DES12" gives the
        // reference "Alba_12", or "Alba_12-paper" in paper mode; "Alba" alone stays "Alba".
        if (sscanf(text.c_str(), "%*s DES%d", &number) == 1 && number > 0)
            reference += "_" + std::to_string(number);
        if (arvesk_settings.paper_mode)
            reference += "-paper";
        model->setReference(reference.c_str());
    } else {
        log_printf("Cannot find model name in file '%s'\n", path);
    }

    // With graded size groups present, the step between the design and its patterns matches any
    // element. It must be settled before the two queries below, which are both built with it.
    if (!select_nodes(file, file.query("/svg:svg/svg:g[@id=\"Design\"]/svg:g[svg:GroupType=\"GradedSize\"]")).empty())
        file.pattern_step = '*';

    // The groups a pattern id names, for the queries below a pattern.
    for (xmlNodePtr g : select_nodes(file, file.query(std::string("/svg:svg/svg:g[@id=\"Design\"]/") + file.pattern_step +
                                                      "/svg:g[@id]")))
        file.groups_by_id[attribute(g, "id")].push_back(g);

    bool nodeset = false;
    std::vector<xmlNodePtr> patterns = select_nodes(
        file, file.query(std::string("/svg:svg/svg:g[@id=\"Design\"]/") + file.pattern_step + "/svg:g[svg:GroupType=\"Pattern\"]"),
        &nodeset);
    // Only a query that could not be evaluated ends the read; a file with no patterns passes and
    // adds no part.
    if (!nodeset) {
        log_printf("Cannot read parts list from document '%s'\n", path);
        xmlXPathFreeContext(file.context);
        dxf_free_tree(file.tree);
        return false;
    }
    // Patterns that share an id: each is read from its own group (the first
    // of them also from the id's groups that are not patterns), so that
    // every group is read once; the id is named in the log and on standard
    // error.
    std::unordered_map<std::string, int> patterns_of_id;
    std::unordered_set<xmlNodePtr> pattern_nodes;
    for (xmlNodePtr group : patterns)
        if (has_attribute(group, "id")) {
            ++patterns_of_id[attribute(group, "id")];
            pattern_nodes.insert(group);
        }
    std::unordered_set<std::string> shared_ids_begun;
    for (xmlNodePtr group : patterns) {
        if (!has_attribute(group, "id"))
            continue;
        std::string id = attribute(group, "id");
        std::vector<xmlNodePtr> own_groups;
        const int sharing = patterns_of_id[id];
        // Say two patterns and one other group carry the id "P1": the first pattern reads its own
        // group and the other one, the second reads only its own.
        if (sharing > 1) {
            if (shared_ids_begun.insert(id).second) {
                log_printf("Warning: %d patterns share the id '%s': each is read from its own group\n", sharing,
                           id.c_str());
                fprintf(stderr, "arvesk: warning: %d patterns of '%s' share the id '%s': each is read from its own group\n",
                        sharing, path, id.c_str());
                for (xmlNodePtr g : file.groups_by_id[id])
                    if (g == group || !pattern_nodes.count(g))
                        own_groups.push_back(g);
            } else {
                own_groups.push_back(group);
            }
        }
        std::string name, type = "*";
        double size = -1.0, dx = 0, dy = 0, multiplicity = 1.0;
        bool parity = true;
        // The id gives the first name and size, and the same variables go to a later Name child; a
        // SizeName then sets the size outright. Children are taken in file order, so the later one
        // decides.
        scan_name_and_size(id, name, size);
        for (xmlNodePtr c = group->children; c; c = c->next) {
            if (named(c, "Name")) {
                scan_name_and_size(node_text(c), name, size);
            } else if (named(c, "GradingInfo")) {
                if (has_attribute(c, "SizeName"))
                    size = comma_number(attribute(c, "SizeName"));
            } else if (named(c, "DirectionVector")) {
                // A text with one number sets dx and leaves dy at 0.
                sscanf(node_text(c).c_str(), "%lf, %lf", &dx, &dy);
            } else if (named(c, "Leather")) {
                type = node_text(c);
            } else if (named(c, "LeftRight")) {
                double left = has_attribute(c, "LeftPiecesPerShoe") ? comma_number(attribute(c, "LeftPiecesPerShoe")) : 0;
                double right =
                    has_attribute(c, "RightPiecesPerShoe") ? comma_number(attribute(c, "RightPiecesPerShoe")) : 0;
                // Two left and one right piece give parity with a multiplicity of 2, the larger
                // count; two left pieces alone give no parity and a multiplicity of 2, the sum.
                if (left > 0 && right > 0) {
                    parity = true;
                    multiplicity = std::max(left, right);
                } else {
                    parity = false;
                    multiplicity = left + right;
                }
            }
        }
        // Comes after the loop so that the setting overrides what LeftRight said.
        if (arvesk_settings.symmetric)
            parity = true;
        VScaledPart *scaled = add_scaled_part(model, name.c_str(), size, 1.0);
        VPart *part = scaled->parent;
        replace_member_string(&part->type, type.c_str());
        part->parity = parity;
        part->mult = multiplicity;
        part->rotation[0] = point3d(dx, dy, 0);
        // Points at a vector of this turn of the loop, hence the reset to null after read_pattern:
        // the pointer must not outlive it.
        file.pattern_groups = sharing > 1 ? &own_groups : nullptr;
        read_pattern(scaled, id.c_str(), file);
        file.pattern_groups = nullptr;
    }
    // The context refers to the document, so it is freed before the tree.
    xmlXPathFreeContext(file.context);
    dxf_free_tree(file.tree);
    // Sizes of one part can come from several patterns, so duplicates can only be judged once the
    // last pattern has been read.
    clean_model(model);
    if (!file.parts_with_stencils_whole.empty())
        fprintf(stderr,
                "arvesk: warning: the stencil marks of %zu part(s) of '%s' were too complex to trim and are left "
                "whole (the log names them)\n",
                file.parts_with_stencils_whole.size(), path);
    return true;
}

importer_hooks arvesk_hooks()
{
    importer_hooks hooks;
    hooks.configured = [](importer_run &) {
        // Without a configuration the settings keep the values they have.
        if (!importer_config)
            return;
        arvesk_settings.symmetric = importer_config->symmetric;
        arvesk_settings.min_radius = importer_config->min_radius;
        arvesk_settings.spike_distance = importer_config->low_pass_filter_precision;
        arvesk_settings.simplify_tolerance = importer_config->high_pass_filter_precision;
    };
    hooks.argument = [](importer_run &run, size_t index) -> size_t {
        if (run.args[index] != "-paper")
            return 0;
        arvesk_settings.paper_mode = true;
        return 1;
    };
    return hooks;
}
