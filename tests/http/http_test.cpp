// The HTTP client and the HTTP document transport, against the model-server
// stand-in on 127.0.0.1.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "http_client.h"
#include "model_server_process.h"
#include "platform.h"
#include "storable_libxml_http.h"

namespace {

const char *const server_user = "pattern maker";
const char *const server_password = "s3cr=t&#+:é";

// ---------------------------------------------------------------- classes

// The stand-in's description of a request it received.
class EchoReply : public storable {
public:
    static storableClass record;
    static storable *create() { return new EchoReply; }
    std::string method, path, query, authorization, user_agent, content_type;
    int body_length = -1;
    int pairs = -1;
    std::vector<std::pair<std::string, std::string>> received;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override { return new storable_attr_list; }
    void load(storable_attr_list *list) override
    {
        list->getString("method", method);
        list->getString("path", path);
        list->getString("query", query);
        list->getString("authorization", authorization);
        list->getString("user-agent", user_agent);
        list->getString("content-type", content_type);
        list->getInt("body-length", body_length);
        list->getInt("pairs", pairs);
        for (int i = 0; i < pairs && i < 1000; ++i) {
            std::string k, v;
            list->getString("key", k, i);
            list->getString("value", v, i);
            received.emplace_back(k, v);
        }
    }
};
storableClass EchoReply::record("test.echo", EchoReply::create);

// A model as the main program writes it: its reference and some bulk.
class TestModel : public storable {
public:
    static storableClass record;
    static storable *create() { return new TestModel; }
    std::string reference;
    std::string bulk;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override
    {
        storable_attr_list *list = new storable_attr_list;
        list->addString("reference", reference.c_str());
        list->addString("bulk", bulk.c_str());
        return list;
    }
    void load(storable_attr_list *list) override
    {
        list->getString("reference", reference);
        list->getString("bulk", bulk);
    }
};
storableClass TestModel::record("model", TestModel::create);

// An entry of the server's model list.
class TestModelName : public storable {
public:
    static storableClass record;
    static storable *create() { return new TestModelName; }
    std::string name;
    int server_id = 0;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override { return nullptr; }
    void load(storable_attr_list *list) override
    {
        list->getString("name", name);
        server_id = documentId();
    }
};
storableClass TestModelName::record("cg.model", TestModelName::create);

// Loopback only: no proxy from the environment may see the requests.
struct no_proxies {
    no_proxies()
    {
        for (const char *v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        setenv("no_proxy", "*", 1);
    }
} no_proxies_instance;

// A port on 127.0.0.1 that nothing listens on.
int closed_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t size = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) != 0) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    close(fd);
    return ntohs(a.sin_port);
}

int count_lines_starting(const std::vector<std::string> &lines, const std::string &start)
{
    int n = 0;
    for (const std::string &l : lines)
        if (l.compare(0, start.size(), start) == 0)
            ++n;
    return n;
}

// Every test starts without credentials and with the default reply bound,
// and deletes the objects it read.
class Http : public ::testing::Test {
protected:
    void SetUp() override
    {
        storable_app_name = "trovex.test";
        storable_libxml_http::setCredentials(nullptr, nullptr);
        minihttp_max_reply_size = static_cast<size_t>(256) << 20;
        col_node *node = storable_objects->first;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next)
            before_.push_back(node->data);
    }
    void TearDown() override
    {
        storable_libxml_http::setCredentials(nullptr, nullptr);
        minihttp_max_reply_size = static_cast<size_t>(256) << 20;
        storable_id_base = 0;
        std::vector<storable *> victims;
        col_node *node = storable_objects->first;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
            bool old = false;
            for (void *b : before_)
                old = old || b == node->data;
            if (!old)
                victims.push_back(static_cast<storable *>(node->data));
        }
        for (storable *s : victims)
            delete s;
    }

    // Reads the echo of a GET on the stand-in with the current query.
    static EchoReply *echo(storable_libxml_http &doc)
    {
        if (!doc.load())
            return nullptr;
        return doc.objects_read.count == 1 ? dynamic_cast<EchoReply *>(static_cast<storable *>(doc.objects_read.first->data))
                                           : nullptr;
    }

    static int upload(const std::string &url, const char *reference, const std::string &bulk = std::string())
    {
        TestModel *model = new TestModel;
        model->reference = reference;
        model->bulk = bulk;
        storable_libxml_http doc(url.c_str());
        int ok = doc.writeOne(model);
        delete model;
        return ok ? doc.statusCode() : -1000 - doc.statusCode();
    }

    std::vector<void *> before_;
};

