// The main program's start and stop.
#include "startup.h"
#include "statusbar.h"

#include <gtk/gtkgl.h>
#include <libintl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "frame.h"
#include "interface.h"
#include "intl.h"
#include "model_files.h"
#include "model_io.h"
#include "model_server.h"
#include "platform.h"
#include "prefs.h"
#include "shell.h"
#include "shell_globals.h"
#include "storable.h"
#include "storable_io.h"
#include "support.h"
#include "tools_draw.h"
#include "twain_session.h"

namespace {

// The arguments as GTK and the rest of start-up see them; they live for the
// whole run, as argv would.
std::vector<std::string> program_args;
std::vector<char *> program_argv;

GtkWidget *window_widget(const char *name)
{
    return main_window ? lookup_widget(main_window, name) : nullptr;
}

}  // namespace

const char *korvel_notice_text()
{
    return _("Korvel: pattern design, grading and cutting.");
}

void korvel_prepare_process(const std::vector<std::string> &args)
{
    quendal::append_bin_to_path();
    quendal::make_folders(quendal::root_folder());
    quendal::make_folders(quendal::root_path("logs"));
    log_file = quendal::open_log(korvel_program_name);
    quendal::log_start(log_file, korvel_program_name, korvel_version);
    if (args.size() > 1)
        log_printf("Arg[1]='%s'\n", args[1].c_str());
}

double screen_dpi_ratio(GtkWidget *widget)
{
    GdkScreen *screen = widget ? gtk_widget_get_screen(widget) : gdk_screen_get_default();
    if (!screen)
        return -1;
    float dpi = static_cast<float>(gdk_screen_get_resolution(screen));
    return dpi / 96.0;
}

bool apply_high_dpi(GtkWidget *window, double ratio)
{
    if (!(ratio > 1.05))
        return false;
    high_dpi_screen = TRUE;
    int thickness = static_cast<int>(ratio * 16);
    if (GtkWidget *top = lookup_widget(window, "top_ruler"))
        gtk_widget_set_size_request(top, -1, thickness);
    if (GtkWidget *left = lookup_widget(window, "left_ruler"))
        gtk_widget_set_size_request(left, thickness, -1);
    return true;
}

bool show_korvel_notice()
{
    GtkWidget *statusbar = window_widget("main_statusbar");
    if (!statusbar)
        return false;
    GtkStatusbar *bar = GTK_STATUSBAR(statusbar);
    if (info_context_id < 0)
        info_context_id = static_cast<int>(gtk_statusbar_get_context_id(bar, "info"));
    else
        gtk_statusbar_pop(bar, info_context_id);
    gtk_statusbar_push(bar, info_context_id, korvel_notice_text());
    return true;
}

namespace {

gboolean keyboard_back_to_canvas(gpointer)
{
    give_canvas_the_keyboard();
    return FALSE;
}

// After a pick the selector hands the keyboard back to the canvas, once its
// popup has gone; a change made by the selection's own sync is no pick.
void tool_combo_picked(GtkComboBox *, gpointer)
{
    if (!syncing_line_buttons)
        g_idle_add(keyboard_back_to_canvas, nullptr);
}

}  // namespace

void take_quality_from_buttons(GtkWidget *window)
{
    const struct {
        const char *name;
        int quality;
    } buttons[] = {{"qual_0", 0}, {"qual_1", 1}, {"qual_2", 2}, {"qual_3", 3}, {"qual_4", 4}, {"qual_6", 6}};
    for (const auto &b : buttons) {
        GtkWidget *button = window ? lookup_widget(window, b.name) : nullptr;
        if (button && GTK_IS_TOGGLE_BUTTON(button) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) {
            current_qual = b.quality;
            return;
        }
    }
}

