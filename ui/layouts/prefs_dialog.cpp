// The Preferences dialog: a notebook of eight pages (paths, values, look and
// feel, scanner and printer calibration, page size, grading codes and
// materials) above Cancel, Apply and OK.
#include <gdk/gdkkeysyms.h>

#include <cstring>

#include "callbacks.h"
#include "interface.h"
#include "intl.h"
#include "support.h"

namespace {

// Cell options shared by the pages: EF claims spare room and fills it, F fills the cell without
// claiming more, NO_OPTIONS leaves the widget at its requested size in that direction.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NO_OPTIONS = GtkAttachOptions(0);

// The rows of one page table, built the same way throughout the dialog.
class page {
public:
    // Creates the table and adds it to the notebook straight away, which makes it the next page.
    // The order in which page objects are built is therefore the order of the tabs, and the index
    // later given to tab() has to agree with it. The object is a short-lived helper: when it goes
    // out of scope the widgets stay, held by the notebook.
    page(window_builder &b, GtkWidget *notebook, const char *name, guint rows, guint columns, guint border)
        : b_(b)
    {
        table_ = b.add(gtk_table_new(rows, columns, FALSE), name);
        gtk_container_add(GTK_CONTAINER(notebook), table_);
        gtk_container_set_border_width(GTK_CONTAINER(table_), border);
        gtk_table_set_row_spacings(GTK_TABLE(table_), 2);
        gtk_table_set_col_spacings(GTK_TABLE(table_), 2);
    }

    // For pages that place something the class has no method for, such as a button box or a frame.
    GtkWidget *table() const { return table_; }

    // A label: mnemonic when its text holds an underscore, right-aligned in
    // column 0, left-aligned in column 2, centred elsewhere.
    GtkWidget *label(const char *name, const char *text, guint l, guint r, guint t, guint bo,
                     GtkAttachOptions x = F, GtkAttachOptions y = NO_OPTIONS, guint xpad = 0, guint ypad = 0)
    {
        // The text arrives already translated, so it is the translation that decides whether the
        // label has an Alt letter: without an underscore it becomes a plain label.
        GtkWidget *w = free_label(name, text);
        table_attach(table_, w, l, r, t, bo, x, y, xpad, ypad);
        // Alignment follows the columns covered, not just the first one. A label over 0 to 1 goes
        // right, one over 2 to 3 goes left, and a heading over 0 to 2 or 0 to 3 matches neither
        // test and keeps GTK's centred default.
        if (l == 0 && r == 1)
            gtk_misc_set_alignment(GTK_MISC(w), 1, 0.5);
        else if (l == 2 && r == 3)
            gtk_misc_set_alignment(GTK_MISC(w), 0, 0.5);
        return w;
    }

    // A label not yet placed, centre-justified.
    GtkWidget *free_label(const char *name, const char *text)
    {
        // The choice between the constructors matters because the plain one would show an
        // underscore as a character.
        GtkWidget *w = b_.add(strchr(text, '_') ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text), name);
        gtk_label_set_justify(GTK_LABEL(w), GTK_JUSTIFY_CENTER);
        return w;
    }

    // Places a text field in column 1 of row t, stretched sideways. It covers one column, so in a
    // table of three columns the third stays free.
    GtkWidget *entry(const char *name, guint t, const char *tip)
    {
        GtkWidget *w = b_.add(gtk_entry_new(), name);
        table_attach(table_, w, 1, 2, t, t + 1, EF, NO_OPTIONS);
        b_.tooltip(w, tip);
        return w;
    }

    // A spin button not yet placed; adjustment value / lower / upper / step /
    // page, page size 0.
    GtkWidget *free_spin(const char *name, double value, double lower, double upper, double step, double pg,
                         double climb, guint digits, const char *tip, bool numeric = true)
    {
        // The adjustment takes value, lower, upper, step and page in that order. The close
        // distance passes 0.5, 0.001, 1000, 0.1 and 1: it starts at 0.5, cannot go under 0.001 and
        // moves by 0.1 per click.
        GtkObject *adj = gtk_adjustment_new(value, lower, upper, step, pg, 0);
        GtkWidget *w = b_.add(gtk_spin_button_new(GTK_ADJUSTMENT(adj), climb, digits), name);
        // When numeric is false the field accepts other characters while typing; the range of the
        // adjustment applies in both cases.
        gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w), numeric);
        b_.tooltip(w, tip);
        return w;
    }

    // Makes the button with free_spin() and puts it into one row. Callers that pack several spin
    // buttons into a box use free_spin() directly, because a widget can have only one parent.
    GtkWidget *spin(const char *name, guint l, guint r, guint t, double value, double lower, double upper,
                    double step, double pg, double climb, guint digits, const char *tip, bool numeric = true)
    {
        GtkWidget *w = free_spin(name, value, lower, upper, step, pg, climb, digits, tip, numeric);
        table_attach(table_, w, l, r, t, t + 1, EF, NO_OPTIONS);
        return w;
    }

    // Places a check box from free_check() in the table. With F alone it does not make its column
    // grow.
    GtkWidget *check(const char *name, const char *text, guint l, guint r, guint t, const char *tip,
                     bool active = false)
    {
        GtkWidget *w = free_check(name, text, tip, active);
        table_attach(table_, w, l, r, t, t + 1, F, NO_OPTIONS);
        return w;
    }

    // Creates a check box without a parent, for packing into a box. The text may hold an
    // underscore for the Alt letter.
    GtkWidget *free_check(const char *name, const char *text, const char *tip, bool active = false)
    {
        GtkWidget *w = b_.add(gtk_check_button_new_with_mnemonic(text), name);
        b_.tooltip(w, tip);
        // A new check box is off, so there is nothing to do for false.
        if (active)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
        return w;
    }

    // A row of widgets inside one table cell. With homogeneous true the children get equal widths,
    // which the entry point and orientation rows use.
    GtkWidget *hbox(const char *name, guint l, guint r, guint t, bool homogeneous = false)
    {
        GtkWidget *w = b_.add(gtk_hbox_new(homogeneous, 0), name);
        table_attach(table_, w, l, r, t, t + 1, F, F);
        return w;
    }

    // A radio button packed into `box` (s 0 0 padding); `group_of` null
    // starts a new group.
    GtkWidget *radio(GtkWidget *box, const char *name, const char *text, GtkWidget *group_of, const char *tip,
                     bool active = false, guint padding = 0)
    {
        // The group is read from a live member at the time of the call. The list head changes
        // whenever a button joins, so passing a button is more robust than passing a saved list.
        GSList *group = group_of ? gtk_radio_button_get_group(GTK_RADIO_BUTTON(group_of)) : nullptr;
        GtkWidget *w = b_.add(gtk_radio_button_new_with_mnemonic(group, text), name);
        pack_start(box, w, false, false, padding);
        b_.tooltip(w, tip);
        // The first button of a new group is already on. Passing active for a later one moves the
        // selection to it and switches the others off, so at most one button per group should ask
        // for it.
        if (active)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
        return w;
    }

    // A combo with its entry registered as `entry_name`.
    GtkWidget *combo(const char *name, const char *entry_name, guint l, guint r, guint t, GtkAttachOptions x,
                     const char *const *items, int count, const char *tip)
    {
        // The combo is placed first and then filled. Items come as a pointer and a count, and the
        // count has to match the array because the pointer does not carry its length.
        GtkWidget *w = b_.add(layout_combo_new(), name);
        table_attach(table_, w, l, r, t, t + 1, x, NO_OPTIONS);
        layout_combo_set_items(w, items, count);
        // The text field belongs to the combo and already has its parent; here it just gets a name
        // and the tooltip. Callers that need the field for a mnemonic or a signal take it from the
        // returned combo.
        GtkWidget *entry = b_.add(GTK_COMBO(w)->entry, entry_name);
        b_.tooltip(entry, tip);
        return w;
    }

    // A horizontal line starting at column 0. The default r of 2 spans a table of two columns; a
    // page with three passes 3.
    GtkWidget *separator(const char *name, guint t, GtkAttachOptions y, guint xpad, guint ypad, guint r = 2)
    {
        GtkWidget *w = b_.add(gtk_hseparator_new(), name);
        table_attach(table_, w, 0, r, t, t + 1, F, y, xpad, ypad);
        return w;
    }

