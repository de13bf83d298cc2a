// The model-server client against the stand-in server on 127.0.0.1: the
// requests it makes and their authorization, the list, login, download and
// upload, and the two windows of the client and the scanner selection.
// The window cases need a display (`make test` runs them under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "callbacks.h"
#include "frame.h"
#include "frame_support.h"
#include "gtk_display.h"
#include "interface.h"
#include "model_server.h"
#include "model_server_process.h"
#include "shell_globals.h"
#include "storable_libxml_http.h"
#include "support.h"

using namespace frametest;

namespace {

// "METHOD TARGET auth=STATE" of a request line, without the body length.
std::string head_of(const std::string &line)
{
    return line.substr(0, line.find(" body="));
}

// Stores a model under the workplace, as a new upload does.
void post_model(const std::string &url, const char *workplace, const char *reference)
{
    storable_libxml_http post((url + "/model/putRaw?workplace=" + url_escape(workplace)).c_str());
    std::string text = std::string("<?xml version=\"1.0\"?>\n<storable-file>\n<object id=\"0\" "
                                   "class=\"STORABLE-HEADER\"><int name=\"num-objects\">2</int></object>\n"
                                   "<object id=\"1\" class=\"model\"><string name=\"reference\">") +
                       reference + "</string></object>\n</storable-file>\n";
    free(post.client->post(text.c_str(), MINIHTTP_POST));
    ASSERT_TRUE(post.client->succeeded()) << post.client->status;
}

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As korvel sets it at start.
        storable_read_objects_deleter = delete_objects;
        if (!prefs)
            prefs = new VPrefs;
        storable_app_name = "korvel";
    }
    void TearDown() override
    {
        delete model_server;
        model_server = nullptr;
        storable_libxml_http::setCredentials("", "");
    }
    void connect(const std::string &url, const char *workplace)
    {
        prefs->userver_url = url;
        snprintf(host_name, sizeof host_name, "%s", workplace);
        create_model_server();
    }
};

}  // namespace

// ---------------------------------------------------------------- the client alone

TEST_F(ClientTest, ProbeAndListSendTheirRequestsWithTheCredentials)
{
    model_server_process server("anna", "s3cret");
    ASSERT_TRUE(server.running());
    connect(server.url(), "desk-1");
    storable_libxml_http::setCredentials("anna", "s3cret");

    EXPECT_TRUE(model_server->probe());
    EXPECT_EQ(model_server->fetchList(), nullptr);  // nothing stored yet
    EXPECT_STREQ(model_server->connection->statusText(nullptr), "200 OK");

    std::vector<std::string> lines = server.requests();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(head_of(lines[0]), "GET /model? auth=valid");
    EXPECT_EQ(head_of(lines[1]), "GET /model?action=list&workplace=desk-1&state=0 auth=valid");

    storable_libxml_http::setCredentials("anna", "wrong");
    EXPECT_FALSE(model_server->probe());
    EXPECT_EQ(model_server->connection->statusCode(), 401);
}

TEST_F(ClientTest, ListIsSortedAndTheLastOfTwoEqualNamesGivesTheId)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    connect(server.url(), "desk");
    for (const char *reference : {"Sandal", "Boot", "Sandal", "Ankle"})
        post_model(server.url(), "desk", reference);

    GList *names = model_server->fetchList();
    std::vector<std::string> got;
    for (GList *n = names; n; n = n->next)
        got.push_back(static_cast<const char *>(n->data));
    EXPECT_EQ(got, (std::vector<std::string>{"Ankle", "Boot", "Sandal", "Sandal"}));
    EXPECT_EQ(model_server->findModelId("Boot"), 2);
    EXPECT_EQ(model_server->findModelId("Sandal"), 3);
    EXPECT_EQ(model_server->countModels("Sandal"), 2);
    EXPECT_EQ(model_server->findModelId("Mule"), -1);
    EXPECT_EQ(model_server->findModelId(nullptr), -1);
    model_server->clear();
    EXPECT_EQ(model_server->findModelId("Boot"), -1);
}

