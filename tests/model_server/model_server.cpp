// A small stand-in for the model server, for tests and for trying the
// programs by hand.  It listens on 127.0.0.1 only, checks Basic
// authorization, keeps the models posted to it in a folder and answers the
// requests the main program and the importers make:
//
//   GET  BASE/model?                                   login probe: 404
//   GET  BASE/model?action=list&workplace=W&state=0    list ("cg.model" objects)
//   GET  BASE/model?action=get&workplace=W&model=ID    download
//   POST BASE/model/putRaw?workplace=W                 new upload
//   POST BASE/model/updateRaw?workplace=W&model=ID     update
//                                                      (both answer with the model's
//                                                      "cg.model" entry, unless
//                                                      MODEL_SERVER_BARE_UPLOADS is set;
//                                                      with an empty body when
//                                                      MODEL_SERVER_EMPTY_UPLOADS is)
//   GET  BASE/storage?action=getWorkplaceFile&workplace=W&name=N&revision=R
//                                                      a file from FOLDER/storage/W/N
//                                                      (every one answered with status N
//                                                      when MODEL_SERVER_STORAGE_STATUS=N)
//
// BASE is any path prefix.  Models are kept as FOLDER/models/W/ID.vmd; every
// request is recorded in FOLDER/requests.log (method, target, whether the
// authorization was missing, valid or invalid, and the body length; never
// the credentials), and its user agent in FOLDER/user-agents.log.  A few
// paths under /test/ help the client's tests:
//
//   /test/echo                 a document describing the request
//   /test/status?code=N        a reply with status N
//   /test/bytes?n=N            N bytes of a fixed pattern
//   /test/broken               a reply that is not a well-formed document
//   /test/redirect?to=URL&code=N   a redirect (302 unless N is given)
//   /test/drop                 reads the request and closes without a reply
//
// Usage: model_server -d FOLDER [-p PORT] [-u USER] [-w PASSWORD]
// Without -p (or with port 0) a free port is picked.  The password may also
// come from the environment variable MODEL_SERVER_PASSWORD.  Without a user
// every request is accepted.  The first line on standard output is the
// server's URL, http://127.0.0.1:PORT.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const size_t max_header_size = 64 * 1024;
const size_t max_body_size = static_cast<size_t>(512) << 20;
const unsigned long long max_pattern_size = 1ull << 30;

std::string folder;
std::string user;
std::string password;
bool check_authorization = false;
long next_model_id = 1;

// ---------------------------------------------------------------- text