private:
    // A reference, so the builder must outlive the page. The builder lives in
    // create_prefs_dialog() and the page objects end with their functions, which keeps that order.
    window_builder &b_;
    // Not owned: the notebook holds the table.
    GtkWidget *table_;
};

// Ties the Alt letter of a caption to its field. For a combo, pass the entry inside it, because
// the combo itself is a container.
void mnemonic(GtkWidget *label, GtkWidget *widget)
{
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), widget);
}

// The tab label of the page just added.
void tab(window_builder &b, GtkWidget *notebook, int index, const char *name, const char *text)
{
    GtkWidget *w = b.add(gtk_label_new_with_mnemonic(text), name);
    gtk_label_set_justify(GTK_LABEL(w), GTK_JUSTIFY_CENTER);
    // The page is looked up by position, so the index must be the number of pages added before it:
    // 0 for paths up to 7 for materials. An index without a page gives null instead of a widget.
    gtk_notebook_set_tab_label(GTK_NOTEBOOK(notebook), gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), index), w);
}

// Builds page 0, sixteen rows of programs, devices and file options. The calls do not follow the
// rows: the digitizer in row 3, for example, comes after the importers in row 6. Each row number
// is used twice, for the caption and for the field, and both must change together.
void paths_page(window_builder &b, GtkWidget *notebook)
{
    page p(b, notebook, "table17", 16, 2, 5);

    GtkWidget *label92 = p.label("label92", _("_Server URL:"), 0, 1, 0, 1);
    // The default server URL is the one VPrefs starts with.
    gchar *server_tip = g_strdup_printf(
        "%s (%s)", _("Address of an Velmar (TM) application server where you can store model files."),
        "http://localhost:8888/");
    GtkWidget *server = p.entry("server_entry", 0, server_tip);
    // The text was put together for this one tooltip and is released at once, so the tooltip call
    // must have finished with it by the time entry() returns.
    g_free(server_tip);
    GtkWidget *label101 = p.label("label101", _("_Printer queue:"), 0, 1, 1, 2);
    GtkWidget *printer = p.entry(
        "printer_entry", 1, _("Operating system printer name. (lpt1:)"));
    GtkWidget *label171 = p.label("label171", _("_Cut command line:"), 0, 1, 2, 3);
    GtkWidget *cut_cmd = p.entry("cut_cmd_entry", 2, _("External cutting software (XSLT driver) path."));
    GtkWidget *label173 = p.label("label173", _("DXF to _XML filter:"), 0, 1, 5, 6);
    GtkWidget *plexon = p.entry("plexon_entry", 5, _("External DXF to XML converter program name. (plexon)"));
    GtkWidget *label233 = p.label("label233", _("_Text fonts path:"), 0, 1, 12, 13);
    GtkWidget *fontpath = p.entry(
        "fontpath_entry", 12,
        _("Colon [:] separated list of directories where scalable fonts are located. In case you have other "
          "operating systems installed, or other applications that use extra fonts, you can add these "
          "application's font directories to this list."));
    GtkWidget *label235 = p.label("label235", _("DXF _importers:"), 0, 1, 6, 7);
    // The sample list is a separate argument, so translators see the sentences around it but
    // cannot alter the syntax shown.
    gchar *importers_tip = g_strdup_printf("%s\"%s\"%s", _("Colon separated list of external DXF importer programs. Ex: "),
                                           "CadA=import_cada:CadB=import_cadb", _(" (File-format=importer-program). "));
    GtkWidget *importers = p.entry("importers_entry", 6, importers_tip);
    g_free(importers_tip);
    GtkWidget *label274 = p.label("label274", _("_Digitizer device:"), 0, 1, 3, 4);
    // The device paths are left unmarked because they must reach the system unchanged; the first
    // item is a word for the user and is marked for translation.
    static const char *const devices[] = {N_("Disabled"), "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    GtkWidget *digitizer = p.combo("digitizer_combo", "digitizer_combo_entry", 1, 2, 3, F, devices,
                                   G_N_ELEMENTS(devices), _("Digitizer's device name."));
    GtkWidget *label300 = p.label("label300", _("_External importer:"), 0, 1, 7, 8);
    GtkWidget *ext_importer = p.entry(
        "ext_importer_entry", 7,
        _("External program used to import models generated by other CAD Systems using non DXF formats."));
    GtkWidget *label308 = p.label("label308", _("_Reports language:"), 0, 1, 14, 15);
    GtkWidget *rep_lang = p.entry(
        "rep_lang_entry", 14, _("Language used to generate reports (if different from the user-interface language)."));
    // The initial text goes through the translation too, so a message catalogue can supply a
    // different language code here.
    gtk_entry_set_text(GTK_ENTRY(rep_lang), _("en_US"));
    GtkWidget *label315 = p.label("label315", _("Default text _font:"), 0, 1, 13, 14);
    GtkWidget *default_font = p.entry(
        "default_font_entry", 13,
        _("Default text font, used to import DXF files (you should copy this value from the text dialog)."));
    GtkWidget *label357 = p.label("label357", _("Externa_l exporter:"), 0, 1, 8, 9);
    GtkWidget *ext_exporter = p.entry(
        "ext_exporter_entry", 8, _("External program used to export models to other CAD Systems using non DXF formats."));
    p.label("label361", _("Text encodin_g:"), 0, 1, 15, 16);
    GtkWidget *hbox30 = p.hbox("hbox30", 1, 2, 15);
    // The first button of the group starts switched on, so Latin 1 is the initial encoding. Its
    // pointer is kept so that the second button can join the group.
    GtkWidget *latin1 = p.radio(hbox30, "text_latin1_radiobutton", _("ISO Latin 1"), nullptr, nullptr);
    p.radio(hbox30, "text_utf8_radiobutton", _("UTF8"), latin1, nullptr);
    p.label("label366", _("Exported lines:"), 0, 1, 9, 10);
    p.check("export_notool_checkbutton", _("Export lines with no tool."), 1, 2, 9, _("Export lines defined with no tool."));
    GtkWidget *label453 = p.label("label453", _("_Digitizer format:"), 0, 1, 4, 5);
    GtkWidget *digitizer_fmt = p.entry("digitizer_fmt_entry", 4, _("Digitizer data format (ASCII)."));
    p.label("label455", _("External Nesting:"), 0, 1, 11, 12);
    p.entry("ext_nesting_entry", 11, _("External program use to perform automatic nesting."));
    p.label("label457", _("Exported sizes:"), 0, 1, 10, 11);
    GtkWidget *hbox38 = p.hbox("hbox38", 1, 2, 10);
    GtkWidget *all = p.radio(hbox38, "export_all_radiobutton", _("All Sizes"), nullptr, _("Export all grading sizes"));
    // Joins the group of the button above, which stays selected because active is not passed.
    p.radio(hbox38, "export_base_radiobutton", _("Only group base sizes"), all,
            _("On grading groups export only base sizes"));
    // Belongs to the first page. Adding a page before this one means raising the index in the
    // calls that follow it.
    tab(b, notebook, 0, "label90", _("_Paths"));

    // Links captions and fields once both exist. A caption without an Alt letter needs no link.
    mnemonic(label92, server);
    mnemonic(label101, printer);
    mnemonic(label171, cut_cmd);
    mnemonic(label173, plexon);
    mnemonic(label233, fontpath);
    mnemonic(label235, importers);
    // The combo itself would be the wrong target: the field that takes the keyboard is the entry
    // inside.
    mnemonic(label274, GTK_COMBO(digitizer)->entry);
    mnemonic(label300, ext_importer);
    mnemonic(label308, rep_lang);
    mnemonic(label315, default_font);
    mnemonic(label357, ext_exporter);
    mnemonic(label453, digitizer_fmt);
}

