// Widget lookup by name, the lookup tables of built windows, and icon
// loading from the pixmap folders.
#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <fstream>

#include "interface.h"
#include "platform.h"
#include "ui_test_support.h"

using uitest::gtk_test;
using uitest::warning_capture;

namespace {

// --- lookup_widget -------------------------------------------------------

using LookupTest = gtk_test;

// A popup menu sits in a popup window of its own, so following parents alone ends there. The
// menu's attach widget is the link back to the item that opens it.
TEST_F(LookupTest, ClimbsOutOfNestedSubmenus)
{
    GtkWidget *korvel = create_Korvel();
    GtkWidget *statusbar = lookup_widget(korvel, "main_statusbar");
    // Asserted because it serves as the expected value below. If both lookups failed, comparing
    // null with null would pass.
    ASSERT_NE(statusbar, nullptr);
    // `hatch` sits in fill1_menu, a submenu of border_menu, a submenu of the
    // menu bar: the climb goes through both attach widgets.
    GtkWidget *hatch = lookup_widget(korvel, "hatch");
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(lookup_widget(hatch, "main_statusbar"), statusbar);
    EXPECT_EQ(layout_toplevel(hatch), korvel);
    // And from a submenu widget itself.
    EXPECT_EQ(lookup_widget(lookup_widget(korvel, "fill1_menu"), "Korvel"), korvel);
    // A toplevel is held by GTK itself, so it takes an explicit destroy to take it down together
    // with its children and submenus.
    gtk_widget_destroy(korvel);
}

TEST_F(LookupTest, ClimbsOutOfAComboPopupList)
{
    window_builder b(true, false);
    GtkWidget *window = b.toplevel(gtk_window_new(GTK_WINDOW_TOPLEVEL), "combo_window");
    GtkWidget *combo = b.add(layout_combo_new(), "units_combo");
    gtk_container_add(GTK_CONTAINER(window), combo);
    // The empty string in the middle checks that an empty item still takes its own place in the
    // list: three strings must give three children.
    const char *items[] = {"mm", "", "in"};
    layout_combo_set_items(combo, items, 3);
    // The combo creates its entry itself, so the entry is registered under a name here and not
    // packed anywhere.
    b.add(GTK_COMBO(combo)->entry, "units_combo_entry");
    b.finish();

    GtkWidget *list = GTK_COMBO(combo)->list;
    GList *children = gtk_container_get_children(GTK_CONTAINER(list));
    // Asserted before the indexed access below: with fewer than three children, g_list_nth_data
    // would give null.
    ASSERT_EQ(g_list_length(children), 3u);
    GtkWidget *item = GTK_WIDGET(g_list_nth_data(children, 2));
    // Frees just the list cells. The item widgets still belong to the popup list, so `item` stays
    // valid.
    g_list_free(children);
    // The popup window has no parent; "GladeParentKey" leads to the combo.
    EXPECT_EQ(lookup_widget(item, "units_combo_entry"), GTK_COMBO(combo)->entry);
    EXPECT_EQ(lookup_widget(list, "combo_window"), window);
    gtk_widget_destroy(window);
}

TEST_F(LookupTest, ComboWithoutItemsGetsOneEmptyItem)
{
    GtkWidget *combo = layout_combo_new();
    // No container takes this combo, so the test claims the floating reference and must give it
    // back at the end.
    g_object_ref_sink(combo);
    // A null array is passed together with a count of zero. The list must still end up with one
    // child, and the entry must read as empty text.
    layout_combo_set_items(combo, nullptr, 0);
    GList *children = gtk_container_get_children(GTK_CONTAINER(GTK_COMBO(combo)->list));
    EXPECT_EQ(g_list_length(children), 1u);
    g_list_free(children);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(GTK_COMBO(combo)->entry)), "");
    // Destroying comes before the unref, while the test's own reference still keeps the object
    // valid.
    gtk_widget_destroy(combo);
    g_object_unref(combo);
}

