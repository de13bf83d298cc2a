// The model-server list client: the HTTP document on the server's "/model"
// URL through which models are listed, downloaded and uploaded, and what
// the last list reply held.  One client lives in model_server; it is
// rebuilt whenever the server URL preference changes.
#ifndef QUENDAL_APP_MODEL_SERVER_H
#define QUENDAL_APP_MODEL_SERVER_H

#include <glib.h>

#include <string>

#include "containers.h"

class storable_libxml_http;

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
};

// Replaces model_server by a new client built from the current preferences
// (userver_url) and host_name; the old client and its connection go first.
void create_model_server();

#endif