// Builds page 1, with three columns: caption, value and unit. The spin buttons leave column 2 free
// for a unit label, while the three combos run over columns 1 and 2 because they have none.
void values_page(window_builder &b, GtkWidget *notebook)
{
    page p(b, notebook, "table18", 10, 3, 5);
    static const char *const empty[] = {""};

    GtkWidget *label93 = p.label("label93", _("_Length units:"), 0, 1, 0, 1);
    GtkWidget *label102 = p.label("label102", _("_Area units:"), 0, 1, 1, 2);
    GtkWidget *label132 = p.label("label132", _("_Filter precision:"), 0, 1, 4, 5);
    // After the row come value, range, steps, climb rate and decimals: 0.2 to start with, from 0
    // to 2, in steps of 0.1, shown with four decimals.
    GtkWidget *filter = p.spin("filter_spinbutton", 1, 2, 4, 0.2, 0, 2, 0.1, 0.1, 1, 4,
                               _("Distance used to high-pass-filter lines (0.1mm)"));
    GtkWidget *length_units = p.combo("length_units_combo", "length_units_entry", 1, 3, 0, EF, empty, 1,
                                      _("Length units."));
    GtkWidget *area_units = p.combo("area_units_combo", "area_units_entry", 1, 3, 1, EF, empty, 1, _("Area units."));
    // The names units_1 to units_12 are spread over five pages and occur once each, not in page
    // order. A further label needs a number not yet taken.
    p.label("units_7", _("unit"), 2, 3, 4, 5);
    GtkWidget *label103 = p.label("label103", _("_Close dist:"), 0, 1, 3, 4);
    // The lower limit is 0.001 and not 0, so the distance stays positive; with four decimals that
    // limit can still be shown.
    GtkWidget *close_dist = p.spin("close_dist_spinbutton", 1, 2, 3, 0.5, 0.001, 1000, 0.1, 1, 0.1, 4,
                                   _("Distance used to join lines (2mm)"));
    p.label("units_6", _("unit"), 2, 3, 3, 4);
    GtkWidget *label256 = p.label("label256", _("_DXF units:"), 0, 1, 2, 3);
    GtkWidget *dxf_units = p.combo("dxf_units_combo", "dxf_units_entry", 1, 3, 2, EF, empty, 1,
                                   _("Units used to import DXF Files."));
    GtkWidget *label277 = p.label("label277", _("_PLT file resolution:"), 0, 1, 6, 7);
    GtkWidget *plt = p.spin("plt_res_spinbutton", 1, 2, 6, 1000, 10, 10000, 1, 10, 1, 0,
                            _("Resolution used to export PLT files measured in dots per inch (1000)."));
    p.label("label278", _("dpi"), 2, 3, 6, 7);
    GtkWidget *label306 = p.label("label306", _("_Min cut corner angle:"), 0, 1, 8, 9);
    // An angle from 0 to 180 that starts at 45, with one decimal. Its widget name lacks the suffix
    // the other spin buttons of this page have, so a lookup must use the name exactly as written.
    GtkWidget *angle = p.spin("cut_corner_angle", 1, 2, 8, 45, 0, 180, 1, 1, 1, 1,
                              _("Minimum angle taken as a cutting corner (cutter must stop if angle is bigger than  "
                                "this value)."));
    p.label("label307", _("deg"), 2, 3, 8, 9);
    GtkWidget *label362 = p.label("label362", _("_Vectorizer precision:"), 0, 1, 5, 6);
    GtkWidget *vect = p.spin("vect_filter_spinbutton", 1, 2, 5, 0, 0, 2, 0.1, 0.1, 1, 4,
                             _("Distance used to high-pass-filter vectorized lines (0.2mm)."));
    p.label("units_12", _("unit"), 2, 3, 5, 6);
    GtkWidget *label451 = p.label("label451", _("_Digitizer resolution:"), 0, 1, 7, 8);
    GtkWidget *digit_res = p.spin("digit_res_spinbutton", 1, 2, 7, 1000, 0, 10000, 1, 10, 1, 2,
                                  _("Digitizer tablet resolution in dots per inch (1000)."));
    p.label("label452", _("dpi"), 2, 3, 7, 8);
    p.label("label519", _("Toolbox:"), 0, 1, 9, 10);
    p.check("extended_tools_checkbutton", _("Enable extended tools 6-31"), 1, 2, 9,
            _("Use automatic tool changing tools 6-10."));
    tab(b, notebook, 1, "label91", _("_Values"));

    // The three unit fields can be changed through their lists but not by typing, which rules out
    // a unit the list does not offer. They are still valid targets for the mnemonics below.
    for (GtkWidget *combo : {length_units, area_units, dxf_units})
        gtk_editable_set_editable(GTK_EDITABLE(GTK_COMBO(combo)->entry), FALSE);
    mnemonic(label93, GTK_COMBO(length_units)->entry);
    mnemonic(label102, GTK_COMBO(area_units)->entry);
    mnemonic(label256, GTK_COMBO(dxf_units)->entry);
    mnemonic(label132, filter);
    mnemonic(label103, close_dist);
    mnemonic(label277, plt);
    mnemonic(label306, angle);
    mnemonic(label362, vect);
    mnemonic(label451, digit_res);
}

