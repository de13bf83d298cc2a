/*
 * Performs one HTTP GET or POST at a time through libcurl and hands the reply body to the caller
 * as an allocated buffer ended by a NUL. request builds the target from the client's URL and
 * pending query, then calls exchange, which runs a single transfer on a fresh handle, inside two
 * loops: the inner one repeats failed connections, the outer one follows the redirects of a GET.
 * The outcome is left in status, as the server's code or one of the MINIHTTP values. The
 * credentials and the helpers' text buffers are shared by all clients in the process, so the text
 * from url_escape or base64_encode lasts only until the same function is called again.
 */
#include "http_client.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

char minihttp_user_agent[256] = "minihttp";
char *minihttp_authorization = nullptr;
const char *const minihttp_methods[4] = {"NONE", "GET", "POST", "PUT"};
const char *const minihttp_content_types[3] = {"text/plain", "text/html", "text/xml"};
// 268435456 bytes. request copies it into the sink, so a new value counts from the next request
// on.
size_t minihttp_max_reply_size = static_cast<size_t>(256) << 20;
// Counts the first try as well, and starts afresh for each URL of a redirect chain.
const int minihttp_connect_attempts = 4;

namespace {

bool first_construction = true;
// Redirects a GET follows before it gives up with the redirect's status.
const int max_redirects = 10;
// Seconds to wait for a connection, and for a stalled transfer to move.
const long connect_timeout = 60;
const long stall_timeout = 60;

std::string escape_buffer;
std::string base64_buffer;
std::string status_buffer;

// Null stays null and a failed allocation throws, so a null result can only mean a null argument.
// The copy is released with free.
char *copy_text(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    char *copy = static_cast<char *>(malloc(n + 1));
    if (!copy)
        throw std::bad_alloc();
    memcpy(copy, text, n + 1);
    return copy;
}

void forget_authorization()
{
    if (minihttp_authorization) {
        // The credentials do not outlive their use in freed memory.
        volatile char *p = minihttp_authorization;
        // Writing through a volatile pointer keeps the compiler from dropping stores into memory
        // that is about to be freed.
        while (*p)
            *p++ = 0;
        free(minihttp_authorization);
    }
    minihttp_authorization = nullptr;
}

// The reply body, gathered in one growing buffer up to the bound.
struct reply_sink {
    char *data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    // Counts body bytes only; the buffer may be one byte larger for the closing NUL.
    size_t limit = 0;
    // libcurl reports a transfer ended by the callback as a mere write error, so this flag and the
    // next keep the real reason for request.
    bool too_large = false;
    bool out_of_memory = false;

    ~reply_sink() { free(data); }
    void reset()
    {
        // The buffer and its capacity stay, so another attempt or the next redirect reuses the
        // memory.
        length = 0;
        too_large = out_of_memory = false;
    }
    // Hands the data out, ended by a NUL byte; the caller frees it.
    char *release()
    {
        // receive always leaves room for the NUL, so this is for a reply without a body: the
        // caller then gets an empty string rather than null.
        if (!data || capacity <= length) {
            char *grown = static_cast<char *>(realloc(data, length + 1));
            if (!grown)
                return nullptr;
            data = grown;
        }
        data[length] = '\0';
        char *out = data;
        // Ownership has passed to the caller, so the destructor must find null here.
        data = nullptr;
        capacity = length = 0;
        return out;
    }
};

// The write callback given to libcurl: any return value other than the number of bytes offered
// makes libcurl abort the transfer.
size_t receive(char *ptr, size_t size, size_t count, void *user)
{
    reply_sink *sink = static_cast<reply_sink *>(user);
    size_t n = size * count;
    // Compared by subtraction so that the sum cannot wrap, and the first test keeps limit - n from
    // going below zero. With a limit of 100, 90 bytes held and 20 arriving, 90 > 80 refuses the
    // piece.
    if (n > sink->limit || sink->length > sink->limit - n) {
        sink->too_large = true;
        return 0;  // ends the transfer
    }
    if (sink->length + n + 1 > sink->capacity) {
        // Starts at 64 KB plus one and doubles: with 65536 bytes held and 16384 arriving, 81921
        // are needed and 65537 grows to 131074.
        size_t wanted = std::max<size_t>(sink->capacity ? sink->capacity : 65537, 65537);
        while (wanted < sink->length + n + 1)
            wanted = wanted > sink->limit ? sink->length + n + 1 : wanted * 2;
        // The cut never goes below what is needed, since the check above ensures that length + n
        // is at most the limit.
        wanted = std::min(wanted, sink->limit + 1);
        // Kept in a separate pointer because a failed realloc leaves the old block allocated, and
        // the sink must still free it.
        char *grown = static_cast<char *>(realloc(sink->data, wanted));
        if (!grown) {
            sink->out_of_memory = true;
            return 0;
        }
        sink->data = grown;
        sink->capacity = wanted;
    }
    memcpy(sink->data + sink->length, ptr, n);
    sink->length += n;
    return n;
}

// The three parts that decide whether two URLs mean the same server, held in lower case so that
// plain comparison works.
struct server_name {
    std::string scheme;
    std::string host;
    std::string port;
};

// On false the fields may be partly filled, so callers must not use them.
bool parse_server(const char *url, server_name &out)
{
    if (!url || !*url)
        return false;
    CURLU *handle = curl_url();
    if (!handle)
        return false;
    // A URL without a scheme is accepted and libcurl guesses one. Schemes it does not support are
    // let through as well, which leaves it to web_scheme to turn them down.
    bool ok = curl_url_set(handle, CURLUPART_URL, url, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    const CURLUPart parts[3] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT};
    std::string *fields[3] = {&out.scheme, &out.host, &out.port};
    for (int i = 0; ok && i < 3; ++i) {
        char *text = nullptr;
        ok = curl_url_get(handle, parts[i], &text, CURLU_DEFAULT_PORT) == CURLUE_OK && text;
        if (ok) {
            *fields[i] = text;
            for (char &c : *fields[i])
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
        }
        curl_free(text);
    }
    curl_url_cleanup(handle);
    return ok;
}

}  // namespace

