// The Cut / Print samples dialog: its opening command, the list buttons,
// Nest, the two output buttons, the preview and closing.
//
// The dialog is modal: while it is open nothing else changes the model
// under the cut list.
#include "cut_dialog_handlers.h"

#include <GL/gl.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas.h"
#include "command_frame.h"
#include "cut_dialog.h"
#include "cut_list.h"
#include "intl.h"
#include "nesting.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "samples_support.h"
#include "shell.h"
#include "sheet_output.h"
#include "size_table.h"
#include "support.h"

using samples::items;

// Runs the cut dialog around the global cut_list. Opening it replaces that list with an empty one
// for current_model, the list buttons change the list and rewrite its text, Nest lays out a page,
// and the output buttons send the laid-out page and lay out the next. The preview draws whatever
// is in cut_list->placed at that moment, so handlers that change the layout queue a redraw. The
// symmetric choice travels through prefs->cut_symmetrics, which must be stored from the check
// button before a layout reads it.
GtkWidget *cut_dialog = nullptr;
// Created with the dialog at the first opening and reused afterwards; the drawing code tests it
// for null because it does not exist before that.
VGLCanvas *cut_view = nullptr;

namespace {

const char *const kMissingWidgets = "Cannot find cut-dialog widgets !\n";
const char *const kMissingOutput = "Cannot find cut frame / symmetric-check !\n";

// The texts of the sizes combo of the last opening.
std::vector<std::string> size_texts;

// Gives an empty string instead of null at any missing link, so the result can go straight into a
// std::string. The text still belongs to the part.
const char *part_name(const VCAMPart *part)
{
    return part && part->part && part->part->name ? part->part->name : "";
}

GtkWidget *widget(const char *name, const char *missing)
{
    return dialog_widget(cut_dialog, name, missing);
}

const char *entry_text(const char *name, const char *missing)
{
    return gtk_entry_get_text(GTK_ENTRY(widget(name, missing)));
}

// The list nodes only borrow the strings' characters, so g_list_free releases the nodes and texts
// keeps its own memory. GTK rejects an empty list here; both callers pass at least one text.
void set_combo_strings(GtkWidget *combo, const std::vector<std::string> &texts)
{
    GList *list = nullptr;
    for (const std::string &t : texts)
        list = g_list_append(list, const_cast<char *>(t.c_str()));
    gtk_combo_set_popdown_strings(GTK_COMBO(combo), list);
    g_list_free(list);
}

void redraw_preview()
{
    if (cut_view && cut_view->drawing_area)
        gtk_widget_queue_draw(cut_view->drawing_area);
}

// Efficiency is kept as a fraction: 0.853 is shown as 85.3%, and without a cut list the entry
// shows 0.0%.
void show_efficiency(GtkWidget *entry)
{
    char text[64];
    snprintf(text, sizeof text, "%4.1lf%%", (cut_list ? cut_list->efficiency : 0) * 100);
    gtk_entry_set_text(GTK_ENTRY(entry), text);
}

void show_page_label(GtkWidget *frame)
{
    std::string text = cut_page_label();
    gtk_frame_set_label(GTK_FRAME(frame), text.c_str());
}

// The symmetric check's state into cut_symmetrics; the frame.
GtkWidget *store_symmetric_choice()
{
    GtkWidget *frame = widget("cut_frame", kMissingOutput);
    GtkWidget *check = widget("symmetric_checkbutton", kMissingOutput);
    // Kept in prefs, so the next opening can set the check button from it. Without prefs the
    // choice is not kept and symmetrics() answers false.
    if (prefs)
        prefs->cut_symmetrics = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check));
    return frame;
}

bool symmetrics()
{
    return prefs && prefs->cut_symmetrics;
}

}  // namespace

// ---------------------------------------------------------------- plain parts