// Builds page 2: three distances with unit labels, then three check boxes. The first two boxes run
// over columns 1 and 2, as they have no unit beside them.
void look_and_feel_page(window_builder &b, GtkWidget *notebook)
{
    page p(b, notebook, "table19", 6, 3, 4);

    GtkWidget *label95 = p.label("label95", _("_Grid snap distance:"), 0, 1, 0, 1);
    GtkWidget *label96 = p.label("label96", _("_Line snap distance:"), 0, 1, 1, 2);
    GtkWidget *label97 = p.label("label97", _("_Pick distance:"), 0, 1, 2, 3);
    // The three distances share the range 0.001 to 10 and four decimals. The lower limit keeps a
    // snap or pick distance from becoming 0.
    GtkWidget *grid = p.spin("grid_snap_spinbutton", 1, 2, 0, 0.2, 0.001, 10, 0.1, 0.1, 1, 4,
                             _("Cursor gravity step over the background grid. (0.2mm)"));
    GtkWidget *line = p.spin("line_snap_spinbutton", 1, 2, 1, 2, 0.001, 10, 0.1, 0.1, 1, 4,
                             _("Gravity distance used to attract the cursor to lines. (2mm)"));
    GtkWidget *pick = p.spin("pick_spinbutton", 1, 2, 2, 1, 0.001, 10, 0.1, 1, 1, 4,
                             _("Distance used to select lines near the cursor.(1mm)"));
    p.label("units_3", _("unit"), 2, 3, 0, 1);
    p.label("units_4", _("unit"), 2, 3, 1, 2);
    p.label("units_5", _("unit"), 2, 3, 2, 3);
    p.label("label297", _("Checks:"), 0, 1, 3, 4);
    // The last argument switches the box on, as it does for the symmetry option; the properties
    // editor below starts off.
    p.check("check_consistency_checkbutton", _("_Check consistency before saving"), 1, 3, 3,
            _("Check model consistency before saving."), true);
    p.label("label317", _("Symmetry:"), 0, 1, 4, 5);
    p.check("symmetry_checkbutton", _("_By default, enable parity/mirror in new created parts"), 1, 3, 4,
            _("Default value for new created part's parity/symmetry setting."), true);
    p.label("label525", _("Part Properties:"), 0, 1, 5, 6);
    p.check("props_editor_checkbutton", _("_Enable Part Properties Editor"), 1, 2, 5,
            _("Enable properties editor on part dialog."));
    tab(b, notebook, 2, "label89", _("_Look & Feel"));

    mnemonic(label95, grid);
    mnemonic(label96, line);
    mnemonic(label97, pick);
}

// A section heading of the calibration pages: aligned near the left, a
// little space above and below.
void heading(GtkWidget *label)
{
    // Replaces the alignment that label() left. A heading covers two columns and so was centred;
    // 0.05 puts it almost at the left edge.
    gtk_misc_set_alignment(GTK_MISC(label), 0.05f, 0.5f);
    gtk_misc_set_padding(GTK_MISC(label), 0, 2);
}

// Builds page 3. From top to bottom: scan mode and interface, real dimensions, scanned dimensions,
// surface limits and a note. The calls jump between rows, so the thirteen rows are best read from
// the row arguments.
void scanner_page(window_builder &b, GtkWidget *notebook)
{
    page p(b, notebook, "table21", 13, 2, 5);

    p.label("label120", _("Scan Mode:"), 0, 1, 0, 1, F, NO_OPTIONS, 1, 0);
    GtkWidget *hbox12 = p.hbox("hbox12", 1, 2, 0);
    // Active is passed although the first button of a group starts on anyway, which makes the
    // initial mode explicit. The calibration button joins this group.
    GtkWidget *standard = p.radio(hbox12, "scanner_standard_radiobutton", _("_Standard mode"), nullptr,
                                  _("Scan performing calibration corrections."), true);
    p.radio(hbox12, "scanner_calibration_radiobutton", _("_Calibration mode"), standard,
            _("Disable calibration corrections in order to calculate the calibration factors."));
    p.separator("hseparator1", 2, F, 9, 0);
    // label() returns the widget, so it can be handed to heading() directly. The heading covers
    // columns 0 and 1 in a row of its own.
    heading(p.label("label116", _("_Real Dimensions:"), 0, 2, 3, 4));
    p.label("label115", _("Length:"), 0, 1, 4, 5);
    p.label("label114", _("Width:"), 0, 1, 5, 6);
    heading(p.label("label117", _("Scanned _Dimensions:"), 0, 2, 6, 7));
    p.label("label118", _("Length:"), 0, 1, 7, 8);
    p.label("label119", _("Width:"), 0, 1, 8, 9);
    // The four dimensions start at 10 and range from 5 to 1000. The lower limit keeps them well
    // away from 0.
    p.spin("scanner_measured_length_spinbutton", 1, 2, 7, 10, 5, 1000, 0.1, 1, 1, 4,
           _("Scanned length of the same rectangle."));
    p.spin("scanner_measured_width_spinbutton", 1, 2, 8, 10, 5, 1000, 0.1, 1, 1, 4,
           _("Scanned width of the same rectangle."));
    p.spin("scanner_real_width_spinbutton", 1, 2, 5, 10, 5, 1000, 0.1, 1, 1, 4,
           _("Measured width of a rectangle scanned in calibration mode."), false);
    p.spin("scanner_real_length_spinbutton", 1, 2, 4, 10, 5, 1000, 0.1, 1, 1, 4,
           _("Measured length of a rectangle scanned in calibration mode."));
    // Row 12 has EF in both directions, so the note takes the spare height of the page and the
    // rows above stay compact.
    GtkWidget *note = p.label("label135",
                              _("Important: Scanned dimensions must always be measured with calibration mode "
                                "enabled.\nAfter a successful calibration you should return to standard mode."),
                              0, 2, 12, 13, EF, EF);
    // Lets the long sentences break to the width available, in addition to the line feed in the
    // text.
    gtk_label_set_line_wrap(GTK_LABEL(note), TRUE);

    GtkWidget *hbox26 = p.hbox("hbox26", 1, 2, 10);
    // One surface limit: the name and text of its caption, the name of its spin button and the
    // padding left and right of the caption.
    struct limit {
        const char *label, *text, *spin;
        guint xpad;
    };
    // The order here is the order on screen, from left to right. The table is static, so the texts
    // are only marked with N_ and translated in the loop.
    static const limit limits[] = {
        {"label320", N_("Min _X:"), "scanner_min_x_spinbutton", 5},
        {"label326", N_("Min _Y:"), "scanner_min_y_spinbutton", 5},
        {"label325", N_("Max _X:"), "scanner_max_x_spinbutton", 4},
        {"label327", N_("Max _Y:"), "scanner_max_y_spinbutton", 5},
    };
    // Packs caption and spin button in turn, giving four pairs in one cell. Captions keep their
    // width while the spin buttons share what is left over.
    for (const limit &l : limits) {
        GtkWidget *label = p.free_label(l.label, _(l.text));
        pack_start(hbox26, label, false, true, 0);
        gtk_misc_set_alignment(GTK_MISC(label), 1, 0.5);
        gtk_misc_set_padding(GTK_MISC(label), l.xpad, 0);
        // A single set of numbers serves the four limits: start 1, range 0 to 1000, step 1, page
        // 10 and two decimals.
        GtkWidget *spin = p.free_spin(l.spin, 1, 0, 1000, 1, 10, 1, 2, nullptr);
        pack_start(hbox26, spin, true, true, 0);
        // Linked here because neither widget is kept after this pass of the loop.
        mnemonic(label, spin);
    }
    pack_start(hbox26, p.free_label("units_11", _("units")), false, true, 0);

    p.check("scanner_auto_size_checkbutton", _("Auto Detect Surface Size"), 1, 2, 11, nullptr);
    GtkWidget *label319 = p.label("label319", _("Surface Size:"), 0, 1, 10, 11);
    // label() has just aligned this caption to the right, as it does for column 0; this call moves
    // it to the left edge.
    gtk_misc_set_alignment(GTK_MISC(label319), 0, 0.5);
    p.separator("hseparator5", 9, F, 6, 5);
    p.label("label485", _("Scan Interface:"), 0, 1, 1, 2);
    p.check("scanner_interface_checkbutton", _("Use Native Scanner Interface Window"), 1, 2, 1,
            _("Use Native Scanner Window"));
    // Scanner calibration is the fourth page, so its index is 3.
    tab(b, notebook, 3, "label105", _("Scanner C_alibration"));
}

