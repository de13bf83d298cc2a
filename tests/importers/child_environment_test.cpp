// The environment the tests give the programs they start: a variable the
// test sets for a child replaces the test's own of that name, so that the
// child, which reads the first entry of a name, sees the test's value.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_environment.h"
#include "importer_run_support.h"
#include "log_capture.h"

namespace {

using namespace importer_test;
using strings = std::vector<std::string>;

TEST(ChildEnvironment, EachNameOnceTheChildsValueWinning)
{
    struct merge_case {
        const char *what;
        strings base, set, wanted;
    } cases[] = {
        {"nothing set", {"A=1", "B=2"}, {}, {"A=1", "B=2"}},
        {"a name replaced", {"ASAN_OPTIONS=detect_leaks=1", "B=2"}, {"ASAN_OPTIONS=verify_asan_link_order=0"},
         {"B=2", "ASAN_OPTIONS=verify_asan_link_order=0"}},
        {"a name twice in the base", {"A=1", "B=2", "A=3"}, {"A=9"}, {"B=2", "A=9"}},
        {"a name set twice: the last", {"A=1"}, {"A=8", "B=5", "A=9"}, {"B=5", "A=9"}},
        {"a name added", {"A=1"}, {"C=3"}, {"A=1", "C=3"}},
        {"whole names, not prefixes", {"ASAN=1", "ASAN_OPTIONS=x", "PATH=/bin"}, {"ASAN_OPTIONS=y", "PA=z"},
         {"ASAN=1", "PATH=/bin", "ASAN_OPTIONS=y", "PA=z"}},
        {"values with \"=\" and empty ones", {"X=a=b", "E=", "ODD"}, {"E=", "X=c=d"}, {"ODD", "E=", "X=c=d"}},
    };
    for (const merge_case &c : cases) {
        SCOPED_TRACE(c.what);
        strings base = c.base;
        std::vector<char *> list = childenv::exec_list(base);
        EXPECT_EQ(childenv::merged(list.data(), c.set), c.wanted);
    }
}

// The sandbox that starts the importers hands a program one entry per
// name: the one it sets (QUENDAL_ROOT) and the ones a test adds.
TEST(ChildEnvironment, TheSandboxGivesAProgramOneEntryPerName)
{
    EnvOverride mine("QUENDAL_CHILD_TEST", "the test's own");
    Sandbox box;
    ASSERT_FALSE(box.root().empty());
    Result env = box.run_path("/usr/bin/env", {}, "/dev/null", {"QUENDAL_CHILD_TEST=the child's"});
    ASSERT_EQ(env.status, 0) << env.err;
    auto entries = [&](const std::string &name) {
        strings found;
        std::istringstream lines(env.out);
        std::string line;
        while (std::getline(lines, line))
            if (line.compare(0, name.size() + 1, name + "=") == 0)
                found.push_back(line);
        return found;
    };
    EXPECT_EQ(entries("QUENDAL_CHILD_TEST"), strings{"QUENDAL_CHILD_TEST=the child's"});
    EXPECT_EQ(entries("QUENDAL_ROOT"), strings{"QUENDAL_ROOT=" + box.root()});
}

}  // namespace