std::string minihttp_server_address(const char *url)
{
    server_name name;
    if (!parse_server(url, name))
        return std::string();
    // An IPv6 address keeps its brackets, as a URL writes it.
    std::string host = name.host;
    if (host.find(':') != std::string::npos && host[0] != '[')
        host = "[" + host + "]";
    return name.scheme + "://" + host + ":" + name.port;
}

namespace {

bool web_scheme(const char *url)
{
    server_name name;
    return parse_server(url, name) && (name.scheme == "http" || name.scheme == "https");
}

struct attempt_result {
    CURLcode code = CURLE_OK;
    long http_status = 0;
    // In microseconds; it stays zero when no connection was completed, which not_connected relies
    // on.
    curl_off_t connect_time = 0;
    std::string location;
};

// The connection itself could not be made, so nothing was sent: the one
// failure after which a request is tried again.
bool not_connected(const attempt_result &r)
{
    switch (r.code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        // A timeout may strike before or after the connection is made. A POST that connected and
        // then stalled has a connect time above zero and is not repeated, since the server may
        // already have acted on it.
        return r.http_status == 0 && r.connect_time == 0;
    default:
        return false;
    }
}

// A secure connection that could not be set up: no server was reached.
bool secure_channel_failed(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

// One exchange with one URL: never repeated, never redirected by libcurl.
attempt_result exchange(const std::string &target, int method, bool with_credentials, const char *body,
                        size_t length, reply_sink &sink)
{
    attempt_result result;
    CURL *curl = curl_easy_init();
    if (!curl) {
        // request reports this code as an incomplete reply, as none of its special cases matches
        // it.
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    struct curl_slist *headers = nullptr;
    // No "Expect: 100-continue": libcurl would send the body again after a
    // refusal of the expectation.
    headers = curl_slist_append(headers, "Expect:");
    if (method == MINIHTTP_POST) {
        // Replaces the form content type that libcurl would otherwise declare for a POST.
        std::string type = std::string("Content-Type: ") + minihttp_content_types[0];
        headers = curl_slist_append(headers, type.c_str());
    }
    std::string authorization;
    if (with_credentials && minihttp_authorization) {
        authorization = std::string("Authorization: Basic ") + minihttp_authorization;
        headers = curl_slist_append(headers, authorization.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects come back to request, which decides for each new URL whether the credentials may
    // go along.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, minihttp_user_agent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout);
    // Less than one byte a second for the whole stall time ends the transfer with a timeout. A
    // long transfer that keeps moving is not cut off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall_timeout);
    // Lets libcurl refuse a reply whose announced length is over the limit before the body is
    // read; receive still enforces it for replies that announce none. The test keeps the cast to a
    // signed type from overflowing.
    if (sink.limit < static_cast<size_t>(INT64_MAX))
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (method == MINIHTTP_POST) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // With the size given, the body may contain zero bytes. libcurl does not copy the body, so
        // it must stay in place until the transfer has ended.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body ? body : "");
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    result.code = curl_easy_perform(curl);
    // Read after a failure too, because not_connected judges a timeout by these two values.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.http_status);
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &result.connect_time);
    char *location = nullptr;
    // libcurl gives the redirect target as an absolute URL. The text belongs to the handle, so it
    // is copied before the cleanup.
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        result.location = location;
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    if (!authorization.empty())
        std::fill(authorization.begin(), authorization.end(), '\0');
    return result;
}

bool is_redirect(long status)
{
    // Other 3xx codes, such as 304, name no new place to fetch from and are handed to the caller
    // as they are.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// ---------------------------------------------------------------- helpers

const char *url_escape(const char *text)
{
    static const char hex[] = "0123456789ABCDEF";
    escape_buffer.clear();
    if (!text)
        return escape_buffer.c_str();
    // Read as unsigned bytes, so that values above 127 index the digit table properly. A space
    // becomes %20, and a letter of two UTF-8 bytes becomes two escapes.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        unsigned char c = *p;
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            escape_buffer += static_cast<char>(c);
        } else {
            escape_buffer += '%';
            escape_buffer += hex[c >> 4];
            escape_buffer += hex[c & 15];
        }
    }
    return escape_buffer.c_str();
}

const char *base64_encode(const char *text)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    base64_buffer.clear();
    if (!text)
        return base64_buffer.c_str();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    size_t n = strlen(text);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // Three bytes make 24 bits, cut into four groups of six: "Man" gives 19, 22, 5 and 46,
        // which is "TWFu".
        unsigned long v = (static_cast<unsigned long>(p[i]) << 16) | (p[i + 1] << 8) | p[i + 2];
        base64_buffer += alphabet[(v >> 18) & 63];
        base64_buffer += alphabet[(v >> 12) & 63];
        base64_buffer += alphabet[(v >> 6) & 63];
        base64_buffer += alphabet[v & 63];
    }
    // A rest of one or two bytes is filled up with zero bits, and = signs bring the group to four
    // characters: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (n - i == 1) {
        unsigned long v = static_cast<unsigned long>(p[i]) << 16;
        base64_buffer += alphabet[(v >> 18) & 63];
        base64_buffer += alphabet[(v >> 12) & 63];
        base64_buffer += "==";
    } else if (n - i == 2) {
        unsigned long v = (static_cast<unsigned long>(p[i]) << 16) | (p[i + 1] << 8);
        base64_buffer += alphabet[(v >> 18) & 63];
        base64_buffer += alphabet[(v >> 12) & 63];
        base64_buffer += alphabet[(v >> 6) & 63];
        base64_buffer += '=';
    }
    return base64_buffer.c_str();
}