std::string lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trim(const std::string &text)
{
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    size_t e = text.find_last_not_of(" \t\r");
    return text.substr(b, e - b + 1);
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes a query component the way web servers do: "%XX" and "+" for a blank.
std::string url_decode(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

typedef std::vector<std::pair<std::string, std::string>> query_pairs;

query_pairs parse_query(const std::string &query)
{
    query_pairs pairs;
    size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        std::string item = query.substr(start, end - start);
        if (!item.empty()) {
            size_t eq = item.find('=');
            if (eq == std::string::npos)
                pairs.emplace_back(url_decode(item), std::string());
            else
                pairs.emplace_back(url_decode(item.substr(0, eq)), url_decode(item.substr(eq + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

bool query_value(const query_pairs &pairs, const char *key, std::string &value)
{
    for (const auto &p : pairs)
        if (p.first == key) {
            value = p.second;
            return true;
        }
    return false;
}

std::string base64_decode(const std::string &text, bool &ok)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned long bits = 0;
    int count = 0;
    size_t padding = 0;
    ok = text.size() % 4 == 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        size_t v = alphabet.find(c);
        if (v == std::string::npos || padding) {
            ok = false;
            return out;
        }
        bits = (bits << 6) | v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    if (padding > 2)
        ok = false;
    return out;
}

std::string xml_escape(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += '?';
            else
                out += static_cast<char>(c);
        }
    }
    return out;
}

// A name from a request made safe as one file name: letters, digits, "_",
// "-" and "." stay, every other byte and a leading "." become "%XX".
std::string file_name_for(const std::string &name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out.empty() ? std::string("%") : out;
}

// ---------------------------------------------------------------- files

bool read_file(const std::string &path, std::string &out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool make_folder(const std::string &path)
{
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    return false;
}

bool write_file(const std::string &path, const std::string &data)
{
    std::string tmp = path + ".part";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = fclose(f) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    unlink(tmp.c_str());
    return false;
}

std::string models_folder(const std::string &workplace)
{
    return folder + "/models/" + file_name_for(workplace);
}

// The ids of the models stored for a workplace, ascending.
std::vector<long> stored_ids(const std::string &dir)
{
    std::vector<long> ids;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return ids;
    while (struct dirent *e = readdir(d)) {
        char *end = nullptr;
        long id = strtol(e->d_name, &end, 10);
        if (id > 0 && end && !strcmp(end, ".vmd"))
            ids.push_back(id);
    }
    closedir(d);
    std::sort(ids.begin(), ids.end());
    return ids;
}

void find_next_model_id()
{
    std::string root = folder + "/models";
    DIR *d = opendir(root.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        for (long id : stored_ids(root + "/" + e->d_name))
            if (id >= next_model_id)
                next_model_id = id + 1;
    }
    closedir(d);
}

// The reference of the model in a posted document (the "reference" string
// of its "model" object), or empty.  False when the text is not an object
// document at all.
bool model_reference(const std::string &text, std::string &reference)
{
    reference.clear();
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX))
        return false;
    xmlDoc *doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "upload", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;
    xmlNode *root = xmlDocGetRootElement(doc);
    bool ok = root && !strcmp(reinterpret_cast<const char *>(root->name), "storable-file");
    for (xmlNode *object = ok ? root->children : nullptr; object; object = object->next) {
        if (object->type != XML_ELEMENT_NODE)
            continue;
        xmlChar *cls = xmlGetProp(object, reinterpret_cast<const xmlChar *>("class"));
        bool is_model = cls && !strcmp(reinterpret_cast<const char *>(cls), "model");
        xmlFree(cls);
        if (!is_model)
            continue;
        for (xmlNode *a = object->children; a; a = a->next) {
            if (a->type != XML_ELEMENT_NODE || strcmp(reinterpret_cast<const char *>(a->name), "string"))
                continue;
            xmlChar *name = xmlGetProp(a, reinterpret_cast<const xmlChar *>("name"));
            bool is_reference = name && !strcmp(reinterpret_cast<const char *>(name), "reference");
            xmlFree(name);
            if (is_reference) {
                xmlChar *content = xmlNodeGetContent(a);
                if (content)
                    reference = reinterpret_cast<const char *>(content);
                xmlFree(content);
                break;
            }
        }
        break;
    }
    xmlFreeDoc(doc);
    return ok;
}

// ---------------------------------------------------------------- replies

struct reply {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    std::string content_type = "text/xml";
    std::vector<std::string> headers;
    bool drop = false;
    unsigned long long pattern_bytes = 0;  // a body of the test pattern instead
};

const char *reason_of(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

reply status_reply(int status, const std::string &text = std::string())
{
    reply r;
    r.status = status;
    r.reason = reason_of(status);
    r.content_type = "text/plain";
    if (status != 204)
        r.body = (text.empty() ? r.reason : text) + "\n";
    return r;
}

std::string now_text()
{
    char buf[64];
    time_t now = time(nullptr);
    struct tm tm;
    gmtime_r(&now, &tm);
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// A storable object document: the header and the given objects.
std::string document(const std::vector<std::string> &objects, const std::string &result = std::string())
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file>\n";
    text += "<object id=\"0\" class=\"STORABLE-HEADER\"><int name=\"num-objects\">" +
            std::to_string(objects.size() + 1) + "</int><string name=\"application\">model_server</string>";
    if (!result.empty())
        text += "<string name=\"result\">" + xml_escape(result) + "</string>";
    text += "<string name=\"timestamp\">" + now_text() + "</string></object>\n";
    for (const std::string &o : objects)
        text += o + "\n";
    text += "</storable-file>\n";
    return text;
}

reply document_reply(const std::string &text)
{
    reply r;
    r.body = text;
    return r;
}

// ---------------------------------------------------------------- requests

struct request {
    std::string method;
    std::string target;
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string authorization;  // "none", "valid" or "invalid"
};

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string header(const request &req, const char *name)
{
    auto it = req.headers.find(name);
    return it == req.headers.end() ? std::string() : it->second;
}

std::string judge_authorization(const request &req)
{
    std::string value = header(req, "authorization");
    if (value.empty())
        return "none";
    if (lower(value.substr(0, 6)) != "basic ")
        return "invalid";
    bool ok = false;
    std::string pair = base64_decode(trim(value.substr(6)), ok);
    if (!ok || !check_authorization)
        return ok ? "valid" : "invalid";
    return pair == user + ":" + password ? "valid" : "invalid";
}

reply test_request(const request &req, const query_pairs &q)
{
    // /test/NAME, also with more path after it (/test/status/model).
    std::string name = req.path.substr(req.path.rfind("/test/") + 6);
    name = name.substr(0, name.find('/'));
    std::string value;
    if (name == "echo") {
        std::string o = "<object id=\"1\" class=\"test.echo\">";
        auto add = [&o](const std::string &key, const std::string &text, int index = -1) {
            o += "<string name=\"" + key + "\"";
            if (index >= 0)
                o += " index=\"" + std::to_string(index) + "\"";
            o += ">" + xml_escape(text) + "</string>";
        };
        add("method", req.method);
        add("path", req.path);
        add("query", req.query);
        add("authorization", req.authorization);
        add("user-agent", header(req, "user-agent"));
        add("content-type", header(req, "content-type"));
        o += "<int name=\"body-length\">" + std::to_string(req.body.size()) + "</int>";
        o += "<int name=\"pairs\">" + std::to_string(q.size()) + "</int>";
        for (size_t i = 0; i < q.size(); ++i) {
            add("key", q[i].first, static_cast<int>(i));
            add("value", q[i].second, static_cast<int>(i));
        }
        o += "</object>";
        return document_reply(document({o}));
    }
    if (name == "status") {
        int code = query_value(q, "code", value) ? atoi(value.c_str()) : 200;
        if (code < 100 || code > 599)
            return status_reply(400);
        if (code == 200)
            return document_reply(document({}));
        return status_reply(code);
    }
    if (name == "bytes") {
        unsigned long long n = query_value(q, "n", value) ? strtoull(value.c_str(), nullptr, 10) : 0;
        if (n > max_pattern_size)
            return status_reply(400);
        reply r;
        r.content_type = "application/octet-stream";
        r.pattern_bytes = n;
        return r;
    }
    if (name == "broken")
        return document_reply("<?xml version=\"1.0\"?>\n<storable-file>\n<object id=\"0\" class=\"STORABLE-HEADER\">"
                              "<int name=\"num-objects\">1</int>\n");
    if (name == "redirect") {
        if (!query_value(q, "to", value))
            return status_reply(400);
        std::string code_text;
        int code = query_value(q, "code", code_text) ? atoi(code_text.c_str()) : 302;
        reply r = status_reply(code, "moved");
        r.headers.push_back("Location: " + value);
        return r;
    }
    if (name == "drop") {
        reply r;
        r.drop = true;
        return r;
    }
    return status_reply(404);
}

reply model_request(const request &req, const query_pairs &q)
{
    std::string action, workplace, model;
    if (!query_value(q, "action", action))
        return status_reply(404);  // the login probe
    if (!query_value(q, "workplace", workplace) || workplace.empty())
        return status_reply(400);
    std::string dir = models_folder(workplace);
    if (action == "list") {
        std::vector<std::string> objects;
        for (long id : stored_ids(dir)) {
            std::string text, reference;
            if (!read_file(dir + "/" + std::to_string(id) + ".vmd", text))
                continue;
            model_reference(text, reference);
            objects.push_back("<object id=\"" + std::to_string(id) + "\" class=\"cg.model\"><string name=\"name\">" +
                              xml_escape(reference) + "</string></object>");
        }
        return document_reply(document(objects, "OK"));
    }
    if (action == "get") {
        if (!query_value(q, "model", model))
            return status_reply(400);
        char *end = nullptr;
        long id = strtol(model.c_str(), &end, 10);
        if (id <= 0 || !end || *end)
            return status_reply(400);
        std::string text;
        if (!read_file(dir + "/" + std::to_string(id) + ".vmd", text))
            return status_reply(404);
        return document_reply(text);
    }
    return status_reply(400);
}

reply upload_request(const request &req, const query_pairs &q, bool update)
{
    std::string workplace, model, reference;
    if (!query_value(q, "workplace", workplace) || workplace.empty())
        return status_reply(400);
    if (!model_reference(req.body, reference))
        return status_reply(400, "not an object document");
    // MODEL_SERVER_UPLOAD_STATUS makes every upload fail with that status;
    // 200 gives a plain-text "OK" that is no answer document and stores
    // nothing.
    if (const char *forced = getenv("MODEL_SERVER_UPLOAD_STATUS")) {
        int code = atoi(forced);
        if (code == 200 || (code >= 400 && code <= 599))
            return status_reply(code);
    }
    std::string dir = models_folder(workplace);
    long id;
    if (update) {
        char *end = nullptr;
        if (!query_value(q, "model", model))
            return status_reply(400);
        id = strtol(model.c_str(), &end, 10);
        if (id <= 0 || !end || *end)
            return status_reply(400);
        struct stat st;
        if (stat((dir + "/" + std::to_string(id) + ".vmd").c_str(), &st) != 0)
            return status_reply(404);
    } else {
        if (!make_folder(folder + "/models") || !make_folder(dir))
            return status_reply(500);
        id = next_model_id++;
    }
    if (!write_file(dir + "/" + std::to_string(id) + ".vmd", req.body))
        return status_reply(500);
    // The answer names the model it stored, unless the environment asks
    // for bare answers (MODEL_SERVER_BARE_UPLOADS), as some servers give,
    // or for no answer at all: status 200 with an empty body
    // (MODEL_SERVER_EMPTY_UPLOADS).
    if (getenv("MODEL_SERVER_EMPTY_UPLOADS"))
        return document_reply("");
    if (getenv("MODEL_SERVER_BARE_UPLOADS"))
        return document_reply(document({}, "OK"));
    return document_reply(document({"<object id=\"" + std::to_string(id) + "\" class=\"cg.model\"><string name=\"name\">" +
                                    xml_escape(reference) + "</string></object>"},
                                   "OK"));
}

reply storage_request(const request &req, const query_pairs &q)
{
    std::string action, workplace, name;
    if (!query_value(q, "action", action) || action != "getWorkplaceFile")
        return status_reply(400);
    if (!query_value(q, "workplace", workplace) || !query_value(q, "name", name) || workplace.empty() ||
        name.empty())
        return status_reply(400);
    // MODEL_SERVER_STORAGE_STATUS makes every storage request answer with
    // that status (204: no content).
    if (const char *forced = getenv("MODEL_SERVER_STORAGE_STATUS")) {
        int code = atoi(forced);
        if (code >= 100 && code <= 599)
            return status_reply(code);
    }
    std::string text;
    if (!read_file(folder + "/storage/" + file_name_for(workplace) + "/" + file_name_for(name), text))
        return status_reply(404);
    return document_reply(text);
}

reply answer(const request &req)
{
    query_pairs q = parse_query(req.query);
    if (req.path.find("/test/") != std::string::npos)
        return test_request(req, q);
    if (req.authorization != "valid" && check_authorization) {
        reply r = status_reply(401);
        r.headers.push_back("WWW-Authenticate: Basic realm=\"model server\"");
        return r;
    }
    if (req.method == "GET" && ends_with(req.path, "/model"))
        return model_request(req, q);
    if (req.method == "POST" && ends_with(req.path, "/model/putRaw"))
        return upload_request(req, q, false);
    if (req.method == "POST" && ends_with(req.path, "/model/updateRaw"))
        return upload_request(req, q, true);
    if (req.method == "GET" && ends_with(req.path, "/storage"))
        return storage_request(req, q);
    return status_reply(404);
}

// ---------------------------------------------------------------- sockets

bool send_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void send_reply(int fd, const reply &r)
{
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    unsigned long long length = r.pattern_bytes ? r.pattern_bytes : r.body.size();
    if (r.status != 204 && r.status >= 200) {
        head += "Content-Type: " + r.content_type + "\r\n";
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    for (const std::string &h : r.headers)
        head += h + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!send_all(fd, head.data(), head.size()) || r.status == 204)
        return;
    if (!r.pattern_bytes) {
        send_all(fd, r.body.data(), r.body.size());
        return;
    }
    // The pattern: byte i is "0123456789abcdefghijklmnopqrstuvwxyz"[i % 36].
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string chunk(36 * 1820, '\0');
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = digits[i % 36];
    unsigned long long left = r.pattern_bytes;
    while (left > 0) {
        size_t n = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
        if (!send_all(fd, chunk.data(), n))
            return;
        left -= n;
    }
}

void log_request(const request &req)
{
    FILE *log = fopen((folder + "/requests.log").c_str(), "a");
    if (!log)
        return;
    std::string target;
    for (char c : req.target)
        target += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    fprintf(log, "%s %s auth=%s body=%zu\n", req.method.c_str(), target.c_str(), req.authorization.c_str(),
            req.body.size());
    fclose(log);
    // The user agent of each request, one line each, for the programs'
    // tests (FOLDER/user-agents.log).
    FILE *agents = fopen((folder + "/user-agents.log").c_str(), "a");
    if (!agents)
        return;
    std::string agent;
    for (char c : header(req, "user-agent"))
        agent += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    fprintf(agents, "%s\n", agent.c_str());
    fclose(agents);
}

// Reads one request; false on a broken or oversized one (answered already
// when an answer makes sense).
bool read_request(int fd, request &req)
{
    std::string data;
    char buf[65536];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > max_header_size) {
            send_reply(fd, status_reply(400));
            return false;
        }
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.append(buf, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, end);
    std::string rest = data.substr(end + 4);
    size_t line_end = head.find("\r\n");
    std::string line = head.substr(0, line_end);
    size_t s1 = line.find(' ');
    size_t s2 = s1 == std::string::npos ? std::string::npos : line.find(' ', s1 + 1);
    if (s2 == std::string::npos) {
        send_reply(fd, status_reply(400));
        return false;
    }
    req.method = line.substr(0, s1);
    req.target = line.substr(s1 + 1, s2 - s1 - 1);
    size_t qm = req.target.find('?');
    req.path = req.target.substr(0, qm);
    req.query = qm == std::string::npos ? std::string() : req.target.substr(qm + 1);
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos)
            e = head.size();
        std::string h = head.substr(pos, e - pos);
        size_t colon = h.find(':');
        if (colon != std::string::npos)
            req.headers[lower(trim(h.substr(0, colon)))] = trim(h.substr(colon + 1));
        pos = e + 2;
    }
    if (!header(req, "transfer-encoding").empty()) {
        send_reply(fd, status_reply(400, "chunked bodies are not taken"));
        return false;
    }
    unsigned long long length = strtoull(header(req, "content-length").c_str(), nullptr, 10);
    if (length > max_body_size) {
        send_reply(fd, status_reply(413));
        return false;
    }
    if (lower(header(req, "expect")) == "100-continue")
        send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);
    req.body = rest.substr(0, std::min<size_t>(rest.size(), length));
    while (req.body.size() < length) {
        ssize_t n = recv(fd, buf, std::min<size_t>(sizeof buf, length - req.body.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        req.body.append(buf, static_cast<size_t>(n));
    }
    req.authorization = judge_authorization(req);
    return true;
}

void serve(int fd)
{
    struct timeval tv = {30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    request req;
    if (!read_request(fd, req))
        return;
    // Recorded before the answer, so that a client that has its answer
    // finds its request in the log.
    log_request(req);
    reply r = answer(req);
    if (!r.drop)
        send_reply(fd, r);
}

int usage(const char *name)
{
    fprintf(stderr, "usage: %s -d folder [-p port] [-u user] [-w password]\n", name);
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc)
            return usage(argv[0]);
        if (a == "-d")
            folder = argv[++i];
        else if (a == "-p")
            port = strtol(argv[++i], nullptr, 10);
        else if (a == "-u")
            user = argv[++i];
        else if (a == "-w")
            password = argv[++i];
        else
            return usage(argv[0]);
    }
    if (folder.empty() || port < 0 || port > 65535)
        return usage(argv[0]);
    if (password.empty() && getenv("MODEL_SERVER_PASSWORD"))
        password = getenv("MODEL_SERVER_PASSWORD");
    check_authorization = !user.empty();
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "%s: cannot use folder %s\n", argv[0], folder.c_str());
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    xmlInitParser();
    find_next_model_id();

    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        fprintf(stderr, "%s: cannot listen on 127.0.0.1:%ld: %s\n", argv[0], port, strerror(errno));
        return 1;
    }
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    printf("http://127.0.0.1:%d\n", ntohs(address.sin_port));
    fflush(stdout);

    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            perror("accept");
            return 1;
        }
        serve(fd);
        close(fd);
    }
}
