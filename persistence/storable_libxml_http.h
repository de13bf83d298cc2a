// The HTTP document transport: a document read from a URL with GET (and an
// escaped query) and written to it with POST, through the small HTTP client.
#ifndef QUENDAL_STORABLE_LIBXML_HTTP_H
#define QUENDAL_STORABLE_LIBXML_HTTP_H

#include <string>

#include "http_client.h"
#include "storable_io.h"

class storable_libxml_http : public storable_libxml {
public:
    minihttp *client;
    // The method a written document is sent with (POST).
    int send_method;
    // The body of the server's answer to the last document written (empty
    // when it sent none).
    std::string reply;

    // The transport for url; the user agent of every request becomes the
    // application name (storable_app_name), which must be set before.
    explicit storable_libxml_http(const char *url);
    ~storable_libxml_http() override;
    storable_libxml_http(const storable_libxml_http &) = delete;
    storable_libxml_http &operator=(const storable_libxml_http &) = delete;

    // The query of the next read from the attributes' names and values, in
    // list order (the list's cursor ends on its first attribute).
    void setQueryFromAttributes(storable_attr_list *attributes);
    // Sets the query from the pairs key, value, ..., null (at most 127
    // pairs) and reads the document: 1 when it was read, else 0.
    int loadQuery(const char *key, ...) __attribute__((sentinel));
    // Fetches and reads the document (ids rebased): 1 or 0.
    int load();
    // The process-wide Basic credentials of every later request.
    static void setCredentials(const char *user, const char *password);
    // The status of the last request (0 without a client).
    int statusCode();
    // The prefix (when given) followed by the text of the last status, at
    // most 255 characters, in a buffer shared by all calls.
    const char *statusText(const char *prefix);

    // The URL of the client (null without one), and its replacement.
    const char *url() const { return client ? client->url : nullptr; }
    void setUrl(const char *new_url)
    {
        if (client)
            client->setUrl(new_url);
    }

    void beginRead() override;
    void endWrite() override;
};

#endif