// ---------------------------------------------------------------- helpers

TEST_F(Http, UrlEscapeKeepsOnlyUnreservedCharacters)
{
    const struct {
        const char *text;
        const char *escaped;
    } cases[] = {
        {"", ""},
        {"Abc-09._~", "Abc-09._~"},
        {"a b", "a%20b"},
        {"#=&+", "%23%3D%26%2B"},
        {"100%", "100%25"},
        {"a/b?c:d", "a%2Fb%3Fc%3Ad"},
        {"\"'<>\\", "%22%27%3C%3E%5C"},
        {"\x01\x1f\x7f", "%01%1F%7F"},
        {"\xc3\xa9", "%C3%A9"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(url_escape(c.text), c.escaped) << c.text;
    EXPECT_STREQ(url_escape(nullptr), "");
}

TEST_F(Http, Base64FollowsRfc4648OverUnsignedBytes)
{
    const struct {
        const char *text;
        const char *encoded;
    } cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xc3\xa9\xff", "w6n/"},
        {"user:pa ss", "dXNlcjpwYSBzcw=="},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(base64_encode(c.text), c.encoded) << c.text;
}

TEST_F(Http, CredentialsAreBase64OfUserColonPasswordAndNullRemovesThem)
{
    storable_libxml_http::setCredentials("Aladdin", "open sesame");
    ASSERT_NE(minihttp_authorization, nullptr);
    EXPECT_STREQ(minihttp_authorization, "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // Long credentials are kept whole.
    std::string user(300, 'u'), password(300, 'p');
    storable_libxml_http::setCredentials(user.c_str(), password.c_str());
    EXPECT_EQ(strlen(minihttp_authorization), 4 * ((601 + 2) / 3));
    storable_libxml_http::setCredentials("Aladdin", nullptr);
    EXPECT_EQ(minihttp_authorization, nullptr);
    storable_libxml_http::setCredentials("Aladdin", "");
    EXPECT_STREQ(minihttp_authorization, "QWxhZGRpbjo=");
    storable_libxml_http::setCredentials(nullptr, "x");
    EXPECT_EQ(minihttp_authorization, nullptr);
}

TEST_F(Http, SameServerComparesSchemeHostAndPort)
{
    const struct {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        {"http://127.0.0.1:8080/model", "http://127.0.0.1:8080/other?x=1", true},
        {"http://Server.Example/model", "http://server.example:80/x", true},
        {"https://server.example/model", "https://server.example:443/x", true},
        {"http://server.example/model", "https://server.example/model", false},
        {"http://server.example:8080/", "http://server.example:8081/", false},
        {"http://server.example/", "http://other.example/", false},
        {"http://127.0.0.1/", "http://localhost/", false},
        {"http://server.example/", "http://server.example@other.example/", false},
        {"http://server.example/", "", false},
        {"http://server.example/", "http://[::1/", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(minihttp_same_server(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(Http, ServerAddressKeepsNoUserPasswordOrPath)
{
    const struct {
        const char *url, *address;
    } cases[] = {
        {"http://anna:secret@Example.COM/base/model?x=1", "http://example.com:80"},
        {"https://host:8443/m", "https://host:8443"},
        {"http://[::1]:81/", "http://[::1]:81"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(minihttp_server_address(c.url), c.address) << (c.url ? c.url : "(null)");
}

TEST_F(Http, StatusTextsOfTheClient)
{
    minihttp client("http://127.0.0.1/");
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {200, "200 OK"},
        {204, "204 OK - EMPTY RESULT"},
        {400, "400 ERROR - BAD REQUEST"},
        {401, "401 ERROR - INVALID USER/PASSWORD"},
        {404, "404 ERROR - NOT FOUND"},
        {-1, "Cannot connect to server"},
        {408, "408 ERROR 408"},
        {500, "500 ERROR 500"},
        {302, "302 ERROR 302"},
        {250, "250 RESULT 250"},
        {MINIHTTP_REPLY_TOO_LARGE, "Reply too large"},
        {MINIHTTP_INVALID_REPLY, "Invalid reply document"},
    };
    for (const auto &c : cases) {
        client.status = c.status;
        EXPECT_STREQ(client.statusText(), c.text);
    }
}

TEST_F(Http, MissingUrlAndWrongMethodStartNoRequest)
{
    minihttp empty("");
    char *reply = nullptr;
    size_t length = 7;
    empty.fetch(&reply, &length, MINIHTTP_GET);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(length, 7u);

    minihttp client("http://127.0.0.1:1/");
    client.fetch(&reply, &length, MINIHTTP_PUT);
    EXPECT_EQ(client.status, 0);
    EXPECT_EQ(client.attempts, 0);

    minihttp other("ftp://127.0.0.1/file");
    other.fetch(&reply, &length, MINIHTTP_GET);
    EXPECT_EQ(other.status, MINIHTTP_BAD_URL);
    EXPECT_EQ(reply, nullptr);

    storable_libxml_http doc(nullptr);
    EXPECT_EQ(doc.loadQuery("a", "b", nullptr), 0);
    EXPECT_TRUE(doc.failed());
    EXPECT_EQ(doc.statusCode(), 0);
    EXPECT_STREQ(doc.statusText("Error: "), "Error: 0 RESULT 0");
}

// ---------------------------------------------------------------- queries

TEST_F(Http, QueryValuesArriveAsTheyWereTyped)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "value"},   {"a b", "c d"},   {"hash#", "1#2"},   {"k=v", "a=b=c"},
        {"and&", "x&y=z"},    {"plus+", "1+1"}, {"pct%", "100%25"}, {"path/?", "a/b?c"},
        {"colon:", "a:b"},    {"quote\"'", "<&>"}, {"utf8", "\xc3\xa9t\xc3\xa9"}, {"empty", ""},
    };
    std::vector<const char *> pairs;
    for (const auto &c : cases) {
        pairs.push_back(c.first.c_str());
        pairs.push_back(c.second.c_str());
    }
    pairs.push_back(nullptr);
    storable_libxml_http doc((server.url() + "/test/echo").c_str());
    doc.client->setQuery(pairs.data());
    EchoReply *e = echo(doc);
    ASSERT_NE(e, nullptr) << doc.statusText(nullptr);
    ASSERT_EQ(e->received.size(), cases.size()) << e->query;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(e->received[i].first, cases[i].first);
        EXPECT_EQ(e->received[i].second, cases[i].second);
    }
    EXPECT_EQ(e->method, "GET");
    EXPECT_EQ(e->user_agent, "trovex.test");
}

TEST_F(Http, VariadicQueryFormsAndFetchToFile)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    storable_libxml_http doc((server.url() + "/test/echo").c_str());
    EXPECT_EQ(std::string(doc.url()), server.url() + "/test/echo");
    doc.client->setQueryPairs("a", "1", "b", "x y&z", nullptr);
    EchoReply *e = echo(doc);
    ASSERT_NE(e, nullptr) << doc.statusText(nullptr);
    ASSERT_EQ(e->received.size(), 2u);
    EXPECT_EQ(e->received[1].second, "x y&z");
    doc.deleteReadObjects();

    doc.setUrl((server.url() + "/test/echo").c_str());
    std::string file = std::string(::testing::TempDir()) + "/fetched.xml";
    doc.client->setQueryPairs("k", "v", nullptr);
    ASSERT_EQ(doc.client->fetchToFile(file.c_str(), MINIHTTP_GET), 1);
    FILE *f = fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char head[64] = {0};
    size_t n = fread(head, 1, sizeof head - 1, f);
    fclose(f);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(std::string(head).rfind("<?xml", 0), 0u) << head;
    EXPECT_EQ(doc.client->fetchToFile("/no/such/folder/x", MINIHTTP_GET), 0);
    remove(file.c_str());
}

TEST_F(Http, AttributeQueryAndLoadQueryKeepOrderAndText)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    storable_libxml_http doc((server.url() + "/test/echo").c_str());

    storable_attr_list attributes;
    attributes.addString("action", "list");
    attributes.addString("workplace", "bench <3> & co");
    attributes.addInt("state", 0);
    attributes.cursor = attributes.first->prev;
    doc.setQueryFromAttributes(&attributes);
    EXPECT_EQ(attributes.cursor, attributes.first);
    EchoReply *e = echo(doc);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->received.size(), 3u);
    EXPECT_EQ(e->received[0], std::make_pair(std::string("action"), std::string("list")));
    EXPECT_EQ(e->received[1], std::make_pair(std::string("workplace"), std::string("bench <3> & co")));
    EXPECT_EQ(e->received[2], std::make_pair(std::string("state"), std::string("0")));

    // The pairs end at the first null key or value.
    ASSERT_EQ(doc.loadQuery("action", "get", "model", "12", "dangling", nullptr), 1);
    e = dynamic_cast<EchoReply *>(static_cast<storable *>(doc.objects_read.first->data));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->query, "action=get&model=12");
}

TEST_F(Http, AQueryServesOneGetAndNeverAPost)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    storable_libxml_http doc((server.url() + "/test/echo").c_str());
    const char *none[] = {nullptr};
    doc.client->setQuery(none);  // no pairs: the URL followed by "?"
    ASSERT_EQ(doc.load(), 1);
    ASSERT_EQ(doc.loadQuery("k", "v", nullptr), 1);
    ASSERT_EQ(doc.load(), 1);  // the query was used up
    const char *pairs[] = {"k", "v", nullptr};
    doc.client->setQuery(pairs);
    TestModel model;
    model.reference = "r";
    EXPECT_EQ(doc.writeOne(&model), 1);

    std::vector<std::string> log = server.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].substr(0, log[0].find(" auth")), "GET /test/echo?");
    EXPECT_EQ(log[1].substr(0, log[1].find(" auth")), "GET /test/echo?k=v");
    EXPECT_EQ(log[2].substr(0, log[2].find(" auth")), "GET /test/echo");
    EXPECT_EQ(log[3].substr(0, log[3].find(" auth")), "POST /test/echo");
}

