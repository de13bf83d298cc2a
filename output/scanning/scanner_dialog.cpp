// The device side of the scanner dialogs (see scanner_dialog.h).
#include "scanner_dialog.h"

#include <GL/gl.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas.h"
#include "command_frame.h"
#include "edit_commands.h"
#include "frame.h"
#include "frame_window.h"
#include "interface.h"
#include "intl.h"
#include "part.h"
#include "prefs.h"
#include "prompts.h"
#include "scan_vectorizer.h"
#include "scanner_selection.h"
#include "shell.h"
#include "shell_globals.h"
#include "support.h"
#include "twain_session.h"

// Null until build_scan_dialog succeeds. Closing just hides the dialog, so a non-null pointer
// tells that it was built, not that it is on screen.
GtkWidget *scanner_dialog = nullptr;
VGLCanvas *scanner_view = nullptr;
// True while twain_acquire runs. That call keeps the GTK main loop turning, so a second click on
// Preview or Scan can arrive in the middle of it and must be turned away.
bool scanner_busy = false;
// A new[] array owned here. The preview handler frees it before the next preview and nulls the
// pointer, because expose events test it before drawing.
unsigned char *preview_image = nullptr;
// A usable preview has 8 bits per pixel, so its bytes per row serve as its width in pixels, row
// padding included.
int preview_bytes_per_row = 0, preview_rows = 0, preview_bits = 0, preview_rows_shown = 0;
// Stays allocated after a scan, until the next scan frees it.
unsigned char *scan_image = nullptr;
int scan_bytes_per_row = 0, scan_rows = 0, scan_bits = 0;
point3d scan_area[2];