TEST_F(ClientTest, AWorkplaceWithSignsArrivesAsItIs)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    const char *workplace = "shop&floor #2 a=b";
    connect(server.url(), workplace);
    EXPECT_EQ(model_server->uploadUrl(0), server.url() + "/model/putRaw?workplace=shop%26floor%20%232%20a%3Db");
    EXPECT_EQ(model_server->uploadUrl(7),
              server.url() + "/model/updateRaw?workplace=shop%26floor%20%232%20a%3Db&model=7");

    post_model(server.url(), workplace, "Vamp");
    GList *names = model_server->fetchList();
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(static_cast<const char *>(names->data), "Vamp");
    std::vector<std::string> lines = server.requests();
    EXPECT_EQ(lines.back().rfind("GET /model?action=list&workplace=shop%26floor%20%232%20a%3Db&state=0 ", 0), 0u)
        << lines.back();
}

TEST_F(ClientTest, AnEmptyServerUrlHasNoConnection)
{
    connect("", "desk");
    EXPECT_EQ(model_server->connection, nullptr);
    EXPECT_EQ(model_server->fetchList(), nullptr);
    EXPECT_FALSE(model_server->probe());
    EXPECT_EQ(server_error_text(), "No Server Connection");
}

TEST(UploadAnswer, TheIdComesFromTheNamedEntryOnly)
{
    struct {
        const char *answer;
        int id;
    } cases[] = {
        {"", 0},
        {"not xml", 0},
        {"<storable-file><object id=\"0\" class=\"STORABLE-HEADER\"/></storable-file>", 0},
        {"<storable-file><object id=\"0\" class=\"STORABLE-HEADER\"/><object id=\"12\" class=\"cg.model\"/>"
         "</storable-file>",
         12},
        {"<storable-file><object id=\"x\" class=\"cg.model\"/></storable-file>", 0},
        {"<storable-file><object id=\"-4\" class=\"cg.model\"/></storable-file>", 0},
        {"<storable-file><object id=\"5\" class=\"model\"/></storable-file>", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(uploaded_model_id(c.answer), c.id) << c.answer;
}

// ---------------------------------------------------------------- with windows

namespace {

// A scripted user: logs in with the script's credentials whenever the login
// window shows (or cancels it when there are none left), records and closes
// messages, and answers questions "yes".
struct scripted_user {
    std::deque<std::pair<std::string, std::string>> logins;
    std::vector<std::string> messages;
    int login_windows = 0;
    bool click_pending = false;  // an OK click waits for its own source
    guint source = 0;

    static gboolean tick(gpointer data)
    {
        auto *self = static_cast<scripted_user *>(data);
        if (self->click_pending)
            return TRUE;
        if (login_dialog && gtk_widget_get_visible(login_dialog)) {
            ++self->login_windows;
            if (self->logins.empty()) {
                gtk_button_clicked(GTK_BUTTON(lookup_widget(login_dialog, "login_cancel_button")));
            } else {
                gtk_entry_set_text(GTK_ENTRY(lookup_widget(login_dialog, "username_entry")),
                                   self->logins.front().first.c_str());
                gtk_entry_set_text(GTK_ENTRY(lookup_widget(login_dialog, "password_entry")),
                                   self->logins.front().second.c_str());
                self->logins.pop_front();
                // Clicked from a source of its own: the OK handler may show a
                // message, which this tick must then be free to close.
                self->click_pending = true;
                g_idle_add(
                    [](gpointer data) -> gboolean {
                        static_cast<scripted_user *>(data)->click_pending = false;
                        if (login_dialog)
                            gtk_button_clicked(GTK_BUTTON(lookup_widget(login_dialog, "login_ok_button")));
                        return FALSE;
                    },
                    self);
            }
            return TRUE;
        }
        GList *windows = gtk_window_list_toplevels();
        for (GList *w = windows; w; w = w->next) {
            GtkWidget *window = GTK_WIDGET(w->data);
            if (!gtk_widget_get_visible(window) || window == main_window)
                continue;
            if (!GTK_IS_DIALOG(window) && lookup_widget(window, "info_label")) {
                GtkWidget *label = lookup_widget(window, "info_label");
                self->messages.push_back(gtk_label_get_text(GTK_LABEL(label)));
                gtk_widget_hide(window);
            } else if (GTK_IS_MESSAGE_DIALOG(window)) {
                gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_YES);
            }
        }
        g_list_free(windows);
        return TRUE;
    }

    scripted_user() { source = g_timeout_add(20, tick, this); }
    ~scripted_user() { g_source_remove(source); }
};

class ServerWindowTest : public shell_fixture {
protected:
    static void SetUpTestSuite()
    {
        if (testdisplay::open_gtk() != testdisplay::display_status::ready)
            return;
        add_pixmap_directory(QUENDAL_STAGE_DIR "/pixmaps");
        if (!prefs)
            prefs = new VPrefs;
        storable_app_name = "korvel";
        main_window = create_Korvel();
        create_toolbars(main_window);
    }

    void SetUp() override
    {
        REQUIRE_GTK_DISPLAY();
        shell_fixture::SetUp();
        prefs->logged_in = false;
        prefs->password.clear();
        prefs->username = "anna";
    }

    void TearDown() override
    {
        if (!main_window)
            return;
        if (server_models_dialog)
            gtk_widget_hide(server_models_dialog);
        delete model_server;
        model_server = nullptr;
        storable_libxml_http::setCredentials("", "");
        shell_fixture::TearDown();
    }

    void connect(const std::string &url, const char *workplace = "desk")
    {
        prefs->userver_url = url;
        snprintf(host_name, sizeof host_name, "%s", workplace);
        create_model_server();
    }

    void name_model(const char *reference)
    {
        free(current_model->model->reference);
        current_model->model->reference = strdup(reference);
    }
};

}  // namespace

TEST_F(ServerWindowTest, UploadNewThenUpdateTheSameModel)
{
    model_server_process server("anna", "pw");
    ASSERT_TRUE(server.running());
    connect(server.url());
    name_model("Oxford");
    add(square(0, 0, 10));
    current_model->modified = true;

    scripted_user user;
    user.logins.push_back({"anna", "pw"});
    on_upload_to_server_activate(nullptr, nullptr);
    EXPECT_TRUE(prefs->logged_in);
    EXPECT_TRUE(user.messages.empty()) << user.messages[0];
    EXPECT_EQ(current_model->server_id, 1);
    EXPECT_EQ(current_model->model->key, 1);
    EXPECT_FALSE(current_model->modified);

    current_model->modified = true;
    on_upload_to_server_activate(nullptr, nullptr);
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(current_model->server_id, 1);

    std::vector<std::string> lines = server.requests();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(head_of(lines[0]), "GET /model? auth=valid");
    EXPECT_EQ(head_of(lines[1]), "POST /model/putRaw?workplace=desk auth=valid");
    EXPECT_EQ(head_of(lines[2]), "POST /model/updateRaw?workplace=desk&model=1 auth=valid");
    // The password goes to the server only: never into the stored model.
    std::string stored = read_text(server.folder() + "/models/desk/1.vmd");
    EXPECT_NE(stored.find("Oxford"), std::string::npos);
    EXPECT_EQ(stored.find("pw\""), std::string::npos);
    EXPECT_EQ(stored.find("korvel_prefs"), std::string::npos);
}

TEST_F(ServerWindowTest, RefusedUploadsAreFailuresAndChangeNothing)
{
    struct {
        const char *env;      // MODEL_SERVER_UPLOAD_STATUS, or null
        bool wrong_password;  // the server refuses the credentials (401)
        const char *no_listener;  // a URL where no server listens, or null
        const char *message;
    } cases[] = {
        {nullptr, true, nullptr, "Upload error: 401 ERROR - INVALID USER/PASSWORD !"},
        {"500", false, nullptr, "Upload error: 500"},
        {"200", false, nullptr, "Upload error: Invalid reply document !"},
        {"408", false, nullptr, "Upload error: 408 ERROR 408 !"},  // the server's own time-out
        {nullptr, false, "http://127.0.0.1:1", "Upload error: Cannot connect to the model server http://127.0.0.1:1 !"},
        {nullptr, false, "http://anna:secret@127.0.0.1:1/base",
         "Upload error: Cannot connect to the model server http://127.0.0.1:1 !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        if (c.env)
            setenv("MODEL_SERVER_UPLOAD_STATUS", c.env, 1);
        model_server_process server("anna", "pw");
        unsetenv("MODEL_SERVER_UPLOAD_STATUS");
        ASSERT_TRUE(server.running());
        connect(c.no_listener ? c.no_listener : server.url());
        name_model("Derby");
        add(square(0, 0, 10));
        current_model->modified = true;
        current_model->server_id = -1;
        // Logged in already; the wrong password only shows at the upload.
        prefs->logged_in = true;
        prefs->password = c.wrong_password ? "nope" : "pw";
        set_server_credentials();

        scripted_user user;
        EXPECT_FALSE(upload_current_model());
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].rfind(c.message, 0), 0u) << user.messages[0];
        EXPECT_EQ(user.messages[0].find("secret"), std::string::npos);
        EXPECT_TRUE(current_model->modified);
        EXPECT_EQ(current_model->server_id, -1);
    }
}

