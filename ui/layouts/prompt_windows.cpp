// The value prompt and the model-server login window.
#include <gdk/gdkkeysyms.h>

#include "callbacks.h"
#include "interface.h"
#include "intl.h"
#include "support.h"

// Builds two modal windows with window_builder and returns them still hidden. In both, the root
// window comes first, because add() files widgets under it; then come the contents, the buttons
// and the signal handlers. finish() has to be last, since it searches the packed tree for an OK
// button and looks at the handlers already connected. Closing either window from its title bar
// only hides it, so it can be shown again with its contents. Return in the value window presses
// OK, while the login entries have handlers of their own for it.
GtkWidget *create_value_dialog()
{
    window_builder b(true, true);

    GtkWidget *window = b.modal_window("value_dialog", _("Enter Value"), 360, 100);

    GtkWidget *vbox12 = b.add(gtk_vbox_new(FALSE, 0), "vbox12");
    gtk_container_add(GTK_CONTAINER(window), vbox12);

    GtkWidget *hbox3 = b.add(gtk_hbox_new(FALSE, 0), "hbox3");
    pack_start(vbox12, hbox3, true, true, 0);

    GtkWidget *pixmap2 = b.add(create_pixmap(window, "question.xpm"), "pixmap2");
    pack_start(hbox3, pixmap2, false, false, 0);
    gtk_misc_set_alignment(GTK_MISC(pixmap2), 0.2f, 0.2f);
    gtk_misc_set_padding(GTK_MISC(pixmap2), 2, 2);

    GtkWidget *vbox13 = b.add(gtk_vbox_new(FALSE, 0), "vbox13");
    pack_start(hbox3, vbox13, true, true, 4);
    gtk_container_set_border_width(GTK_CONTAINER(vbox13), 2);

    GtkWidget *value_label = b.add(gtk_label_new_with_mnemonic(_("_Please enter a value:")), "value_label");
    pack_start(vbox13, value_label, false, false, 0);
    gtk_misc_set_padding(GTK_MISC(value_label), 0, 4);

    // The arrows move the value by 0.5 and Page Up or Page Down by 1, shown with four decimals:
    // two clicks up from the initial 1.0000 give 2.0000. The bounds are so wide that they hardly
    // restrict the input.
    GtkObject *adjustment = gtk_adjustment_new(1, -1e20, 1e20, 0.5, 1, 0);
    GtkWidget *spin = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1, 4), "value_spinbutton");
    pack_start(vbox13, spin, false, false, 0);
    b.tooltip(spin, _("Please answer the question here."));
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);

    GtkWidget *value_entry = b.add(gtk_entry_new(), "value_entry");
    pack_start(vbox13, value_entry, false, false, 0);

    GtkWidget *hbuttonbox11 = b.add(gtk_hbutton_box_new(), "hbuttonbox11");
    pack_start(vbox12, hbuttonbox11, false, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(hbuttonbox11), 2);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(hbuttonbox11), GTK_BUTTONBOX_SPREAD);
    gtk_box_set_spacing(GTK_BOX(hbuttonbox11), 20);

    GtkWidget *cancel = b.box_button(hbuttonbox11, "gtk-cancel", "value_cancel_button", _("Cancel operation."));
    // The key only enters the builder's accelerator group here and starts to work when finish()
    // attaches that group to the window. Escape then emits "clicked", so it takes the same path as
    // the mouse.
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));

    GtkWidget *ok = b.box_button(hbuttonbox11, "gtk-ok", "value_ok_button", _("Confirm value."));

    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // Connected swapped so that gtk_widget_hide receives the window; a plain connect would pass
    // the button and hide only that.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), window);
    g_signal_connect(ok, "clicked", G_CALLBACK(on_value_ok_button_clicked), nullptr);

    gtk_widget_grab_focus(spin);
    gtk_widget_grab_default(ok);
    return b.finish();
}

