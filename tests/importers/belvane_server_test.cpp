// belvane's layer table from the model server's storage: the stand-in on
// 127.0.0.1:8888, the port the program asks.  Every case here holds the
// CTest resource lock of that port.
#include <gtest/gtest.h>

#include <cstdlib>

#include "belvane_test_support.h"
#include "model_server_process.h"

namespace {

using namespace belvane_test;

const char *const STORAGE_GET =
    "GET /storage?action=getWorkplaceFile&workplace=webadmin&name=belvane_layers.tbl&revision=-1";

std::vector<std::string> velmar(const std::string &host = "127.0.0.1", const std::string &password = "v-pass")
{
    return {"VELMAR_HOST=" + host, "VELMAR_USER=velmar", "VELMAR_PASS=" + password};
}

class BelvaneServer : public ::testing::Test {
protected:
    Sandbox box;
    std::string xml;

    // The LOCAL row is a marker: its name in a log would show that the local table was read. The
    // two rectangles lie apart, the first ending at x=100 and the second starting at x=200, and
    // the tests count them as two parts. A fatal failure here makes gtest skip the test body.
    void SetUp() override
    {
        install_local_table(box, layer_table_document({{"LOCAL", 5, 0, 0}}));
        xml = box.convert(loose_drawing(rectangle("OUTER", 7, 0, 0, 100, 100) + rectangle("T2", 7, 200, 0, 10, 10)));
        ASSERT_FALSE(xml.empty());
    }

    // The stand-in on the fixed port; the case fails clearly when the port
    // is taken.
    std::unique_ptr<model_server_process> start_8888()
    {
        // A failed start is still returned as a non-null object, because ADD_FAILURE does not
        // leave the function. Callers must therefore assert running() before they use the server.
        std::unique_ptr<model_server_process> server(new model_server_process("velmar", "v-pass", "", 8888));
        if (!server->running())
            ADD_FAILURE() << "cannot listen on 127.0.0.1:8888: the port is taken by another program";
        return server;
    }

    // Needs a started server, since the path is built from its folder. Parents are created first,
    // and the webadmin directory corresponds to the workplace in STORAGE_GET.
    static void store_table(const model_server_process &server, const std::string &text)
    {
        std::string dir = server.folder() + "/storage";
        mkdir(dir.c_str(), 0777);
        mkdir((dir + "/webadmin").c_str(), 0777);
        write_text(dir + "/webadmin/belvane_layers.tbl", text);
    }
};

TEST_F(BelvaneServer, StoredTable)
{
    auto server = start_8888();
    ASSERT_TRUE(server->running());
    // The stored name is lower case while the drawing says OUTER, so tool 3 on the first part
    // below proves a match that ignores case. T2 has no row here and is still expected to get tool
    // 2.
    store_table(*server, layer_table_document({{"outer", 3, 20, 1}}));
    Result r = box.run("belvane", {"m", xml, "-o", box.file("out.vmd")}, "/dev/null", velmar());
    ASSERT_EQ(r.status, 0) << box.log();
    std::vector<std::string> requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], std::string(STORAGE_GET) + " auth=valid body=0");
    EXPECT_EQ(read_text(server->folder() + "/user-agents.log"), "trovex.import_multiple_parts_dxf\n");
    std::string log = box.log();
    EXPECT_TRUE(has_line(log, "belvane_layers.tbl:\nLayer 'outer': tool=3 VA=20 Comp=1\n")) << log;
    EXPECT_FALSE(has_line(log, "LOCAL")) << "the local file is not read";
    EXPECT_FALSE(has_line(log, "Error reading from server"));
    EXPECT_FALSE(has_line(log, "v-pass")) << "no password in the log";
    VmdXml doc(box.file("out.vmd"));
    std::vector<Part> ps = parts_of(doc);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(tool_of(ps[0].sizes[0].lines[0]), 3);
    EXPECT_EQ(tool_of(ps[1].sizes[0].lines[0]), 2);
}