TEST_F(ServerWindowTest, AServerThatNamesNoIdAndListsTheNameTwiceRefusesTheNextUpload)
{
    setenv("MODEL_SERVER_BARE_UPLOADS", "1", 1);
    model_server_process server;
    unsetenv("MODEL_SERVER_BARE_UPLOADS");
    ASSERT_TRUE(server.running());
    connect(server.url());
    prefs->logged_in = true;
    prefs->password = "x";
    post_model(server.url(), "desk", "Loafer");  // another model of that name
    name_model("Loafer");
    add(square(0, 0, 10));

    scripted_user user;
    EXPECT_TRUE(upload_current_model());
    EXPECT_LT(current_model->server_id, -1);
    EXPECT_FALSE(upload_current_model());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].find("'Loafer'"), std::string::npos);
    // Neither stored model was overwritten: two uploads only.
    std::vector<std::string> lines = server.requests();
    int posts = 0;
    for (const std::string &l : lines)
        posts += l.rfind("POST", 0) == 0;
    EXPECT_EQ(posts, 2);

    // With one model of that name the list gives the id.
    model_server_process single;
    ASSERT_TRUE(single.running());
    connect(single.url());
    current_model->server_id = -1;
    EXPECT_TRUE(upload_current_model());
    EXPECT_EQ(current_model->server_id, 1);
}

