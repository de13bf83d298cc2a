// The model-server client and the File menu's server commands.
#include "model_server.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>

#include "callbacks.h"
#include "cam_model.h"
#include "canvas_events.h"
#include "frame.h"
#include "http_client.h"
#include "interface.h"
#include "intl.h"
#include "model.h"
#include "model_files.h"
#include "model_io.h"
#include "prefs.h"
#include "prompts.h"
#include "shell.h"
#include "shell_globals.h"
#include "storable_libxml_http.h"
#include "support.h"
#include "undo.h"

// Keeps one client for the model server and drives login, download and upload from the menu and
// dialog handlers. Server commands first pass through wait_for_login, which loops on GTK events
// until the login window closes. A download fills the client's entries, shows their names in a
// dialog and hands the chosen name to open_model, after which the entries are dropped. An upload
// posts the current model through a request of its own and stores the resulting id in
// current_model->server_id, so that the next upload updates instead of adding. Handlers share the
// two kept dialogs, chosen_server_model and the credentials in prefs.
char *chosen_server_model = nullptr;
GtkWidget *login_dialog = nullptr;
GtkWidget *server_models_dialog = nullptr;

namespace {

// A model uploaded as new whose id the server did not name and whose
// reference it lists more than once: its next upload would have to guess
// which one to update, so it is refused.
const int SERVER_ID_UNKNOWN = -2;


// The name is allocated with strdup, so it is released with free and not g_free. Setting the
// pointer to null makes repeated calls harmless.
void forget_chosen_model()
{
    free(chosen_server_model);
    chosen_server_model = nullptr;
}

// Clears the password from memory: it is kept only while the user is
// logged in.
void forget_password()
{
    if (!prefs)
        return;
    std::fill(prefs->password.begin(), prefs->password.end(), '\0');
    prefs->password.clear();
    prefs->logged_in = false;
}

// Runs the login and waits while its window is shown.  True when the user
// is logged in afterwards.
bool wait_for_login()
{
    if (!prefs)
        return false;
    if (prefs->logged_in)
        return true;
    // Only opens the window and returns; the loop below keeps GTK events running so that the user
    // can answer it.
    on_login_activate(nullptr, nullptr);
    // A rejected login shows the window again before its handler returns, so this loop sees it
    // visible and goes on waiting. It ends once the window stays hidden, whether the login
    // succeeded or the user closed it.
    while (login_dialog && gtk_widget_get_visible(login_dialog))
        gtk_main_iteration();
    if (!prefs->logged_in)
        show_info(_("Not logged into the model server."));
    return prefs->logged_in;
}

}  // namespace

// ---------------------------------------------------------------- VModelName

storableClass VModelName::record("cg.model", VModelName::create);

// Called through the class record when a document names a "cg.model" object; fetchList later
// recognises the result by its dynamic type.
storable *VModelName::create()
{
    return new VModelName;
}

VModelName::VModelName() : server_id(0), name(nullptr)
{
    // Model files are written from every live object whose save flag is set, so the flag must be 0
    // or list entries would end up in the user's document.
    save_flag = 0;
}

VModelName::~VModelName()
{
    free(name);
}

// An empty attribute list, as entries are only read.
storable_attr_list *VModelName::save()
{
    return new storable_attr_list;
}

// Takes the name from the attributes but the id from the object's own number in the list document.
// Without a name attribute the name keeps its former value, null for a fresh entry, and the id is
// still set.
void VModelName::load(storable_attr_list *attributes)
{
    std::string text;
    if (attributes && attributes->getString("name", text)) {
        // The old text goes first so that a second load does not leak it.
        free(name);
        name = strdup(text.c_str());
    }
    server_id = documentId();
}

// ---------------------------------------------------------------- the client

VModelServerClient::VModelServerClient(const char *url, const char *workplace_name)
    : model_names(nullptr), connection(nullptr), server_url(url ? url : ""),
      workplace(workplace_name ? workplace_name : ""), entries(0)
{
}

VModelServerClient::~VModelServerClient()
{
    delete connection;
    connection = nullptr;
    clear();
}

// Empties both lists together, because the names in model_names are the entries' own texts.
// Pointers taken from an earlier fetchList are invalid afterwards.
void VModelServerClient::clear()
{
    while (entries.count > 0)
        delete static_cast<storable *>(entries.removeNode(entries.first));
    // Frees the list nodes only; the texts went with the entries above.
    g_list_free(model_names);
    model_names = nullptr;
}

