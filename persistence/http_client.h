// The small HTTP client through which the programs reach the model server:
// GET with an escaped query, POST of a document text, Basic authorization and
// the user-agent line of every request, and the status texts shown to users.
// Built on libcurl, so https:// URLs work as well as http://.
#ifndef QUENDAL_HTTP_CLIENT_H
#define QUENDAL_HTTP_CLIENT_H

#include <cstdarg>
#include <cstddef>
#include <string>

// Request methods by number.
enum {
    MINIHTTP_NONE = 0,
    MINIHTTP_GET = 1,
    MINIHTTP_POST = 2,
    MINIHTTP_PUT = 3
};

// Statuses the client gives itself when no usable HTTP status came back.
enum {
    // The server could not be reached after every attempt.
    MINIHTTP_NO_CONNECTION = 408,
    // The URL cannot be used at all (malformed, or a scheme other than http
    // and https).
    MINIHTTP_BAD_URL = -1,
    // The reply was larger than minihttp_max_reply_size.
    MINIHTTP_REPLY_TOO_LARGE = -2,
    // The connection broke before the whole reply had arrived.
    MINIHTTP_INCOMPLETE_REPLY = -3,
    // The reply arrived whole but is not a readable object document (set by
    // the document transport).
    MINIHTTP_INVALID_REPLY = -4
};

// The user-agent text of every request: "minihttp" at start, the application
// name once a storable_libxml_http has been made.
extern char minihttp_user_agent[256];
// The Base64 text of the process-wide credentials, or null.
extern char *minihttp_authorization;
// Method names by number: "NONE", "GET", "POST", "PUT".
extern const char *const minihttp_methods[4];
// Content types; requests send the first.
extern const char *const minihttp_content_types[3];
// Upper bound of a reply body (256 MiB unless changed).
extern size_t minihttp_max_reply_size;
// Connection attempts of a request that cannot connect.
extern const int minihttp_connect_attempts;

class minihttp {
public:
    char *url;
    // The escaped query of the next GET, or null.  Every request clears it.
    char *query;
    // What the next POST sends (not owned) and its length (0: text length).
    const char *body;
    size_t body_length;
    // Status of the last request; 0 before any and after a request that
    // could not be started.
    int status;
    // Connection attempts made by the last request (for diagnostics).
    int attempts;
    // The last request reached no server at all (its status is then
    // MINIHTTP_NO_CONNECTION, which a server's own 408 is not).
    bool unreachable;

    explicit minihttp(const char *url);
    ~minihttp();
    minihttp(const minihttp &) = delete;
    minihttp &operator=(const minihttp &) = delete;

    void setUrl(const char *url);
    // Process-wide Basic credentials of every later request; a null user or
    // password removes them.  They are sent only to the scheme, host and
    // port of the URL a request is made to, never to another server that a
    // redirect names.
    static void setCredentials(const char *user, const char *password);
    // Query from the pairs key, value, key, value, ... ended by a null.  A
    // null array leaves the query as it is; a null first key or value gives
    // the empty query (the URL followed by "?").
    void setQuery(const char *const *pairs);
    // The same from a variable argument list of pairs ended by a null, and
    // from the pairs given directly.
    void setQueryV(va_list pairs);
    void setQueryPairs(const char *key, ...) __attribute__((sentinel));

    // Makes the request (1 GET, 2 POST) and reads the whole reply.  True when
    // a reply came back (whatever its status); the body then belongs to the
    // caller (free()), ended by a NUL byte.  The query is cleared either way.
    bool request(int method, char **reply, size_t *reply_length);
    // request, handing out the reply body; body and length are left as they
    // were when no reply came.
    void fetch(char **reply, size_t *reply_length, int method);
    // Sends body with the method (POST) and returns the reply body (free())
    // or null.  length 0 means the text length of body.
    char *post(const char *body, int method, size_t length = 0);

    // Makes the request and writes the reply body to a file in 64 KB
    // pieces.  1 when the file could be opened and written.
    int fetchToFile(const char *path, int method);

    // The text of the last status, in a buffer shared by all calls.
    const char *statusText();
    bool succeeded() const { return status >= 200 && status <= 299; }
};

// The text with every byte outside the unreserved characters of URLs
// (letters, digits, "-", ".", "_", "~") written as "%" and two upper-case
// hexadecimal digits.  In a buffer shared by all calls, valid until the next.
const char *url_escape(const char *text);
// RFC 4648 Base64 with "=" padding, in a buffer shared by all calls.
const char *base64_encode(const char *text);
// libxml2's generic error function of every program that talks HTTP.
void xml_error_handler(void *context, const char *message, ...);

// The server part of a URL as "scheme://host:port" (the default port of the
// scheme when none is given): no user, password, path or query.  Empty when
// the URL cannot be parsed.
std::string minihttp_server_address(const char *url);

// True when both URLs name the same scheme, host and port (the default port
// of the scheme when none is given); false when either cannot be parsed.
bool minihttp_same_server(const char *a, const char *b);

#endif
