// Running an importer program end to end, for the tests of every importer:
//
//   importer_test::Sandbox box;                        // a QUENDAL_ROOT of the test's own
//   std::string xml = box.convert(importer_test::dxf("0|SECTION|2|BLOCKS|..."));   // real plexon
//   importer_test::Result r = box.run("corlith", {"name", xml, "-o", box.file("out.vmd")});
//   EXPECT_EQ(r.status, 0);
//   importer_test::VmdModel read = importer_test::read_vmd(box.file("out.vmd"));      // project reader
//   importer_test::VmdXml xmlread(box.file("out.vmd"));                               // libxml2 on the gunzipped text
//
// The sandbox is a private root folder (bin is not needed: the programs run
// from the stage by absolute path) with data/ssfont.vmd linked from the
// stage and etc/trovex/ holding copies of the installed configuration files
// (install_configuration() to change them); the programs' log is
// box.log().  Standard input is /dev/null unless the run names a file.
//
// Test programs using it link quendal_model and quendal_shell_stub (the
// main program's reader) and zlib, and depend on plexon, stroke_font and the
// importer programs they run.
#ifndef QUENDAL_TEST_IMPORTER_RUN_SUPPORT_H
#define QUENDAL_TEST_IMPORTER_RUN_SUPPORT_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cam_model.h"
#include "child_environment.h"
#include "model.h"
#include "model_io.h"
#include "part.h"
#include "polyline.h"
#include "storable_io.h"

