// The fixed tables that turn DXF group codes into DXF-XML attribute names.
#ifndef QUENDAL_PLEXON_DXF_TABLES_H
#define QUENDAL_PLEXON_DXF_TABLES_H

namespace plexon {

// One row: group code, attribute name, value type ("text", "double",
// "integer", "name", "pointer") or null.  A table is an array of rows ended by
// a row whose name is null; the first row with a code wins.
struct attr_row {
    int code;
    const char *name;
    const char *type;
};

// A table with a direct index from group code to its first row.
class attr_table {
public:
    explicit attr_table(const attr_row *rows);
    // The first row with the code, or null.
    const attr_row *find(int code) const
    {
        if (code < min_code || code > max_code)
            return nullptr;
        int i = index_[code - min_code];
        return i < 0 ? nullptr : &rows_[i];
    }

    static constexpr int min_code = -1;
    static constexpr int max_code = 1071;

private:
    const attr_row *rows_;
    short index_[max_code - min_code + 1];
};

extern const attr_table common_table;
extern const attr_table header_table;
extern const attr_table table_header_table;
extern const attr_table class_table;
extern const attr_table block_table;
extern const attr_table ltype_table;
extern const attr_table layer_table;
extern const attr_table style_table;
extern const attr_table vport_table;
extern const attr_table view_table;
extern const attr_table ucs_table;
extern const attr_table vertex_table;
// The attributes of spline control and fit points.
extern const attr_table control_table;
extern const attr_table fit_table;

// DIMSTYLE group code to its variable name ("$DIMSCALE" for 40), or null.
const char *dimstyle_variable_name(int code);

// The attribute table of an entity type (any case); null for a type without
// a table of its own and for unknown types.  *known tells whether the type is
// one of the listed entity types.
const attr_table *entity_attribute_table(const char *type, bool *known = nullptr);

// The table of a table entry type (LTYPE, LAYER, STYLE, VPORT, VIEW, UCS), or
// null (DIMSTYLE and every other type).
const attr_table *entry_attribute_table(const char *type);

// ASCII comparison without regard to case.
bool same_keyword(const char *a, const char *b);

}  // namespace plexon

#endif