// A server that answers an upload with status 200 and no body at all has
// stored the model: the upload is done and the model no longer modified,
// the new model's id taken from the list; an update is answered the same.
TEST_F(ServerWindowTest, AnEmptyReplyOf200IsADoneUpload)
{
    setenv("MODEL_SERVER_EMPTY_UPLOADS", "1", 1);
    model_server_process server;
    unsetenv("MODEL_SERVER_EMPTY_UPLOADS");
    ASSERT_TRUE(server.running());
    connect(server.url());
    prefs->logged_in = true;
    prefs->password = "x";
    name_model("Brogue");
    add(square(0, 0, 10));
    current_model->modified = true;
    current_model->server_id = -1;

    scripted_user user;
    EXPECT_TRUE(upload_current_model());
    EXPECT_TRUE(user.messages.empty()) << user.messages[0];
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(current_model->server_id, 1);

    current_model->modified = true;
    EXPECT_TRUE(upload_current_model());
    EXPECT_TRUE(user.messages.empty()) << user.messages[0];
    EXPECT_FALSE(current_model->modified);
    std::vector<std::string> lines = server.requests();
    int posts = 0;
    for (const std::string &l : lines)
        posts += l.rfind("POST", 0) == 0;
    EXPECT_EQ(posts, 2);
    EXPECT_NE(read_text(server.folder() + "/models/desk/1.vmd").find("Brogue"), std::string::npos);
}