TEST_F(LookupTest, SameNameInTwoWindowsGivesTwoWidgets)
{
    GtkWidget *first = create_message_dialog();
    GtkWidget *second = create_message_dialog();
    GtkWidget *label1 = lookup_widget(first, "info_label");
    GtkWidget *label2 = lookup_widget(second, "info_label");
    ASSERT_NE(label1, nullptr);
    ASSERT_NE(label2, nullptr);
    EXPECT_NE(label1, label2);
    // Climbing from the second label must end at the second window, which shows that each dialog
    // answers from its own table and not from one shared by name.
    EXPECT_EQ(layout_toplevel(label2), second);
    gtk_widget_destroy(first);
    gtk_widget_destroy(second);
}

TEST_F(LookupTest, OwnNameGivesTheWindowAndTooltipsAreStored)
{
    GtkWidget *about = create_about_dialog();
    // A window is found under its own name even when the search starts at the window itself.
    EXPECT_EQ(lookup_widget(about, "about_dialog"), about);
    EXPECT_EQ(lookup_widget(lookup_widget(about, "close"), "about_dialog"), about);
    // The tooltips object is no widget, so it is read straight from the window's object data. The
    // type check also fails on null, which covers a missing key.
    EXPECT_TRUE(GTK_IS_TOOLTIPS(g_object_get_data(G_OBJECT(about), "tooltips")));
    gtk_widget_destroy(about);
}

TEST_F(LookupTest, NameOfAnotherWindowGivesNullAndOneWarning)
{
    GtkWidget *message = create_message_dialog();
    GtkWidget *value = create_value_dialog();
    // Capturing starts after both dialogs are built, so messages from building them can't disturb
    // the count of two.
    warning_capture warnings;
    EXPECT_EQ(lookup_widget(message, "value_spinbutton"), nullptr);
    EXPECT_EQ(lookup_widget(lookup_widget(value, "value_ok_button"), "no_such_widget"), nullptr);
    // The total of two, with one match for each name below, leaves no room for a repeated or
    // unrelated warning.
    EXPECT_EQ(warnings.messages().size(), 2u);
    EXPECT_EQ(warnings.count("Widget not found: value_spinbutton"), 1);
    EXPECT_EQ(warnings.count("Widget not found: no_such_widget"), 1);
    gtk_widget_destroy(message);
    gtk_widget_destroy(value);
}

TEST_F(LookupTest, DestroyingTheWindowDropsTheTableReferences)
{
    GtkWidget *message = create_message_dialog();
    GtkWidget *label = lookup_widget(message, "info_label");
    GtkWidget *button = lookup_widget(message, "message_ok_button");
    // One reference from the parent box, one from the lookup table.
    EXPECT_EQ(G_OBJECT(label)->ref_count, 2u);
    // GObject overwrites the given variable with null when the object is disposed. Separate
    // variables are needed because `label` and `button` themselves keep their old addresses.
    gpointer label_alive = label;
    gpointer button_alive = button;
    g_object_add_weak_pointer(G_OBJECT(label), &label_alive);
    g_object_add_weak_pointer(G_OBJECT(button), &button_alive);
    gpointer window_alive = message;
    g_object_add_weak_pointer(G_OBJECT(message), &window_alive);

    gtk_widget_destroy(message);
    uitest::drain_events();
    EXPECT_EQ(window_alive, nullptr);
    EXPECT_EQ(label_alive, nullptr);
    EXPECT_EQ(button_alive, nullptr);
}

// --- dialogs built with the builder --------------------------------------

// A small dialog built the way every GtkDialog of the program is built.
GtkWidget *create_unit_dialog()
{
    window_builder b(true, true);
    GtkWidget *dialog = b.dialog("unit_dialog");
    gtk_window_set_title(GTK_WINDOW(dialog), "Units");
    b.dialog_vbox("dialog_vbox1");
    GtkWidget *label = b.add(gtk_label_new("mm"), "units");
    // This is the same box that was registered above as "dialog_vbox1", so the label is packed
    // into the dialog's own content area.
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), label, FALSE, FALSE, 0);
    b.dialog_action_area("dialog_action_area1");
    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancel_button", GTK_RESPONSE_CANCEL);
    // Escape without modifiers emits "clicked" on the cancel button, so the key takes the same
    // path as a mouse click: it gives the cancel response and hides the dialog.
    b.accelerator(cancel, "clicked", GDK_KEY_Escape, GdkModifierType(0));
    b.action_button(gtk_button_new_from_stock("gtk-ok"), "ok_button", GTK_RESPONSE_OK);
    // The handler returns TRUE, which keeps GTK from going on to destroy the dialog when its close
    // box is used.
    g_signal_connect(dialog, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // The swapped connection passes the dialog as first argument. A plain connection would hide
    // the button instead.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), dialog);
    return b.finish();
}