namespace {

// twain_init gives up on a null parent before it opens the source manager, so without a main
// window no scanner session starts.
void *korvel_main_window()
{
    return main_window && GTK_IS_WINDOW(main_window) ? main_window : nullptr;
}

void stop_message(const char *text)
{
    show_message(text, 0);
}

// A widget of the scan dialog; a missing one is a programming error.
GtkWidget *scan_widget(const char *name, const char *missing)
{
    return dialog_widget(scanner_dialog, name, missing);
}

// Callers check first that scanner_dialog has been built.
double scale_value(const char *name)
{
    return gtk_range_get_value(GTK_RANGE(scan_widget(name, "Error: Cannot find scanner dialog widgets !\n")));
}

// The scan dialog's close: its scales go to the preferences, it hides.
void store_scales_and_hide()
{
    if (!scanner_dialog)
        return;
    if (prefs) {
        // Stored in the scale's own units, as build_scan_dialog puts them back. Only the values
        // handed to twain_setup_source are divided by 100.
        prefs->scanner_brightness = scale_value("scanner_brightness_scale");
        prefs->scanner_contrast = scale_value("scanner_contrast_scale");
    }
    gtk_widget_hide(scanner_dialog);
}

// The device text of the combo; null when it cannot be read at all.
const char *device_text()
{
    // The combo belongs to the selection dialog, not to the scan dialog. Its text begins with the
    // source's index, which twain_source_at reads back.
    GtkWidget *entry = lookup_widget(scanner_selection(), "scanner_combo_entry");
    return entry ? gtk_entry_get_text(GTK_ENTRY(entry)) : nullptr;
}

void status_text(const char *context, const char *text)
{
    GtkWidget *bar = scanner_dialog ? lookup_widget(scanner_dialog, "scanner_statusbar") : nullptr;
    if (!bar)
        return;
    guint id = gtk_statusbar_get_context_id(GTK_STATUSBAR(bar), context);
    // Popping before pushing keeps one message per context instead of a growing stack. A null text
    // therefore just clears the context.
    gtk_statusbar_pop(GTK_STATUSBAR(bar), id);
    if (text)
        gtk_statusbar_push(GTK_STATUSBAR(bar), id, text);
}

void pending_events(int most)
{
    // FALSE keeps the iteration from blocking, and the limit keeps a steady stream of events from
    // holding the caller here.
    for (int i = 0; i < most && gtk_events_pending(); ++i)
        gtk_main_iteration_do(FALSE);
}

void redraw_preview()
{
    if (scanner_view && scanner_view->drawing_area)
        gtk_widget_queue_draw(scanner_view->drawing_area);
}

// The view's world window around the preview, for a drawing area of that size.
void fit_preview(int width, int height)
{
    // A drawing area that has not been laid out yet reports a size of 1 x 1, which gives no useful
    // window.
    if (!scanner_view || width <= 1 || height <= 1)
        return;
    scanner_view->viewport[0] = point3d(0, 0, 0);
    scanner_view->viewport[1] = point3d(width, height, 0);
    // Half of the spare room goes on each side. A preview 400 wide in an area 420 wide gets mx =
    // 10 and a world from -10 to 410, so one unit is one screen pixel. A preview larger than the
    // area gets no margin and is fitted whole.
    int mx = preview_bytes_per_row > 0 && preview_bytes_per_row < width ? (width - preview_bytes_per_row) / 2 : 0;
    int my = preview_rows > 0 && preview_rows < height ? (height - preview_rows) / 2 : 0;
    scanner_view->previous[0] = scanner_view->world[0];
    scanner_view->previous[1] = scanner_view->world[1];
    scanner_view->world[0] = point3d(-mx, -my, 0);
    scanner_view->world[1] = point3d(preview_bytes_per_row + mx, preview_rows + my, 0);
    scanner_view->reshape();
}

gboolean on_scanner_dwarea_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer)
{
    // A non-zero count means that more expose events follow. Drawing waits for the last one, since
    // each drawing repaints the whole view.
    if (!scanner_view || widget != scanner_view->drawing_area || event->count != 0)
        return FALSE;
    scanner_view->beginFrame();
    if (!scanner_view->makeCurrent())
        return TRUE;
    // Only an 8-bit preview is drawn: its buffer holds bytes per row x rows bytes.
    if (preview_image && preview_rows_shown > 0 && preview_bits == 8) {
        // The smaller count keeps glDrawPixels inside the buffer if more rows are reported than
        // the image has.
        int rows = std::min(preview_rows_shown, preview_rows);
        // With alignment 1, GL steps exactly preview_bytes_per_row bytes from row to row and adds
        // no padding of its own.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glRasterPos2d(0, 0);
        // The rows are stored top-down, but glDrawPixels builds upwards from the raster position.
        // A vertical zoom of -1 makes the rows run down the screen; it is set back afterwards
        // because it is lasting GL state.
        glPixelZoom(1, -1);
        glDrawPixels(preview_bytes_per_row, rows, GL_LUMINANCE, GL_UNSIGNED_BYTE, preview_image);
        glPixelZoom(1, 1);
        // The area is drawn after the image so that it lies on top: a green fill with low alpha,
        // then a red outline.
        glColor4d(0, 1, 0, 0.2);
        glBegin(GL_QUADS);
        glVertex2d(scan_area[0].x, scan_area[0].y);
        glVertex2d(scan_area[1].x, scan_area[0].y);
        glVertex2d(scan_area[1].x, scan_area[1].y);
        glVertex2d(scan_area[0].x, scan_area[1].y);
        glEnd();
        glColor4d(1, 0, 0, 1);
        glBegin(GL_LINE_LOOP);
        glVertex2d(scan_area[0].x, scan_area[0].y);
        glVertex2d(scan_area[1].x, scan_area[0].y);
        glVertex2d(scan_area[1].x, scan_area[1].y);
        glVertex2d(scan_area[0].x, scan_area[1].y);
        glEnd();
        // Just these two corners are marked because they are the two that drag_scan_area can move.
        glPointSize(5);
        glBegin(GL_POINTS);
        glVertex2d(scan_area[0].x, scan_area[0].y);
        glVertex2d(scan_area[1].x, scan_area[1].y);
        glEnd();
    }
    scanner_view->endFrame();
    return TRUE;
}

gboolean on_scanner_dwarea_configure_event(GtkWidget *widget, GdkEventConfigure *event, gpointer)
{
    if (!scanner_view || widget != scanner_view->drawing_area)
        return FALSE;
    // Refitting at every size change keeps the preview centred and toWorld in step with what is
    // shown.
    fit_preview(event->width, event->height);
    return TRUE;
}

