// arvesk: SVG-based pattern design files.
//
// A design file is an SVG document (namespaced, every element in the SVG
// namespace, or plain) whose group "Design" holds the model name, graded-
// size groups and one group per pattern (one part in one size) with its
// boundary, holes, stitching, class groups ("segment-vis", "element-vis",
// "hole-gen", "mark-notch", "mark-stencil" ...) and the marker table
// "MarDefTable".  Files of format version 5 and above use the new layout
// (hole and stitching groups), older ones the old layout.
//
// What the reader finds out about a file (namespace, version, the step
// between the Design group and the patterns) belongs to that file: each
// file is read with its own.  Ids from the file never become query text:
// the groups of a pattern id and of a marker id are found in tables by id.
#ifndef QUENDAL_ARVESK_DESIGN_READER_H
#define QUENDAL_ARVESK_DESIGN_READER_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "containers.h"
#include "importer_frame.h"

class VModel;
class VPart;
class VScaledPart;

// The settings of a run, set from the command line and the configuration.
struct design_settings {
    bool paper_mode = false;          // "-paper": acts on the files after it
    bool symmetric = false;           // every part gets parity 1
    double min_radius = 0;            // radius of drill marks; 0: a single point
    double spike_distance = 0.025;    // the line filter of add_lines
    double simplify_tolerance = 0.025;
};
extern design_settings arvesk_settings;

// What is known of the file being read.
struct dxf_tree;

struct design_file {
    // The document, laid out by the fast tree reader (which owns it).
    xmlDocPtr document = nullptr;
    dxf_tree *tree = nullptr;
    xmlXPathContextPtr context = nullptr;
    bool namespaced = false;   // the version element is in the SVG namespace
    int version = 0;           // 0 without a version element: the old layout
    char pattern_step = '.';   // '*' when the file has graded-size groups
    bool drill_marks = false;  // while the drill marks of a pattern are read
    // Whether a stencil group of the pattern being read took more than its
    // work and was left whole, and the parts that had such a group (each
    // pattern is named in the log).
    bool stencil_left_whole = false;
    std::set<const VPart *> parts_with_stencils_whole;
    // The query: the namespaced form as written, or with every "svg:" taken
    // out for a plain file.
    std::string query(const std::string &namespaced_form) const;

    // The pattern being read.
    std::string pattern_id;
    // The groups at the pattern step by id, in document order, and the
    // compiled pattern-relative queries: a query below a pattern
    // ("/svg:svg/svg:g[@id="Design"]/STEP/svg:g[@id=ID]" + tail) is the
    // tail evaluated from each group of that id.
    std::unordered_map<std::string, std::vector<xmlNodePtr>> groups_by_id;
    // The groups read for the pattern being read (pattern_id): those of its
    // id, or only its own when several patterns share the id.  Null: all
    // the groups of the id.
    const std::vector<xmlNodePtr> *pattern_groups = nullptr;
    std::map<std::string, xmlXPathCompExprPtr> compiled;
    // The marker groups of the marker tables by id, in document order, made
    // at the first marker used.
    std::unordered_map<std::string, std::vector<xmlNodePtr>> markers_by_id;
    bool markers_indexed = false;
    ~design_file();
};

// The nodes that the tail (namespaced form, starting with "/") selects
// below the groups of the pattern id, in document order.  plain_only: a
// query that exists in the plain form only (it selects nothing in a
// namespaced file).
std::vector<xmlNodePtr> select_in_pattern(design_file &file, const std::string &id, const std::string &tail,
                                          bool plain_only = false);

// Reads one design file ("-": standard input) into the model; false, with
// the reason in the log, for a document that cannot be used.
bool read_design_file(VModel *model, const char *path);

// The program's own rules for the frame: the configuration's settings
// (symmetric, minimum radius, filter precisions) and "-paper", which acts
// on the files after it.
importer_hooks arvesk_hooks();

// The boundary and the element groups of the pattern with that id, into the
// size.
void read_pattern(VScaledPart *size, const char *id, design_file &file);

// The chains of the class group cls of the pattern (col_list of
// point3d_array, new, owned by the caller with its chains).
col_list *read_class_group(const char *id, const char *cls, design_file &file, bool no_invisible,
                           const char *predicate, bool segment_only);

// The stitching groups that the pattern-relative query (the tail below the
// current pattern's group) selects, as cut lines of the size.
void read_string_elements(design_file &file, const std::string &query, VScaledPart *size);

// out emptied, then the chains of one element (polyline, circle, use).
col_list *read_element(col_list *out, xmlNodePtr node, design_file &file);

// out gets the chains of the marker (href, "#" allowed) mapped through the
// transform: skew x, skew y, rotation, scale, then translation, whatever
// their order in the text.
col_list *read_marker(col_list *out, const char *href, const char *transform, design_file &file);

// False when a sibling from first on is named "Visible" and its text reads
// as one integer other than 1.
bool group_is_visible(xmlNodePtr first);

// Every comma of the text becomes a point (in place), then atof.
double atof_comma(char *text);

// The stencil lines of the pattern, trimmed to their carriers (new list).
col_list *read_stencil_marks(const char *id, design_file &file);
// The stencil midlines of a namespaced file of the new layout (new list).
col_list *read_stencil_midlines(const char *id, design_file &file);

// Numbers of one transform keyword ("translate", "scale" ...): the values
// inside the parentheses that follow its first occurrence, separated by
// blanks or commas; at most max of them into values.  The count read.
int transform_numbers(const char *text, const char *keyword, double *values, int max);

#endif