TEST_F(ServerWindowTest, ModelWithoutReferenceIsNotSent)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    connect(server.url());
    prefs->logged_in = true;
    name_model("*");
    scripted_user user;
    EXPECT_FALSE(upload_current_model());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "Model reference not yet defined !");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ServerWindowTest, AProbeAnswering200IsALoginErrorAndTheWindowComesBack)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    connect(server.url() + "/test/status");
    scripted_user user;
    user.logins.push_back({"anna", "pw"});
    on_download_from_server_activate(nullptr, nullptr);
    ASSERT_GE(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "Login Error: 200 OK !");
    EXPECT_EQ(user.login_windows, 2);  // the login, then again after the error (cancelled)
    EXPECT_FALSE(prefs->logged_in);
    EXPECT_TRUE(prefs->password.empty());
}

TEST_F(ServerWindowTest, AnEmptyPasswordLogsInWithoutEndingTheWait)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    connect(server.url());
    scripted_user user;
    user.logins.push_back({"anna", ""});
    on_download_from_server_activate(nullptr, nullptr);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_FALSE(prefs->logged_in);
    std::vector<std::string> lines = server.requests();
    ASSERT_EQ(lines.size(), 1u);  // the probe; no list
    EXPECT_EQ(head_of(lines[0]), "GET /model? auth=valid");
}

TEST_F(ServerWindowTest, DownloadListsTheModelsAndOpensTheChosenOne)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    connect(server.url());
    prefs->logged_in = true;
    prefs->password = "x";
    // Upload a model of two parts, then start from an empty one.
    name_model("Brogue <b>");
    add(square(0, 0, 10));
    VCAMPart *second = VCAMPart::newPart();
    current_model->addPart(second);
    second->base_spart->lines.append(square(20, 0, 5));
    scripted_user user;
    ASSERT_TRUE(upload_current_model());
    post_model(server.url(), "desk", "Anklet");

    on_download_from_server_activate(nullptr, nullptr);
    ASSERT_NE(server_models_dialog, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(server_models_dialog));
    GtkWidget *list = lookup_widget(server_models_dialog, "server_models_list");
    GtkTreeModel *store = gtk_tree_view_get_model(GTK_TREE_VIEW(list));
    std::vector<std::string> rows;
    GtkTreeIter iter;
    for (gboolean ok = gtk_tree_model_get_iter_first(store, &iter); ok; ok = gtk_tree_model_iter_next(store, &iter)) {
        gchar *text = nullptr;
        gtk_tree_model_get(store, &iter, 0, &text, -1);
        rows.push_back(text);
        g_free(text);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Anklet", "Brogue <b>"}));
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(lookup_widget(server_models_dialog, "server_name_label"))), server.url());

    // Pick the second row and open it.
    GtkTreePath *path = gtk_tree_path_new_from_string("1");
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), path);
    gtk_tree_path_free(path);
    ASSERT_NE(chosen_server_model, nullptr);
    EXPECT_STREQ(chosen_server_model, "Brogue <b>");
    current_model->modified = false;
    part = nullptr;  // the open replaces the model the fixture made
    gtk_button_clicked(GTK_BUTTON(lookup_widget(server_models_dialog, "server_models_open")));
    EXPECT_FALSE(gtk_widget_get_visible(server_models_dialog));
    ASSERT_NE(current_model, nullptr);
    EXPECT_STREQ(current_model->model->reference, "Brogue <b>");
    EXPECT_EQ(current_model->cam_parts.count, 2);
    EXPECT_EQ(current_model->server_id, 1);
    EXPECT_EQ(model_server->entries.count, 0);
    EXPECT_EQ(server.requests().back().rfind("GET /model?action=get&workplace=desk&model=1 ", 0), 0u);
}