TEST_F(BelvaneServer, NoTableFromTheServer)
{
    struct Case {
        const char *what;
        bool server;
        const char *forced_status;  // MODEL_SERVER_STORAGE_STATUS
        std::vector<std::string> env;
        bool error;
        size_t requests;
    } cases[] = {
        {"204 no content", true, "204", velmar(), false, 1},
        {"404 no table stored", true, nullptr, velmar(), true, 1},
        {"401 wrong password", true, nullptr, velmar("127.0.0.1", "wrong"), true, 1},
        {"nothing listening", false, nullptr, velmar(), true, 0},
        {"a host with a path", true, nullptr, velmar("127.0.0.1/x"), true, 0},
        {"a host with a user", true, nullptr, velmar("evil@127.0.0.1"), true, 0},
        {"a host with a port", true, nullptr, velmar("127.0.0.1:9"), true, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Set before the server starts, so that the server process can inherit it, and removed
        // before the program runs.
        if (k.forced_status)
            setenv("MODEL_SERVER_STORAGE_STATUS", k.forced_status, 1);
        // Scoped to one pass, so this object is destroyed before the next case builds its own on
        // the same port.
        std::unique_ptr<model_server_process> server;
        if (k.server) {
            server = start_8888();
            ASSERT_TRUE(server->running());
        }
        unsetenv("MODEL_SERVER_STORAGE_STATUS");
        // Otherwise the error line of an earlier case could satisfy the check of a later one.
        box.clear_log();
        Result r = box.run("belvane", {"m", xml, "-o", box.file("out.vmd")}, "/dev/null", k.env);
        ASSERT_EQ(r.status, 0) << box.log();
        std::string log = box.log();
        // Comparing with the flag checks both directions: the 204 case must not log the error.
        EXPECT_EQ(has_line(log, "Error reading from server\n"), k.error) << log;
        EXPECT_FALSE(has_line(log, "LOCAL")) << "the local file is not read\n" << log;
        // Only layer "0" and the decoded layer names.
        EXPECT_TRUE(has_line(log, "belvane_layers.tbl:\nOUTER: T=1, VA=0.000000, Z=0.000000, Q=0 C=0\n")) << log;
        if (server) {
            EXPECT_EQ(server->requests().size(), k.requests);
        }
        VmdXml doc(box.file("out.vmd"));
        EXPECT_EQ(parts_of(doc).size(), 2u);
    }
}

TEST_F(BelvaneServer, EachCredentialGoesToItsOwnServer)
{
    auto storage = start_8888();
    ASSERT_TRUE(storage->running());
    store_table(*storage, layer_table_document({{"OUTER", 4, 0, 0}}));
    // The second server has its own user and password. The storage login comes from the
    // environment and the upload login from the -s arguments, so a mix-up would spoil auth=valid
    // on one side.
    model_server_process models("maker", "s3cret!");
    ASSERT_TRUE(models.running());
    std::string url = models.url() + "/model/putRaw?workplace=w1";
    Result r = box.run("belvane", {"m", xml, "-s", "maker", "s3cret!", url}, "/dev/null", velmar());
    ASSERT_EQ(r.status, 0) << box.log();
    EXPECT_TRUE(r.out.empty());
    std::vector<std::string> got = storage->requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::string(STORAGE_GET) + " auth=valid body=0");
    std::vector<std::string> posted = models.requests();
    ASSERT_EQ(posted.size(), 1u);
    // The prefix is exactly 39 characters and stops inside "auth=valid"; the next check covers the
    // full word. Change the count together with the text.
    EXPECT_EQ(posted[0].compare(0, 39, "POST /model/putRaw?workplace=w1 auth=va"), 0) << posted[0];
    EXPECT_NE(posted[0].find("auth=valid"), std::string::npos) << posted[0];
    EXPECT_EQ(read_text(models.folder() + "/user-agents.log"), "trovex.import_multiple_parts_dxf\n");
    std::string log = box.log();
    EXPECT_FALSE(has_line(log, "s3cret!"));
    EXPECT_FALSE(has_line(log, "v-pass"));
    VmdXml doc(models.folder() + "/models/w1/1.vmd");
    ASSERT_TRUE(doc.ok());
    std::vector<Part> ps = parts_of(doc);
    ASSERT_EQ(ps.size(), 2u);
    // Tool 4 exists only in the stored row for OUTER, so the table fetched from one server shaped
    // the model posted to the other.
    EXPECT_EQ(tool_of(ps[0].sizes[0].lines[0]), 4);
}

}  // namespace