// libxml2 may report one error in several calls, each with a piece of the message, and each piece
// then gets its own heading.
void xml_error_handler(void *, const char *message, ...)
{
    fputs("XML ERROR\n", stderr);
    if (!message)
        return;
    // libxml2's own format and arguments; the text is cut at 65535 characters.
    static char text[65536];
    va_list args;
    va_start(args, message);
    vsnprintf(text, sizeof text, message, args);
    va_end(args);
    fprintf(stderr, "MSG: %s\n", text);
}

// Two URLs that cannot be parsed do not count as the same server, even when their texts are equal,
// so credentials are held back in doubt.
bool minihttp_same_server(const char *a, const char *b)
{
    server_name first, second;
    if (!parse_server(a, first) || !parse_server(b, second))
        return false;
    return first.scheme == second.scheme && first.host == second.host && first.port == second.port;
}

// ---------------------------------------------------------------- client

minihttp::minihttp(const char *url_text)
    : url(copy_text(url_text)), query(nullptr), body(nullptr), body_length(0), status(0), attempts(0),
      unreachable(false)
{
    // Process-wide set-up, done by the first client because libcurl must be initialised before its
    // first handle is made.
    if (first_construction) {
        first_construction = false;
        curl_global_init(CURL_GLOBAL_DEFAULT);
        xmlSetGenericErrorFunc(nullptr, xml_error_handler);
    }
}

minihttp::~minihttp()
{
    // The body is not freed here: it is borrowed from the caller of post.
    free(url);
    free(query);
}

void minihttp::setUrl(const char *url_text)
{
    // Copied before the old text is freed, so the client's own url may be passed in, and a failed
    // allocation leaves the client unchanged.
    char *copy = copy_text(url_text);
    free(url);
    url = copy;
}

