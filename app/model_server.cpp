// The model-server list client and its construction from the preferences.
#include "model_server.h"

#include "prefs.h"
#include "shell.h"
#include "shell_globals.h"
#include "storable_libxml_http.h"

// Builds, empties and replaces the one client held in model_server. Null texts become empty
// strings here, since std::string cannot be built from a null pointer.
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

void VModelServerClient::clear()
{
    // Each removeNode shortens the list and hands back the record, which is then deleted, so the
    // loop ends with an empty list.
    while (entries.count > 0)
        delete static_cast<storable *>(entries.removeNode(entries.first));
    // Frees the list cells only; the texts went with the entries.
    g_list_free(model_names);
    model_names = nullptr;
}

void create_model_server()
{
    // The pointer is cleared too, so it never names the deleted client while the new one is built.
    delete model_server;
    model_server = nullptr;
    auto *client = new VModelServerClient(prefs ? prefs->userver_url.c_str() : "", host_name);
    std::string url = client->server_url + "/model";
    client->connection = new storable_libxml_http(url.c_str());
    model_server = client;
}