// Serves press, release and motion alike. A press returns FALSE and moves nothing; the corner
// follows motion with button 1 held, and a release sets it a last time.
gboolean on_scanner_dwarea_button_press_event(GtkWidget *widget, GdkEvent *event, gpointer)
{
    if (!scanner_view || widget != scanner_view->drawing_area)
        return FALSE;
    double x, y;
    if (event->type == GDK_BUTTON_RELEASE) {
        // GdkEvent is a union, so the coordinates must be read from the member that matches the
        // event's type.
        x = event->button.x, y = event->button.y;
    } else if (event->type == GDK_MOTION_NOTIFY && (event->motion.state & GDK_BUTTON1_MASK)) {
        x = event->motion.x, y = event->motion.y;
    } else {
        return FALSE;
    }
    // Without a preview there is no size to keep the corner in, so the event is consumed and the
    // area stays as it was.
    if (!preview_image)
        return TRUE;
    // fit_preview made one world unit one preview pixel, so the converted point can go straight
    // into scan_area.
    drag_scan_area(scan_area, scanner_view->toWorld(x, y), preview_bytes_per_row, preview_rows);
    redraw_preview();
    return TRUE;
}

// Builds the scan dialog and its preview view once.  False when the
// drawing area could not be made.
bool build_scan_dialog()
{
    // Later calls reuse the dialog, so its scales and signal connections are set up a single time.
    if (scanner_dialog)
        return true;
    GtkWidget *dialog = create_scanner_dialog();
    GtkWidget *scrolled = lookup_widget(dialog, "scanner_scrolledwindow");
    if (!scrolled) {
        log_printf("Cannot find scanner_scrolledwindow widget !\n");
        exit(1);
    }
    VGLCanvas *view = new VGLCanvas("scanner_dwarea");
    if (!view->drawing_area) {
        log_printf("Error: Cannot create scanner dwarea !\n");
        delete view;
        gtk_widget_destroy(dialog);
        return false;
    }
    // The globals are set only once both parts exist. After a failed build they stay null, and the
    // next call tries again.
    scanner_dialog = dialog;
    scanner_view = view;
    view->image_mode = true;
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), view->drawing_area);
    // Lookups by name from the drawing area reach the dialog.
    g_object_set_data(G_OBJECT(dialog), "scanner_dwarea", view->drawing_area);
    // Without preferences the scales keep the values the dialog was created with.
    if (prefs) {
        gtk_range_set_value(GTK_RANGE(scan_widget("scanner_brightness_scale", "Error: Scanner dialog widgets not found !")),
                            prefs->scanner_brightness);
        gtk_range_set_value(GTK_RANGE(scan_widget("scanner_contrast_scale", "Error: Scanner dialog widgets not found !")),
                            prefs->scanner_contrast);
    }
    view->clear_colour[0] = 1;
    view->clear_colour[1] = 1;
    view->clear_colour[2] = 0.8;
    view->clear_colour[3] = 0;
    g_signal_connect(view->drawing_area, "expose_event", G_CALLBACK(on_scanner_dwarea_expose_event), nullptr);
    // Connected after the default handling of the signal, so the widget has dealt with its new
    // size before the view is fitted to it.
    g_signal_connect_after(view->drawing_area, "configure_event", G_CALLBACK(on_scanner_dwarea_configure_event),
                           nullptr);
    g_signal_connect(view->drawing_area, "button_press_event", G_CALLBACK(on_scanner_dwarea_button_press_event),
                     nullptr);
    g_signal_connect(view->drawing_area, "button_release_event", G_CALLBACK(on_scanner_dwarea_button_press_event),
                     nullptr);
    g_signal_connect(view->drawing_area, "motion_notify_event", G_CALLBACK(on_scanner_dwarea_button_press_event),
                     nullptr);
    // Shown last, with the handlers in place, so that the first configure event already fits the
    // view.
    gtk_widget_show(view->drawing_area);
    return true;
}

bool native_interface()
{
    // Missing preferences count as no native interface, so the program's own scan dialog is used.
    return prefs && prefs->native_scanner_interface;
}


}  // namespace