// Builds page 4, the longest one with 21 rows. Rows 0 to 4 choose driver, mode, fill, paper side
// and labels; 6 to 11 hold the calibration sizes, 12 the note, and 14 to 20 the cutter settings,
// with separators in 5 and 13. The code starts in the middle, at row 12, so follow the row
// arguments when changing the layout.
void printer_page(window_builder &b, GtkWidget *notebook)
{
    page p(b, notebook, "table20", 21, 2, 6);

    GtkWidget *note = p.label("label134",
                              _("Important: Printed dimensions must always be measured with calibration mode "
                                "enabled.\nAfter a successful calibration you should return to standard mode."),
                              0, 2, 12, 13, EF, EF);
    gtk_label_set_line_wrap(GTK_LABEL(note), TRUE);
    // The argument after the columns is the row and the next one the initial value: row 11,
    // starting at 10, then the range 5 to 1000.
    p.spin("printer_measured_width_spinbutton", 1, 2, 11, 10, 5, 1000, 0.1, 1, 1, 4,
           _("Measured width of the rectangle printed in calibration mode."));
    p.label("label113", _("Width:"), 0, 1, 11, 12);
    p.label("label112", _("Length:"), 0, 1, 10, 11);
    heading(p.label("label111", _("_Printed Dimensions:"), 0, 2, 9, 10));
    p.label("label107", _("Width:"), 0, 1, 8, 9);
    p.label("label106", _("Length:"), 0, 1, 7, 8);
    p.spin("printer_measured_length_spinbutton", 1, 2, 10, 10, 5, 1000, 0.1, 1, 1, 4,
           _("Measured length of the rectangle printed in calibration mode."));
    p.spin("printer_real_width_spinbutton", 1, 2, 8, 10, 5, 1000, 0.1, 1, 1, 4,
           _("Real width of a rectangle printed in calibration mode."), false);
    p.spin("printer_real_length_spinbutton", 1, 2, 7, 10, 5, 1000, 0.1, 1, 1, 4,
           _("Real length of a rectangle printed in calibration mode."));
    heading(p.label("label110", _("_Real Dimensions:"), 0, 2, 6, 7));
    p.separator("hseparator2", 5, F, 6, 0);
    p.label("label121", _("Print mode:"), 0, 1, 1, 2, F, NO_OPTIONS, 1, 1);
    GtkWidget *hbox11 = p.hbox("hbox11", 1, 2, 1);
    // The trailing values are active and a padding of 1 pixel around the button.
    GtkWidget *standard = p.radio(hbox11, "printer_standard_radiobutton", _("_Standard mode"), nullptr,
                                  _("Print/Cut with calibration corrections enabled."), true, 1);
    p.radio(hbox11, "printer_calibration_radiobutton", _("_Calibration mode"), standard,
            _("Disable calibration corrections in order to calculate the calibration factors."));
    p.label("label172", _("Print driver:"), 0, 1, 0, 1);
    GtkWidget *hbox13 = p.hbox("hbox13", 1, 2, 0);
    GtkWidget *ps = p.radio(hbox13, "printer_ps_radiobutton", _("Pr_inter"), nullptr,
                            _("Normal paper printer (use operating system print drivers)."), true, 1);
    p.radio(hbox13, "printer_plotter_radiobutton", _("P_lotter / cutter"), ps,
            _("Vector plotter or cutter machine (use external XSLT cut driver)."));
    p.separator("hseparator3", 13, EF, 0, 0);

    p.label("label178", _("_Tool compensations (mm):"), 0, 1, 15, 16);
    p.label("label180", _("Cutter Parameters:"), 0, 2, 14, 15);
    p.label("label179", _("_Entry point:"), 0, 1, 19, 20);
    // The homogeneous box gives the five entry point choices equal widths. They form one group,
    // joined through the first button, so exactly one of them is selected, at first Any point.
    GtkWidget *hbox15 = p.hbox("hbox15", 1, 2, 19, true);
    GtkWidget *any = p.radio(hbox15, "entry_any_radiobutton", _("_Any point"), nullptr,
                             _("Use part default entry points."), true);
    p.radio(hbox15, "entry_minx_radiobutton", _("Min _X"), any,
            _("Start cutting at the minimum X point (part falls to X>)."));
    p.radio(hbox15, "entry_maxx_radiobutton", _("_Max X"), any,
            _("Start cutting at the maximum X point (part falls to X<)."));
    p.radio(hbox15, "entry_miny_radiobutton", _("Min _Y"), any,
            _("Start cutting at the minimum Y point (part falls to Y>)."));
    p.radio(hbox15, "entry_maxy_radiobutton", _("Ma_x Y"), any,
            _("Start cutting at the maximum Y point (part falls to Y<)."));
    GtkWidget *label191 = p.label("label191", _("Separation _gap (mm):"), 0, 1, 16, 17);
    p.label("label301", _("Fill mode:"), 0, 1, 2, 3);
    GtkWidget *hbox23 = p.hbox("hbox23", 1, 2, 2);
    // Fill is on for a moment as the first of its group, until the next call adds the contour
    // button with active set. The page therefore opens with Contour Only.
    GtkWidget *fill = p.radio(hbox23, "printer_fill_radiobutton", _("_Fill"), nullptr, _("Fill closed lines."));
    p.radio(hbox23, "printer_contour_radiobutton", _("Contour _Only"), fill, _("Draw contour lines only."), true, 1);
    GtkWidget *hbox25 = p.hbox("hbox25", 1, 2, 15);
    // Runs parallel to tool_tips: the same index must mean the same tool in both arrays. The loop
    // below has the bound 5 written out, so another tool means changing the two arrays and the
    // bound.
    static const char *const tools[] = {"tool1_comp_spinbutton", "tool2_comp_spinbutton", "tool3_comp_spinbutton",
                                        "tool4_comp_spinbutton", "tool5_comp_spinbutton"};
    static const char *const tool_tips[] = {N_("Cutting tool 1 radius."), N_("Cutting tool 2 radius."),
                                            N_("Cutting tool 3 radius."), N_("Cutting tool 4 radius."),
                                            N_("Cutting tool 5 radius.")};
    // The range goes from -10 to 10, so a compensation may be negative. The five fields share one
    // cell and divide its width.
    for (int t = 0; t < 5; ++t)
        pack_start(hbox25, p.free_spin(tools[t], 0, -10, 10, 0.1, 1, 1, 2, _(tool_tips[t])), true, true, 0);
    GtkWidget *gap = p.spin("separation_gap_spinbutton", 1, 2, 16, 0, 0, 100, 0.1, 1, 1, 2,
                            _("Minimum separation distance between cut parts."));
    p.label("label358", _("Paper side:"), 0, 1, 3, 4);
    GtkWidget *hbox29 = p.hbox("hbox29", 1, 2, 3);
    GtkWidget *top = p.radio(hbox29, "printer_top_radiobutton", _("_Top"), nullptr, _("Paper placed with top side up."));
    // As with the fill mode, the second button asks to be active and so replaces the first as the
    // initial choice.
    p.radio(hbox29, "printer_bottom_radiobutton", _("_Bottom"), top, _("Paper placed with top side down."), true, 1);
    GtkWidget *label360 = p.label("label360", _("Max _nesting strip height:"), 0, 1, 18, 19);
    GtkWidget *strip = p.spin("max_strip_spinbutton", 1, 2, 18, 0, 0, 1000, 0.1, 1, 1, 4,
                              _("Maxmimum height of the strips generated by the nesting."));
    p.label("label363", _("Draw part labels:"), 0, 1, 4, 5);
    GtkWidget *hbox31 = p.hbox("hbox31", 1, 2, 4);
    // The two boxes are independent of each other, so they are check boxes and not a radio group.
    // They come from free_check() because their parent is the row box, not the table.
    pack_start(hbox31, p.free_check("draw_part_names_checkbutton", _("Draw part names"), nullptr), false, false, 0);
    pack_start(hbox31, p.free_check("draw_grading_sizes_checkbutton", _("Draw grading sizes"), nullptr), false, false,
               0);
    GtkWidget *label364 = p.label("label364", _("_Drawing tool:"), 0, 1, 20, 21);
    // A tool number from 1 to 5 in whole steps, starting at 1.
    GtkWidget *drawing_tool = p.spin("drawing_tool_spinbutton", 1, 2, 20, 1, 1, 5, 1, 1, 1, 0, nullptr);
    p.label("label458", _("Connect Parts:"), 0, 1, 17, 18);
    GtkWidget *hbox39 = p.hbox("hbox39", 1, 2, 17);
    pack_start(hbox39,
               p.free_check("cut_break_lines_checkbutton", _("Break Lines"), _("Break cut line to keep parts connected.")),
               false, false, 0);
    // One field of the Connect Parts row. The lower limit, page step and climb rate are the same
    // for the three rows and are written in the loop.
    struct part_row {
        const char *label, *text, *spin;
        double upper, step;
        guint digits;
        const char *tip;
    };
    static const part_row rows[] = {
        {"label459", N_(" Cut Tool:"), "cut_break_tool_spinbutton", 5, 1, 0, N_("Cutting tool number.")},
        {"label460", N_("Max Line Length:"), "cut_break_length_spinbutton", 100, 0.1, 5,
         N_("Breaked cutted lines max length.")},
        {"label461", N_("Connect Length:"), "cut_break_sep_spinbutton", 100, 0.1, 5, N_("Break Length")},
    };
    // Adds the three caption and field pairs after the check box. No variable keeps the widgets,
    // so later access has to go through their names.
    for (const part_row &r : rows) {
        GtkWidget *label = p.free_label(r.label, _(r.text));
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_LEFT);
        pack_start(hbox39, label, false, false, 0);
        // The upper limit doubles as the sign of the tool row. That row has 5 and starts at 1,
        // while the two lengths have 100 and start at 0. Giving a length row the limit 5 would
        // make it start at 1 as well, and another limit for the tool row would make it start at 0.
        double value = r.upper == 5 ? 1 : 0;
        pack_start(hbox39, p.free_spin(r.spin, value, 0, r.upper, r.step, 1, 1, r.digits, _(r.tip)), true, true, 0);
    }
    tab(b, notebook, 4, "label104", _("Printer _Calibration"));

    // The remaining fields of this page have no Alt letter linked through this helper.
    mnemonic(label191, gap);
    mnemonic(label360, strip);
    mnemonic(label364, drawing_tool);
}

