// The line visibility dialog `vis_dialog`: one check button per class of
// lines (qualities, tools, auxiliary and part lines).  Not modal.
#include <gdk/gdkkeysyms.h>

#include "callbacks.h"
#include "interface.h"
#include "intl.h"
#include "support.h"

namespace {

// GTK_EXPAND | GTK_FILL yields an int in C++, so the result has to be cast back to
// GtkAttachOptions; NONE keeps a child at its requested size along that axis.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NONE = GtkAttachOptions(0);

// Expects `text` and `tip` already translated. The button starts active, so a new dialog has every
// line class ticked; `name` is the key under which lookup_widget later finds it.
GtkWidget *toggle(window_builder &b, const char *name, const char *text, const char *tip)
{
    GtkWidget *button = b.add(gtk_check_button_new_with_mnemonic(text), name);
    b.tooltip(button, tip);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
    return button;
}

// The frame starts without a label and without a parent: the caller attaches it to the table,
// fills it and sets a label widget.
GtkWidget *frame(window_builder &b, const char *name)
{
    GtkWidget *f = b.add(gtk_frame_new(nullptr), name);
    gtk_container_set_border_width(GTK_CONTAINER(f), 4);
    return f;
}

}  // namespace

// Builds the dialog and returns it hidden, so the caller has to show it. The check buttons have no
// handlers of their own here; only Apply and OK lead to the program's callbacks.
GtkWidget *create_vis_dialog()
{
    window_builder b(true, true);

    // The top-level has to exist before any other builder call, because each widget is stored in
    // its lookup table.
    GtkWidget *dialog = b.dialog("vis_dialog");
    gtk_window_set_title(GTK_WINDOW(dialog), _("Line Visibility"));
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

    GtkWidget *vbox = b.dialog_vbox("dialog_vbox6");

    // Row 0 holds the heading across both columns. Below it the qualities frame fills column 0
    // over rows 1 and 2, while column 1 has the tools in row 1 and the auxiliary lines in row 2.
    GtkWidget *table16 = b.add(gtk_table_new(3, 2, FALSE), "table16");
    pack_start(vbox, table16, true, true, 0);

    GtkWidget *label88 = b.add(gtk_label_new(_("Show / Hide Lines:")), "label88");
    table_attach(table16, label88, 0, 2, 0, 1, F, NONE);
    gtk_label_set_justify(GTK_LABEL(label88), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(label88), 2, 2);

    GtkWidget *frame1 = frame(b, "frame1");
    table_attach(table16, frame1, 0, 1, 1, 3, EF, EF);
    GtkWidget *vbox17 = b.add(gtk_vbox_new(TRUE, 0), "vbox17");
    gtk_container_add(GTK_CONTAINER(frame1), vbox17);
    // N_ only marks the texts for translation; the loop translates them with _ when the dialog is
    // built. The names skip from qual_4 to qual_6, so an array index is not always the number in
    // the name.
    const char *const qualities[6][3] = {
        {"qual_0", N_("Quality _0"), N_("Quality 0 lines.")}, {"qual_1", N_("Quality _1"), N_("Quality 1 lines.")},
        {"qual_2", N_("Quality _2"), N_("Quality 2 lines.")}, {"qual_3", N_("Quality _3"), N_("Quality 3 lines.")},
        {"qual_4", N_("Quality _4"), N_("Quality 4 lines.")}, {"qual_6", N_("_Holes"), N_("Holes / Not cuttable lines.")}};
    for (const auto &q : qualities)
        pack_start(vbox17, toggle(b, q[0], _(q[1]), _(q[2])), false, false, 0);
    GtkWidget *label388 = b.add(gtk_label_new(_("Qualities:")), "label388");
    gtk_frame_set_label_widget(GTK_FRAME(frame1), label388);

    // Built before frame2 but placed beneath it: the table coordinates decide the position, not
    // the order of creation.
    GtkWidget *frame3 = frame(b, "frame3");
    table_attach(table16, frame3, 1, 2, 2, 3, EF, EF);
    GtkWidget *vbox19 = b.add(gtk_vbox_new(TRUE, 0), "vbox19");
    gtk_container_add(GTK_CONTAINER(frame3), vbox19);
    pack_start(vbox19, toggle(b, "aux_lines", _("_Aux Lines."), _("Auxiliary lines.")), false, false, 0);
    pack_start(vbox19, toggle(b, "part_lines", _("_Part Lines."), _("Real part lines.")), false, false, 0);
    GtkWidget *label389 = b.add(gtk_label_new(_("Auxiliary Lines:")), "label389");
    gtk_frame_set_label_widget(GTK_FRAME(frame3), label389);

    GtkWidget *frame2 = frame(b, "frame2");
    table_attach(table16, frame2, 1, 2, 1, 2, EF, EF);
    GtkWidget *table51 = b.add(gtk_table_new(3, 2, FALSE), "table51");
    gtk_container_add(GTK_CONTAINER(frame2), table51);
    const char *const tools[6][3] = {
        {"tool_0", N_("_No Tool"), N_("Lines with no tool defined.")},
        {"tool_1", N_("_Tool 1"), N_("Lines cut with tool 1.")},
        {"tool_2", N_("T_ool 2"), N_("Lines cut with tool 2.")},
        {"tool_3", N_("T_ool 3"), N_("Lines cut with tool 3.")},
        {"tool_4", N_("T_ool 4"), N_("Lines cut with tool 4.")},
        {"tool_5", N_("T_ool 5"), N_("Lines cut with tool 5.")}};
    for (guint i = 0; i < 6; ++i) {
        // Fills column by column, three rows each: i = 4 gives column 1, row 1, so tool_4 sits
        // beside tool_1.
        guint column = i / 3, row = i % 3;
        table_attach(table51, toggle(b, tools[i][0], _(tools[i][1]), _(tools[i][2])), column, column + 1, row,
                     row + 1, F, NONE);
    }
    GtkWidget *label390 = b.add(gtk_label_new(_("Tools:")), "label390");
    gtk_frame_set_label_widget(GTK_FRAME(frame2), label390);

    b.dialog_action_area("dialog_action_area6");

    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancel_button", GTK_RESPONSE_CANCEL);
    // Escape without modifiers emits "clicked" on Cancel, so it takes the same path as the mouse.
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));
    GtkWidget *apply = b.action_button(gtk_button_new_from_stock("gtk-apply"), "apply_button", GTK_RESPONSE_APPLY);
    GtkWidget *ok = b.action_button(gtk_button_new_from_stock("gtk-ok"), "ok_button", GTK_RESPONSE_OK);

    g_signal_connect(dialog, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // The swapped connection passes the dialog, not the button, as first argument, so the whole
    // window is hidden. It is not destroyed, and the check buttons keep their current state for
    // the next showing.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), dialog);
    g_signal_connect(apply, "clicked", G_CALLBACK(on_vis_dialog_apply_button_clicked), nullptr);
    g_signal_connect(ok, "clicked", G_CALLBACK(on_vis_dialog_ok_button_clicked), nullptr);

    // Works only on a widget that can be the default and already sits in the window; action_button
    // has seen to both.
    gtk_widget_grab_default(ok);
    return b.finish();
}
