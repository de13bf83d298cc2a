// The scanner preview window, the about box and the message box.
#include <gdk/gdkkeysyms.h>

#include "callbacks.h"
#include "interface.h"
#include "intl.h"
#include "support.h"

namespace {

// The cast turns the int that | yields in C++ back into the enum that the attach calls take.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NO_OPTIONS = GtkAttachOptions(0);

}  // namespace

// Stacks a detachable strip of controls, the image area and a status bar; the image area alone
// expands, so it takes the height gained when the window grows. The two scales get no handler
// here: their values have to be read through their names when a scan needs them.
GtkWidget *create_scanner_dialog()
{
    window_builder b(true, true);

    GtkWidget *window = b.toplevel(gtk_window_new(GTK_WINDOW_TOPLEVEL), "scanner_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Scan Image"));
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 640);

    GtkWidget *vbox2 = b.add(gtk_vbox_new(FALSE, 0), "vbox2");
    gtk_container_add(GTK_CONTAINER(window), vbox2);

    GtkWidget *handlebox5 = b.add(gtk_handle_box_new(), "handlebox5");
    pack_start(vbox2, handlebox5, false, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(handlebox5), 1);

    // Column 0 holds the labels, column 1 the scales, and columns 2 to 5 the button box, which
    // spans both rows.
    GtkWidget *table49 = b.add(gtk_table_new(2, 6, FALSE), "table49");
    gtk_container_add(GTK_CONTAINER(handlebox5), table49);

    GtkWidget *label295 = b.add(gtk_label_new_with_mnemonic(_("_Brightness:")), "label295");
    table_attach(table49, label295, 0, 1, 0, 1, F, NO_OPTIONS);
    gtk_label_set_justify(GTK_LABEL(label295), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(label295), 1, 0.5);

    GtkWidget *label296 = b.add(gtk_label_new_with_mnemonic(_("_Contrast:")), "label296");
    table_attach(table49, label296, 0, 1, 1, 2, F, NO_OPTIONS);
    gtk_label_set_justify(GTK_LABEL(label296), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(label296), 1, 0.5);

    // The adjustment runs from -100 to 100 and starts at 0, with steps of 1 and pages of 5. The
    // final 0 is the page size: a slider stops at the upper limit less the page size, so a value
    // of 10 there would end the scale at 90.
    GtkWidget *brightness = b.add(
        gtk_hscale_new(GTK_ADJUSTMENT(gtk_adjustment_new(0, -100, 100, 1, 5, 0))),
        "scanner_brightness_scale");
    // This scale asks for the expansion and the contrast scale only fills, yet both get the same
    // length because they share column 1.
    table_attach(table49, brightness, 1, 2, 0, 1, EF, F);
    gtk_widget_set_size_request(brightness, 100, -1);
    gtk_scale_set_value_pos(GTK_SCALE(brightness), GTK_POS_RIGHT);
    // Shows whole numbers, and GTK also rounds the scale's value to that many digits.
    gtk_scale_set_digits(GTK_SCALE(brightness), 0);

    GtkWidget *contrast = b.add(
        gtk_hscale_new(GTK_ADJUSTMENT(gtk_adjustment_new(0, -100, 100, 1, 5, 0))),
        "scanner_contrast_scale");
    table_attach(table49, contrast, 1, 2, 1, 2, F, F);
    gtk_scale_set_value_pos(GTK_SCALE(contrast), GTK_POS_RIGHT);
    gtk_scale_set_digits(GTK_SCALE(contrast), 0);

    GtkWidget *hbuttonbox18 = b.add(gtk_hbutton_box_new(), "hbuttonbox18");
    table_attach(table49, hbuttonbox18, 2, 6, 0, 2, F, F, 4, 2);
    gtk_container_set_border_width(GTK_CONTAINER(hbuttonbox18), 2);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(hbuttonbox18), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(hbuttonbox18), 15);

    GtkWidget *preview = b.add(gtk_button_new_with_mnemonic(_("Pre_view")), "scanner_preview");
    gtk_container_add(GTK_CONTAINER(hbuttonbox18), preview);
    // The buttons of this strip take no keyboard focus, so a click on one leaves the focus where
    // it was.
    gtk_widget_set_can_focus(preview, FALSE);
    b.tooltip(preview, _("Acquire preview image."));

    GtkWidget *scan = b.add(gtk_button_new_with_mnemonic(_("_Scan")), "scanner_scan_image");
    gtk_container_add(GTK_CONTAINER(hbuttonbox18), scan);
    gtk_widget_set_can_focus(scan, FALSE);
    b.tooltip(scan, _("Acquire high resolution image and vectorize parts"));

    GtkWidget *stop = b.box_button(hbuttonbox18, "gtk-stop", "scanner_stop_scan", _("Interrupt Scanner Operations"), false);
    gtk_widget_set_can_focus(stop, FALSE);

    GtkWidget *close = b.box_button(hbuttonbox18, "gtk-close", "scanner_close", _("Close this dialog."), false);
    gtk_widget_set_can_focus(close, FALSE);
    // The accelerator works although the button cannot have the focus.
    b.accelerator(close, "clicked", GDK_Escape, GdkModifierType(0));

    // Left empty here. The vertical bar is always present, so the visible width does not change
    // with the height of what is put inside.
    GtkWidget *scrolled = b.add(gtk_scrolled_window_new(nullptr, nullptr), "scanner_scrolledwindow");
    pack_start(vbox2, scrolled, true, true, 0);
    gtk_widget_set_can_focus(scrolled, FALSE);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_ALWAYS);

    GtkWidget *statusbar = b.add(gtk_statusbar_new(), "scanner_statusbar");
    pack_start(vbox2, statusbar, false, false, 0);

    // The handler's return value decides whether the window survives: on FALSE, GTK destroys it
    // after the handler.
    g_signal_connect(window, "delete_event", G_CALLBACK(on_scanner_dialog_delete_event), nullptr);
    g_signal_connect(preview, "clicked", G_CALLBACK(on_scanner_preview_clicked), nullptr);
    g_signal_connect(scan, "clicked", G_CALLBACK(on_scanner_scan_image_clicked), nullptr);
    g_signal_connect(stop, "clicked", G_CALLBACK(on_scanner_stop_scan_clicked), nullptr);
    // The Close button does what the close box does: store the scales, hide.
    g_signal_connect(close, "clicked", G_CALLBACK(on_scanner_dialog_delete_event), nullptr);

    // The labels were made before the scales, so the link can only be set now. It sends the
    // underlined key of a label to its scale.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label295), brightness);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label296), contrast);

    return b.finish();
}