// Replaces the credentials of all clients, not just this one. A null user or password removes
// them.
void minihttp::setCredentials(const char *user, const char *password)
{
    forget_authorization();
    if (!user || !password)
        return;
    std::string pair = std::string(user) + ":" + password;
    minihttp_authorization = copy_text(base64_encode(pair.c_str()));
    std::fill(pair.begin(), pair.end(), '\0');
    // The shared buffer still holds the encoded pair after the copy, so it is overwritten before
    // it is emptied.
    std::fill(base64_buffer.begin(), base64_buffer.end(), '\0');
    base64_buffer.clear();
}

// Takes keys and values in turn up to a null: "a", "1 2", "b", "x" gives "a=1%202&b=x". Null
// instead of a list leaves the present query as it is.
void minihttp::setQuery(const char *const *pairs)
{
    if (!pairs)
        return;
    std::string text;
    for (int i = 0; pairs[i] && pairs[i + 1]; i += 2) {
        if (i > 0)
            text += '&';
        // Appended at once, because the next url_escape call overwrites the buffer it returns.
        text += url_escape(pairs[i]);
        text += '=';
        text += url_escape(pairs[i + 1]);
    }
    char *copy = copy_text(text.c_str());
    free(query);
    query = copy;
}

void minihttp::setQueryV(va_list args)
{
    std::vector<const char *> pairs;
    for (;;) {
        const char *key = va_arg(args, const char *);
        if (!key)
            break;
        const char *value = va_arg(args, const char *);
        pairs.push_back(key);
        pairs.push_back(value);
        // A null value ends the list as a null key does; reading on could run past the arguments.
        // setQuery then drops the incomplete pair.
        if (!value)
            break;
    }
    // Two nulls, because setQuery looks at a key and its value together.
    pairs.push_back(nullptr);
    pairs.push_back(nullptr);
    setQuery(pairs.data());
}

// The arguments must be C strings and end with a null pointer, which is the only sign of where
// they stop.
void minihttp::setQueryPairs(const char *key, ...)
{
    std::vector<const char *> pairs;
    va_list args;
    va_start(args, key);
    for (const char *k = key; k; k = va_arg(args, const char *)) {
        const char *value = va_arg(args, const char *);
        pairs.push_back(k);
        pairs.push_back(value);
        if (!value)
            break;
    }
    va_end(args);
    pairs.push_back(nullptr);
    pairs.push_back(nullptr);
    setQuery(pairs.data());
}

int minihttp::fetchToFile(const char *path, int method)
{
    char *data = nullptr;
    size_t length = 0;
    // The whole reply is gathered in memory before the file is opened.
    bool got = request(method, &data, &length);
    FILE *out = path ? fopen(path, "w") : nullptr;
    if (!out) {
        free(data);
        return 0;
    }
    bool ok = true;
    for (size_t done = 0; got && data && done < length;) {
        size_t piece = std::min<size_t>(length - done, 64 * 1024);
        // The write stands before ok in the condition, so later pieces are still written after a
        // short one, while the failure is remembered.
        ok = fwrite(data + done, 1, piece, out) == piece && ok;
        done += piece;
    }
    free(data);
    // fclose comes first so that the file is closed in any case; buffered data may also fail to
    // reach the disk only at this point.
    ok = fclose(out) == 0 && ok;
    return ok ? 1 : 0;
}