// Sends the list query and moves the objects read from the connection into entries. The former
// list is dropped before the request, so a failure leaves the client empty and not with outdated
// names.
GList *VModelServerClient::fetchList()
{
    clear();
    last_error.clear();
    if (!connection)
        return nullptr;
    // The transport escapes every key and value of the query.
    int read = connection->loadQuery("action", "list", "workplace", workplace.c_str(), "state", "0", nullptr);
    bool accepted = read && connection->statusCode() >= 200 && connection->statusCode() <= 299;
    // The loop empties objects_read even after a refused request, so nothing is left over for the
    // next reply. Objects that are no model entry are deleted, the others change owner to entries.
    col_list &objects = connection->objects_read;
    while (objects.count > 0) {
        storable *object = static_cast<storable *>(objects.removeNode(objects.first));
        auto *entry = dynamic_cast<VModelName *>(object);
        if (!accepted || !entry) {
            delete object;
            continue;
        }
        entries.append(entry);
        // An entry without a name stays in entries but is not offered for choice. If no entry has
        // a name, the result is null, which callers treat as a failed list.
        if (entry->name)
            model_names = g_list_append(model_names, entry->name);
    }
    // strcmp order is by byte value, so "Zeta" comes before "alpha".
    model_names = g_list_sort(model_names, reinterpret_cast<GCompareFunc>(strcmp));
    return model_names;
}

int VModelServerClient::findModelId(const char *name) const
{
    if (!name || entries.count == 0)
        return -1;
    // The search does not stop at a match, so with ids 4 and 9 under the same name the result is
    // 9. Callers that must not guess ask countModels first.
    int id = -1;
    col_node *node = entries.first;
    for (int i = 0; i < entries.count; ++i, node = node->next) {
        auto *entry = static_cast<VModelName *>(node->data);
        if (entry->name && !strcmp(entry->name, name))
            id = entry->server_id;
    }
    return id;
}

int VModelServerClient::countModels(const char *name) const
{
    int n = 0;
    col_node *node = entries.first;
    for (int i = 0; name && i < entries.count; ++i, node = node->next) {
        auto *entry = static_cast<VModelName *>(node->data);
        if (entry->name && !strcmp(entry->name, name))
            ++n;
    }
    return n;
}

// Sends a request without any query, using the credentials set beforehand, and judges it by the
// status alone. Objects that came with the reply are discarded so that they cannot mix with a
// later list.
bool VModelServerClient::probe()
{
    last_error.clear();
    if (!connection)
        return false;
    connection->loadQuery(nullptr);
    connection->deleteReadObjects();
    return connection->statusCode() == 404;
}

// With id 7 the result is server_url followed by "/model/updateRaw?workplace=HOST&model=7"; with 0
// or a negative id it is "/model/putRaw?workplace=HOST", without a model argument.
std::string VModelServerClient::uploadUrl(int id) const
{
    std::string url = server_url + "/model/";
    url += id > 0 ? "updateRaw" : "putRaw";
    url += "?workplace=";
    url += url_escape(workplace.c_str());
    if (id > 0)
        url += "&model=" + std::to_string(id);
    return url;
}

// The global is null while the new client is built, so it never points at the deleted one. Without
// a server URL the client exists but has no connection, and its requests then fail with "No Server
// Connection".
void create_model_server()
{
    delete model_server;
    model_server = nullptr;
    auto *client = new VModelServerClient(prefs ? prefs->userver_url.c_str() : "", host_name);
    if (!client->server_url.empty()) {
        std::string url = client->server_url + "/model";
        client->connection = new storable_libxml_http(url.c_str());
    }
    model_server = client;
    // The hook is installed once and reads model_server at each call, so it keeps working after
    // the client is replaced. An already installed hook is left alone.
    if (find_server_model_id == nullptr)
        find_server_model_id = [](const char *name) { return model_server ? model_server->findModelId(name) : -1; };
}

void set_server_credentials()
{
    storable_libxml_http::setCredentials(prefs ? prefs->username.c_str() : "", prefs ? prefs->password.c_str() : "");
}

std::string request_error_text(storable_libxml_http *http)
{
    if (!http)
        return _("No Server Connection");
    // An unreachable server is tested first because there is no reply whose status could explain
    // the failure.
    if (http->client && http->client->unreachable) {
        // The address only: a user or password written into the URL stays
        // out of the message.
        gchar *text = g_strdup_printf(_("Cannot connect to the model server %s"),
                                      minihttp_server_address(http->url()).c_str());
        std::string out = text;
        g_free(text);
        return out;
    }
    return http->statusText(nullptr);
}