// ---- plain functions

std::vector<std::string> scanner_device_entries()
{
    std::vector<std::string> out;
    // An empty list tells a manager that is not loaded from one that is open without sources,
    // which gives the "---" entry below.
    if (twain_session.state <= TWAIN_STATE_NOTHING)
        return out;
    for (size_t i = 0; i < twain_session.sources.size(); ++i) {
        // twain_source_at takes the combo's text form, so the index is passed as text here too.
        std::string index = std::to_string(i);
        TW_IDENTITY *id = twain_source_at(index.c_str());
        char text[128];
        // The leading number is what later finds the source again, so it must stay first. At most
        // 20 digits, ": ", two fields of 33 and a space make 89 characters, which fit in the
        // buffer.
        std::snprintf(text, sizeof text, "%zu: %.33s %.33s", i, id ? id->Manufacturer : "", id ? id->ProductName : "");
        out.push_back(text);
    }
    // "---" holds no number, but with no sources listed twain_source_at returns null for it before
    // reading the text.
    if (out.empty())
        out.push_back("---");
    return out;
}

void initial_scan_area(point3d area[2], int width, int rows)
{
    // A preview of 100 x 80 gets (4, 4) to (96, 76), which leaves the corner marks clear of its
    // edges.
    area[0] = point3d(4, 4, 0);
    area[1] = point3d(width - 4, rows - 4, 0);
}

void drag_scan_area(point3d area[2], point3d p, int width, int rows)
{
    // The inner max turns a negative size into 0, so the point is then held at 0 rather than at a
    // negative limit.
    p.x = std::min(std::max(p.x, 0.0), static_cast<double>(std::max(width, 0)));
    p.y = std::min(std::max(p.y, 0.0), static_cast<double>(std::max(rows, 0)));
    p.z = 0;
    // In a 100 x 80 preview with area (4, 4) to (96, 76), a drag to (2, 90) is first held at (2,
    // 80). The distances are about 76 and 94, so the first corner moves there. Its y of 80 now
    // exceeds 76, and swapping y gives (2, 76) to (96, 80).
    double d0 = std::hypot(p.x - area[0].x, p.y - area[0].y);
    double d1 = std::hypot(p.x - area[1].x, p.y - area[1].y);
    area[d0 <= d1 ? 0 : 1] = p;
    // Swapping x and y separately keeps the same rectangle while restoring the order that
    // twain_acquire needs for left, top, right and bottom.
    if (area[0].x > area[1].x)
        std::swap(area[0].x, area[1].x);
    if (area[0].y > area[1].y)
        std::swap(area[0].y, area[1].y);
}

std::string scan_depth_message(int bits)
{
    // An empty string is the go-ahead; the scan handler shows any other text and stops.
    if (bits == 8)
        return std::string();
    char text[256];
    std::snprintf(text, sizeof text, _("Must scan image on gray (8 bits).\nYou scanned using %d bits.\n"), bits);
    return text;
}

// ---- image callbacks

void scanner_preview_progress(unsigned char *image, int bytes_per_row, int rows, int bits, int rows_received)
{
    // twain_acquire calls this after the transfer with rows_received equal to rows, and the image
    // may be null. The percentage text serves a caller that reports part of the rows.
    GtkWidget *bar = scanner_dialog ? lookup_widget(scanner_dialog, "scanner_statusbar") : nullptr;
    if (!bar || !scanner_view || !scanner_view->drawing_area) {
        log_printf("Error: Scanner's statusbar/dwarea not found !");
        exit(1);
    }
    status_text("Progress", nullptr);
    GtkWidget *area = scanner_view->drawing_area;
    // The request leaves 20 pixels to spare, which fit_preview splits into margins of 10. An area
    // that is already large enough is left alone.
    if (area->allocation.width < bytes_per_row || area->allocation.height < rows)
        gtk_widget_set_size_request(area, bytes_per_row + 20, rows + 20);
    // Stored before twain_acquire has returned the same pointer to the preview handler, so that
    // the events run below can already draw the image. The image is not copied.
    preview_image = image;
    preview_bytes_per_row = bytes_per_row;
    preview_rows = rows;
    preview_bits = bits;
    preview_rows_shown = rows_received;
    char text[160];
    if (rows_received >= rows)
        std::snprintf(text, sizeof text, _("Preview image: %d x %d x %d bits."), bytes_per_row, rows, bits);
    else
        std::snprintf(text, sizeof text, _("Acquiring image: %d x %d x %d bits - %4.1f%%"), bytes_per_row, rows, bits,
                      rows > 0 ? rows_received * 100.0 / rows : 0.0);
    status_text("Progress", text);
    gtk_widget_queue_resize(scanner_dialog);
    redraw_preview();
    // Lets the status text and the redraw reach the screen now. scanner_busy is still set, so a
    // click handled here starts no second acquisition.
    pending_events(10);
}

