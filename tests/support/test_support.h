// Helpers shared by the model tests.
#ifndef QUENDAL_TEST_MODEL_SUPPORT_H
#define QUENDAL_TEST_MODEL_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry.h"
#include "log_capture.h"
#include "shell.h"


// A private folder removed at the end of the test.
class TempFolder {
public:
    // mkdtemp rewrites the X's of templ in place, so the template has to be a writable array and
    // not a string literal. When the folder cannot be made, path_ stays empty.
    TempFolder()
    {
        char templ[] = "/tmp/model-test-XXXXXX";
        if (mkdtemp(templ))
            path_ = templ;
    }
    // An empty path_ means no folder was made, and then nothing is removed. A removal that fails
    // is reported on stderr but does not fail the test.
    ~TempFolder()
    {
        if (!path_.empty()) {
            std::string cmd = "rm -rf '" + path_ + "'";
            if (system(cmd.c_str()) != 0)
                fprintf(stderr, "could not remove %s\n", path_.c_str());
        }
    }
    const std::string &path() const { return path_; }
    // Only joins the names and creates nothing: "a.txt" gives a path such as
    // /tmp/model-test-Ab12Cd/a.txt.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The parentheses of pts({a, b}) keep the commas of the list from splitting a macro's arguments.
inline std::vector<point3d> pts(std::initializer_list<point3d> list) { return std::vector<point3d>(list); }

// Points compared within a tolerance, with a readable failure.
#define EXPECT_POINT_NEAR(a, b, tol)                                                                             \
    do {                                                                                                         \
        point3d pa_ = (a), pb_ = (b);                                                                            \
        EXPECT_NEAR(pa_.x, pb_.x, tol);                                                                          \
        EXPECT_NEAR(pa_.y, pb_.y, tol);                                                                          \
        EXPECT_NEAR(pa_.z, pb_.z, tol);                                                                          \
    } while (0)

#endif
