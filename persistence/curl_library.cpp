/*
 * Binds libcurl at run time: the first call of curl_functions opens the shared library, copies the
 * addresses of the needed functions into one static table and initialises libcurl. Later calls get
 * the same pointer, or the same null, since a failed load is not tried again. Callers must check
 * for null before they use the table.
 */
#include "curl_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// The soname of libcurl's stable interface (version 4 since 2006): the
// library the program was built against.
const char *const library_name = "libcurl.so.4";

// F is deduced from the table's field, so the untyped address from dlsym takes on that field's
// signature.
template <typename F>
bool resolve(void *handle, const char *name, F *function)
{
    *function = reinterpret_cast<F>(dlsym(handle, name));
    return *function != nullptr;
}

const curl_library *load()
{
    static curl_library functions;
    void *handle = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        std::fprintf(stderr, "Cannot load libcurl: %s\n", reason ? reason : library_name);
        return nullptr;
    }
    curl_library &f = functions;
    // The chain stops at the first missing symbol and can leave the table partly filled, so its
    // address is returned only when each lookup succeeded.
    bool ok = resolve(handle, "curl_global_init", &f.global_init) && resolve(handle, "curl_easy_init", &f.easy_init) &&
              resolve(handle, "curl_easy_setopt", &f.easy_setopt) &&
              resolve(handle, "curl_easy_perform", &f.easy_perform) &&
              resolve(handle, "curl_easy_getinfo", &f.easy_getinfo) &&
              resolve(handle, "curl_easy_cleanup", &f.easy_cleanup) &&
              resolve(handle, "curl_slist_append", &f.slist_append) &&
              resolve(handle, "curl_slist_free_all", &f.slist_free_all) && resolve(handle, "curl_url", &f.url) &&
              resolve(handle, "curl_url_set", &f.url_set) && resolve(handle, "curl_url_get", &f.url_get) &&
              resolve(handle, "curl_url_cleanup", &f.url_cleanup) && resolve(handle, "curl_free", &f.free);
    if (!ok) {
        std::fprintf(stderr, "Cannot load libcurl: %s lacks a function\n", library_name);
        dlclose(handle);
        return nullptr;
    }
    // Kept loaded until the program ends.
    f.global_init(CURL_GLOBAL_DEFAULT);
    return &functions;
}

}  // namespace

const curl_library *curl_functions()
{
    // The language runs this initialiser once, even when several threads arrive together.
    static const curl_library *loaded = load();
    return loaded;
}