void scanner_scan_progress(unsigned char *, int bytes_per_row, int rows, int bits, int rows_received)
{
    // With the native interface this program does not open its scan dialog, so there is no status
    // bar to fill; pending events still run.
    if (!native_interface()) {
        GtkWidget *bar = scanner_dialog ? lookup_widget(scanner_dialog, "scanner_statusbar") : nullptr;
        if (!bar || !scanner_view || !scanner_view->drawing_area) {
            log_printf("Error: Scanner's statusbar/dwarea not found !");
            exit(1);
        }
        char text[160];
        // With 150 of 600 rows this shows 25.0%. The image itself is not stored here, since the
        // scan handler takes it from twain_acquire's result.
        std::snprintf(text, sizeof text, _("Acquiring image: %d x %d x %d bits - %4.1f%%"), bytes_per_row, rows, bits,
                      rows > 0 ? rows_received * 100.0 / rows : 0.0);
        status_text("Progress", text);
    }
    pending_events(10);
}

// ---- handlers

void on_scan_image_activate(GtkMenuItem *, gpointer)
{
    GtkWidget *dialog = scanner_selection();
    // Must be set before twain_init: the default hook returns null, and twain_init fails on that.
    twain_main_window = korvel_main_window;
    // Opens the manager and lists its sources, which the combo is filled from below.
    if (!twain_init(native_interface())) {
        stop_message(_("Cannot initialize scanner sub-system !\n"));
        return;
    }
    const char *missing = "Cannot find scanner dialog widgets !\n";
    // The dialog is shared with file mode, so the device widgets are shown and the file widgets
    // hidden each time.
    gtk_widget_show(dialog_widget(dialog, "input_label", missing));
    gtk_widget_show(dialog_widget(dialog, "scanner_combo", missing));
    for (const char *name : {"file_label", "file_browse", "filename_entry", "file_dpi_label", "file_dpi_spinbutton",
                             "dpi_label"})
        gtk_widget_hide(dialog_widget(dialog, name, missing));
    scanner_file_mode = false;

    // Filling the list sets the entry: that is no choice of the user's.
    GtkWidget *combo = dialog_widget(dialog, "scanner_combo", missing);
    GtkWidget *entry = dialog_widget(dialog, "scanner_combo_entry", missing);
    std::vector<std::string> entries = scanner_device_entries();
    GList *items = nullptr;
    // The list borrows the strings in entries, so entries must outlive its use, and g_list_free
    // releases the cells alone.
    for (const std::string &e : entries)
        items = g_list_append(items, const_cast<char *>(e.c_str()));
    if (!items)
        items = g_list_append(items, const_cast<char *>(""));
    // Blocking matches both the function and the null user data, so the handler must have been
    // connected with null data for this to take effect.
    g_signal_handlers_block_by_func(entry, reinterpret_cast<gpointer>(on_scanner_combo_entry_changed), nullptr);
    gtk_combo_set_popdown_strings(GTK_COMBO(combo), items);
    g_signal_handlers_unblock_by_func(entry, reinterpret_cast<gpointer>(on_scanner_combo_entry_changed), nullptr);
    g_list_free(items);

    if (prefs) {
        gtk_range_set_value(GTK_RANGE(dialog_widget(dialog, "scanner_filter_scale", missing)), prefs->scanner_filter);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(dialog_widget(dialog, "detect_holes_checkbutton", missing)),
                                     prefs->scanner_detect_holes);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(dialog_widget(dialog, "fixed_hole_checkbutton", missing)),
                                     prefs->scanner_fixed_holes);
        // The radius is kept and shown in the user's length unit; the scan handler converts it to
        // millimetres.
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog_widget(dialog, "fixed_radius_spinbutton", missing)),
                                  prefs->scanner_fixed_radius);
    }
    show_kept_dialog(dialog);
}