// Builds page 5. Rows 0 and 1 hold the page size, 2 to 5 the margins, 6 and 7 the reinforcement
// strip and 8 the orientation. The third column is used by the two unit labels of the size.
void page_size_page(window_builder &b, GtkWidget *notebook)
{
    page p(b, notebook, "table22", 9, 3, 5);

    GtkWidget *label123 = p.label("label123", _("Page _width:"), 0, 1, 0, 1);
    GtkWidget *label124 = p.label("label124", _("Page _height:"), 0, 1, 1, 2);
    GtkWidget *label125 = p.label("label125", _("_Top margin"), 0, 1, 2, 3);
    p.label("label129", _("_Orientation:"), 0, 1, 8, 9);
    // Page width and height take values from 0 to 3000, the margins from 0 to 100. The fields do
    // not limit one another here, so margins larger than the page can be entered.
    GtkWidget *width = p.spin("page_width_spinbutton", 1, 2, 0, 1, 0, 3000, 0.1, 1, 1, 4,
                              _("Page width (including margins)."));
    GtkWidget *height = p.spin("page_height_spinbutton", 1, 2, 1, 1, 0, 3000, 0.1, 1, 1, 4,
                               _("Page height (including margins)"));
    GtkWidget *top = p.spin("top_margin_spinbutton", 1, 2, 2, 1, 0, 100, 0.1, 1, 1, 4, _("Top margin height."));
    GtkWidget *hbox8 = p.hbox("hbox8", 1, 2, 8, true);
    // The landscape button opens the group, but portrait is added with active set and becomes the
    // initial choice.
    GtkWidget *landscape = p.radio(hbox8, "landscape_radiobutton", _("Landscape"), nullptr,
                                   _("Rotate the page 90 degrees."));
    p.radio(hbox8, "portrait_radiobutton", _("Portrait"), landscape, _("Don't rotate the page."), true);
    GtkWidget *label127 = p.label("label127", _("_Left margin:"), 0, 1, 3, 4);
    GtkWidget *label128 = p.label("label128", _("_Right margin:"), 0, 1, 4, 5);
    GtkWidget *left = p.spin("left_margin_spinbutton", 1, 2, 3, 1, 0, 100, 0.1, 1, 1, 4, _("Left margin width."));
    GtkWidget *right = p.spin("right_margin_spinbutton", 1, 2, 4, 1, 0, 100, 0.1, 1, 1, 4, _("Right margin width."));
    GtkWidget *label126 = p.label("label126", _("_Bottom margin:"), 0, 1, 5, 6);
    GtkWidget *bottom = p.spin("bottom_margin_spinbutton", 1, 2, 5, 1, 0, 100, 0.1, 1, 1, 4,
                               _("Bottom margin height."));
    p.label("units_1", _("units"), 2, 3, 0, 1);
    p.label("units_2", _("units"), 2, 3, 1, 2);
    GtkWidget *label454 = p.label("label454", _("Rein_forcement Height:"), 0, 1, 6, 7);
    GtkWidget *reinforcement = p.spin("reinforcement_spinbutton", 1, 2, 6, 0, 0, 3000, 0.1, 1, 1, 4,
                                      _("Reinforcement strip heigth (when available)."));
    p.label("label456", _("Reinforcement Start:"), 0, 1, 7, 8);
    p.spin("reinforcement_start_spinbutton", 1, 2, 7, 0, 0, 3000, 0.1, 1, 1, 4, nullptr);
    tab(b, notebook, 5, "label122", _("Page _Size"));

    mnemonic(label123, width);
    mnemonic(label124, height);
    mnemonic(label125, top);
    mnemonic(label127, left);
    mnemonic(label128, right);
    mnemonic(label126, bottom);
    mnemonic(label454, reinforcement);
}

// The widgets of the grading code page that create_prefs_dialog() needs to connect signals. The
// pointers are borrowed; the widgets belong to the dialog.
struct grading_code_widgets {
    // In the order of the strokes table without the delete entry: triangle, rectangle, arc, space,
    // dot, hole. The index is therefore not the digit in the widget names: the space button is
    // named b0 but stands at index 3.
    GtkWidget *buttons[6];
    GtkWidget *remove;
    GtkWidget *entry;
    GtkWidget *area;
};