// last_error comes before the connection's status because an upload uses a separate request, whose
// failure the connection knows nothing about.
std::string server_error_text()
{
    if (!model_server || !model_server->connection)
        return _("No Server Connection");
    if (!model_server->last_error.empty())
        return model_server->last_error;
    return request_error_text(model_server->connection);
}

namespace {

// The server's answer as an XML document of objects (root "storable-file"),
// or null when it is none.  The caller frees it.
xmlDocPtr read_upload_answer(const std::string &answer)
{
    if (answer.empty())
        return nullptr;
    // XML_PARSE_NONET keeps the parser from fetching anything over the network; the other two
    // flags silence its messages, since an answer that is not XML is an expected case here.
    xmlDocPtr doc = xmlReadMemory(answer.data(), static_cast<int>(answer.size()), "upload reply", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (doc && (!root || xmlStrcmp(root->name, BAD_CAST "storable-file"))) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

}  // namespace

bool upload_answer_readable(const std::string &answer)
{
    xmlDocPtr doc = read_upload_answer(answer);
    // xmlFreeDoc accepts null, so both outcomes pass through here.
    xmlFreeDoc(doc);
    return doc != nullptr;
}

// Looks through the root's direct children and stops at the first "cg.model" object with a usable
// id. An unreadable answer and one without such an object both give 0.
int uploaded_model_id(const std::string &answer)
{
    xmlDocPtr doc = read_upload_answer(answer);
    if (!doc)
        return 0;
    int id = 0;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    for (xmlNodePtr node = root ? root->children : nullptr; node && id == 0; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST "object"))
            continue;
        xmlChar *cls = xmlGetProp(node, BAD_CAST "class");
        xmlChar *ident = xmlGetProp(node, BAD_CAST "id");
        if (cls && ident && !xmlStrcmp(cls, BAD_CAST "cg.model")) {
            char *end = nullptr;
            long value = strtol(reinterpret_cast<const char *>(ident), &end, 10);
            // The whole attribute must be a number: "12" gives 12, while "12x", an empty text, "0"
            // and "-3" are passed over. The upper limit of 2^30 makes the cast to int lossless.
            if (end && !*end && value > 0 && value < (1L << 30))
                id = static_cast<int>(value);
        }
        xmlFree(cls);
        xmlFree(ident);
    }
    xmlFreeDoc(doc);
    return id;
}

// ---------------------------------------------------------------- login

void on_login_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // Opening the login already logs the user out, and the cleared credentials are passed on at
    // once, so cancelling the window leaves no old login in use.
    forget_password();
    set_server_credentials();
    // The dialog is built once and kept, so its labels and entries are set again at every showing.
    if (!login_dialog)
        login_dialog = create_login_dialog();
    GtkWidget *server_name = lookup_widget(login_dialog, "server_name");
    GtkWidget *username = lookup_widget(login_dialog, "username_entry");
    GtkWidget *password = lookup_widget(login_dialog, "password_entry");
    if (!server_name || !username || !password) {
        log_printf("Error: Cannot find login dialog items !\n");
        exit(1);
    }
    gchar *label = g_strdup_printf(_("Login into server: %s"), model_server ? model_server->server_url.c_str() : "");
    gtk_label_set_text(GTK_LABEL(server_name), label);
    g_free(label);
    gtk_entry_set_text(GTK_ENTRY(username), prefs ? prefs->username.c_str() : "");
    gtk_entry_set_text(GTK_ENTRY(password), "");
    gtk_widget_grab_focus(username);
    gtk_widget_show(login_dialog);
    if (main_window)
        gtk_window_set_transient_for(GTK_WINDOW(login_dialog), GTK_WINDOW(main_window));
    gtk_window_set_keep_above(GTK_WINDOW(login_dialog), TRUE);
}

void on_login_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!login_dialog || !prefs)
        return;
    gtk_widget_hide(login_dialog);
    GtkWidget *username = lookup_widget(login_dialog, "username_entry");
    GtkWidget *password = lookup_widget(login_dialog, "password_entry");
    prefs->username = username ? gtk_entry_get_text(GTK_ENTRY(username)) : "";
    prefs->password = password ? gtk_entry_get_text(GTK_ENTRY(password)) : "";
    // The entry forgets the typed password as soon as it is read.
    if (password)
        gtk_entry_set_text(GTK_ENTRY(password), "");
    // Provisional until the probe answers; a refusal resets it through on_login_activate. An empty
    // password does not count as logged in.
    prefs->logged_in = !prefs->password.empty();
    // Must come before the probe, which is sent with these credentials.
    set_server_credentials();
    if (model_server && model_server->probe())
        return;
    std::string text = server_error_text();
    // The message is shown as the server put it.
    std::string message = "Login Error: " + text + " !";
    show_message(message.c_str(), 0);
    // Clears the refused password and shows the window again, which also keeps wait_for_login
    // waiting.
    on_login_activate(nullptr, nullptr);
}

