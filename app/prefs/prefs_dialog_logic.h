// What the Preferences dialog computes, apart from its widgets: which
// preference each input shows and how (the key / widget / kind / conversion
// table), the values shown for stored preferences and the values stored for
// shown inputs, the grading-code symbol editor's row operations and preview
// points, and the material-type list rules.  Nothing here needs a display:
// the handlers only move these values into and out of the widgets.
#ifndef QUENDAL_APP_PREFS_DIALOG_LOGIC_H
#define QUENDAL_APP_PREFS_DIALOG_LOGIC_H

#include <map>
#include <string>
#include <vector>

#include "containers.h"
#include "prefs.h"

// ---------------------------------------------------------------- the table

enum prefs_field_kind {
    FIELD_SERVER,       // entry: the model-server URL
    FIELD_TEXT,         // entry: a text kept whole
    FIELD_DEVICE,       // combo entry: the digitizer device ("Disabled" stored untranslated)
    FIELD_CHECK,        // check button: a flag
    FIELD_RADIO,        // radio pair: `widget` active when the flag is set, `partner` otherwise
    FIELD_NUMBER,       // spin button: shown and stored as it is
    FIELD_LENGTH,       // spin button: millimetres shown divided by the length unit
    FIELD_INTEGER,      // spin button: a whole number
    FIELD_TOOL,         // spin button: a tool compensation, in millimetres
    FIELD_ENTRY_POINT,  // the five entry-point radio buttons
    FIELD_LENGTH_UNIT,  // combo entries: unit names
    FIELD_AREA_UNIT,
    FIELD_DXF_UNIT,
};

struct prefs_field {
    const char *key;      // the key under which VPrefs saves the preference
    const char *widget;   // the input's widget name
    prefs_field_kind kind;
    const char *partner;  // FIELD_RADIO: the button active when the flag is clear
    std::string VPrefs::*text;
    bool VPrefs::*flag;
    double VPrefs::*number;
    int VPrefs::*integer;
    int tool;             // FIELD_TOOL: 1 to 5
};

// Every input of the dialog that shows a preference, in the order Apply
// stores them (the unit names last).
const std::vector<prefs_field> &prefs_dialog_fields();

// The five entry-point buttons and the mode each stands for, in the order
// Apply tests them.
struct entry_point_button {
    const char *widget;
    int mode;
};
extern const entry_point_button entry_point_buttons[5];

// The labels beside length inputs that show the length unit's name.
extern const char *const prefs_unit_labels[12];

// The unit names offered by the three unit combos, untranslated, in order.
extern const char *const length_unit_names[3];
extern const char *const area_unit_names[3];
extern const char *const dxf_unit_names[3];

// ---------------------------------------------------------------- shown values

// What one input shows: the text of an entry or spin button (for spin
// buttons also the number), the state of a check or radio button, the mode
// of the entry-point group (-1 when no button stands for it).
struct prefs_shown {
    std::string text;
    double number = 0;
    bool flag = false;
};

// The inputs by widget name.
typedef std::map<std::string, prefs_shown> prefs_form;

// The value each input should show for the stored preferences: lengths
// divided by the length unit, the device "Disabled" and the unit names
// translated, texts as stored (made valid UTF-8).
prefs_form prefs_to_form(const VPrefs &p);

// What Apply changed besides the values.
struct prefs_apply_result {
    bool server_changed = false;  // userver_url changed: the client is rebuilt
    bool units_changed = false;   // length_units changed: the dialog shows other numbers
};

// Stores the inputs into the preferences in the table's order.  `filled` is
// what the inputs showed right after the dialog was filled, `now` what they
// show at Apply, `factor` the length unit they were filled in.  An input that
// shows what it showed after filling is untouched and leaves its preference
// as stored (no clamping to a spin range, no rounding to its digits, no unit
// round trip).  A touched length is the shown number times `factor`.  The
// server URL is stored only when the text differs from the stored URL.
prefs_apply_result apply_prefs_form(VPrefs &p, const prefs_form &filled, const prefs_form &now, double factor);

// The digitizer devices offered: "Disabled" (translated), /dev/ttyS0,
// /dev/ttyS1, /dev/ttyUSB0 and, sorted, the links found in `by_id_folder`
// (normally /dev/serial/by-id) as full paths.
std::vector<std::string> digitizer_device_items(const char *by_id_folder);

// ---------------------------------------------------------------- grading codes

// The stroke kind of a stroke button: the number that starts at the second
// character of its name ("b1_code_tri_button" gives 1); -1 when none.
int stroke_kind_of_button(const char *widget_name);

// The digit named by a text: its leading decimal digits (0 when it starts
// with none).  False, with `digit` holding the number read (clamped to the
// int range), when that is outside 0 to 9.
bool grading_code_digit(const char *text, int *digit);

// Puts the kind into the row's first free slot (holding 4); false when the
// row is full or the kind is not a stroke kind (0 to 3, 5, 6).
bool code_row_append(int row[12], int kind);
// Frees the row's last stroke: the highest slot from 11 down to 1 that is
// not 4, else slot 0.  False when the row was already empty.
bool code_row_remove_last(int row[12]);

struct code_point {
    int x, y;
};
// The preview polyline of a row in a drawing area `height` pixels high:
// strokes left to right at mid-height, 22 pixels each.
std::vector<code_point> code_preview_points(const int row[12], int height);

// ---------------------------------------------------------------- material types

// The list's second column: the correction times 100, "%5.1lf".
std::string material_percent_text(double cons_corr);
// The percentage read back from that text (0 when it holds no number).
double material_percent_from_text(const char *text);

enum material_edit_result {
    MATERIAL_CHANGED,
    MATERIAL_NOT_FOUND,       // update: "Material type not found !"
    MATERIAL_DUPLICATE,       // add: "Duplicate material type names !"
    MATERIAL_DEFAULT_KEPT,    // delete "*": "Cannot remove default material type !"
    MATERIAL_UNCHANGED,       // delete of a name no type has
};

// The message (untranslated) of a refused edit, or null.
const char *material_edit_message(material_edit_result result);

// Edits of a list of MaterialType records (owned by the list's owner);
// names compare exactly, byte by byte.  The list is sorted by name after
// every change.
material_edit_result material_update(col_list &types, const char *name, double cons_corr);
material_edit_result material_add(col_list &types, const char *name, double cons_corr);
material_edit_result material_delete(col_list &types, const char *name);
void sort_material_types(col_list &types);

#endif