// Builds page 6 and returns the widgets that need signals. Rows 0 to 2 edit the code of one
// symbol, with its number and preview in row 1 and the stroke buttons in row 2. A line in row 3
// separates them from scale, spacings and code side in rows 4 to 8.
grading_code_widgets grading_codes_page(window_builder &b, GtkWidget *notebook)
{
    page p(b, notebook, "table27", 9, 3, 9);
    // The empty braces set the pointers to null, so a member that is not filled would be null and
    // not random.
    grading_code_widgets g{};

    GtkWidget *label188 = p.label("label188", _("S_pacing:"), 0, 1, 6, 7);
    GtkWidget *label187 = p.label("label187", _("S_cale:"), 0, 1, 5, 6);
    // The scale and spacings take any value (a length shown in another unit
    // is no multiple of the steps).
    GtkWidget *spacing = p.spin("code_spacing_spinbutton", 1, 2, 6, 1, 0, 10, 0.5, 1, 1, 2, _("Grading code spacing."));
    GtkWidget *scale = p.spin("code_scale_spinbutton", 1, 2, 5, 1, 0, 10, 0.25, 1, 1, 2, _("Grading code scale."));
    GtkWidget *label303 = p.label("label303", _("Symbol _Nr.:"), 0, 1, 1, 2);
    GtkWidget *label186 = p.label("label186", _("Code Symbol Values:"), 0, 3, 0, 1);
    gtk_misc_set_padding(GTK_MISC(label186), 0, 3);
    GtkWidget *label190 = p.label("label190", _("Scale and Spacing:"), 0, 3, 4, 5);
    gtk_misc_set_padding(GTK_MISC(label190), 0, 3);
    p.label("units_8", _("unit"), 2, 3, 5, 6);
    p.label("units_9", _("unit"), 2, 3, 6, 7);
    GtkWidget *label305 = p.label("label305", _("_Half Nr. Spacing:"), 0, 1, 7, 8);
    GtkWidget *half = p.spin("code_half_spacing_spinbutton", 1, 2, 7, 1, 0, 10, 0.5, 1, 1, 2, _("Half number spacing."));
    p.label("units_10", _("unit"), 2, 3, 7, 8);

    // The button box is no method of page, so it is built with the builder and placed through
    // table(). It covers the three columns of row 2.
    GtkWidget *box = b.add(gtk_hbutton_box_new(), "hbuttonbox19");
    table_attach(p.table(), box, 0, 3, 2, 3, F, F);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(box), GTK_BUTTONBOX_SPREAD);
    gtk_box_set_spacing(GTK_BOX(box), 10);
    struct stroke_button {
        const char *name, *text, *tip;
    };
    // The order sets both the position on screen and, for the stroke buttons, the index in
    // buttons. Two entries have no tip, which the loop tests for.
    static const stroke_button strokes[] = {
        {"b1_code_tri_button", N_("_Triangle"), N_("Add a Triangle Notch")},
        {"b2_code_rect_button", N_("_Rectangle"), N_("Add a Rectangle Notch")},
        {"b3_code_arc_button", N_("_Arc"), N_("Add a Arc Notch")},
        {"b0_code_space_button", N_("_Space"), N_("Add a Space")},
        {"code_delete_button", N_("_Delete"), N_("Remove last element from selected symbol code.")},
        {"b5_code_dot_button", N_("Dot"), nullptr},
        {"b6_code_hole_button", N_("Hole"), nullptr},
    };
    // Counts stroke buttons only, so it falls behind the table position after the delete entry:
    // the dot is entry 5 but gets index 4.
    int k = 0;
    for (const stroke_button &s : strokes) {
        GtkWidget *button = b.add(gtk_button_new_with_mnemonic(_(s.text)), s.name);
        gtk_container_add(GTK_CONTAINER(box), button);
        gtk_widget_set_can_default(button, TRUE);
        if (s.tip)
            b.tooltip(button, _(s.tip));
        // The delete button is recognised by its name, so renaming it in the table means renaming
        // it here too; otherwise it would be stored as a seventh stroke. The array has room for
        // exactly the six others, and a further stroke requires a larger one.
        if (!strcmp(s.name, "code_delete_button"))
            g.remove = button;
        else
            g.buttons[k++] = button;
    }
    // The last argument widens the line to the three columns of this table.
    p.separator("hseparator4", 3, F, 0, 0, 3);
    GtkWidget *label328 = p.label("label328", _("Code _Side"), 0, 1, 8, 9);
    GtkWidget *side = p.check("code_side_checkbutton", _("Inside"), 1, 2, 8, nullptr, true);

    static const char *const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The ten digits are the choices, and the count 10 is written out beside them.
    GtkWidget *combo = p.combo("code_symbol_combo", "code_symbol_entry", 1, 2, 1, EF, digits, 10,
                               _("Selected symbol."));
    // Typing is possible, but the value must be one of the list and may not be left empty.
    gtk_combo_set_value_in_list(GTK_COMBO(combo), TRUE, FALSE);
    // The inner text field is handed back because the changed signal comes from it and not from
    // the combo.
    g.entry = GTK_COMBO(combo)->entry;

    GtkWidget *frame = b.add(gtk_frame_new(nullptr), "frame32");
    table_attach(p.table(), frame, 2, 3, 1, 2, EF, F, 8, 0);
    g.area = b.add(gtk_drawing_area_new(), "code_drawingarea");
    gtk_container_add(GTK_CONTAINER(frame), g.area);
    // A drawing area has no natural size, so without a request it could shrink to almost nothing.
    gtk_widget_set_size_request(g.area, 40, 40);
    // The preview shows the code and is not meant to react to the mouse. It still receives expose
    // events, so it can be drawn.
    gtk_widget_set_sensitive(g.area, FALSE);
    b.tooltip(g.area, _("Selected symbol's grading code."));
    GtkWidget *label391 = p.free_label("label391", _("Code:"));
    // The frame was created without a title; a label widget is used so that the title has a
    // registered name like the other labels.
    gtk_frame_set_label_widget(GTK_FRAME(frame), label391);
    gtk_label_set_justify(GTK_LABEL(label391), GTK_JUSTIFY_LEFT);
    tab(b, notebook, 6, "grading_codes_tab", _("_Grading Codes"));

    mnemonic(label188, spacing);
    mnemonic(label187, scale);
    mnemonic(label303, g.entry);
    mnemonic(label305, half);
    mnemonic(label328, side);
    return g;
}

// The buttons and the list of the materials page, returned so that their signals can be connected.
// The pointers are borrowed from the dialog.
struct material_widgets {
    GtkWidget *update, *add, *remove, *list;
};