void scanner_device_mode_scan(GtkWidget *dialog)
{
    const char *missing = "Cannot find scanner dialog widgets !\n";
    double units = prefs ? prefs->length_units : 1;
    // length_units is the number of millimetres in one unit: 1 for mm, 10 for cm, and any other
    // value is labelled as inches.
    const char *unit = units == 1 ? _("mm") : units == 10 ? _("cm") : _("in");
    gtk_label_set_text(GTK_LABEL(dialog_widget(dialog, "units1", missing)), unit);
    if (!build_scan_dialog())
        return;
    // With the program's own dialog the user goes on from here with Preview and Scan. The native
    // interface has its own window, so the scan starts at once.
    if (!native_interface()) {
        gtk_widget_show(scanner_dialog);
        gtk_window_present(GTK_WINDOW(scanner_dialog));
        return;
    }
    on_scanner_scan_image_clicked(nullptr, nullptr);
}

void scanner_device_mode_close(GtkWidget *)
{
    if (scanner_dialog)
        store_scales_and_hide();
    // File mode opens no source manager here, so there is none to close.
    if (!native_interface() && !scanner_file_mode)
        twain_close_manager();
}

void on_scanner_combo_entry_changed(GtkEditable *editable, gpointer)
{
    // Before the scan dialog is built there are no scales or status bar to update.
    if (native_interface() || !scanner_dialog)
        return;
    const char *text = editable ? gtk_entry_get_text(GTK_ENTRY(editable)) : nullptr;
    if (!text) {
        log_printf("Error: Empty device name !");
        exit(1);
    }
    const char *info = twain_source_info(text);
    if (!info) {
        log_printf("Error: Empty device info !");
        exit(1);
    }
    status_text("Device Info", info);
    // Another source chosen while one is open: that one closes first, so
    // that the chosen one is the one used.
    if (twain_session.state == TWAIN_STATE_SOURCE_OPEN && twain_session.selected != twain_source_at(text))
        twain_release_source();
    double b = 0, c = 0;
    // The scales move only if the source opens and reports both values; otherwise they stay as
    // they are.
    if (twain_session.state > TWAIN_STATE_NOTHING && twain_open_source(text) && twain_get_fix32(ICAP_BRIGHTNESS, &b) &&
        twain_get_fix32(ICAP_CONTRAST, &c)) {
        const char *missing = "Error: Scanner dialog widgets not found !";
        // Maps the source's -1000 .. 1000 to the scale's -100 .. 100: 500 gives (1500 * 2 / 2000 -
        // 1) * 100 = 50. twain_setup_source goes the other way, from 0.5 to 500.
        gtk_range_set_value(GTK_RANGE(scan_widget("scanner_brightness_scale", missing)),
                            ((b + 1000) * 2 / 2000 - 1) * 100);
        gtk_range_set_value(GTK_RANGE(scan_widget("scanner_contrast_scale", missing)), ((c + 1000) * 2 / 2000 - 1) * 100);
    }
    // A device chosen while the selection dialog is hidden leads on to the scan dialog. The native
    // interface was ruled out above, so this shows the dialog and does not scan.
    if (!gtk_widget_get_visible(scanner_selection()))
        scanner_device_mode_scan(scanner_selection());
}

