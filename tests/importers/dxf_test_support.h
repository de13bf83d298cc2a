// Helpers of the DXF-XML reader tests: a private folder, DXF text written
// by the test and converted by the real plexon, documents opened from XML
// text, chains measured.
#ifndef QUENDAL_TEST_DXF_TEST_SUPPORT_H
#define QUENDAL_TEST_DXF_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dxf_readers.h"
#include "dxf_selection.h"
#include "log_capture.h"

namespace dxf_test {

// A private folder, removed with its files at the end.
class Folder {
public:
    Folder()
    {
        char templ[] = "/tmp/dxf-reader-test-XXXXXX";
        if (mkdtemp(templ))
            path_ = templ;
    }
    ~Folder()
    {
        if (!path_.empty()) {
            std::string cmd = "rm -rf '" + path_ + "'";
            if (system(cmd.c_str()) != 0)
                fprintf(stderr, "cannot remove %s\n", path_.c_str());
        }
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::string write(const std::string &name, const std::string &text) const
    {
        std::ofstream out(file(name), std::ios::binary);
        out << text;
        return file(name);
    }

private:
    std::string path_;
};

// DXF text from groups written "code|value|code|value|...".
inline std::string dxf(const std::string &groups)
{
    std::string out;
    std::stringstream in(groups);
    std::string item;
    while (std::getline(in, item, '|'))
        out += item + "\n";
    return out;
}

// Runs plexon on the DXF text; the DXF-XML file's path, empty on failure.
inline std::string convert(const Folder &folder, const std::string &dxf_text)
{
    std::string in = folder.write("in.dxf", dxf_text);
    std::string out = folder.file("out.xml");
    std::string program = std::string(QUENDAL_STAGE_DIR) + "/bin/plexon";
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), in.c_str(), out.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// An open document and its entities, closed at the end.
class Doc {
public:
    explicit Doc(const std::string &path) { doc_ = dxf_open_document(path.c_str(), &error_); }
    ~Doc() { dxf_close_document(doc_); }
    Doc(const Doc &) = delete;
    Doc &operator=(const Doc &) = delete;
    dxf_document *get() const { return doc_; }
    xmlXPathContextPtr context() const { return doc_ ? doc_->context : nullptr; }
    const std::string &error() const { return error_; }
    // The first element the XPath expression selects.
    xmlNodePtr first(const char *expression) const
    {
        xmlXPathObjectPtr r = dxf_xpath(context(), expression);
        xmlNodePtr n = r && r->nodesetval && r->nodesetval->nodeNr > 0 ? r->nodesetval->nodeTab[0] : nullptr;
        xmlXPathFreeObject(r);
        return n;
    }

private:
    dxf_document *doc_ = nullptr;
    std::string error_;
};

// A DXF-XML document text around section texts.
inline std::string dxfxml(const std::string &sections, const char *uri = "urn:quendal:dxf-xml:1")
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><dxf:file xmlns:dxf=\"") + uri + "\">" + sections +
           "</dxf:file>";
}

// The chains of a list as vectors, the list freed.
inline std::vector<std::vector<point3d>> take(col_list *chains)
{
    std::vector<std::vector<point3d>> out;
    if (!chains)
        return out;
    col_node *node = chains->first;
    for (int i = 0; i < chains->count; ++i, node = node->next) {
        point3d_array *c = static_cast<point3d_array *>(node->data);
        out.emplace_back(c->points, c->points + c->count);
    }
    dxf_free_chains(chains);
    return out;
}

}  // namespace dxf_test

#endif