TEST_F(ServerWindowTest, AWorkplaceWithoutModelsSaysSo)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    connect(server.url());
    prefs->logged_in = true;
    scripted_user user;
    on_download_from_server_activate(nullptr, nullptr);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "Cannot read models list: 200 OK !");
}

TEST_F(ServerWindowTest, LogoutForgetsThePassword)
{
    prefs->password = "secret";
    prefs->logged_in = true;
    on_logout_activate(nullptr, nullptr);
    EXPECT_TRUE(prefs->password.empty());
    EXPECT_FALSE(prefs->logged_in);
}

// ---------------------------------------------------------------- the layouts

TEST_F(ServerWindowTest, ServerModelsWindowHasItsWidgetsWithoutTooltipsOrAccelerators)
{
    GtkWidget *w = create_server_models_dialog();
    for (const char *name : {"server_models_dialog", "dialog_vbox18", "dialog_action_area18", "server_name_label",
                             "server_models_list", "button42", "server_models_open"})
        EXPECT_NE(lookup_widget(w, name), nullptr) << name;
    EXPECT_EQ(g_object_get_data(G_OBJECT(w), "tooltips"), nullptr);
    GSList *groups = gtk_accel_groups_from_object(G_OBJECT(w));
    EXPECT_EQ(groups, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
    EXPECT_FALSE(gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(lookup_widget(w, "server_models_list"))));
    gtk_widget_destroy(w);
}

TEST_F(ServerWindowTest, ScannerSelectionWindowHasItsWidgetsAndBounds)
{
    GtkWidget *w = create_scanner_selection_dialog();
    for (const char *name : {"scanner_selection_dialog", "dialog_vbox22", "dialog_action_area22", "input_label",
                             "scanner_combo", "scanner_combo_entry", "file_label", "filename_entry", "file_browse",
                             "file_dpi_label", "file_dpi_spinbutton", "dpi_label", "scanner_filter_scale",
                             "detect_holes_checkbutton", "fixed_hole_checkbutton", "fixed_radius_spinbutton",
                             "units1", "apply_button", "okbutton3"})
        EXPECT_NE(lookup_widget(w, name), nullptr) << name;
    struct {
        const char *name;
        double lower, upper, step, value;
        guint digits;
    } spins[] = {
        {"file_dpi_spinbutton", 10, 1000, 1, 150, 0},
        {"fixed_radius_spinbutton", 0, 100, 0.1, 1, 4},
    };
    for (const auto &s : spins) {
        GtkSpinButton *spin = GTK_SPIN_BUTTON(lookup_widget(w, s.name));
        GtkAdjustment *adj = gtk_spin_button_get_adjustment(spin);
        EXPECT_DOUBLE_EQ(adj->lower, s.lower) << s.name;
        EXPECT_DOUBLE_EQ(adj->upper, s.upper) << s.name;
        EXPECT_DOUBLE_EQ(adj->step_increment, s.step) << s.name;
        EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(spin), s.value) << s.name;
        EXPECT_EQ(gtk_spin_button_get_digits(spin), s.digits) << s.name;
    }
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(lookup_widget(w, "file_dpi_spinbutton")), 5000);
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(lookup_widget(w, "file_dpi_spinbutton"))), 1000);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(lookup_widget(w, "detect_holes_checkbutton"))));
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(lookup_widget(w, "fixed_hole_checkbutton"))));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(lookup_widget(w, "apply_button"))), "Scan");
    gtk_widget_destroy(w);
}