void on_scanner_preview_clicked(GtkButton *, gpointer)
{
    if (scanner_busy || !scanner_dialog)
        return;
    const char *missing = "Error: Cannot find scanner dialog widgets !\n";
    GtkWidget *brightness = scan_widget("scanner_brightness_scale", missing);
    GtkWidget *contrast = scan_widget("scanner_contrast_scale", missing);
    const char *text = device_text();
    if (!text) {
        stop_message(_("Empty scanner device name !\n"));
        return;
    }
    // twain_setup_source expects -1 .. 1, so a scale at 50 is passed as 0.5.
    double b = gtk_range_get_value(GTK_RANGE(brightness)) / 100;
    double c = gtk_range_get_value(GTK_RANGE(contrast)) / 100;
    // Freed and nulled before the acquisition, because expose events handled meanwhile would
    // otherwise draw from freed memory.
    delete[] preview_image;
    preview_image = nullptr;
    preview_rows_shown = 0;
    scanner_busy = true;
    // The result is not used: if the source cannot be opened, twain_acquire returns null and the
    // message at the end is shown.
    twain_setup_source(text, b, c);
    double d = 50;
    if (twain_session.state > TWAIN_STATE_NOTHING && twain_open_source(text))
        d = twain_nearest_resolution(50);
    // A negative answer means that the resolution could not be read, so the wanted 50 dpi is
    // assumed.
    if (d < 0)
        d = 50;
    // Pixels per millimetre, used to turn the limits into preview pixels. At 50 dpi this is about
    // 1.97, so a limit of 412 mm becomes 811. twain_acquire uses the limits only when automatic
    // size is off.
    double ppm = d / 25.4;
    double min_x = prefs ? prefs->scanner_min_x : 10, max_x = prefs ? prefs->scanner_max_x : 412;
    double min_y = prefs ? prefs->scanner_min_y : 10, max_y = prefs ? prefs->scanner_max_y : 287;
    unsigned char *image = twain_acquire(text, true, &preview_bytes_per_row, &preview_rows, &preview_bits,
                                         scanner_preview_progress, static_cast<int>(min_x * ppm),
                                         static_cast<int>(min_y * ppm), static_cast<int>(max_x * ppm),
                                         static_cast<int>(max_y * ppm), prefs ? prefs->scanner_auto_size : true);
    preview_image = image;
    scanner_busy = false;
    // Only an 8-bit preview can be drawn and dragged over.
    if (preview_image && preview_bytes_per_row > 0 && preview_rows > 0 && preview_bits == 8) {
        // Marks the whole image as drawable, with a fresh scan area in place of the one dragged
        // over the last preview.
        preview_rows_shown = preview_rows;
        initial_scan_area(scan_area, preview_bytes_per_row, preview_rows);
        if (scanner_view && scanner_view->drawing_area) {
            // If the drawing area keeps its size, no configure event comes to fit the new image,
            // so it is fitted here with the present size.
            GtkAllocation a = scanner_view->drawing_area->allocation;
            fit_preview(a.width, a.height);
        }
        gtk_widget_queue_resize(scanner_dialog);
        redraw_preview();
        return;
    }
    // With the pointer null again, the scan handler asks for a new preview instead of using an
    // area that has no image.
    delete[] preview_image;
    preview_image = nullptr;
    preview_rows_shown = 0;
    redraw_preview();
    stop_message(_("Error reading preview image !\n"));
}