using DialogBuilderTest = gtk_test;

TEST_F(DialogBuilderTest, OwnBoxesAreStoredWithoutAReference)
{
    GtkWidget *dialog = create_unit_dialog();
    // Building a dialog must not show it; that is left to the caller.
    EXPECT_FALSE(gtk_widget_get_visible(dialog));
    EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(dialog)), GDK_WINDOW_TYPE_HINT_DIALOG);
    GtkWidget *vbox = lookup_widget(dialog, "dialog_vbox1");
    GtkWidget *area = lookup_widget(dialog, "dialog_action_area1");
    EXPECT_EQ(vbox, GTK_DIALOG(dialog)->vbox);
    EXPECT_EQ(area, GTK_DIALOG(dialog)->action_area);
    // A count of one is the reference of the parent container alone. The ok button below counts
    // two, since the lookup table holds a reference to it as well.
    EXPECT_EQ(G_OBJECT(vbox)->ref_count, 1u);
    EXPECT_EQ(G_OBJECT(area)->ref_count, 1u);
    EXPECT_EQ(gtk_button_box_get_layout(GTK_BUTTON_BOX(area)), GTK_BUTTONBOX_END);
    GtkWidget *ok = lookup_widget(dialog, "ok_button");
    EXPECT_EQ(G_OBJECT(ok)->ref_count, 2u);
    EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), ok), GTK_RESPONSE_OK);
    EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), lookup_widget(dialog, "cancel_button")),
              GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(gtk_widget_get_can_default(ok));
    EXPECT_EQ(lookup_widget(lookup_widget(dialog, "units"), "unit_dialog"), dialog);
    gtk_widget_destroy(dialog);
}

