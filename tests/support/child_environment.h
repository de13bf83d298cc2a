// The environment of a program a test starts: the test's own, with the
// variables the test sets for the child in place of the ones of the same
// name, so that each name appears once.  (A program reading its environment
// takes the first of two entries of one name, which would be the one the
// test meant to replace.)
#ifndef QUENDAL_TEST_CHILD_ENVIRONMENT_H
#define QUENDAL_TEST_CHILD_ENVIRONMENT_H

#include <string>
#include <vector>

extern char **environ;

namespace childenv {

// The name of a "NAME=value" entry ("NAME" when it has no "=").
inline std::string name_of(const std::string &entry)
{
    return entry.substr(0, entry.find('='));
}

// The entries of base (null-terminated, as environ), with each "NAME=value"
// of set replacing every entry of that name; set's entries come last, in
// their order, the last of one name winning.
inline std::vector<std::string> merged(char *const *base, const std::vector<std::string> &set)
{
    std::vector<std::string> names;
    for (const std::string &s : set)
        names.push_back(name_of(s));
    auto is_set = [&](const std::string &entry, size_t from) {
        std::string name = name_of(entry);
        for (size_t i = from; i < names.size(); ++i)
            if (names[i] == name)
                return true;
        return false;
    };
    std::vector<std::string> out;
    for (char *const *e = base; e && *e; ++e)
        if (!is_set(*e, 0))
            out.push_back(*e);
    for (size_t i = 0; i < set.size(); ++i)
        if (!is_set(set[i], i + 1))
            out.push_back(set[i]);
    return out;
}

// This process's environment with set in place (merged on environ).
inline std::vector<std::string> child_environment(const std::vector<std::string> &set)
{
    return merged(environ, set);
}

// The null-terminated pointer list execve takes, pointing into texts.
inline std::vector<char *> exec_list(std::vector<std::string> &texts)
{
    std::vector<char *> list;
    for (std::string &t : texts)
        list.push_back(&t[0]);
    list.push_back(nullptr);
    return list;
}

}  // namespace childenv

#endif