// ---------------------------------------------------------------- credentials

TEST_F(Http, AuthorizationIsSentOnlyWithAPassword)
{
    model_server_process server(server_user, server_password);
    ASSERT_TRUE(server.running());
    const struct {
        const char *user;
        const char *password;
        const char *seen;
    } cases[] = {
        {server_user, server_password, "valid"},
        {server_user, nullptr, "none"},
        {server_user, "wrong", "invalid"},
        {nullptr, nullptr, "none"},
    };
    for (const auto &c : cases) {
        storable_libxml_http::setCredentials(c.user, c.password);
        storable_libxml_http doc((server.url() + "/test/echo").c_str());
        EchoReply *e = echo(doc);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->authorization, c.seen) << (c.password ? c.password : "(null)");
    }
}

TEST_F(Http, CredentialsDoNotFollowARedirectToAnotherServer)
{
    model_server_process home(server_user, server_password);
    model_server_process elsewhere;
    ASSERT_TRUE(home.running());
    ASSERT_TRUE(elsewhere.running());
    storable_libxml_http::setCredentials(server_user, server_password);

    std::string away = elsewhere.url() + "/test/echo";
    storable_libxml_http doc((home.url() + "/test/redirect").c_str());
    doc.client->setQuery(std::vector<const char *>{"to", away.c_str(), nullptr}.data());
    EchoReply *e = echo(doc);
    ASSERT_NE(e, nullptr) << doc.statusText(nullptr);
    EXPECT_EQ(e->authorization, "none");
    std::vector<std::string> log = elsewhere.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("auth=none"), std::string::npos);

    // A redirect within the configured server keeps them.
    std::string back = home.url() + "/test/echo";
    doc.client->setQuery(std::vector<const char *>{"to", back.c_str(), "code", "307", nullptr}.data());
    e = echo(doc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->authorization, "valid");
}