void on_scanner_scan_image_clicked(GtkButton *, gpointer)
{
    if (scanner_busy)
        return;
    // Checked before the scanner runs, so that no scan is made with no model to take its parts.
    if (!current_model) {
        stop_message(_("Error: Model not defined !\n"));
        return;
    }
    bool native = native_interface();
    // The area to scan is dragged over the preview, so one must exist; the native interface does
    // without.
    if (!preview_image && !native) {
        stop_message(_("Error: Must preview before scanning !\n"));
        return;
    }
    const char *text = device_text();
    if (!text) {
        stop_message(_("Empty device name !\n"));
        return;
    }
    const char *missing = "Error: Cannot find scanner-dialog widgets !\n";
    // With the native interface the source's own window decides these settings, so nothing is set
    // here. That is one way in which another depth than 8 bits can reach the check below.
    if (!native && scanner_dialog)
        twain_setup_source(text, scale_value("scanner_brightness_scale") / 100,
                           scale_value("scanner_contrast_scale") / 100);
    delete[] scan_image;
    scan_image = nullptr;
    scanner_busy = true;
    // The corners are in preview pixels; twain_acquire converts them with the resolution it
    // recorded for the preview. The last argument matters for previews only.
    scan_image = twain_acquire(text, false, &scan_bytes_per_row, &scan_rows, &scan_bits, scanner_scan_progress,
                               static_cast<int>(scan_area[0].x), static_cast<int>(scan_area[0].y),
                               static_cast<int>(scan_area[1].x), static_cast<int>(scan_area[1].y), true);
    scanner_busy = false;
    if (!scan_image || scan_bytes_per_row <= 0 || scan_rows <= 0) {
        stop_message(_("Error scanning image !\n"));
        return;
    }
    std::string depth = scan_depth_message(scan_bits);
    if (!depth.empty()) {
        stop_message(depth.c_str());
        return;
    }
    GtkWidget *selection = scanner_selection();
    // Read from the widgets, not from the preferences, so that options changed since the dialog
    // was last closed count for this scan.
    bool holes = gtk_toggle_button_get_active(
        GTK_TOGGLE_BUTTON(dialog_widget(selection, "detect_holes_checkbutton", missing)));
    // Stays -1 when the fixed radius is not ticked. Otherwise it is converted to millimetres: 0.5
    // with length_units 10 gives 5.
    double radius = -1;
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog_widget(selection, "fixed_hole_checkbutton", missing))))
        radius = gtk_spin_button_get_value(GTK_SPIN_BUTTON(dialog_widget(selection, "fixed_radius_spinbutton", missing))) *
                 (prefs ? prefs->length_units : 1);
    // The scan dialog is hidden from here on, also when one of the later steps fails.
    store_scales_and_hide();
    int filter = static_cast<int>(
        gtk_range_get_value(GTK_RANGE(dialog_widget(selection, "scanner_filter_scale", missing))));
    // The resolution the image was transferred at; the source's current
    // one only when the transfer did not tell it.
    double resolution = twain_session.image_resolution;
    // Written as a negation so that NaN is caught as well as zero and negative values.
    if (!(resolution > 0)) {
        resolution = -1;
        // twain_acquire closes the source when it is done, so it is opened again to be asked.
        if (twain_session.state >= TWAIN_STATE_LOADED && twain_open_source(text))
            resolution = twain_current_resolution();
        // 200 dpi is also the resolution that twain_acquire asks for in a scan.
        if (resolution < 0)
            resolution = 200;
    }
    col_list *contours = scan_vectorizer ? scan_vectorizer(filter, scan_bytes_per_row, scan_rows, scan_bits, scan_image,
                                                           resolution, prefs ? prefs->vect_filter_dist : 0)
                                         : nullptr;
    // A missing vectorizer gives null and so ends with the same message as an image without lines.
    // The contours stay the vectorizer's and are not freed here.
    if (!contours || contours->count == 0) {
        stop_message(_("Error: Vectorized 0 lines !"));
        return;
    }
    col_list *parts = create_parts_from_lines(contours, holes, radius, true);
    if (!parts || parts->count == 0) {
        stop_message(_("Error: Cannot close any of the vectorized lines !"));
        return;
    }
    // The current part goes when it has no lines at all.
    drop_empty_part(current_part);
    col_node *n = parts->first;
    VCAMPart *first = nullptr;
    for (int i = 0; i < parts->count; ++i, n = n->next) {
        VCAMPart *part = static_cast<VCAMPart *>(n->data);
        // Remembers the first new part, which is selected after all have their buttons. The list
        // is not empty here, so it is set.
        if (!first)
            first = part;
        if (part->base_spart)
            part->base_spart->sortLinesForCutting();
        add_part_button(part);
    }
    select_part(first);
    queue_canvas_redraw();
}

void on_scanner_stop_scan_clicked(GtkButton *, gpointer)
{
    // The main loop keeps turning while twain_acquire waits, which is how this click can arrive
    // during an acquisition.
    if (twain_session.state > TWAIN_STATE_NOTHING)
        twain_reset_transfers();
}

gboolean on_scanner_dialog_delete_event(GtkWidget *, GdkEvent *, gpointer)
{
    store_scales_and_hide();
    // TRUE stops GTK from destroying the window, which scanner_dialog and scanner_view still point
    // into.
    return TRUE;
}