// Packs text, picture, version and notice above a single button. The window is modal, so the
// program's other windows take no input while it is up.
GtkWidget *create_about_dialog()
{
    window_builder b(true, true);

    GtkWidget *window = b.modal_window("about_dialog", _("About Korvel"), 288, 200);

    GtkWidget *vbox3 = b.add(gtk_vbox_new(FALSE, 0), "vbox3");
    gtk_container_add(GTK_CONTAINER(window), vbox3);
    gtk_container_set_border_width(GTK_CONTAINER(vbox3), 2);

    GtkWidget *about_label = b.add(
        gtk_label_new(_("Korvel\n"
                        "\n"
                        "Grading and Digitizer System.\n"
                        "(A small CAM system for pattern makers, not a CAD system.)\n"
                        "\n"
                        "Bring part outlines in, grade them into sizes\n"
                        "and turn them into cut files, sample sheets and reports.")),
        "about_label");
    pack_start(vbox3, about_label, true, true, 0);
    gtk_label_set_justify(GTK_LABEL(about_label), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(about_label), 5, 5);

    GtkWidget *pixmap3 = b.add(create_pixmap(window, "quendal.xpm"), "pixmap3");
    pack_start(vbox3, pixmap3, true, true, 0);
    gtk_misc_set_padding(GTK_MISC(pixmap3), 10, 5);

    // Holds just the word here; the name lets other code find the label and complete the text.
    GtkWidget *version_label = b.add(gtk_label_new(_("Version")), "version_label");
    pack_start(vbox3, version_label, false, false, 0);
    gtk_label_set_justify(GTK_LABEL(version_label), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(version_label), 1, 5);

    GtkWidget *disclaimer = b.add(gtk_label_new(_("This program uses the Freetype Font Library.")),
                                  "disclaimer_label");
    pack_start(vbox3, disclaimer, false, false, 0);
    gtk_label_set_justify(GTK_LABEL(disclaimer), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(disclaimer), 0, 2);

    GtkWidget *hbuttonbox1 = b.add(gtk_hbutton_box_new(), "hbuttonbox1");
    pack_start(vbox3, hbuttonbox1, false, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(hbuttonbox1), 6);
    gtk_box_set_spacing(GTK_BOX(hbuttonbox1), 30);

    GtkWidget *close = b.box_button(hbuttonbox1, "gtk-close", "close", _("Close this window."));
    b.accelerator(close, "clicked", GDK_Escape, GdkModifierType(0));

    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    g_signal_connect(close, "clicked", G_CALLBACK(on_close_clicked), nullptr);

    gtk_widget_grab_focus(close);
    gtk_widget_grab_default(close);
    return b.finish();
}