void fill_tool_combo(GtkWidget *combo, bool extended_tools)
{
    GtkComboBox *box = GTK_COMBO_BOX(combo);
    int last = extended_tools ? 31 : 5;
    for (int tool = 1; tool <= last; ++tool) {
        gchar *text = g_strdup_printf(_("T%d"), tool);
        gtk_combo_box_append_text(box, text);
        g_free(text);
    }
    // No line is selected yet, so the selection of T1 gives no line a tool;
    // the selector's own handler does not run for it.
    gulong blocked = g_signal_handlers_block_matched(combo, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                     reinterpret_cast<gpointer>(on_tool_combo_changed), nullptr);
    gtk_combo_box_set_active(box, 1);
    if (blocked)
        g_signal_handlers_unblock_matched(combo, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                          reinterpret_cast<gpointer>(on_tool_combo_changed), nullptr);
    // A click on the selector does not keep the keyboard, and a pick gives
    // it back to the canvas.
    gtk_combo_box_set_focus_on_click(box, FALSE);
    g_signal_connect_after(combo, "changed", G_CALLBACK(tool_combo_picked), nullptr);
}

void korvel_start(int &argc, char **&argv)
{
    // Translations of the domain "korvel" from the root's locale folder.
    bindtextdomain(KORVEL_TEXT_DOMAIN, quendal::root_path("locale").c_str());
    bind_textdomain_codeset(KORVEL_TEXT_DOMAIN, "UTF-8");
    textdomain(KORVEL_TEXT_DOMAIN);

    gtk_set_locale();
    gtk_init(&argc, &argv);
    gtk_gl_init(&argc, &argv);
    quendal::use_c_numbers();

    gethostname(host_name, sizeof host_name);
    host_name[sizeof host_name - 1] = '\0';

    add_pixmap_directory(pixmap_folder().c_str());
    add_pixmap_directory(pixmap_folder().c_str());

    // Before the model-server connection: its user agent is the application
    // name.
    storable_app_name = korvel_program_name;
    storable_app_version = korvel_version;
    storable_app_author = "Quendal";
    storable_app_copyright = "Quendal";
    // The objects of a read that are not kept (a refused grading table, a
    // model server's reply) may own one another: they go with their links
    // cut.
    storable_read_objects_deleter = delete_objects;

    prefs = read_prefs_file(prefs_file_path());
    create_model_server();
    current_model = new VCAMModel;

    main_window = create_Korvel();
    take_quality_from_buttons(main_window);
    // F10 belongs to View > Show / Hide Lines; GTK would otherwise take it
    // first to open the menu bar (its setting exists once a menu bar does).
    g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", "", nullptr);
    apply_high_dpi(main_window, screen_dpi_ratio(main_window));
    create_toolbars(main_window);
    follow_commands_in_status();
    srand(static_cast<unsigned>(time(nullptr)));

    canvas_widget = create_main_canvas();
    if (canvas_widget)
        gtk_widget_show(canvas_widget);
    gtk_widget_show(main_window);
    gtk_window_maximize(GTK_WINDOW(gtk_widget_get_toplevel(main_window)));

    apply_view_prefs();

    if (!show_korvel_notice()) {
        log_printf("Cannot find main_statusbar !\n");
        exit(1);
    }
    show_debug_menu_items(main_window);

    if (argc == 2) {
        open_model(false, argv[1]);
    } else {
        add_start_part();
        current_model->modified = false;
    }
    update_undo_redo_widgets();

    if (GtkWidget *toolbar = window_widget("file_toolbar"))
        set_toolbar_label_font(toolbar);
    if (GtkWidget *toolbar = window_widget("draw_toolbar"))
        set_toolbar_label_font(toolbar);

    if (GtkWidget *combo = window_widget("tool_combo"))
        fill_tool_combo(combo, prefs->enable_extended_tools);
}

bool korvel_stop()
{
    // A scanner selection still open at the end lets go of its manager.
    twain_close_manager();
    return write_prefs_file(prefs, prefs_file_path());
}

int korvel_main(int argc, char **argv)
{
    program_args = quendal::program_arguments(argc, argv);
    if (program_args.empty())
        program_args.push_back(korvel_program_name);
    program_args[0] = korvel_program_name;
    korvel_prepare_process(program_args);

    program_argv.clear();
    for (std::string &arg : program_args)
        program_argv.push_back(&arg[0]);
    program_argv.push_back(nullptr);
    int count = static_cast<int>(program_args.size());
    char **vector = program_argv.data();

    korvel_start(count, vector);
    gtk_main();
    korvel_stop();
    return 0;
}
