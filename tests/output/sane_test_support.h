// SANE's test backend for the scanner tests.
#ifndef QUENDAL_TESTS_SANE_TEST_SUPPORT_H
#define QUENDAL_TESTS_SANE_TEST_SUPPORT_H

#include <dlfcn.h>

namespace sanetest {

// Keeps the test backend mapped after SANE unloads it, so that leak
// reports name it (and its own leaks can be told apart from ours).
inline void keep_test_backend_mapped()
{
    static void *kept = dlopen(SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
    (void)kept;
}

}  // namespace sanetest

#endif