namespace importer_test {

inline std::string stage() { return QUENDAL_STAGE_DIR; }

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// DXF text from groups written "code|value|code|value|...", one per line.
inline std::string dxf(const std::string &groups)
{
    std::string out;
    std::stringstream in(groups);
    std::string item;
    while (std::getline(in, item, '|'))
        out += item + "\n";
    return out;
}

// The whole content of a file that may be gzip-compressed, uncompressed.
inline std::string gunzip(const std::string &path)
{
    std::string out;
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz)
        return out;
    char buf[65536];
    int n;
    while ((n = gzread(gz, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    gzclose(gz);
    return out;
}

// How often piece stands in text (overlapping places counted).
inline size_t count_of(const std::string &text, const std::string &piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

inline bool is_gzip(const std::string &bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

struct Result {
    int status = -1;     // exit status; -1 when the program did not exit normally
    std::string out;     // standard output
    std::string err;     // standard error
};

// A private root folder for the programs, removed at the end.
class Sandbox {
public:
    Sandbox()
    {
        char templ[] = "/tmp/importer-test-XXXXXX";
        if (!mkdtemp(templ))
            return;
        root_ = templ;
        mkdir((root_ + "/etc").c_str(), 0777);
        mkdir((root_ + "/etc/trovex").c_str(), 0777);
        mkdir((root_ + "/data").c_str(), 0777);
        mkdir((root_ + "/logs").c_str(), 0777);
        mkdir((root_ + "/work").c_str(), 0777);
        if (symlink((stage() + "/data/ssfont.vmd").c_str(), (root_ + "/data/ssfont.vmd").c_str()) != 0)
            ADD_FAILURE() << "cannot link the stroke font";
        for (const char *name : {"arvesk", "corlith", "esquor", "fennox", "galdric", "harvune", "jorvath"})
            install_configuration(name, read_text(stage() + "/etc/trovex/" + name + ".xml"));
    }
    ~Sandbox()
    {
        if (!root_.empty()) {
            std::string cmd = "chmod -R u+w '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'";
            if (system(cmd.c_str()) != 0)
                fprintf(stderr, "cannot remove %s\n", root_.c_str());
        }
    }
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    const std::string &root() const { return root_; }
    // A path in the sandbox's work folder.
    std::string file(const std::string &name) const { return root_ + "/work/" + name; }
    std::string write(const std::string &name, const std::string &text) const
    {
        write_text(file(name), text);
        return file(name);
    }
    // Replaces (or, with an empty text, removes) etc/trovex/NAME.xml.
    void install_configuration(const std::string &program, const std::string &text) const
    {
        std::string path = root_ + "/etc/trovex/" + program + ".xml";
        if (text.empty())
            unlink(path.c_str());
        else
            write_text(path, text);
    }
    // The importers' shared log.
    std::string log() const { return read_text(root_ + "/logs/trovex.log"); }
    void clear_log() const { unlink((root_ + "/logs/trovex.log").c_str()); }

    // Runs plexon on the DXF text (written as NAME.dxf) into NAME.xml; the
    // XML file's path, empty when plexon failed.
    std::string convert(const std::string &dxf_text, const std::string &name = "in") const
    {
        std::string in = write(name + ".dxf", dxf_text);
        std::string out = file(name + ".xml");
        Result r = run_path(stage() + "/bin/plexon", {in, out});
        return r.status == 0 ? out : std::string();
    }

    // Runs a program of the stage's bin/ with QUENDAL_ROOT on the sandbox.
    // stdin_file: a file for standard input (default /dev/null).  extra_env:
    // "NAME=value" entries set in the environment, each in place of the
    // variable of that name.
    Result run(const std::string &program, const std::vector<std::string> &args,
               const std::string &stdin_file = "/dev/null", const std::vector<std::string> &extra_env = {}) const
    {
        return run_path(stage() + "/bin/" + program, args, stdin_file, extra_env);
    }

    Result run_path(const std::string &path, const std::vector<std::string> &args,
                    const std::string &stdin_file = "/dev/null",
                    const std::vector<std::string> &extra_env = {}) const
    {
        Result result;
        std::string out_path = root_ + "/.stdout", err_path = root_ + "/.stderr";
        std::vector<std::string> argv_text;
        argv_text.push_back(path);
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<std::string> env_set = {"QUENDAL_ROOT=" + root_};
        env_set.insert(env_set.end(), extra_env.begin(), extra_env.end());
        std::vector<std::string> env_text = childenv::child_environment(env_set);
        std::vector<char *> argv = childenv::exec_list(argv_text), envp = childenv::exec_list(env_text);
        int pipe_ends[2] = {-1, -1};
        if (stdout_pipe && pipe(pipe_ends) != 0)
            return result;
        if (stdout_appends)
            write_text(out_path, stdout_before);
        pid_t pid = fork();
        if (pid == 0) {
            int in = open(stdin_file.c_str(), O_RDONLY);
            int out = stdout_pipe      ? pipe_ends[1]
                      : stdout_appends ? open(out_path.c_str(), O_WRONLY | O_APPEND)
                                       : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (stdout_pipe)
                close(pipe_ends[0]);
            for (int fd : closed_descriptors)
                close(fd);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        std::string piped;
        if (stdout_pipe) {
            close(pipe_ends[1]);
            char buffer[65536];
            ssize_t n;
            while ((n = read(pipe_ends[0], buffer, sizeof buffer)) != 0)
                if (n > 0)
                    piped.append(buffer, static_cast<size_t>(n));
                else if (errno != EINTR)
                    break;
            close(pipe_ends[0]);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = stdout_pipe ? piped : read_text(out_path);
        result.err = read_text(err_path);
        unlink(out_path.c_str());
        unlink(err_path.c_str());
        return result;
    }

    // Standard output of the runs is a pipe (else a file).
    bool stdout_pipe = false;
    // Standard output is a file holding stdout_before, opened for appending.
    bool stdout_appends = false;
    std::string stdout_before;
    // Standard descriptors (0, 1, 2) the program starts with closed; what
    // it would have written there is not in the result.
    std::vector<int> closed_descriptors;

private:
    std::string root_;
};

// ------------------------------------------------------------ the project's reader

// One line as the main program reads it.
struct VmdLine {
    int layer = 0;
    int tool = 0;
    bool closed = false;
    double vert_angle = 0;
    double area = 0;  // |shoelace| of the points, closed or not
    std::vector<point3d> points;
};

struct VmdPart {
    std::string name;
    std::vector<VmdLine> lines;  // of the first size
    double size = 0;
    // The line flagged as the outline (0x400), or null.
    const VmdLine *outline() const { return outline_index >= 0 ? &lines[outline_index] : nullptr; }
    int outline_index = -1;
};

struct VmdModel {
    bool ok = false;
    std::string application, version;
    std::string reference;
    std::vector<VmdPart> parts;  // in the model's order
    // Objects read by class id.
    std::map<std::string, int> classes;
};

inline double shoelace(const std::vector<point3d> &p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const point3d &q = p[i], &r = p[(i + 1) % p.size()];
        a += q.x * r.y - r.x * q.y;
    }
    return std::fabs(a) / 2;
}

// Reads a model file with the main program's reader (read_model).
inline VmdModel read_vmd(const std::string &path)
{
    VmdModel result;
    storable_libxml_file in(path.c_str());
    VCAMModel *doc = read_model(&in);
    result.application = in.application;
    result.version = in.version;
    col_node *node = in.objects_read.first;
    for (int i = 0; i < in.objects_read.count; ++i, node = node->next)
        result.classes[static_cast<storable *>(node->data)->classId()]++;
    if (!doc || !doc->model)
        return result;
    result.ok = true;
    result.reference = doc->model->reference ? doc->model->reference : "";
    col_node *pn = doc->model->parts.first;
    for (int i = 0; i < doc->model->parts.count; ++i, pn = pn->next) {
        VPart *part = static_cast<VPart *>(pn->data);
        VmdPart p;
        p.name = part->name ? part->name : "";
        if (part->scaled.count > 0) {
            VScaledPart *size = static_cast<VScaledPart *>(part->scaled.first->data);
            p.size = size->size;
            col_node *ln = size->lines.first;
            for (int j = 0; j < size->lines.count; ++j, ln = ln->next) {
                VPolyline *line = static_cast<VPolyline *>(ln->data);
                VmdLine l;
                l.layer = line->layer;
                l.tool = line->tool();
                l.closed = line->isClosed();
                l.vert_angle = line->vert_angle;
                l.points.assign(line->points, line->points + line->npts);
                l.area = shoelace(l.points);
                if (line->flags & LINE_OUTLINE)
                    p.outline_index = static_cast<int>(p.lines.size());
                p.lines.push_back(l);
            }
        }
        result.parts.push_back(p);
    }
    return result;
}

// ------------------------------------------------------------ an independent read

// The objects of a storable document read with libxml2 alone from the
// gunzipped (or plain) text: class, id and the attributes as
// "type name[index][subindex]" -> text (point3d as "x,y,z").
struct XmlObject {
    std::string class_id;
    std::string id;
    std::multimap<std::string, std::string> attributes;  // by name
    std::string get(const std::string &name) const
    {
        auto it = attributes.find(name);
        return it == attributes.end() ? std::string() : it->second;
    }
    std::vector<std::string> all(const std::string &name) const
    {
        std::vector<std::string> out;
        auto range = attributes.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            out.push_back(it->second);
        return out;
    }
};

class VmdXml {
public:
    explicit VmdXml(const std::string &path) : VmdXml(gunzip(path), true) {}
    VmdXml(const std::string &text, bool)
    {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "model.vmd", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc)
            return;
        xmlNodePtr root = xmlDocGetRootElement(doc);
        ok_ = root && !xmlStrcmp(root->name, BAD_CAST "storable-file");
        for (xmlNodePtr o = root ? root->children : nullptr; o; o = o->next) {
            if (o->type != XML_ELEMENT_NODE)
                continue;
            XmlObject object;
            object.class_id = prop(o, "class");
            object.id = prop(o, "id");
            for (xmlNodePtr a = o->children; a; a = a->next) {
                if (a->type != XML_ELEMENT_NODE)
                    continue;
                std::string value;
                if (!xmlStrcmp(a->name, BAD_CAST "point3d"))
                    value = prop(a, "x") + "," + prop(a, "y") + "," + (prop(a, "z").empty() ? "0" : prop(a, "z"));
                else if (!xmlStrcmp(a->name, BAD_CAST "pointer"))
                    value = prop(a, "idref");
                else {
                    xmlChar *t = xmlNodeGetContent(a);
                    value = t ? reinterpret_cast<const char *>(t) : "";
                    xmlFree(t);
                }
                object.attributes.emplace(prop(a, "name"), value);
            }
            objects_.push_back(object);
        }
        xmlFreeDoc(doc);
    }

    bool ok() const { return ok_; }
    const std::vector<XmlObject> &objects() const { return objects_; }
    const XmlObject *header() const
    {
        return !objects_.empty() && objects_[0].class_id == "STORABLE-HEADER" ? &objects_[0] : nullptr;
    }
    std::vector<const XmlObject *> of_class(const std::string &class_id) const
    {
        std::vector<const XmlObject *> out;
        for (const XmlObject &o : objects_)
            if (o.class_id == class_id)
                out.push_back(&o);
        return out;
    }
    const XmlObject *by_id(const std::string &id) const
    {
        for (const XmlObject &o : objects_)
            if (o.id == id)
                return &o;
        return nullptr;
    }

private:
    static std::string prop(xmlNodePtr node, const char *name)
    {
        xmlChar *v = xmlGetProp(node, BAD_CAST name);
        std::string s = v ? reinterpret_cast<const char *>(v) : "";
        xmlFree(v);
        return s;
    }
    bool ok_ = false;
    std::vector<XmlObject> objects_;
};

}  // namespace importer_test

#endif