void on_password_entry_activate(GtkEntry *entry, gpointer user_data)
{
    on_login_ok_button_clicked(nullptr, nullptr);
}

void on_logout_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    forget_password();
    set_server_credentials();
}

// ---------------------------------------------------------------- download

void on_download_from_server_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!wait_for_login())
        return;
    // The names belong to the client and last until its next clear; the list store below takes its
    // own copies of them.
    GList *names = model_server ? model_server->fetchList() : nullptr;
    if (!names) {
        gchar *text = g_strdup_printf(_("Cannot read models list: %s !"), server_error_text().c_str());
        show_message(text, 0);
        g_free(text);
        return;
    }
    GtkListStore *store = nullptr;
    // Signals, column and store are set up only when the dialog is first created. Doing this at
    // every download would add a second column and call the handlers several times.
    if (!server_models_dialog) {
        server_models_dialog = create_server_models_dialog();
        GtkWidget *list = lookup_widget(server_models_dialog, "server_models_list");
        GtkWidget *open = lookup_widget(server_models_dialog, "server_models_open");
        if (!list || !open || !lookup_widget(server_models_dialog, "server_name_label")) {
            log_printf("Error: Cannot find server models dialog items !\n");
            exit(1);
        }
        // The Open button is passed as user data, so that a double click on a row acts like
        // pressing it.
        g_signal_connect(list, "row-activated", G_CALLBACK(on_server_models_list_row_activated), open);
        GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list));
        gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
        g_signal_connect(selection, "changed", G_CALLBACK(on_server_models_list_selection_changed), nullptr);
        store = gtk_list_store_new(1, G_TYPE_STRING);
        // Names come from the server: shown as plain text, never as markup.
        GtkCellRenderer *renderer = gtk_cell_renderer_text_new();
        GtkTreeViewColumn *column =
            gtk_tree_view_column_new_with_attributes(_("Models"), renderer, "text", 0, nullptr);
        gtk_tree_view_append_column(GTK_TREE_VIEW(list), column);
        gtk_tree_view_set_model(GTK_TREE_VIEW(list), GTK_TREE_MODEL(store));
        // The tree view holds its own reference, so the store now lives as long as the view uses
        // it.
        g_object_unref(store);
    }
    GtkWidget *list = lookup_widget(server_models_dialog, "server_models_list");
    store = GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(list)));
    gtk_list_store_clear(store);
    GtkWidget *server_label = lookup_widget(server_models_dialog, "server_name_label");
    gtk_label_set_text(GTK_LABEL(server_label), model_server->server_url.c_str());
    for (GList *n = names; n; n = n->next) {
        GtkTreeIter iter;
        gtk_list_store_append(store, &iter);
        gtk_list_store_set(store, &iter, 0, static_cast<const char *>(n->data), -1);
    }
    // Done after the store was refilled, so that the dialog starts without a choice from an
    // earlier showing.
    forget_chosen_model();
    gtk_widget_show(server_models_dialog);
    if (main_window)
        gtk_window_set_transient_for(GTK_WINDOW(server_models_dialog), GTK_WINDOW(main_window));
    gtk_window_set_keep_above(GTK_WINDOW(server_models_dialog), TRUE);
}

// Runs whenever the selection changes, including to nothing; the old choice is dropped first, so
// chosen_server_model is null when no row is selected.
void on_server_models_list_selection_changed(GtkTreeSelection *selection, gpointer user_data)
{
    forget_chosen_model();
    GtkTreeModel *model = nullptr;
    GtkTreeIter iter;
    if (selection && gtk_tree_selection_get_selected(selection, &model, &iter)) {
        gchar *name = nullptr;
        gtk_tree_model_get(model, &iter, 0, &name, -1);
        chosen_server_model = name ? strdup(name) : nullptr;
        g_free(name);
    }
}

void on_server_models_list_row_activated(GtkTreeView *view, GtkTreePath *path, GtkTreeViewColumn *column,
                                         gpointer user_data)
{
    if (user_data)
        gtk_button_clicked(GTK_BUTTON(user_data));
}