std::vector<std::string> cut_size_texts(const VCAMGrading *table)
{
    std::vector<std::string> texts;
    if (table) {
        double min = table->min, max = table->max, step = table->step;
        // By index and bounded: a step of 0 (or a broken table) never runs
        // away.
        if (step > 0 && std::isfinite(step) && std::isfinite(min) && std::isfinite(max) && max >= min) {
            // The small addition keeps the last size when the division falls just short of a whole
            // number. With min 36, max 46 and step 2, q is 5.000001 and n becomes 6, giving 36.00
            // to 46.00.
            double q = (max - min) / step + 1e-6;
            // The limit is compared as a double before the cast, because converting a quotient too
            // large for int would be undefined.
            int n = q + 1 > VCAMGrading::max_sizes ? VCAMGrading::max_sizes : static_cast<int>(q) + 1;
            char text[64];
            for (int i = 0; i < n; ++i) {
                // Each size is computed from its index, so rounding errors do not add up from step
                // to step. The width may put a blank in front, as in " 8.00", which atof skips
                // when the entry is read back.
                snprintf(text, sizeof text, "%5.2lf", min + i * step);
                texts.push_back(text);
            }
        }
    }
    // The combo thus has an entry even without a usable grading table. Read back with atof, the
    // untranslated text gives size 0.
    if (texts.empty())
        texts.push_back(_("No Grading"));
    return texts;
}

// Percentage of the copies no longer waiting in to_place: 8 copies made with 2 left gives 75. A
// list with no copies counts as finished, which also avoids dividing by zero.
double cut_progress(const VCutList *list)
{
    if (!list || list->copies_made == 0)
        return 100;
    return (1.0 - static_cast<double>(list->to_place.count) / list->copies_made) * 100;
}

std::string cut_page_label()
{
    char text[128];
    snprintf(text, sizeof text, _("Page %d (%4.1f%%)"), cut_list ? cut_list->page : 0, cut_progress(cut_list));
    return text;
}

// Returns the number of pages successfully sent out; a failed page is not counted, while pages
// sent before it are.
int output_cut_pages(bool all_pages)
{
    int pages = 0;
    if (!cut_list)
        return 0;
    for (;;) {
        // The conditional covers the whole prefs test: PostScript printing needs prefs with the
        // mode set, and everything else, including missing prefs, goes to the cut file.
        bool ok = prefs && prefs->printer_mode_ps ? print_cut_page() : write_cutfile();
        if (!ok)
            break;  // the page and its layout stay for another try
        ++pages;
        // The next page is laid out even when only one was asked for, so afterwards the preview,
        // page label and efficiency describe the page to come, not the one just sent. This runs
        // only after a successful output, since it replaces the placed copies.
        bool done = layout_cut_page(false, symmetrics());
        if (!all_pages || done)
            break;
        if (cut_list->placed.count == 0) {
            // The copies left fit on no sheet: no further page would place
            // any of them.
            char text[256];
            snprintf(text, sizeof text, _("%d copies do not fit on any sheet !"), cut_list->to_place.count);
            show_message(text, 0);
            break;
        }
    }
    return pages;
}

void refresh_cut_list_text()
{
    if (!cut_list)
        return;
    GtkWidget *text = widget("list_text", "Cannot find list-text in cut dialog !\n");
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), cut_list_text(), -1);
}

// ---------------------------------------------------------------- opening

void on_cut_samples_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!current_model)
        return;
    size_texts.clear();
    // The widgets and signal connections are made once; later openings skip this block, otherwise
    // each handler would be connected again.
    if (!cut_dialog) {
        kept_dialog(&cut_dialog, create_cut_dialog);
        GtkWidget *frame = widget("cut_frame", "Cannot find cut_frame widget !\n");
        cut_view = new VGLCanvas("cut_dwarea");
        if (!cut_view->drawing_area) {
            log_printf("Error: Cannot create cut dwarea !\n");
            return;
        }
        gtk_container_add(GTK_CONTAINER(frame), cut_view->drawing_area);
        cut_view->clear_colour[0] = 1;
        cut_view->clear_colour[1] = 1;
        cut_view->clear_colour[2] = 0.8;
        cut_view->clear_colour[3] = 0;
        g_signal_connect(cut_view->drawing_area, "expose_event", G_CALLBACK(on_cut_dwarea_expose_event), nullptr);
        // Connected to run after the widget's own configure handling.
        g_signal_connect_after(cut_view->drawing_area, "configure_event", G_CALLBACK(on_cut_dwarea_configure_event),
                               nullptr);
        gtk_widget_show(cut_view->drawing_area);
    }

    // A list left by a base-size export goes; every opening starts empty.
    delete cut_list;
    cut_list = new VCutList(current_model);

    GtkWidget *parts_combo = widget("parts_combo", kMissingWidgets);
    GtkWidget *sizes_combo = widget("sizes_combo", kMissingWidgets);
    widget("list_text", kMissingWidgets);
    GtkWidget *frame = widget("cut_frame", kMissingWidgets);
    GtkWidget *symmetric = widget("symmetric_checkbutton", kMissingWidgets);
    GtkWidget *efficiency = widget("efficiency_entry", kMissingWidgets);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(symmetric), symmetrics());

    std::vector<std::string> names;
    for (VCAMPart *part : items<VCAMPart>(current_model->cam_parts))
        names.push_back(part_name(part));
    // Stops before the dialog is shown, and before an empty list of names could reach the combo.
    if (names.empty()) {
        show_message(_("There aren'y any parts defined yet !"), 1);
        return;
    }
    set_combo_strings(parts_combo, names);
    size_texts = cut_size_texts(current_model->grading_table);
    set_combo_strings(sizes_combo, size_texts);

    gtk_frame_set_label(GTK_FRAME(frame), _("Page:"));
    // Blank until a layout exists to measure; Nest or an output button fills it.
    gtk_entry_set_text(GTK_ENTRY(efficiency), "");
    refresh_cut_list_text();
    show_kept_dialog(cut_dialog);
}

