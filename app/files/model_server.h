// The model-server client: login and logout, the list of the models stored
// for this machine (the "workplace"), downloading one of them and uploading
// the current model, as a new model or as an update of the one it came
// from.  One client lives in model_server; it is rebuilt whenever the
// server URL preference changes.
#ifndef QUENDAL_APP_MODEL_SERVER_H
#define QUENDAL_APP_MODEL_SERVER_H

#include <glib.h>
#include <gtk/gtk.h>

#include <string>

#include "containers.h"
#include "storable.h"

class storable_libxml_http;

// One entry of the server's model list ("cg.model"): read, never written.
class VModelName : public storable {
public:
    static storableClass record;
    static storable *create();

    int server_id;  // the entry's id in the list document
    char *name;     // null until loaded

    VModelName();
    ~VModelName() override;
    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
};

class VModelServerClient {
public:
    GList *model_names;                // names of the last list, strcmp order (texts owned by the entries)
    storable_libxml_http *connection;  // owned; on server_url + "/model"
    std::string server_url;            // the preference userver_url
    std::string workplace;             // this machine's host name
    std::string last_error;            // empty when none
    col_list entries;                  // the model entries of the last list reply, owned

    // A client for the server URL and workplace, with no names, no entries
    // and no error yet.
    VModelServerClient(const char *url, const char *workplace_name);
    // Releases the connection, the entries and the name list.
    ~VModelServerClient();
    VModelServerClient(const VModelServerClient &) = delete;
    VModelServerClient &operator=(const VModelServerClient &) = delete;

    // Deletes the list entries and frees the name list.
    void clear();
    // Asks the server for the models of the workplace.  The sorted names
    // (owned by the client), or null when the request failed or listed
    // nothing.
    GList *fetchList();
    // The server id of the last listed entry with the name; -1 when none.
    int findModelId(const char *name) const;
    // How many listed entries carry the name.
    int countModels(const char *name) const;

    // The login probe: true when the server answered it as a login
    // (404); otherwise last_error says why.
    bool probe();
    // The URL an upload is posted to: a new model (id 0 or less) or an
    // update of the model with that id; the workplace escaped.
    std::string uploadUrl(int id) const;
};

// Replaces model_server by a new client built from the current preferences
// (userver_url) and host_name; the old client and its connection go first.
void create_model_server();

// Sets the credentials of every later request from the preferences
// (username, password).
void set_server_credentials();

// The text a failed server command shows: the client's last error, else the
// connection's status text, else "No Server Connection".
std::string server_error_text();

// The text of a request's failure: "Cannot connect to the model server"
// with the server's address (never its user or password) when no server
// was reached, else the status text; "No Server Connection" without one.
std::string request_error_text(storable_libxml_http *http);

// True when the server's answer to an upload is an object document.  With
// a status of 200 to 299 the upload counts as stored when the answer is
// empty or such a document; an answer of anything else fails it.
bool upload_answer_readable(const std::string &answer);
// The id a new upload got, from the server's answer: the id of the
// "cg.model" entry the answer names; 0 when it names none.
int uploaded_model_id(const std::string &answer);

// The name chosen in the server models list (null when none).
extern char *chosen_server_model;
// The kept dialogs of the client (null until first used).
extern GtkWidget *login_dialog;
extern GtkWidget *server_models_dialog;

// Uploads the current model (what File > Upload to server does after the
// login): true when the server accepted it.  Every failure is shown.
bool upload_current_model();

#endif