TEST_F(DialogBuilderTest, RunGivesTheResponseAndCancelHides)
{
    GtkWidget *dialog = create_unit_dialog();
    // gtk_dialog_run blocks in a main loop of its own, so the key press has to be arranged
    // beforehand and delivered from inside that loop. The callback reports false until the dialog
    // is on screen.
    uitest::scripted_user user(dialog, [&] {
        if (!uitest::viewable(dialog))
            return false;
        // The cast to bool is required: both returns of the lambda must have the same type, and
        // gtk_accel_groups_activate gives a gboolean, which is an int.
        return bool(gtk_accel_groups_activate(G_OBJECT(dialog), GDK_KEY_Escape, GdkModifierType(0)));
    });
    EXPECT_EQ(gtk_dialog_run(GTK_DIALOG(dialog)), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(user.finished());
    EXPECT_FALSE(gtk_widget_get_visible(dialog));
    // Neither the response nor hiding destroys the dialog, so the test still has to.
    gtk_widget_destroy(dialog);
}

// --- the shared close-box handler ----------------------------------------

TEST_F(LookupTest, CloseBoxHidesAndKeepsTheWindow)
{
    GtkWidget *about = create_about_dialog();
    gpointer alive = about;
    g_object_add_weak_pointer(G_OBJECT(about), &alive);
    gtk_widget_show(about);
    GtkWidget *label = lookup_widget(about, "version_label");
    // The changed text marks this very window. A dialog built anew would not carry it when shown
    // again.
    gtk_label_set_text(GTK_LABEL(label), "Version 9.9");
    uitest::send_delete_event(about);
    uitest::drain_events();
    // Asserted because the lines below use `about`, which would be a dangling pointer if the
    // delete event had destroyed the window.
    ASSERT_NE(alive, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(about));
    gtk_widget_show(about);
    EXPECT_EQ(lookup_widget(about, "version_label"), label);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Version 9.9");
    // Calls the handler directly, with a null event and null user data. The window was shown again
    // above, so its being hidden afterwards is the work of this call.
    EXPECT_TRUE(on_about_dialog_delete_event(about, nullptr, nullptr));
    EXPECT_FALSE(gtk_widget_get_visible(about));
    gtk_widget_destroy(about);
}

// --- icons ------------------------------------------------------------------

// Gives each test its own pixmap folder list and a scratch folder.
class PixmapTest : public gtk_test {
protected:
    void SetUp() override
    {
        gtk_test::SetUp();
        // The folder list is a global. It is set aside so that a test searches just the folders it
        // adds itself, and TearDown puts it back.
        saved_ = pixmap_directories;
        pixmap_directories = nullptr;
        high_dpi_screen = FALSE;
        // g_mkdtemp replaces the X characters in place, so the pattern must be a writable array
        // and is copied to `dir_` only afterwards.
        char pattern[] = "/tmp/quendal-pixmaps-XXXXXX";
        ASSERT_NE(g_mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // The list started out as null, so the strings freed here were added during the test. The
        // saved list is restored after that and stays untouched.
        g_list_free_full(pixmap_directories, g_free);
        pixmap_directories = saved_;
        // A failed assertion can leave a test early with the flag still set, so it is cleared here
        // too.
        high_dpi_screen = FALSE;
        quendal::remove_tree(dir_);
    }

    // Writes a plain square XPM icon of the given size into `folder`.
    static void write_icon(const std::string &folder, const std::string &name, int size)
    {
        g_mkdir_with_parents(folder.c_str(), 0700);
        std::ofstream out(folder + "/" + name);
        // The header gives width, height, one colour and one character per pixel; size 16 writes
        // "16 16 1 1".
        out << "/* XPM */\nstatic const char *icon[] = {\n\"" << size << " " << size << " 1 1\",\n\"x c #336699\",\n";
        // Rows are separated by commas, with none after the last: size 4 writes four rows of
        // "xxxx", three of them followed by a comma.
        for (int y = 0; y < size; ++y)
            out << "\"" << std::string(size, 'x') << "\"" << (y + 1 < size ? ",\n" : "\n");
        out << "};\n";
    }

    static GdkPixbuf *pixbuf_of(GtkWidget *image)
    {
        // gtk_image_get_pixbuf accepts only empty or pixbuf images, so other storage types are
        // turned into null first. The returned pixbuf belongs to the image and must not be used
        // after the image is released.
        if (gtk_image_get_storage_type(GTK_IMAGE(image)) != GTK_IMAGE_PIXBUF)
            return nullptr;
        return gtk_image_get_pixbuf(GTK_IMAGE(image));
    }

    GList *saved_ = nullptr;
    std::string dir_;
};

TEST_F(PixmapTest, EmptyNameGivesAnEmptyImageWithoutWarning)
{
    add_pixmap_directory(dir_.c_str());
    warning_capture warnings;
    // The cast gives both list elements the type const char *; a bare nullptr next to a string
    // literal would leave the loop's list without a common type.
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
        GtkWidget *image = create_pixmap(nullptr, name);
        // The image is never packed into a container, so the test takes the floating reference and
        // the unref below frees it.
        g_object_ref_sink(image);
        ASSERT_TRUE(GTK_IS_IMAGE(image));
        EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image)), GTK_IMAGE_EMPTY);
        g_object_unref(image);
    }
    EXPECT_TRUE(warnings.messages().empty());
}

TEST_F(PixmapTest, MissingIconGivesAnEmptyImageAndOneWarning)
{
    // The same folder twice: the file is tested twice, the warning comes once.
    add_pixmap_directory(dir_.c_str());
    add_pixmap_directory(dir_.c_str());
    warning_capture warnings;
    GtkWidget *image = create_pixmap(nullptr, "nothere.xpm");
    g_object_ref_sink(image);
    EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image)), GTK_IMAGE_EMPTY);
    // Asserted because the next line indexes the first message.
    ASSERT_EQ(warnings.messages().size(), 1u);
    EXPECT_EQ(warnings.messages()[0], "Couldn't find pixmap file: nothere.xpm");
    GtkRequisition size;
    gtk_widget_size_request(image, &size);
    // An empty image asks for no room at all, so a missing icon leaves no gap of its own size in a
    // layout.
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    g_object_unref(image);
    EXPECT_EQ(find_pixmap_file("nothere.xpm"), nullptr);
}

