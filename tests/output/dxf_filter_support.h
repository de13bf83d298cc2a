// Helpers of the import filter tests: the filter's lists as vectors, and a
// fixture whose converter is the plexon of the build.
#ifndef QUENDAL_TEST_DXF_FILTER_SUPPORT_H
#define QUENDAL_TEST_DXF_FILTER_SUPPORT_H

#include <gtest/gtest.h>
#include <glib.h>

#include <string>
#include <vector>

#include "../importers/dxf_test_support.h"
#include "dxf_filter.h"
#include "prefs.h"

namespace dxf_test {

// The names of a list the filter made, the list freed.
inline std::vector<std::string> names(GList *list)
{
    std::vector<std::string> out;
    for (GList *l = list; l; l = l->next)
        out.push_back(static_cast<const char *>(l->data));
    dxf_free_names(list);
    return out;
}

// Runs the build's plexon as the converter; a private folder.
class PlexonFilterTest : public ::testing::Test {
protected:
    Folder folder;
    std::string saved_cmd;
    void SetUp() override
    {
        saved_cmd = prefs->plexon_cmd;
        prefs->plexon_cmd = std::string(QUENDAL_STAGE_DIR) + "/bin/plexon";
    }
    void TearDown() override { prefs->plexon_cmd = saved_cmd; }
};

}  // namespace dxf_test

#endif