TEST_F(Http, RequestLogAndClientNeverHoldThePassword)
{
    model_server_process server(server_user, server_password);
    ASSERT_TRUE(server.running());
    storable_libxml_http::setCredentials(server_user, server_password);
    storable_libxml_http doc((server.url() + "/model").c_str());
    EXPECT_EQ(doc.loadQuery("action", "list", "workplace", "w1", "state", "0", nullptr), 1);
    std::ifstream in(server.folder() + "/requests.log");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find(minihttp_authorization), std::string::npos);
    EXPECT_EQ(all.find("s3cr"), std::string::npos);
}

// ---------------------------------------------------------------- statuses

TEST_F(Http, StatusesOutsideSuccessFailTheReadWithTheirText)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {204, "Cannot read models list: 204 OK - EMPTY RESULT"},
        {401, "Cannot read models list: 401 ERROR - INVALID USER/PASSWORD"},
        {404, "Cannot read models list: 404 ERROR - NOT FOUND"},
        {500, "Cannot read models list: 500 ERROR 500"},
        {302, "Cannot read models list: 302 ERROR 302"},
        {408, "Cannot read models list: 408 ERROR 408"},
    };
    for (const auto &c : cases) {
        storable_libxml_http doc((server.url() + "/test/status").c_str());
        std::string code = std::to_string(c.code);
        EXPECT_EQ(doc.loadQuery("code", code.c_str(), nullptr), 0) << c.code;
        EXPECT_TRUE(doc.failed());
        EXPECT_EQ(doc.statusCode(), c.code);
        EXPECT_STREQ(doc.statusText("Cannot read models list: "), c.text);
        EXPECT_EQ(doc.objects_read.count, 0);
        EXPECT_FALSE(doc.client->unreachable) << "a server answered";
    }
    // A long prefix is cut so that the whole text stays within 255 characters.
    storable_libxml_http doc((server.url() + "/test/status").c_str());
    std::string prefix(300, 'x');
    EXPECT_EQ(strlen(doc.statusText(prefix.c_str())), 255u);
}

