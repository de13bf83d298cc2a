// The file side of the scanner selection dialog: the image-file command
// opens the dialog in file mode, Find chooses a PGM file, and Scan reads
// and vectorizes it.
#include "scanner_selection.h"

#include "callbacks.h"
#include "command_frame.h"
#include "image_file.h"
#include "intl.h"
#include "prefs.h"
#include "prompts.h"
#include "shell.h"
#include "statusbar.h"
#include "support.h"

namespace {

const char *const kMissing = "Error: Cannot find scanner-dialog widgets !\n";

// Finds a child of the dialog by its layout name; the lookups in this file go through here so that
// they share one failure message.
GtkWidget *widget(GtkWidget *dialog, const char *name)
{
    return dialog_widget(dialog, name, kMissing);
}

// The vectorizing options of the dialog from the preferences, so that Close
// stores back what the user chose before and not the layout's defaults.
void load_options(GtkWidget *dialog)
{
    // Without preferences the widgets keep the values they already hold.
    if (!prefs)
        return;
    gtk_range_set_value(GTK_RANGE(widget(dialog, "scanner_filter_scale")), prefs->scanner_filter);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget(dialog, "detect_holes_checkbutton")),
                                 prefs->scanner_detect_holes);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget(dialog, "fixed_hole_checkbutton")),
                                 prefs->scanner_fixed_holes);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget(dialog, "fixed_radius_spinbutton")),
                              prefs->scanner_fixed_radius);
}

}  // namespace

void on_vectorize_image_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    GtkWidget *dialog = scanner_selection();
    if (!dialog)
        return;
    // Visibility stays with a widget until it is changed, so the file widgets are shown and the
    // device widgets hidden at each opening, whatever was visible before.
    for (const char *name : {"file_label", "file_browse", "filename_entry", "file_dpi_label", "file_dpi_spinbutton",
                             "dpi_label"})
        gtk_widget_show(widget(dialog, name));
    for (const char *name : {"input_label", "scanner_combo"})
        gtk_widget_hide(widget(dialog, name));
    gtk_label_set_text(GTK_LABEL(widget(dialog, "units1")), length_unit_label());
    load_options(dialog);
    // The mode is set before the dialog appears, so it is already in place when the user can press
    // a button.
    scanner_file_mode = true;
    show_kept_dialog(dialog);
}

void on_file_browse_clicked(GtkButton *button, gpointer user_data)
{
    GtkWidget *dialog = scanner_selection_dialog;
    if (!dialog)
        return;
    const char *name = choose_file(_("Please select a raw PGM file ?"), "*.p?m", true, "*");
    // A null or empty name leaves the entry untouched, so an earlier choice survives.
    if (name && name[0])
        gtk_entry_set_text(GTK_ENTRY(widget(dialog, "filename_entry")), name);
}

// Takes the options from the widgets and not from the preferences, so the scan follows what the
// dialog shows now.
void scanner_file_mode_scan(GtkWidget *dialog)
{
    GtkWidget *entry = widget(dialog, "filename_entry");
    // The text returned by GTK belongs to the entry, so it is copied before the entry is cleared
    // below.
    std::string path = gtk_entry_get_text(GTK_ENTRY(entry));
    if (path.empty())
        return;
    double dpi = gtk_spin_button_get_value(GTK_SPIN_BUTTON(widget(dialog, "file_dpi_spinbutton")));
    // The cast drops any fraction: a scale value of 2.9 gives filter 2.
    int filter = static_cast<int>(gtk_range_get_value(GTK_RANGE(widget(dialog, "scanner_filter_scale"))));
    bool holes = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget(dialog, "detect_holes_checkbutton")));
    // The radius stays at -1 unless the fixed hole box is ticked, which keeps an unticked box
    // distinct from a radius of 0.
    double radius = -1;
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget(dialog, "fixed_hole_checkbutton"))))
        radius = spin_length(widget(dialog, "fixed_radius_spinbutton"));
    vectorize_image_file(path.c_str(), dpi, holes, radius, filter);
    // With the entry empty, another Scan returns at the path check until a file is named again, so
    // a second press does not vectorize the same image twice.
    gtk_entry_set_text(GTK_ENTRY(entry), "");
}