void on_server_models_open_clicked(GtkButton *button, gpointer user_data)
{
    if (server_models_dialog)
        gtk_widget_hide(server_models_dialog);
    if (chosen_server_model) {
        // A copy is needed because forget_chosen_model frees the text that open_model is about to
        // receive.
        std::string name = chosen_server_model;
        forget_chosen_model();
        open_model(true, name.c_str());
    }
    // Only after open_model: the name is turned into an id through findModelId, which would find
    // nothing in an emptied list.
    if (model_server)
        model_server->clear();
}

void on_button42_clicked(GtkButton *button, gpointer user_data)
{
    if (server_models_dialog)
        gtk_widget_hide(server_models_dialog);
    if (model_server)
        model_server->clear();
}

// ---------------------------------------------------------------- upload

bool upload_current_model()
{
    if (!current_model)
        return false;
    VModel *model = current_model->model;
    // A model without a reference, or with the bare "*", is refused, because the reference is what
    // identifies a new upload in the server's list.
    if (!model || !model->reference || !strcmp(model->reference, "*")) {
        show_message(_("Model reference not yet defined !"), 0);
        return false;
    }
    // Comes before anything is changed, so declining leaves the document and its undo history as
    // they were.
    if (prefs && prefs->check_consistency) {
        const char *problem = check_model();
        if (problem) {
            show_message(problem, 0);
            if (ask_question(_("Model has errors! Save anyway ?"), false) != QUESTION_YES)
                return false;
        }
    }
    if (current_model->server_id == SERVER_ID_UNKNOWN) {
        gchar *text = g_strdup_printf(
            _("The server lists several models named '%s': download the one to update and upload it again !"),
            model->reference);
        show_message(text, 0);
        g_free(text);
        return false;
    }
    // From here on the undo history is gone; both ways out at the end start a new one with an
    // unlabelled snapshot of the current part.
    clear_undo_list();
    add_lost_lines_part();
    if (!current_part) {
        show_info(_("There is no part to upload !"));
        return false;
    }
    set_current_handler(nullptr, nullptr, false);
    storable::renumberAll();
    current_part->selection.clear();
    model_server->last_error.clear();

    bool accepted = false;
    if (model_server->connection) {
        int id = current_model->server_id;
        std::string url = model_server->uploadUrl(id);
        // A request of its own, since the client's connection is bound to the "/model" address
        // used for lists and probes.
        storable_libxml_http upload(url.c_str());
        bool written = write_model_document(&upload) && upload.statusCode() >= 200 && upload.statusCode() <= 299;
        if (written && !upload.reply.empty() && !upload_answer_readable(upload.reply)) {
            // A reply that is not the server's document: nothing says the
            // model was stored.  An empty reply is the server's plain yes:
            // the status alone tells that the write was accepted.
            written = false;
            // Replaces the success status, so that the error text taken below does not describe an
            // accepted request.
            upload.client->status = MINIHTTP_INVALID_REPLY;
        }
        if (written) {
            accepted = true;
            // An update keeps its id; only a new upload has to learn one.
            if (id <= 0) {
                // The id under which the server keeps the new model: the one
                // its answer names, else the only listed model of that
                // reference.
                int new_id = uploaded_model_id(upload.reply);
                if (new_id <= 0) {
                    model_server->fetchList();
                    int listed = model_server->countModels(model->reference);
                    // One listed model gives its id; several give SERVER_ID_UNKNOWN, which blocks
                    // the next upload; none gives -1, so the next upload is again a new model.
                    new_id = listed == 1 ? model_server->findModelId(model->reference)
                                         : (listed > 1 ? SERVER_ID_UNKNOWN : -1);
                    model_server->clear();
                }
                current_model->server_id = new_id;
                // The key takes only real ids; both negative markers become 0.
                model->key = new_id > 0 ? new_id : 0;
            }
        } else {
            // The request ends with this block, so its error text is saved for server_error_text.
            model_server->last_error = request_error_text(&upload);
        }
    }
    if (accepted) {
        // Only an accepted upload settles the placeholder part and clears the modified mark; after
        // a failure the model still counts as it did before.
        keep_start_part();
        current_model->modified = false;
        queue_canvas_redraw();
        push_undo_snapshot(current_part, "");
        update_undo_redo_widgets();
        return true;
    }
    gchar *text = g_strdup_printf(_("Upload error: %s !"), server_error_text().c_str());
    show_message(text, 0);
    g_free(text);
    queue_canvas_redraw();
    if (current_part) {
        push_undo_snapshot(current_part, "");
        update_undo_redo_widgets();
    }
    return false;
}

void on_upload_to_server_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!wait_for_login())
        return;
    upload_current_model();
}