TEST_F(Http, ClosedPortGivesNoConnectionAndAFailedWrite)
{
    int port = closed_port();
    ASSERT_GT(port, 0);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/model";
    storable_libxml_http doc(url.c_str());
    EXPECT_EQ(doc.loadQuery("action", "list", nullptr), 0);
    EXPECT_EQ(doc.statusCode(), MINIHTTP_NO_CONNECTION);
    EXPECT_STREQ(doc.statusText(nullptr), "408 ERROR 408");
    EXPECT_EQ(doc.client->attempts, minihttp_connect_attempts);
    EXPECT_TRUE(doc.client->unreachable);

    TestModel model;
    model.reference = "lost";
    storable_libxml_http out(url.c_str());
    EXPECT_EQ(out.writeOne(&model), 0);
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(out.statusCode(), MINIHTTP_NO_CONNECTION);
    EXPECT_EQ(out.client->attempts, minihttp_connect_attempts);
}

TEST_F(Http, WriteRefusedByTheServerFails)
{
    model_server_process server(server_user, server_password);
    ASSERT_TRUE(server.running());
    // Wrong password: 401.
    storable_libxml_http::setCredentials(server_user, "wrong");
    EXPECT_EQ(upload(server.url() + "/model/putRaw?workplace=w1", "m1"), -1000 - 401);
    // An update of a model the server does not hold: 404.
    storable_libxml_http::setCredentials(server_user, server_password);
    EXPECT_EQ(upload(server.url() + "/model/updateRaw?workplace=w1&model=99", "m1"), -1000 - 404);
    // Accepted.
    EXPECT_EQ(upload(server.url() + "/model/putRaw?workplace=w1", "m1"), 200);
}