TEST_F(PixmapTest, WindowWithAMissingIconIsBuiltAllTheSame)
{
    add_pixmap_directory(dir_.c_str());  // holds no icons
    warning_capture warnings;
    GtkWidget *message = create_message_dialog();
    EXPECT_EQ(warnings.count("Couldn't find pixmap file: stop.xpm"), 1);
    EXPECT_EQ(warnings.count("Couldn't find pixmap file: info.xpm"), 1);
    GtkWidget *stop = lookup_widget(message, "stop_pixmap");
    ASSERT_TRUE(GTK_IS_IMAGE(stop));
    EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(stop)), GTK_IMAGE_EMPTY);
    // The label must be there as well: a missing icon may not cut the building of the window
    // short.
    EXPECT_NE(lookup_widget(message, "info_label"), nullptr);
    gtk_widget_destroy(message);
}

TEST_F(PixmapTest, FirstFolderInListOrderWins)
{
    std::string back = dir_ + "/back", front = dir_ + "/front";
    // "a.xpm" exists in both folders and shows which one is searched first. "b.xpm" exists in
    // `back` alone and shows that the search goes on when the first folder lacks the file.
    write_icon(back, "a.xpm", 4);
    write_icon(front, "a.xpm", 4);
    write_icon(back, "b.xpm", 4);
    add_pixmap_directory(back.c_str());
    add_pixmap_directory(front.c_str());  // goes to the front of the list
    gchar *a = find_pixmap_file("a.xpm");
    gchar *b = find_pixmap_file("b.xpm");
    // Null is mapped to an empty string, since building a std::string from null is undefined. A
    // failed search then shows up as an ordinary mismatch.
    EXPECT_EQ(std::string(a ? a : ""), front + "/a.xpm");
    EXPECT_EQ(std::string(b ? b : ""), back + "/b.xpm");
    // The caller owns the returned path; g_free also accepts null.
    g_free(a);
    g_free(b);
}

TEST_F(PixmapTest, HighDpiScreenEnlargesIconsByOneHalf)
{
    write_icon(dir_ + "/icons", "i16.xpm", 16);
    write_icon(dir_ + "/icons", "i15.xpm", 15);
    add_pixmap_directory((dir_ + "/icons").c_str());
    // One and a half times 16 is 24. For 15 the product is 22.5 and the fraction is dropped,
    // giving 22. The last case repeats the 15 pixel icon with the flag off, so an enlarged size
    // may not carry over to the next load.
    struct {
        const char *name;
        gboolean high_dpi;
        int size;
    } cases[] = {{"i16.xpm", FALSE, 16}, {"i16.xpm", TRUE, 24}, {"i15.xpm", TRUE, 22}, {"i15.xpm", FALSE, 15}};
    for (const auto &c : cases) {
        high_dpi_screen = c.high_dpi;
        GtkWidget *image = create_pixmap(nullptr, c.name);
        g_object_ref_sink(image);
        GdkPixbuf *pixbuf = pixbuf_of(image);
        ASSERT_NE(pixbuf, nullptr) << c.name;
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), c.size) << c.name << " high dpi " << c.high_dpi;
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), c.size) << c.name << " high dpi " << c.high_dpi;
        g_object_unref(image);
    }
}

TEST_F(PixmapTest, StagedIconsLoad)
{
    // Stops at once if the environment names another root, because the icons would then not come
    // from the staged folder.
    ASSERT_STREQ(g_getenv("QUENDAL_ROOT"), QUENDAL_STAGE_DIR);
    EXPECT_EQ(pixmap_folder(), std::string(QUENDAL_STAGE_DIR) + "/pixmaps");
    add_pixmap_directory(pixmap_folder().c_str());
    warning_capture warnings;
    for (const char *name : {"stop.xpm", "info.xpm", "question.xpm", "quendal.xpm"}) {
        GtkWidget *image = create_pixmap(nullptr, name);
        g_object_ref_sink(image);
        GdkPixbuf *pixbuf = pixbuf_of(image);
        ASSERT_NE(pixbuf, nullptr) << name;
        // SetUp turned the high dpi flag off, so this is the width without enlargement. The icons
        // need not share one size, hence a lower bound.
        EXPECT_GE(gdk_pixbuf_get_width(pixbuf), 16) << name;
        g_object_unref(image);
    }
    EXPECT_TRUE(warnings.messages().empty());
}

}  // namespace