bool minihttp::request(int method, char **reply, size_t *reply_length)
{
    attempts = 0;
    unreachable = false;
    // The query serves one request only: it is taken from the client here, and the guard below
    // frees it on each way out, early returns included.
    char *pending_query = query;
    query = nullptr;
    struct query_release {
        char *text;
        ~query_release() { free(text); }
    } release{pending_query};

    if (!url || !*url) {
        fprintf(stderr, "Empty URL\n");
        status = 0;
        return false;
    }
    if (method != MINIHTTP_GET && method != MINIHTTP_POST) {
        fprintf(stderr, "Wrong Method: %s\n",
                method >= 0 && method < 4 ? minihttp_methods[method] : minihttp_methods[MINIHTTP_NONE]);
        status = 0;
        return false;
    }
    if (!web_scheme(url)) {
        status = MINIHTTP_BAD_URL;
        return false;
    }

    std::string target = url;
    size_t length = 0;
    if (method == MINIHTTP_GET) {
        if (pending_query) {
            target += '?';
            target += pending_query;
        }
    } else {
        // A body_length of zero means that the body is a C string and is measured here. A POST
        // does not send the pending query.
        length = body_length ? body_length : (body ? strlen(body) : 0);
    }

    reply_sink sink;
    sink.limit = minihttp_max_reply_size;
    attempt_result result;
    // Ten redirects may be followed, so at most 11 URLs are asked. A further redirect is returned
    // as the reply, with its own status.
    for (int hop = 0;; ++hop) {
        // Credentials only for the configured server: the same scheme, host
        // and port as the client's URL.
        bool with_credentials = minihttp_same_server(url, target.c_str());
        for (int attempt = 0; attempt < minihttp_connect_attempts; ++attempt) {
            // Drops what an earlier attempt or the body of a redirect left in the sink, so the
            // reply holds the last exchange only.
            sink.reset();
            result = exchange(target, method, with_credentials, body, length, sink);
            ++attempts;
            if (!not_connected(result))
                break;
        }
        // A request with a body is never sent again, so a POST is never
        // redirected; a GET follows web redirects a bounded number of times.
        if (result.code == CURLE_OK && method == MINIHTTP_GET && is_redirect(result.http_status) &&
            !result.location.empty() && hop < max_redirects && web_scheme(result.location.c_str())) {
            target = result.location;
            continue;
        }
        break;
    }

    // Any complete HTTP answer counts, so true may go with a 404 or 500; callers must look at
    // status to know whether the request succeeded.
    if (result.code == CURLE_OK && result.http_status > 0) {
        status = static_cast<int>(result.http_status);
        // Read before release, which sets the sink's length back to zero.
        size_t length = sink.length;
        char *data = sink.release();
        if (!data) {
            status = MINIHTTP_REPLY_TOO_LARGE;
            return false;
        }
        // The buffer now belongs to the caller, who must free it.
        if (reply) {
            *reply = data;
            if (reply_length)
                *reply_length = length;
        } else {
            free(data);
        }
        return true;
    }
    // The sink's flags are tested first: a transfer ended by receive has a plain write error as
    // its code and would otherwise pass for an incomplete reply.
    if (sink.too_large || sink.out_of_memory || result.code == CURLE_FILESIZE_EXCEEDED)
        status = MINIHTTP_REPLY_TOO_LARGE;
    else if (not_connected(result) || secure_channel_failed(result.code)) {
        // A failed secure set-up shares this status but is not tried again, as the retry loop
        // repeats only what not_connected accepts.
        status = MINIHTTP_NO_CONNECTION;
        unreachable = true;
    }
    else if (result.code == CURLE_URL_MALFORMAT || result.code == CURLE_UNSUPPORTED_PROTOCOL)
        status = MINIHTTP_BAD_URL;
    else
        status = MINIHTTP_INCOMPLETE_REPLY;
    return false;
}

// On failure neither output is touched, so callers should set them beforehand, as post does.
void minihttp::fetch(char **reply, size_t *reply_length, int method)
{
    char *data = nullptr;
    size_t length = 0;
    if (request(method, &data, &length)) {
        if (reply)
            *reply = data;
        else
            free(data);
        if (reply_length)
            *reply_length = length;
    }
}

char *minihttp::post(const char *text, int method, size_t length)
{
    // The text is only borrowed while the call lasts and is forgotten afterwards, so a later
    // request cannot reach memory the caller has released.
    body = text;
    body_length = length;
    char *reply = nullptr;
    size_t reply_length = 0;
    fetch(&reply, &reply_length, method);
    body = nullptr;
    body_length = 0;
    // Null when no complete reply came; otherwise the caller frees it.
    return reply;
}

const char *minihttp::statusText()
{
    switch (status) {
    case 200:
        return "200 OK";
    case 204:
        return "204 OK - EMPTY RESULT";
    case 400:
        return "400 ERROR - BAD REQUEST";
    case 401:
        return "401 ERROR - INVALID USER/PASSWORD";
    case 404:
        return "404 ERROR - NOT FOUND";
    case MINIHTTP_BAD_URL:
        return "Cannot connect to server";
    case MINIHTTP_REPLY_TOO_LARGE:
        return "Reply too large";
    case MINIHTTP_INCOMPLETE_REPLY:
        return "Incomplete reply from server";
    case MINIHTTP_INVALID_REPLY:
        return "Invalid reply document";
    default:
        break;
    }
    char text[64];
    // Codes without a text of their own are spelled out: 201 gives "201 RESULT 201" and 500 gives
    // "500 ERROR 500".
    snprintf(text, sizeof text, "%d %s %d", status, status < 300 ? "RESULT" : "ERROR", status);
    // The local array ends with the call, so the text moves to the shared buffer, where it lasts
    // until the next code of this kind is spelled out.
    status_buffer = text;
    return status_buffer.c_str();
}