// ---------------------------------------------------------------- uploads

TEST_F(Http, AnUploadReachesTheServerOnce)
{
    model_server_process server(server_user, server_password);
    ASSERT_TRUE(server.running());
    storable_libxml_http::setCredentials(server_user, server_password);
    EXPECT_EQ(upload(server.url() + "/model/putRaw?workplace=w1", "shoe 1"), 200);
    std::vector<std::string> log = server.requests();
    EXPECT_EQ(count_lines_starting(log, "POST "), 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("auth=valid"), std::string::npos);

    // The server reads the body and hangs up without an answer: the write
    // fails and is not repeated.
    EXPECT_EQ(upload(server.url() + "/test/drop", "shoe 2"), -1000 - MINIHTTP_INCOMPLETE_REPLY);
    EXPECT_EQ(count_lines_starting(server.requests(), "POST /test/drop"), 1);

    // A redirect is not followed with the body: it fails with its status.
    model_server_process elsewhere;
    ASSERT_TRUE(elsewhere.running());
    std::string target = server.url() + "/test/redirect?code=307&to=" + url_escape((elsewhere.url() + "/model/putRaw?workplace=w1").c_str());
    EXPECT_EQ(upload(target, "shoe 3"), -1000 - 307);
    EXPECT_EQ(count_lines_starting(server.requests(), "POST /test/redirect"), 1);
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(Http, PostSendsTheDocumentTextAsPlainText)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    TestModel model;
    model.reference = "r";
    storable_libxml_http doc((server.url() + "/test/echo").c_str());
    ASSERT_EQ(doc.writeOne(&model), 1);
    minihttp client((server.url() + "/test/echo").c_str());
    char *reply = client.post("hello", MINIHTTP_POST);
    ASSERT_NE(reply, nullptr);
    EXPECT_NE(strstr(reply, "<string name=\"content-type\">text/plain</string>"), nullptr);
    EXPECT_NE(strstr(reply, "<int name=\"body-length\">5</int>"), nullptr);
    free(reply);
    reply = client.post("hello world", MINIHTTP_POST, 4);
    ASSERT_NE(reply, nullptr);
    EXPECT_NE(strstr(reply, "<int name=\"body-length\">4</int>"), nullptr);
    free(reply);
}

// ---------------------------------------------------------------- replies

TEST_F(Http, LargeRepliesArriveWhole)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (size_t n : {size_t(0), size_t(1), size_t(65536), size_t(200 * 1024), size_t(5 << 20) + 7}) {
        minihttp client((server.url() + "/test/bytes").c_str());
        std::string count = std::to_string(n);
        const char *pairs[] = {"n", count.c_str(), nullptr};
        client.setQuery(pairs);
        char *reply = nullptr;
        size_t length = 0;
        client.fetch(&reply, &length, MINIHTTP_GET);
        ASSERT_NE(reply, nullptr) << n;
        EXPECT_EQ(client.status, 200);
        ASSERT_EQ(length, n);
        EXPECT_EQ(reply[n], '\0');
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i)
            wrong += reply[i] != digits[i % 36];
        EXPECT_EQ(wrong, 0u) << n;
        free(reply);
    }
}

