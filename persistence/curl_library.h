// libcurl, loaded the first time a transfer or a URL needs it rather than
// when the program starts: with the libraries it pulls in (TLS, Kerberos,
// LDAP, SSH ...) it is most of the start-up of a program that only reads
// and writes files, as the importer programs mostly do.
#ifndef QUENDAL_PERSISTENCE_CURL_LIBRARY_H
#define QUENDAL_PERSISTENCE_CURL_LIBRARY_H

#include <curl/curl.h>

// The libcurl functions the HTTP client and the document transport use.
struct curl_library {
    CURLcode (*global_init)(long flags);
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *curl, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL *curl);
    CURLcode (*easy_getinfo)(CURL *curl, CURLINFO info, ...);
    void (*easy_cleanup)(CURL *curl);
    struct curl_slist *(*slist_append)(struct curl_slist *list, const char *text);
    void (*slist_free_all)(struct curl_slist *list);
    CURLU *(*url)();
    CURLUcode (*url_set)(CURLU *handle, CURLUPart part, const char *content, unsigned int flags);
    CURLUcode (*url_get)(const CURLU *handle, CURLUPart part, char **content, unsigned int flags);
    void (*url_cleanup)(CURLU *handle);
    void (*free)(void *pointer);
};

// The loaded library; null when it cannot be loaded, which is said once on
// standard error ("Cannot load libcurl: REASON").
const curl_library *curl_functions();

#endif