// One window serves for different messages: the caption and label texts set here are starting
// values, and the widget names let a caller replace them before each showing.
GtkWidget *create_message_dialog()
{
    window_builder b(true, true);

    GtkWidget *window = b.modal_window("message_dialog", _("Message"), 360, 140);

    GtkWidget *vbox5 = b.add(gtk_vbox_new(FALSE, 0), "vbox5");
    gtk_container_add(GTK_CONTAINER(window), vbox5);

    GtkWidget *hbox2 = b.add(gtk_hbox_new(FALSE, 0), "hbox2");
    pack_start(vbox5, hbox2, true, true, 0);

    // This picture and the info picture are both packed in the row under names of their own, so a
    // caller can look them up and show the one that suits the message.
    GtkWidget *stop_pixmap = b.add(create_pixmap(window, "stop.xpm"), "stop_pixmap");
    pack_start(hbox2, stop_pixmap, false, false, 0);
    gtk_misc_set_padding(GTK_MISC(stop_pixmap), 10, 2);

    GtkWidget *info_pixmap = b.add(create_pixmap(window, "info.xpm"), "info_pixmap");
    pack_start(hbox2, info_pixmap, false, true, 0);
    gtk_misc_set_padding(GTK_MISC(info_pixmap), 10, 2);

    GtkWidget *info_label = b.add(gtk_label_new(_("Error !")), "info_label");
    pack_start(hbox2, info_label, true, true, 0);
    gtk_label_set_justify(GTK_LABEL(info_label), GTK_JUSTIFY_CENTER);

    GtkWidget *hbuttonbox5 = b.add(gtk_hbutton_box_new(), "hbuttonbox5");
    pack_start(vbox5, hbuttonbox5, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(hbuttonbox5), 2);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(hbuttonbox5), GTK_BUTTONBOX_SPREAD);
    gtk_box_set_spacing(GTK_BOX(hbuttonbox5), 20);

    GtkWidget *ok = b.box_button(hbuttonbox5, "gtk-close", "message_ok_button", _("Close this window."));
    b.accelerator(ok, "clicked", GDK_Escape, GdkModifierType(0));

    // The about box connects the same handler, so it has to work on the widget it is given and not
    // on one fixed window.
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // Swapping puts the window in the first argument, so gtk_widget_hide acts on the window. A
    // plain connection would pass the button and hide only that. The window stays built for the
    // next message.
    g_signal_connect_swapped(ok, "clicked", G_CALLBACK(gtk_widget_hide), window);

    // With both focus and default on the button, Space and Enter each close the message.
    gtk_widget_grab_focus(ok);
    gtk_widget_grab_default(ok);
    return b.finish();
}