TEST_F(Http, ReplyBeyondTheBoundFailsCleanly)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    minihttp_max_reply_size = 1 << 20;
    const struct {
        size_t bytes;
        bool arrives;
    } cases[] = {{1 << 20, true}, {(1 << 20) + 1, false}, {8 << 20, false}};
    for (const auto &c : cases) {
        minihttp client((server.url() + "/test/bytes").c_str());
        std::string count = std::to_string(c.bytes);
        const char *pairs[] = {"n", count.c_str(), nullptr};
        client.setQuery(pairs);
        char *reply = nullptr;
        size_t length = 0;
        client.fetch(&reply, &length, MINIHTTP_GET);
        if (c.arrives) {
            EXPECT_EQ(client.status, 200);
            EXPECT_EQ(length, c.bytes);
        } else {
            EXPECT_EQ(reply, nullptr);
            EXPECT_EQ(client.status, MINIHTTP_REPLY_TOO_LARGE);
            EXPECT_STREQ(client.statusText(), "Reply too large");
        }
        free(reply);
    }
    storable_libxml_http doc((server.url() + "/test/bytes").c_str());
    EXPECT_EQ(doc.loadQuery("n", "2000000", nullptr), 0);
    EXPECT_STREQ(doc.statusText("Error: "), "Error: Reply too large");
}

TEST_F(Http, BrokenReplyDocumentsFailTheRead)
{
    model_server_process server;
    ASSERT_TRUE(server.running());
    const char *paths[] = {"/test/broken", "/test/bytes?n=100"};
    for (const char *path : paths) {
        storable_libxml_http doc((server.url() + path).c_str());
        EXPECT_EQ(doc.load(), 0) << path;
        EXPECT_TRUE(doc.failed());
        EXPECT_EQ(doc.statusCode(), MINIHTTP_INVALID_REPLY);
        EXPECT_STREQ(doc.statusText(nullptr), "Invalid reply document");
        EXPECT_EQ(doc.objects_read.count, 0);
    }
}

// ---------------------------------------------------------------- the stand-in

TEST_F(Http, ModelServerExchangeAsTheMainProgramUsesIt)
{
    model_server_process server(server_user, server_password);
    ASSERT_TRUE(server.running());
    std::string base = server.url() + "/model";
    storable_libxml_http::setCredentials(server_user, server_password);

    // Login probe: an empty query, answered 404 for good credentials.
    storable_libxml_http probe(base.c_str());
    const char *none[] = {nullptr};
    probe.client->setQuery(none);
    EXPECT_EQ(probe.load(), 0);
    EXPECT_EQ(probe.statusCode(), 404);
    storable_libxml_http::setCredentials(server_user, "bad");
    probe.client->setQuery(none);
    EXPECT_EQ(probe.load(), 0);
    EXPECT_EQ(probe.statusCode(), 401);
    storable_libxml_http::setCredentials(server_user, server_password);

    // An empty workplace lists nothing, with 200.
    storable_libxml_http list(base.c_str());
    EXPECT_EQ(list.loadQuery("action", "list", "workplace", "bench 1", "state", "0", nullptr), 1);
    EXPECT_EQ(list.statusCode(), 200);
    EXPECT_EQ(list.objects_read.count, 0);

    // A new upload, listed under its reference; then an update of that id.
    std::string bulk(3 << 20, 'b');
    bulk += "end";
    EXPECT_EQ(upload(server.url() + "/model/putRaw?workplace=bench%201", "Derby & Co <7>", bulk), 200);
    EXPECT_EQ(upload(server.url() + "/model/putRaw?workplace=other", "elsewhere"), 200);
    ASSERT_EQ(list.loadQuery("action", "list", "workplace", "bench 1", "state", "0", nullptr), 1);
    ASSERT_EQ(list.objects_read.count, 1);
    TestModelName *entry = dynamic_cast<TestModelName *>(static_cast<storable *>(list.objects_read.first->data));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "Derby & Co <7>");
    int server_id = entry->server_id;
    EXPECT_GT(server_id, 0);
    std::string id = std::to_string(server_id);

    storable_libxml_http download(base.c_str());
    ASSERT_EQ(download.loadQuery("action", "get", "workplace", "bench 1", "model", id.c_str(), nullptr), 1);
    ASSERT_EQ(download.objects_read.count, 1);
    TestModel *model = dynamic_cast<TestModel *>(static_cast<storable *>(download.objects_read.first->data));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->reference, "Derby & Co <7>");
    EXPECT_EQ(model->bulk, bulk);

    EXPECT_EQ(upload(server.url() + "/model/updateRaw?workplace=bench%201&model=" + id, "Derby 2"), 200);
    ASSERT_EQ(list.loadQuery("action", "list", "workplace", "bench 1", "state", "0", nullptr), 1);
    ASSERT_EQ(list.objects_read.count, 1);
    entry = dynamic_cast<TestModelName *>(static_cast<storable *>(list.objects_read.first->data));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "Derby 2");
    EXPECT_EQ(entry->server_id, server_id);

    // Another workplace's model is not found here.
    EXPECT_EQ(download.loadQuery("action", "get", "workplace", "bench 1", "model", "999", nullptr), 0);
    EXPECT_EQ(download.statusCode(), 404);
}