// Lays the prompt out in three table rows: the server line across both columns, the username, the
// password. The widgets are not created in that order, so the attach numbers alone decide where
// they appear.
GtkWidget *create_login_dialog()
{
    window_builder b(true, true);

    GtkWidget *window = b.modal_window("login_dialog", _("Login: "), 300, 150);

    GtkWidget *vbox11 = b.add(gtk_vbox_new(FALSE, 0), "vbox11");
    gtk_container_add(GTK_CONTAINER(window), vbox11);

    GtkWidget *table8 = b.add(gtk_table_new(3, 2, FALSE), "table8");
    pack_start(vbox11, table8, true, false, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table8), 8);
    gtk_table_set_row_spacings(GTK_TABLE(table8), 4);
    gtk_table_set_col_spacings(GTK_TABLE(table8), 4);

    // Entries attached with EF take the spare width of column 1, while the captions in column 0
    // keep their natural width.
    const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
    const GtkAttachOptions NO_OPTIONS = GtkAttachOptions(0);

    GtkWidget *password = b.add(gtk_entry_new(), "password_entry");
    table_attach(table8, password, 1, 2, 2, 3, EF, GTK_EXPAND);
    b.tooltip(password, _("Enter your password here."));
    gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);

    GtkWidget *label55 = b.add(gtk_label_new_with_mnemonic(_("_Password: ")), "label55");
    table_attach(table8, label55, 0, 1, 2, 3, GTK_FILL, NO_OPTIONS);
    gtk_label_set_justify(GTK_LABEL(label55), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(label55), 0, 0.5);

    GtkWidget *username = b.add(gtk_entry_new(), "username_entry");
    table_attach(table8, username, 1, 2, 1, 2, EF, NO_OPTIONS);
    b.tooltip(username, _("Enter you username here."));

    GtkWidget *label54 = b.add(gtk_label_new_with_mnemonic(_("_Username: ")), "label54");
    table_attach(table8, label54, 0, 1, 1, 2, GTK_FILL, NO_OPTIONS);
    gtk_label_set_justify(GTK_LABEL(label54), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(label54), 0, 0.5);

    GtkWidget *server_name = b.add(gtk_label_new(_("Login into server: ")), "server_name");
    table_attach(table8, server_name, 0, 2, 0, 1, GTK_FILL, NO_OPTIONS);
    gtk_label_set_justify(GTK_LABEL(server_name), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(server_name), 0, 0.5);
    gtk_misc_set_padding(GTK_MISC(server_name), 4, 4);

    GtkWidget *hbuttonbox10 = b.add(gtk_hbutton_box_new(), "hbuttonbox10");
    pack_start(vbox11, hbuttonbox10, false, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(hbuttonbox10), 8);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(hbuttonbox10), GTK_BUTTONBOX_SPREAD);
    gtk_box_set_spacing(GTK_BOX(hbuttonbox10), 30);

    GtkWidget *cancel = b.box_button(hbuttonbox10, "gtk-cancel", "login_cancel_button", _("Cancel login."));
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));

    GtkWidget *ok = b.box_button(hbuttonbox10, "gtk-ok", "login_ok_button", _("Click here to login into the server."));

    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // Both "activate" handlers must be connected before finish(), which makes Return press OK only
    // in entries that have no such handler. Connected later, Return would run the handler and then
    // click OK as well.
    g_signal_connect(password, "activate", G_CALLBACK(on_password_entry_activate), nullptr);
    g_signal_connect(username, "activate", G_CALLBACK(on_username_entry_activate), nullptr);
    g_signal_connect(cancel, "clicked", G_CALLBACK(on_login_cancel_button_clicked), nullptr);
    g_signal_connect(ok, "clicked", G_CALLBACK(on_login_ok_button_clicked), nullptr);

    // An underlined letter moves the focus only once its label is tied to a widget: with the
    // English texts, Alt+P goes to the password and Alt+U to the username.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label55), password);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label54), username);

    // GTK remembers the focus of a hidden window, so typing starts in the username when the window
    // is shown.
    gtk_widget_grab_focus(username);
    gtk_widget_grab_default(ok);
    return b.finish();
}
