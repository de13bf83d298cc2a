/*
 * Fetches an XML document over HTTP into a libxml2 tree and sends a tree back as text in a request
 * body. loadQuery hands the query to the client and then reads; setQueryFromAttributes only sets
 * it, so a load has to follow. beginRead and endWrite do the transfers and report failure through
 * state, while the client's status tells why a request failed. Both free the tree they find, so
 * nodes taken from it earlier become invalid.
 */
#include "storable_libxml_http.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace {

const int max_query_pairs = 127;

std::string status_text_buffer;

// The URL as it may appear in a parser report: without user, password and
// query.
std::string report_name(const char *url)
{
    std::string name;
    CURLU *handle = curl_url();
    if (handle && url &&
        curl_url_set(handle, CURLUPART_URL, url, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        curl_url_set(handle, CURLUPART_USER, nullptr, 0);
        curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0);
        curl_url_set(handle, CURLUPART_QUERY, nullptr, 0);
        curl_url_set(handle, CURLUPART_FRAGMENT, nullptr, 0);
        char *text = nullptr;
        if (curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
            name = text;
        curl_free(text);
    }
    if (handle)
        curl_url_cleanup(handle);
    // A URL that cannot be parsed or rebuilt is not shown as it stands, since it might still hold
    // a password.
    return name.empty() ? std::string("http reply") : name;
}

}  // namespace

storable_libxml_http::storable_libxml_http(const char *url) : client(new minihttp(url)), send_method(MINIHTTP_POST)
{
    snprintf(minihttp_user_agent, sizeof minihttp_user_agent, "%s", storable_app_name ? storable_app_name : "");
    compression = 0;
}

storable_libxml_http::~storable_libxml_http()
{
    delete client;
}

void storable_libxml_http::setQueryFromAttributes(storable_attr_list *attributes)
{
    if (!client || !attributes)
        return;
    std::vector<std::string> texts;
    col_node *node = attributes->first;
    for (int i = 0; i < attributes->count; ++i, node = node->next) {
        storable_attr *a = static_cast<storable_attr *>(node->data);
        texts.push_back(a->name ? a->name : "");
        // String values are kept escaped in the list; the server gets them
        // as they were given.
        if (a->type && !strcmp(a->type, "string"))
            texts.push_back(storable_attr_list::unescape(a->value));
        else
            texts.push_back(a->value ? a->value : "");
    }
    // Pointers are taken only once texts is complete: growing it could move the strings and leave
    // c_str results dangling. Attributes a=1 and b=2 give a, 1, b, 2, null, null.
    std::vector<const char *> pairs;
    for (const std::string &t : texts)
        pairs.push_back(t.c_str());
    pairs.push_back(nullptr);
    pairs.push_back(nullptr);
    client->setQuery(pairs.data());
    attributes->cursor = attributes->first;
}

int storable_libxml_http::loadQuery(const char *key, ...)
{
    if (!client) {
        state = STORABLE_IO_FAILED;
        return 0;
    }
    std::vector<const char *> pairs;
    va_list args;
    va_start(args, key);
    const char *k = key;
    // A null value ends the list as a null key does, since reading on could run past the arguments
    // passed. The 127th pair is still taken at size 252; at 254 the loop stops and later pairs are
    // dropped.
    while (k && pairs.size() < 2 * max_query_pairs) {
        const char *v = va_arg(args, const char *);
        pairs.push_back(k);
        pairs.push_back(v);
        if (!v)
            break;
        k = va_arg(args, const char *);
    }
    va_end(args);
    pairs.push_back(nullptr);
    pairs.push_back(nullptr);
    client->setQuery(pairs.data());
    return load();
}

int storable_libxml_http::load()
{
    return read(1);
}

void storable_libxml_http::setCredentials(const char *user, const char *password)
{
    minihttp::setCredentials(user, password);
}

int storable_libxml_http::statusCode()
{
    return client ? client->status : 0;
}

const char *storable_libxml_http::statusText(const char *prefix)
{
    std::string text = prefix ? prefix : "";
    if (client)
        text += client->statusText();
    if (text.size() > 255)
        text.resize(255);
    // The text is built apart from the buffer, so prefix may itself be an earlier result. A prefix
    // of 250 characters leaves 5 for the status.
    status_text_buffer = text;
    return status_text_buffer.c_str();
}

void storable_libxml_http::beginRead()
{
    if (document)
        xmlFreeDoc(document);
    document = nullptr;
    current_object_node = current_attribute_node = nullptr;
    if (!client) {
        state = STORABLE_IO_FAILED;
        return;
    }
    char *reply = nullptr;
    size_t length = 0;
    client->fetch(&reply, &length, MINIHTTP_GET);
    if (!reply || length == 0 || !client->succeeded()) {
        // The caller learns why from the status (204, 401, 404, 408 ...).
        free(reply);
        state = STORABLE_IO_FAILED;
        return;
    }
    document = parseMemory(reply, length, report_name(client->url).c_str());
    free(reply);
    if (document)
        openParsedDocument();
    if (!document || state == STORABLE_IO_FAILED) {
        // The request itself succeeded here, so its own status would hide that the body was
        // unusable.
        client->status = MINIHTTP_INVALID_REPLY;
        state = STORABLE_IO_FAILED;
    }
}

void storable_libxml_http::endWrite()
{
    storable_libxml::endWrite();
    if (!document || !client) {
        state = STORABLE_IO_FAILED;
        return;
    }
    // The tree is given up once it is text, before the request, so after a failed send the
    // document has to be written anew.
    std::string text = serialize(document);
    xmlFreeDoc(document);
    document = nullptr;
    if (text.empty()) {
        state = STORABLE_IO_FAILED;
        return;
    }
    reply.clear();
    char *answer = client->post(text.data(), send_method, text.size());
    if (answer)
        reply = answer;
    free(answer);
    // A document the server did not accept is not written.
    if (!client->succeeded())
        state = STORABLE_IO_FAILED;
}