// Builds page 7. The list fills row 0 across the three columns, the name and correction fields
// stand in rows 1 and 2 below it, and the buttons share the third column beside both fields.
material_widgets materials_page(window_builder &b, GtkWidget *notebook)
{
    page p(b, notebook, "table50", 3, 3, 9);
    // The page constructor has set the spacings to 2; these two calls widen them to 4 for this
    // page.
    gtk_table_set_row_spacings(GTK_TABLE(p.table()), 4);
    gtk_table_set_col_spacings(GTK_TABLE(p.table()), 4);
    material_widgets m{};

    GtkWidget *label313 = p.label("label313", _("_Material Type:"), 0, 1, 1, 2);
    GtkWidget *label314 = p.label("label314", _("_Cons. Correction (%):"), 0, 1, 2, 3);
    GtkWidget *name = p.entry("mat_type_entry", 1, _("Material Type Name"));
    // A percentage from 0 to 100 with one decimal; a page step moves it by 10. It starts at 1.
    GtkWidget *corr = p.spin("cons_corr_sb", 1, 2, 2, 1, 0, 100, 1, 10, 1, 1,
                             _("Consumtion Correction for this material type."), false);
    GtkWidget *box = b.add(gtk_hbutton_box_new(), "hbuttonbox20");
    // Covers rows 1 and 2, so the buttons stand next to both fields.
    table_attach(p.table(), box, 2, 3, 1, 3, F, F);
    gtk_box_set_spacing(GTK_BOX(box), 10);
    // Describes one button and where its pointer is to be stored.
    struct button {
        const char *name, *text, *tip;
        GtkWidget **out;
    };
    // Not static, unlike the other tables in this file: it holds addresses of members of the local
    // m, and a static table would keep those of the first call. The addresses are used within this
    // function, before m is returned by value.
    const button buttons[] = {
        {"update_material_button", N_("_Update"), N_("Update selected value."), &m.update},
        {"add_material_button", N_("_Add"), N_("Add a new material type."), &m.add},
        {"delete_material_button", N_("_Delete"), N_("Delete selected material type."), &m.remove},
    };
    // Creates the three buttons in table order and writes each pointer through its out member into
    // m. A new button needs a member in material_widgets as well as a line in the table.
    for (const button &bt : buttons) {
        GtkWidget *w = b.add(gtk_button_new_with_mnemonic(_(bt.text)), bt.name);
        gtk_container_add(GTK_CONTAINER(box), w);
        gtk_widget_set_can_default(w, TRUE);
        b.tooltip(w, _(bt.tip));
        *bt.out = w;
    }
    GtkWidget *scrolled = b.add(gtk_scrolled_window_new(nullptr, nullptr), "scrolledwindow16");
    // EF in both directions gives the list the spare room of the page, while the rows of fields
    // below keep their height.
    table_attach(p.table(), scrolled, 0, 3, 0, 1, EF, EF);
    gtk_container_set_border_width(GTK_CONTAINER(scrolled), 10);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_widget_set_can_focus(scrolled, FALSE);
    m.list = b.add(gtk_clist_new(2), "materials_clist");
    gtk_container_add(GTK_CONTAINER(scrolled), m.list);
    gtk_clist_set_column_width(GTK_CLIST(m.list), 0, 306);
    gtk_clist_set_column_width(GTK_CLIST(m.list), 1, 80);
    // A list made without titles starts with its title row hidden, so the labels set below would
    // not be seen without this call.
    gtk_clist_column_titles_show(GTK_CLIST(m.list));
    b.tooltip(m.list, _("Material Types List"));
    // Column titles are separate labels here, which gives them registered names; free_label() is
    // used because the list, not the table, becomes their parent.
    gtk_clist_set_column_widget(GTK_CLIST(m.list), 0, p.free_label("label412", _("Material Type")));
    gtk_clist_set_column_widget(GTK_CLIST(m.list), 1, p.free_label("label413", _("Consumption Correction (%)")));
    tab(b, notebook, 7, "label309", _("Materials"));

    mnemonic(label313, name);
    mnemonic(label314, corr);
    return m;
}

}  // namespace

// Creates the window, has the page functions fill the notebook, adds the buttons and connects the
// signals last. Two pages return widgets for that step; the other pages have no signals connected
// here.
GtkWidget *create_prefs_dialog()
{
    window_builder b(true, true);

    GtkWidget *window = b.dialog("prefs_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Preferences"));
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);

    GtkWidget *vbox = b.dialog_vbox("dialog_vbox7");
    GtkWidget *notebook = b.add(gtk_notebook_new(), "notebook");
    pack_start(vbox, notebook, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(notebook), 1);
    // Eight tabs may be wider than the window; arrows then let the user move along them.
    gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);

    // The order of these eight calls must match the indexes that the functions pass to tab().
    // Swapping two of them would make a function look up a page that is not its own or not there
    // yet.
    paths_page(b, notebook);
    values_page(b, notebook);
    look_and_feel_page(b, notebook);
    scanner_page(b, notebook);
    printer_page(b, notebook);
    page_size_page(b, notebook);
    grading_code_widgets codes = grading_codes_page(b, notebook);
    material_widgets materials = materials_page(b, notebook);

    b.dialog_action_area("dialog_action_area7");
    // The buttons are created as Cancel, Apply, OK, with GTK's predefined response codes.
    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancel_button", GTK_RESPONSE_CANCEL);
    b.tooltip(cancel, _("Close this window without saving changes."));
    // Escape without modifiers triggers clicked on Cancel, so the key and the button share one
    // path.
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));
    GtkWidget *apply = b.action_button(gtk_button_new_from_stock("gtk-apply"), "apply_button", GTK_RESPONSE_APPLY);
    b.tooltip(apply, _("Apply changes."));
    GtkWidget *ok = b.action_button(gtk_button_new_from_stock("gtk-ok"), "ok_button", GTK_RESPONSE_OK);
    b.tooltip(ok, _("Apply changes and close this window."));

    // The return value of this handler tells GTK whether to go on and destroy the window: TRUE
    // keeps it.
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // The triangle, rectangle and arc buttons, and below the space, dot and hole buttons, share
    // one handler with null user data. The button passed as first argument is what distinguishes
    // them, so a new stroke must be connected here and be recognisable there.
    for (int k = 0; k < 3; ++k)
        g_signal_connect(codes.buttons[k], "clicked", G_CALLBACK(on_b1_code_tri_button_clicked), nullptr);
    g_signal_connect(codes.buttons[3], "clicked", G_CALLBACK(on_b1_code_tri_button_clicked), nullptr);
    // Removing an element has a handler of its own, which is why that button is kept apart from
    // the array.
    g_signal_connect(codes.remove, "clicked", G_CALLBACK(on_code_delete_button_clicked), nullptr);
    g_signal_connect(codes.buttons[4], "clicked", G_CALLBACK(on_b1_code_tri_button_clicked), nullptr);
    g_signal_connect(codes.buttons[5], "clicked", G_CALLBACK(on_b1_code_tri_button_clicked), nullptr);
    // Connected after the page is complete, so filling the combo during construction does not call
    // the handler. Later changes do, whether they come from the list, the keyboard or the program.
    g_signal_connect(codes.entry, "changed", G_CALLBACK(on_code_symbol_entry_changed), nullptr);
    // The area keeps no picture of its own: its contents have to be drawn again whenever this
    // event arrives.
    g_signal_connect(codes.area, "expose_event", G_CALLBACK(on_code_drawingarea_expose_event), nullptr);
    g_signal_connect(materials.update, "clicked", G_CALLBACK(on_update_material_button_clicked), nullptr);
    g_signal_connect(materials.add, "clicked", G_CALLBACK(on_add_material_button_clicked), nullptr);
    g_signal_connect(materials.remove, "clicked", G_CALLBACK(on_delete_material_button_clicked), nullptr);
    // Sent when a row of the material list becomes selected, by the user or by the program.
    g_signal_connect(materials.list, "select_row", G_CALLBACK(on_materials_clist_select_row), nullptr);
    // The swapped form makes the window the first argument, so the window is hidden and not the
    // button. The widgets keep their values, since hiding changes none of them.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), window);
    // Apply and OK have separate handlers and get no user data, so these have to find the fields
    // they need by other means, such as the clicked button and the widget names.
    g_signal_connect(apply, "clicked", G_CALLBACK(on_prefs_dialog_apply_button_clicked), nullptr);
    g_signal_connect(ok, "clicked", G_CALLBACK(on_prefs_dialog_ok_button_clicked), nullptr);

    return b.finish();
}