// Returning TRUE keeps GTK from destroying the window on its default path. The dialog is only
// hidden, so cut_dialog and cut_view stay valid for the next opening.
gboolean on_cut_dialog_delete_event(GtkWidget *widget, GdkEvent *event, gpointer user_data)
{
    close_cut_list();
    if (cut_dialog)
        gtk_widget_hide(cut_dialog);
    return TRUE;
}

// ---------------------------------------------------------------- the list

void on_add_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!cut_list)
        return;
    // The text belongs to the entry widget, so it must be used before the entry changes and must
    // not be freed.
    const char *name = entry_text("parts_entry", kMissingWidgets);
    double size = atof(entry_text("sizes_entry", kMissingWidgets));
    cut_list->add(cut_list->findPart(name), size);
    refresh_cut_list_text();
}

void on_cut_dialog_remove_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!cut_list)
        return;
    const char *name = entry_text("parts_entry", kMissingWidgets);
    double size = atof(entry_text("sizes_entry", kMissingWidgets));
    cut_list->remove(cut_list->findPart(name), size);
    refresh_cut_list_text();
}

// Adds every part of the model at the one size in the entry, on top of what the list already
// holds.
void on_all_parts_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!cut_list)
        return;
    double size = atof(entry_text("sizes_entry", "Cannot find cut-dialog sizes_entry !\n"));
    if (cut_list->model)
        for (VCAMPart *part : items<VCAMPart>(cut_list->model->cam_parts))
            cut_list->add(part, size);
    refresh_cut_list_text();
}

void on_all_sizes_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!cut_list)
        return;
    std::string name = entry_text("parts_entry", "Cannot find cut-dialog parts_entry !\n");
    cut_list->addAllSizes(name.c_str());
    refresh_cut_list_text();
}

// Clears first, so pressing it twice gives the same full set of parts and sizes instead of
// doubling the copies.
void on_add_all_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!cut_list)
        return;
    cut_list->clear();
    if (cut_list->model)
        for (VCAMPart *part : items<VCAMPart>(cut_list->model->cam_parts))
            cut_list->addAllSizes(part_name(part));
    refresh_cut_list_text();
}

void on_add_base_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!cut_list)
        return;
    rebuild_cut_list();
    refresh_cut_list_text();
}

void on_clear_all_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!cut_list)
        return;
    cut_list->clear();
    refresh_cut_list_text();
    redraw_preview();
    // Looked up directly, not through widget(), so a missing dialog or entry just skips this step.
    if (GtkWidget *entry = cut_dialog ? lookup_widget(cut_dialog, "efficiency_entry") : nullptr)
        gtk_entry_set_text(GTK_ENTRY(entry), "");
}

// ---------------------------------------------------------------- Nest and output

void on_cut_nest_button_clicked(GtkButton *button, gpointer user_data)
{
    GtkWidget *frame = store_symmetric_choice();
    // An ext_nesting of size 0 or 1 counts as not set and the built-in layout is used. The
    // external route returns without updating the label, list text or efficiency here.
    if (!prefs || prefs->ext_nesting.size() < 2) {
        if (!cut_list)
            return;
        layout_cut_page(true, symmetrics());
        show_page_label(frame);
        refresh_cut_list_text();
        redraw_preview();
        show_efficiency(widget("efficiency_entry", kMissingOutput));
        return;
    }
    run_external_nesting(symmetrics());
}