TEST_F(Http, StandInServesStoredWorkplaceFilesAndKeepsModelsAcrossRestarts)
{
    std::string folder = quendal::temp_path("stand-in");
    std::string storage = folder + "/storage/webadmin";
    ASSERT_TRUE(quendal::make_folders(storage));
    {
        std::ofstream table(storage + "/belvane_layers.tbl");
        table << "<?xml version=\"1.0\"?>\n<storable-file><object id=\"0\" class=\"STORABLE-HEADER\">"
                 "<int name=\"num-objects\">2</int></object><object id=\"5\" class=\"model\">"
                 "<string name=\"reference\">layers</string></object></storable-file>\n";
    }
    storable_libxml_http::setCredentials("velmar", "pw");
    {
        model_server_process server("velmar", "pw", folder);
        ASSERT_TRUE(server.running());
        storable_libxml_http doc((server.url() + "/storage").c_str());
        ASSERT_EQ(doc.loadQuery("action", "getWorkplaceFile", "workplace", "webadmin", "name", "belvane_layers.tbl",
                                "revision", "-1", nullptr),
                  1);
        EXPECT_EQ(doc.objects_read.count, 1);
        EXPECT_EQ(doc.loadQuery("action", "getWorkplaceFile", "workplace", "webadmin", "name", "../../etc/passwd",
                                "revision", "-1", nullptr),
                  0);
        EXPECT_EQ(doc.statusCode(), 404);
        EXPECT_EQ(upload(server.url() + "/model/putRaw?workplace=w", "first"), 200);
    }
    {
        model_server_process server("velmar", "pw", folder);
        ASSERT_TRUE(server.running());
        EXPECT_EQ(upload(server.url() + "/model/putRaw?workplace=w", "second"), 200);
        storable_libxml_http list((server.url() + "/model").c_str());
        ASSERT_EQ(list.loadQuery("action", "list", "workplace", "w", "state", "0", nullptr), 1);
        ASSERT_EQ(list.objects_read.count, 2);
        auto *a = dynamic_cast<TestModelName *>(static_cast<storable *>(list.objects_read.first->data));
        auto *b = dynamic_cast<TestModelName *>(static_cast<storable *>(list.objects_read.first->next->data));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->name, "first");
        EXPECT_EQ(b->name, "second");
        EXPECT_LT(a->server_id, b->server_id);
    }
    EXPECT_TRUE(quendal::remove_tree(folder));
}

}  // namespace