void on_print_button_clicked(GtkButton *button, gpointer user_data)
{
    const char *name = button ? gtk_widget_get_name(GTK_WIDGET(button)) : "";
    // Both output buttons share this handler and are told apart by widget name: "print_button"
    // sends one page, while another name, or no button at all, sends all the remaining pages.
    bool all_pages = !name || strcmp(name, "print_button") != 0;
    GtkWidget *frame = store_symmetric_choice();
    if (cut_list) {
        output_cut_pages(all_pages);
        show_page_label(frame);
    }
    redraw_preview();
    show_efficiency(widget("efficiency_entry", kMissingOutput));
}

// ---------------------------------------------------------------- preview

gboolean on_cut_dwarea_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer user_data)
{
    if (!cut_view || widget != cut_view->drawing_area)
        return FALSE;
    // A count above zero means more expose events are queued for this window, so only the last of
    // them redraws the whole page.
    if (event && event->count > 0)
        return TRUE;
    if (!prefs || !cut_view->makeCurrent())
        return TRUE;
    double W = prefs->page_width, H = prefs->page_height;
    double L = prefs->left_margin, R = prefs->right_margin, T = prefs->top_margin, B = prefs->bottom_margin;
    // The old world corners are saved before being overwritten. The new ones span the full sheet
    // in page units and must be set before reshape, with y growing upwards from the bottom edge.
    cut_view->previous[0] = cut_view->world[0];
    cut_view->previous[1] = cut_view->world[1];
    cut_view->world[0] = point3d(0, 0, 0);
    cut_view->world[1] = point3d(W, H, 0);
    cut_view->reshape();
    cut_view->beginFrame();

    glLineWidth(1);
    glColor4d(1, 0, 0, 0.8);
    glBegin(GL_LINE_STRIP);
    glVertex2d(0, H);
    glVertex2d(W, H);
    glVertex2d(W, 0);
    glVertex2d(0, 0);
    glVertex2d(0, H);
    glEnd();

    glLineWidth(0.5);
    glBegin(GL_LINES);
    // Bounded: a page of absurd height draws no more than a few ticks.
    for (int i = 1; i <= 1000 && 100.0 * i < H - T; ++i) {
        double y = 100.0 * i;
        if (y <= B)
            continue;
        // Each pair of vertices is a separate line: one tick over the outer third of the left
        // margin, one over the outer third of the right. A left margin of 30 gives a tick 10 long.
        glVertex2d(0, y);
        glVertex2d(L / 3, y);
        glVertex2d(W - R / 3, y);
        glVertex2d(W, y);
    }
    glEnd();

    // Green frame around the area inside the margins; the first corner is repeated because a line
    // strip does not close itself.
    glColor4d(0, 1, 0, 0.5);
    glBegin(GL_LINE_STRIP);
    glVertex2d(L, H - T);
    glVertex2d(W - R, H - T);
    glVertex2d(W - R, B);
    glVertex2d(L, B);
    glVertex2d(L, H - T);
    glEnd();

    // Copies still waiting in to_place are not drawn. No transform is applied here, so the lines
    // of placed copies must already be in page coordinates.
    if (cut_list)
        for (VScaledPart *copy : items<VScaledPart>(cut_list->placed))
            for (VPolyline *line : items<VPolyline>(copy->lines))
                line->draw(false);
    cut_view->endFrame();
    return TRUE;
}

gboolean on_cut_dwarea_configure_event(GtkWidget *widget, GdkEventConfigure *event, gpointer user_data)
{
    if (!cut_view || widget != cut_view->drawing_area)
        return FALSE;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    // GTK gives a widget a 1 by 1 allocation before its real size is known; a viewport of that
    // size would be useless, so it is ignored.
    if (a.width <= 1 && a.height <= 1)
        return FALSE;
    // The viewport is in widget pixels while the world is in page units, so it has to follow every
    // resize before reshape is called.
    cut_view->viewport[0] = point3d(0, 0, 0);
    cut_view->viewport[1] = point3d(a.width, a.height, 0);
    cut_view->reshape();
    return TRUE;
}
