// The DXF-to-XML converter plexon, run as a program: what documents it writes
// for small DXF texts, its command line, exit statuses and log, and real
// drawings from other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "dxfxml_names.h"
#include "platform.h"
#include "system_call_refusal.h"

namespace {

// Runs the staged converter as a child process and judges it by what it leaves: exit status,
// standard output and error, output file and log. Each converter test gets its own temporary
// folder, which is the child's working folder and holds the root for the log, and a small fixed
// environment. Inputs are mostly written in a compact notation with bars that is expanded to DXF
// lines, and results are parsed with libxml2 and queried by XPath. Tests that run the converter
// repeatedly and compare the log remove it before each run, because the whole text is compared.
// One test starts the child itself, since it must feed the input piece by piece while the
// converter is working.
const std::string plexon_program = std::string(QUENDAL_STAGE_DIR) + "/bin/plexon";

// A file that cannot be opened gives an empty string, the same as an empty file. Tests for which
// that matters check existence or emptiness separately.
std::string slurp(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spill(const std::string &file, const std::string &text)
{
    // Binary mode and the string's own length keep zero bytes and carriage returns as they are,
    // which the binary and line-end tests depend on. An earlier file of the name is replaced.
    std::ofstream out(file, std::ios::binary);
    out << text;
}

bool exists(const std::string &path)
{
    // stat follows symbolic links, so this answers for the file a link names; a link leading
    // nowhere counts as not existing.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A DXF text from groups written "code|value|code|value...", one line each.
std::string dxf(const std::string &groups, const char *line_end = "\n")
{
    // Cuts at each bar and ends each piece with the line end. Two bars in a row give an empty
    // line, and a bar at the end gives one more empty line: "0|LINE|" becomes "0", "LINE" and "".
    // A value can therefore not contain a bar itself.
    std::string out;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type bar = groups.find('|', start);
        out += groups.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        out += line_end;
        if (bar == std::string::npos)
            return out;
        start = bar + 1;
    }
}

// A parsed DXF-XML document, read the way the importers read it: the
// namespace found by its prefix on the root, XPath with that prefix.
class dxfxml_doc {
public:
    // Leaves the object usable in three stages: no document when the text does not parse, a
    // document without context when the root knows no dxf prefix, and both when queries can run.
    // The methods below cope with each of them, so a test may query first and look at ok()
    // afterwards.
    explicit dxfxml_doc(const std::string &text)
    {
        // The handler is installed just for the parse and gets this object's string as its
        // context. It has to be taken out again below, or a later libxml2 error elsewhere would be
        // written into an object that may be gone.
        xmlSetStructuredErrorFunc(&errors_, [](void *ctx, xmlErrorPtr e) {
            static_cast<std::string *>(ctx)->append(e && e->message ? e->message : "?");
        });
        // XML_PARSE_HUGE is left out, so libxml2's usual length limits apply: a document that
        // parses here can also be read by a program using the defaults. XML_PARSE_NONET keeps the
        // parser off the network.
        doc_ = xmlReadMemory(text.data(), static_cast<int>(text.size()), "out.xml", nullptr, XML_PARSE_NONET);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        if (!doc_)
            return;
        xmlNodePtr root = xmlDocGetRootElement(doc_);
        xmlNsPtr ns = root ? xmlSearchNs(doc_, root, BAD_CAST "dxf") : nullptr;
        if (!ns)
            return;
        ctx_ = xmlXPathNewContext(doc_);
        // XPath does not take prefixes from the document; without this registration an expression
        // with dxf: in it would fail to evaluate.
        xmlXPathRegisterNs(ctx_, BAD_CAST "dxf", ns->href);
    }
    ~dxfxml_doc()
    {
        // The context refers to the document, so it is freed first.
        if (ctx_)
            xmlXPathFreeContext(ctx_);
        if (doc_)
            xmlFreeDoc(doc_);
    }
    // Stricter than having a tree: libxml2 can return a document and still report something, such
    // as a namespace error, and that counts as a failure here.
    bool ok() const { return doc_ && ctx_ && errors_.empty(); }
    const std::string &errors() const { return errors_; }

    // The XPath expression's value as a string ("" when it fails).
    std::string eval(const std::string &expr) const
    {
        // The two markers in angle brackets keep a failed query apart from an attribute that is
        // merely empty or absent, so a comparison with "" does not pass by accident.
        if (!ctx_)
            return "<no document>";
        xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST expr.c_str(), ctx_);
        if (!r)
            return "<bad expression>";
        // A set of nodes turns into the text of its first node in document order, and an empty set
        // into "". An absent attribute thus looks like an empty one, which is why the tests state
        // absence as count(...) equal to 0.
        xmlChar *s = xmlXPathCastToString(r);
        std::string out(reinterpret_cast<char *>(s));
        // The cast returns a string of its own that the caller must free; it is copied into `out`
        // before that.
        xmlFree(s);
        xmlXPathFreeObject(r);
        return out;
    }
    // The failure markers of eval are no numbers and come out as 0, so an expected count of 0 says
    // something only after ok() was checked.
    int count(const std::string &expr) const { return std::atoi(eval("count(" + expr + ")").c_str()); }

private:
    xmlDocPtr doc_ = nullptr;
    xmlXPathContextPtr ctx_ = nullptr;
    std::string errors_;
};

struct run_result {
    // Holds the exit status, or 128 plus the signal number when the child was killed: a
    // segmentation fault, signal 11, gives 139. The value -1 stands until a run has finished.
    int status = -1;
    std::string out, err;
};

class PlexonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters with the name it chose, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/plexon-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        root_ = dir_ + "/root";
        ASSERT_TRUE(quendal::make_folders(root_));
        // This list is the child's whole environment, so settings of the machine running the tests
        // do not reach it. The order matters: tests replace entry 0 for the root and entry 1 for
        // the state folder by index.
        env_ = {"QUENDAL_ROOT=" + root_, "XDG_STATE_HOME=" + dir_ + "/state", "HOME=" + dir_ + "/home",
                "PATH=/usr/bin:/bin"};
    }
    void TearDown() override { quendal::remove_tree(dir_); }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    // Gives "" when no log was written at this place, for example after a run with another root.
    std::string log_text() const { return slurp(root_ + "/logs/plexon.log"); }

    // Runs plexon with the arguments (argv[0] included) and the text as
    // standard input, in the test folder.
    run_result run(const std::vector<std::string> &args, const std::string &input = "")
    {
        // Input and outputs go through files instead of pipes. With inputs of many megabytes a
        // parent writing to one pipe while the child fills another could leave both waiting; files
        // need no such interplay. They also appear as stdin, stdout and stderr in the listings of
        // the folder.
        spill(path("stdin"), input);
        pid_t pid = fork();
        if (pid == 0) {
            int in = open(path("stdin").c_str(), O_RDONLY);
            int out = open(path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // 126 here, 125 and 127 below mark failures of the preparation itself. They differ
            // from the converter's own statuses in these tests, 0 to 3, so a broken set-up cannot
            // pass for an expected error.
            if (in < 0 || out < 0 || err < 0 || chdir(dir_.c_str()) != 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            // Done after the dup2 calls, which would otherwise open the same numbers again. The
            // converter then starts with these descriptors really closed, not connected to the
            // null device.
            for (int fd : closed_descriptors)
                close(fd);
            // Applied in the child, after its own files are open and just before the program is
            // started, so the test process keeps openat2.
            if (openat2_refused && !refusal::refuse_system_call(SYS_openat2, openat2_refused))
                _exit(125);
            // The pointers refer to strings owned by `args` and env_, which outlive the call;
            // execve takes both arrays with a null pointer at the end and does not change the
            // strings.
            std::vector<char *> argv, envp;
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            for (const std::string &e : env_)
                envp.push_back(const_cast<char *>(e.c_str()));
            envp.push_back(nullptr);
            execve(plexon_program.c_str(), argv.data(), envp.data());
            // Reached only when execve failed, since it does not return otherwise. _exit is used
            // so that the child does not run the exit handlers it shares with the test program or
            // flush its buffers a second time.
            _exit(127);
        }
        run_result r;
        int status = 0;
        // Waiting comes before reading, so the output files are complete when they are slurped.
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = slurp(path("stdout"));
        r.err = slurp(path("stderr"));
        return r;
    }

    // Converts a DXF text from standard input to standard output.
    run_result convert(const std::string &text, bool utf8 = false)
    {
        // The option has to be the first argument to be taken as an option.
        if (utf8)
            return run({plexon_program, "-utf8"}, text);
        return run({plexon_program}, text);
    }

    std::string dir_, root_;
    std::vector<std::string> env_;
    // Standard descriptors (0, 1, 2) plexon starts with closed.
    std::vector<int> closed_descriptors;
    // When set, plexon runs with openat2 refused with this error.
    int openat2_refused = 0;
};

// ---------------------------------------------------------------------------
// The document for small DXF texts

struct document_case {
    const char *what;
    std::string dxf;
    std::vector<std::pair<std::string, std::string>> expect;  // XPath string value, expected
    // Compared as a whole: "" means that nothing at all may be written there, so an unexpected
    // warning fails the case as well.
    std::string warnings;                                      // standard error, exactly
};

// Both opening strings end in a bar so that groups can be appended directly. END has none at its
// end, hence the groups put before it must close with a bar of their own; otherwise the last value
// and the "0" of ENDSEC would run together on one line.
const std::string HEADER = "0|SECTION|2|HEADER|";
const std::string ENTITIES = "0|SECTION|2|ENTITIES|";
const std::string END = "0|ENDSEC|0|EOF";
// Used as the front of an XPath expression. Element and attribute names in the document are lower
// case, whatever the case in the DXF text.
const std::string S_ENT = "/dxf:file/dxf:section[@name='entities']";

// Each case pins one rule of the format, with its groups in file order because the order decides
// where a value lands. In the first polyline, code 90 announces 4 vertices; once the fourth has
// its x and y, the next code 42 belongs to the entity, so 0.4 is on lwpolyline and vertex[4] has
// no bulge. In the tables case a code 70 before the table's name goes to the section as
// max_elements, while one after the name or after ENDTAB is dropped.
std::vector<document_case> document_cases()
{
    // In the open-point spline case the first weight 9 comes before any point and is dropped; y 2
    // then opens a control point, which the knot from code 40 closes, so the weight 8 is dropped
    // too and y 5 opens a fit point. Names cut from odd types follow the same rule as the
    // element-name test further down. The input of some cases stops without EOF or carries text
    // after it, so these also show where reading ends.
    return {
        {"frame and header variables",
         dxf(HEADER + "9|$ACADVER|1|AC1015|9|$EXTMIN|10|1.5|20|2.5|30|0|9|$LTSCALE|40|1.0|9|$LUNITS|70|4|" +
             "9|$CLAYER|8|0|" + END),
         {{"count(/dxf:file/dxf:section)", "1"},
          {"name(/*)", "dxf:file"},
          {"count(/dxf:file/comment())", "1"},
          {"/dxf:file/dxf:section/@name", "header"},
          {"count(//dxf:variable)", "5"},
          {"//dxf:variable[@name='$ACADVER']/@value", "AC1015"},
          {"//dxf:variable[@name='$ACADVER']/@type", "text"},
          {"//dxf:variable[@name='$EXTMIN']/@x", "1.5"},
          {"//dxf:variable[@name='$EXTMIN']/@y", "2.5"},
          {"//dxf:variable[@name='$EXTMIN']/@z", "0"},
          {"count(//dxf:variable[@name='$EXTMIN']/@type)", "0"},
          {"//dxf:variable[@name='$LTSCALE']/@value", "1.0"},
          {"//dxf:variable[@name='$LTSCALE']/@type", "double"},
          {"//dxf:variable[@name='$LUNITS']/@flags", "4"},
          {"//dxf:variable[@name='$CLAYER']/@layer", "0"}},
         ""},
        {"header: code 2 is a name, the first value type stays, groups before a variable are dropped",
         dxf(HEADER + "70|9|9|$DIMSTYLE|2|STANDARD|1|x|0|ODD|" + END),
         {{"count(//dxf:variable)", "1"},
          {"//dxf:variable/@value", "x"},
          {"//dxf:variable/@type", "name"},
          {"//dxf:variable/@entity", "ODD"},
          {"count(//dxf:variable/@flags)", "0"}},
         "Duplicate 'value' on 'variable' values = 'x' was 'STANDARD'\n"},
        {"handles and subclasses accumulate, extended data joins",
         dxf(ENTITIES + "0|LINE|5|A1|100|AcDbEntity|5|B2|100|AcDbLine|1001|APP|1000|one|1000|two|1000|one|-1|n|-5|m|" +
             END),
         {{S_ENT + "/dxf:line/@entity-handle", "A1, B2"},
          {S_ENT + "/dxf:line/@subclasses", "AcDbEntity, AcDbLine"},
          {S_ENT + "/dxf:line/@undef-value-1000", "one, two, one"},
          {S_ENT + "/dxf:line/@undef-value-1001", "APP"},
          {S_ENT + "/dxf:line/@entity-name", "n"},
          {S_ENT + "/dxf:line/@undef-value--5", "m"}},
         ""},
        {"a repeated attribute keeps the second value and warns once",
         dxf(ENTITIES + "0|LINE|8|L1|8|L2|62|1|62|1|10|0|20|0|11|5|21|5|" + END),
         {{S_ENT + "/dxf:line/@layer", "L2"}, {S_ENT + "/dxf:line/@color", "1"}, {S_ENT + "/dxf:line/@x1", "5"}},
         "Duplicate 'layer' on 'line' values = 'L2' was 'L1'\n"},
        {"lwpolyline: counted vertices, the last bulge on the entity",
         dxf(ENTITIES + "0|LWPOLYLINE|8|0|90|4|70|1|43|0.0|" + "10|0|20|0|42|0.1|10|1|20|0|42|0.2|" +
             "10|1|20|1|42|0.3|10|0|20|1|42|0.4|" + END),
         {{"count(" + S_ENT + "/dxf:lwpolyline/dxf:vertex)", "4"},
          {S_ENT + "/dxf:lwpolyline/@vertex-count", "4"},
          {S_ENT + "/dxf:lwpolyline/@flags", "1"},
          {S_ENT + "/dxf:lwpolyline/@const-width", "0.0"},
          {S_ENT + "/dxf:lwpolyline/@bulge", "0.4"},
          {S_ENT + "/dxf:lwpolyline/dxf:vertex[1]/@bulge", "0.1"},
          {S_ENT + "/dxf:lwpolyline/dxf:vertex[3]/@bulge", "0.3"},
          {S_ENT + "/dxf:lwpolyline/dxf:vertex[3]/@x", "1"},
          {S_ENT + "/dxf:lwpolyline/dxf:vertex[4]/@x", "0"},
          {S_ENT + "/dxf:lwpolyline/dxf:vertex[4]/@y", "1"},
          {"count(" + S_ENT + "/dxf:lwpolyline/dxf:vertex[4]/@bulge)", "0"}},
         ""},
        {"lwpolyline: widths and the last vertex's z; later groups on the entity",
         dxf(ENTITIES + "0|LWPOLYLINE|90|2|10|0|20|0|40|1|41|2|10|3|20|4|30|5|40|6|210|0|220|0|230|1|0|LINE|" + END),
         {{S_ENT + "/dxf:lwpolyline/dxf:vertex[1]/@start-width", "1"},
          {S_ENT + "/dxf:lwpolyline/dxf:vertex[1]/@end-width", "2"},
          {S_ENT + "/dxf:lwpolyline/dxf:vertex[2]/@z", "5"},
          {S_ENT + "/dxf:lwpolyline/@start-width", "6"},
          {S_ENT + "/dxf:lwpolyline/@normal-z", "1"},
          {"count(" + S_ENT + "/*)", "2"}},
         ""},
        {"leader: vertices counted by code 76",
         dxf(ENTITIES + "0|LEADER|3|STANDARD|71|1|76|3|10|0|20|0|10|1|20|1|10|2|20|0|77|5|" + END),
         {{"count(" + S_ENT + "/dxf:leader/dxf:vertex)", "3"},
          {S_ENT + "/dxf:leader/@vertex-count", "3"},
          {S_ENT + "/dxf:leader/@arrow-head", "1"},
          {S_ENT + "/dxf:leader/@color", "5"},
          {S_ENT + "/dxf:leader/dxf:vertex[3]/@x", "2"}},
         ""},
        {"spline: control and fit points, knots, weights",
         dxf(ENTITIES + "0|SPLINE|71|3|72|2|73|2|74|2|40|0|40|1|" + "10|1|20|2|30|3|41|0.5|10|4|20|5|30|6|" +
             "11|7|21|8|31|9|41|0.7|11|10|21|11|31|12|12|1|22|0|32|0|" + END),
         {{"count(" + S_ENT + "/dxf:spline/dxf:knot)", "2"},
          {S_ENT + "/dxf:spline/dxf:knot[2]/@value", "1"},
          {"count(" + S_ENT + "/dxf:spline/dxf:control)", "2"},
          {S_ENT + "/dxf:spline/dxf:control[1]/@x", "1"},
          {S_ENT + "/dxf:spline/dxf:control[1]/@z", "3"},
          {S_ENT + "/dxf:spline/dxf:control[1]/@weight", "0.5"},
          {S_ENT + "/dxf:spline/dxf:control[2]/@y", "5"},
          {"count(" + S_ENT + "/dxf:spline/dxf:fit)", "2"},
          {S_ENT + "/dxf:spline/dxf:fit[1]/@x", "7"},
          {S_ENT + "/dxf:spline/dxf:fit[1]/@weight", "0.7"},
          {S_ENT + "/dxf:spline/dxf:fit[2]/@z", "12"},
          {S_ENT + "/dxf:spline/@degree", "3"},
          {S_ENT + "/dxf:spline/@control-count", "2"},
          {S_ENT + "/dxf:spline/@start-tangent-x", "1"},
          {"count(" + S_ENT + "/dxf:spline/@control-x)", "0"}},
         ""},
        {"spline: a y without a control point opens one; a weight with none open is dropped",
         dxf(ENTITIES + "0|SPLINE|41|9|20|2|30|3|40|0|41|8|21|5|" + END),
         {{"count(" + S_ENT + "/dxf:spline/dxf:control)", "1"},
          {S_ENT + "/dxf:spline/dxf:control/@y", "2"},
          {"count(" + S_ENT + "/dxf:spline/dxf:control/@x)", "0"},
          {"count(//@weight)", "0"},
          {S_ENT + "/dxf:spline/dxf:fit/@y", "5"}},
         ""},
        {"polyline with vertices and seqend",
         dxf(ENTITIES + "0|POLYLINE|5|20|8|0|66|1|10|0|20|0|30|0|70|1|" + "0|VERTEX|5|21|8|0|10|1|20|2|42|0.5|" +
             "0|VERTEX|5|22|10|3|20|4|0|SEQEND|5|23|8|0|0|LINE|" + END),
         {{"count(" + S_ENT + "/*)", "2"},
          {"count(" + S_ENT + "/dxf:polyline/dxf:vertex)", "2"},
          {S_ENT + "/dxf:polyline/dxf:vertex[1]/@bulge", "0.5"},
          {S_ENT + "/dxf:polyline/dxf:vertex[1]/@entity-handle", "21"},
          {S_ENT + "/dxf:polyline/dxf:vertex[2]/@y", "4"},
          {S_ENT + "/dxf:polyline/@entity-handle", "20, 23"},
          {S_ENT + "/dxf:polyline/@dummy-x", "0"},
          {S_ENT + "/dxf:polyline/@elevation", "0"},
          {S_ENT + "/dxf:polyline/@entities-follow", "1"}},
         ""},
        {"3dface and 3dsolid get valid names",
         dxf(ENTITIES + "0|3DFACE|8|0|10|0|20|0|30|0|11|1|21|0|31|0|12|1|22|1|32|0|13|0|23|1|33|0|" +
             "0|3DSOLID|70|1|1|acis|0|3dFace|10|7|" + END),
         {{"count(" + S_ENT + "/dxf:_3dface)", "2"},
          {S_ENT + "/dxf:_3dface[1]/@x3", "0"},
          {S_ENT + "/dxf:_3dface[1]/@y2", "1"},
          {S_ENT + "/dxf:_3dface[2]/@x", "7"},
          {S_ENT + "/dxf:_3dsolid/@modeler-format", "1"},
          {S_ENT + "/dxf:_3dsolid/@data", "acis"},
          {"namespace-uri(" + S_ENT + "/*[1])", dxfxml::dxfxml_namespace_uri}},
         ""},
        {"entity tables and unknown types",
         dxf(ENTITIES + "0|CIRCLE|10|1|20|2|30|3|40|4|0|arc|10|1|40|2|50|0|51|90|0|INSERT|2|B|41|2|70|3|" +
             "0|TEXT|1|Hi|40|2.5|50|45|7|STANDARD|0|MTEXT|1|a|3|b|71|1|0|ELLIPSE|11|5|40|0.5|" +
             "0|XLINE|11|1|0|DIMENSION|2|*D1|70|32|0|WIPEOUT|10|1|14|2|0|HATCH|2|SOLID|" + END),
         {{S_ENT + "/dxf:circle/@center-z", "3"},
          {S_ENT + "/dxf:circle/@radius", "4"},
          {S_ENT + "/dxf:arc/@end-angle", "90"},
          {S_ENT + "/dxf:insert/@block-name", "B"},
          {S_ENT + "/dxf:insert/@scale-x", "2"},
          {S_ENT + "/dxf:insert/@columns", "3"},
          {S_ENT + "/dxf:text/@string", "Hi"},
          {S_ENT + "/dxf:text/@height", "2.5"},
          {S_ENT + "/dxf:text/@rotation", "45"},
          {S_ENT + "/dxf:text/@text-style", "STANDARD"},
          {S_ENT + "/dxf:mtext/@string2", "b"},
          {S_ENT + "/dxf:mtext/@attatchment", "1"},
          {S_ENT + "/dxf:ellipse/@major-axis-dx", "5"},
          {S_ENT + "/dxf:ellipse/@axis-ratio", "0.5"},
          {S_ENT + "/dxf:xline/@direction-x", "1"},
          {S_ENT + "/dxf:dimension/@type", "32"},
          {S_ENT + "/dxf:dimension/@name", "*D1"},
          {S_ENT + "/dxf:wipeout/@x4", "2"},
          {S_ENT + "/dxf:hatch/@name", "SOLID"}},
         ""},
        {"a type that is no XML name still gives a valid element",
         dxf(ENTITIES + "0|MY:ENT 2|10|1|0||10|2|0|-X|" + END),
         {{S_ENT + "/dxf:my_ent_2/@x", "1"}, {S_ENT + "/dxf:_/@x", "2"}, {"count(" + S_ENT + "/dxf:_-x)", "1"}},
         ""},
        {"application-defined groups are skipped up to their closing group",
         dxf(ENTITIES + "0|LINE|5|1F|102|{ACAD_REACTORS|330|1E|102|}|330|1D|8|0|" + END),
         {{S_ENT + "/dxf:line/@app-defined", "}"},
          {S_ENT + "/dxf:line/@undef-value-330", "1D"},
          {S_ENT + "/dxf:line/@layer", "0"}},
         ""},
        {"keywords in any case; groups outside sections ignored",
         dxf("999|made by hand|0|section|2|Entities|0|line|8|a|0|endsec|5|77|0|SECTION|0|FOO|2|HEADER|9|$A|70|1|"
             "0|ENDSEC|0|eof|0|SECTION|2|CLASSES"),
         {{"count(/dxf:file/dxf:section)", "2"},
          {"/dxf:file/dxf:section[1]/@name", "entities"},
          {"/dxf:file/dxf:section[1]/dxf:line/@layer", "a"},
          {"/dxf:file/dxf:section[2]/@name", "header"}},
         ""},
        {"classes",
         dxf("0|SECTION|2|CLASSES|1|lost|0|CLASS|1|ACDBDICTIONARYWDFLT|2|AcDbDictionaryWithDefault|3|ObjectDBX|"
             "90|0|280|0|281|0|0|OTHER|5|9|0|CLASS|1|X|" +
             END),
         {{"count(//dxf:class)", "2"},
          {"//dxf:class[1]/@record-name", "ACDBDICTIONARYWDFLT"},
          {"//dxf:class[1]/@classname", "AcDbDictionaryWithDefault"},
          {"//dxf:class[1]/@application", "ObjectDBX"},
          {"//dxf:class[1]/@proxy-capabilities", "0"},
          {"//dxf:class[1]/@is-entity", "0"},
          {"//dxf:class[1]/@entity-handle", "9"},
          {"//dxf:class[2]/@record-name", "X"}},
         ""},
        {"tables: names, table-level groups, ltype elements, layers, dimstyle variables",
         dxf("0|SECTION|2|TABLES|2|LOST|0|TABLE|5|8|2|LTYPE|5|5|330|0|100|AcDbSymbolTable|70|1|"
             "0|LTYPE|5|14|2|DASHED|3|__ __|72|65|73|2|40|0.75|49|0.5|74|0|49|-0.25|74|0|0|ENDTAB|70|9|"
             "0|TABLE|70|3|2|LAYER|0|LAYER|2|Outline|70|0|62|7|6|CONTINUOUS|370|-3|390|F|0|layer|2|Cut|"
             "0|ENDTAB|0|TABLE|2|DIMSTYLE|0|DIMSTYLE|105|27|2|STANDARD|70|0|40|1.0|3|mm|140|2.5|5|ARROW|0|ENDTAB|"
             "0|TABLE|2|BLOCK_RECORD|0|BLOCK_RECORD|5|1F|2|*Model_Space|0|ENDTAB|"
             "0|TABLE|2|VPORT|0|VPORT|2|*ACTIVE|10|0|41|1.5|0|ENDTAB|" +
             END),
         {{"count(//dxf:table)", "5"},
          {"//dxf:table[1]/@name", "ltype"},
          {"/dxf:file/dxf:section/@max_elements", "3"},
          {"/dxf:file/dxf:section/@entity-handle", "8"},
          {"count(//dxf:table[@name='ltype']/@*)", "1"},
          {"//dxf:ltype/@name", "DASHED"},
          {"//dxf:ltype/@description", "__ __"},
          {"//dxf:ltype/@alignment", "65"},
          {"//dxf:ltype/@n_elements", "2"},
          {"//dxf:ltype/@length", "0.75"},
          {"//dxf:ltype/@complex_element", "0"},
          {"//dxf:ltype/@entity-handle", "14"},
          {"count(//dxf:ltype/dxf:element)", "2"},
          {"//dxf:ltype/dxf:element[2]/@value", "-0.25"},
          {"count(//dxf:table[@name='layer']/dxf:layer)", "2"},
          {"//dxf:layer[1]/@name", "Outline"},
          {"//dxf:layer[1]/@color", "7"},
          {"//dxf:layer[1]/@line-type", "CONTINUOUS"},
          {"//dxf:layer[1]/@lightweight", "-3"},
          {"//dxf:layer[1]/@plot-style", "F"},
          {"//dxf:layer[1]/@type", "pointer"},
          {"//dxf:layer[2]/@name", "Cut"},
          {"//dxf:dimstyle/@hex-string", "27"},
          {"//dxf:dimstyle/@name", "STANDARD"},
          {"count(//dxf:dimstyle/dxf:variable)", "4"},
          {"//dxf:dimstyle/dxf:variable[@name='$DIMSCALE']/@value", "1.0"},
          {"//dxf:dimstyle/dxf:variable[@name='$DIMPOST']/@value", "mm"},
          {"//dxf:dimstyle/dxf:variable[@name='$DIMTXT']/@value", "2.5"},
          {"//dxf:dimstyle/dxf:variable[@name='$DIMBLK']/@value", "ARROW"},
          {"count(//dxf:dimstyle/dxf:variable/@type)", "0"},
          {"//dxf:block_record/@entity-handle", "1F"},
          {"//dxf:vport/@low-left-x", "0"},
          {"//dxf:vport/@aspect-ratio", "1.5"}},
         ""},
        {"blocks: entity lists, ENDBLK groups, empty blocks",
         dxf("0|SECTION|2|BLOCKS|0|LINE|8|lost|0|BLOCK|5|20|8|0|2|B1|70|0|10|1|20|2|30|0|3|B1|1||"
             "0|LINE|10|0|0|CIRCLE|40|1|0|ENDBLK|5|21|100|AcDbBlockEnd|"
             "0|BLOCK|2|EMPTY|0|ENDBLK|5|31|8|lost|"
             "0|BLOCK|2|B3|0|POLYLINE|0|VERTEX|10|1|0|SEQEND|0|ENDBLK|" +
             END),
         {{"count(//dxf:block)", "3"},
          {"count(//dxf:line)", "1"},
          {"//dxf:block[1]/@block-name", "B1"},
          {"//dxf:block[1]/@base-x", "1"},
          {"//dxf:block[1]/@base-y", "2"},
          {"//dxf:block[1]/@block-name2", "B1"},
          {"//dxf:block[1]/@path-name", ""},
          {"//dxf:block[1]/@entity-handle", "20, 21"},
          {"//dxf:block[1]/@subclasses", "AcDbBlockEnd"},
          {"count(//dxf:block[1]/*)", "2"},
          {"//dxf:block[1]/dxf:circle/@radius", "1"},
          {"//dxf:block[2]/@block-name", "EMPTY"},
          {"count(//dxf:block[2]/@entity-handle)", "0"},
          {"count(//dxf:block[2]/*)", "0"},
          {"count(//dxf:block[3]/dxf:polyline/dxf:vertex)", "1"},
          {"count(//*[@layer='lost'])", "0"}},
         ""},
        {"objects and other sections hold groups",
         dxf("0|SECTION|2|OBJECTS|0|DICTIONARY|5|C|102|{ACAD|330|0|102|}|3|ACAD_GROUP|0|EOF|0|ENDSEC|"
             "0|SECTION|2|THUMBNAILIMAGE|90|12|310|0102|0|ENDSEC|0|EOF"),
         {{"count(/dxf:file/dxf:section)", "2"},
          {"/dxf:file/dxf:section[1]/@name", "objects"},
          {"count(/dxf:file/dxf:section[1]/*)", "5"},
          {"count(/dxf:file/dxf:section[1]/*[not(self::dxf:group)])", "0"},
          {"/dxf:file/dxf:section[1]/dxf:group[1]/@type", "0"},
          {"/dxf:file/dxf:section[1]/dxf:group[1]/@value", "DICTIONARY"},
          {"/dxf:file/dxf:section[1]/dxf:group[3]/@type", "102"},
          {"/dxf:file/dxf:section[1]/dxf:group[3]/@value", "}"},
          {"/dxf:file/dxf:section[1]/dxf:group[5]/@value", "EOF"},
          {"/dxf:file/dxf:section[2]/@name", "thumbnailimage"},
          {"/dxf:file/dxf:section[2]/dxf:group[2]/@value", "0102"}},
         ""},
        {"input without EOF keeps what was read",
         dxf(HEADER + "9|$ACADVER|1|AC1009|0|ENDSEC|" + ENTITIES + "0|LINE|8|0|10|1"),
         {{"count(/dxf:file/dxf:section)", "2"}, {S_ENT + "/dxf:line/@x", "1"}},
         ""},
        {"a code line that is not a number ends the input",
         dxf(ENTITIES + "0|LINE|8|0|X|5|0|CIRCLE|" + END),
         {{"count(" + S_ENT + "/*)", "1"}, {"count(//dxf:line/@x)", "0"}},
         ""},
        {"a code line with text after the number and blanks before it",
         dxf("  0 extra|SECTION|\t2|ENTITIES|  0|LINE|+8|zero|0|ENDSEC"),
         {{S_ENT + "/dxf:line/@layer", "zero"}},
         ""},
        {"values: leading blanks go, trailing blanks stay, control characters cut",
         dxf(ENTITIES + "0|LINE|8|  LAYER1  |1|\t a\x01" "b|6|\x7f" "x|7|<&\"'>|" + END),
         {{S_ENT + "/dxf:line/@layer", "LAYER1  "},
          {S_ENT + "/dxf:line/@value", "a"},
          {S_ENT + "/dxf:line/@line-type", ""},
          {S_ENT + "/dxf:line/@text-style", "<&\"'>"}},
         ""},
        {"CRLF line ends",
         dxf(HEADER + "9|$ACADVER|1|AC1032|0|ENDSEC|" + ENTITIES + "0|LINE|8|  LAYER1  |10|1|" + END, "\r\n"),
         {{S_ENT + "/dxf:line/@layer", "LAYER1  "},
          {S_ENT + "/dxf:line/@x", "1"},
          {"//dxf:variable/@value", "AC1032"}},
         ""},
    };
}

TEST_F(PlexonTest, DocumentsForDxfTexts)
{
    for (const document_case &c : document_cases()) {
        // Names the case in each failure message below; all cases run within one test.
        SCOPED_TRACE(c.what);
        run_result r = convert(c.dxf);
        // ASSERT ends the whole test here, cases still to come included, because queries on a
        // failed conversion would just add noise. The value checks below use EXPECT, so one wrong
        // attribute does not hide the others.
        ASSERT_EQ(r.status, 0) << r.err;
        dxfxml_doc doc(r.out);
        ASSERT_TRUE(doc.ok()) << doc.errors() << "\n" << r.out;
        for (const auto &e : c.expect)
            EXPECT_EQ(doc.eval(e.first), e.second) << e.first << "\n" << r.out;
        // Checked exactly, so the cases also prove that a repeated value that is the same, such as
        // color 1 twice, stays silent while layer L1 followed by L2 warns.
        EXPECT_EQ(r.err, c.warnings);
    }
}

TEST_F(PlexonTest, DocumentFrame)
{
    run_result r = convert(dxf(ENTITIES + "0|LINE|8|0|0|LINE|8|1|" + END));
    ASSERT_EQ(r.status, 0);
    // rfind with position 0 looks at the start alone, so this is a test for a prefix. The
    // declaration is followed by a line break, the one place besides the end where the document
    // has one.
    EXPECT_EQ(r.out.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dxf:file xmlns:dxf=\"", 0), 0u) << r.out;
    // No indentation or line breaks between elements.
    std::string body = r.out.substr(r.out.find('\n') + 1);
    // The first line break found in the rest must be its last byte, which rules out both breaks
    // between elements and a text without a final one.
    EXPECT_EQ(body.find('\n'), body.size() - 1) << body;
    // The arrow closes the comment that stands in front of the first section; the section must
    // follow it directly. Comparing raw text is needed here, since a parser would hide spacing and
    // the short form of empty elements.
    EXPECT_NE(body.find("--><dxf:section name=\"entities\"><dxf:line layer=\"0\"/><dxf:line layer=\"1\"/>"),
              std::string::npos)
        << body;
}

// ---------------------------------------------------------------------------
// Encodings and long lines

TEST_F(PlexonTest, Latin1ValuesBecomeUtf8)
{
    run_result r = convert(dxf(ENTITIES + "0|LINE|8|caf\xe9|" + END));
    ASSERT_EQ(r.status, 0);
    dxfxml_doc doc(r.out);
    ASSERT_TRUE(doc.ok()) << doc.errors();
    // Latin-1 byte E9 is U+00E9, which takes the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:line/@layer"), "caf\xc3\xa9");
    // The raw bytes are searched too, because a character reference such as &#233; would parse to
    // the same value without being what is written.
    EXPECT_NE(r.out.find("caf\xc3\xa9"), std::string::npos);
}

TEST_F(PlexonTest, ByteOrderMarkMeansUtf8)
{
    // The mark stands before the first code line. Left in place it would keep that line from being
    // read as the number 0, and the section would be lost.
    run_result r = convert("\xef\xbb\xbf" + dxf(ENTITIES + "0|LINE|8|caf\xc3\xa9|" + END));
    ASSERT_EQ(r.status, 0);
    dxfxml_doc doc(r.out);
    ASSERT_TRUE(doc.ok()) << doc.errors();
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:line/@layer"), "caf\xc3\xa9");

    // With -utf8 the mark is removed too: the drawing is read.
    r = convert("\xef\xbb\xbf" + dxf(ENTITIES + "0|LINE|8|caf\xc3\xa9|" + END), true);
    ASSERT_EQ(r.status, 0);
    dxfxml_doc with_option(r.out);
    ASSERT_TRUE(with_option.ok()) << with_option.errors();
    EXPECT_EQ(with_option.eval(S_ENT + "/dxf:line/@layer"), "caf\xc3\xa9");
}

TEST_F(PlexonTest, Utf8OptionTakesValuesAsTheyAre)
{
    // The text is the euro sign, three bytes in UTF-8. Read in a single-byte encoding it would
    // come out as three characters, so the check below shows that the bytes passed unchanged.
    run_result r = convert(dxf(ENTITIES + "0|TEXT|1|\xe2\x82\xac 5|" + END), true);
    ASSERT_EQ(r.status, 0);
    dxfxml_doc doc(r.out);
    ASSERT_TRUE(doc.ok()) << doc.errors();
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@string"), "\xe2\x82\xac 5");
}

TEST_F(PlexonTest, DrawingsFrom2007OnAreUtf8)
{
    // The same two bytes C3 A9 go into each drawing. From AC1021 on they are one character and
    // stay; before that each byte is a character of its own, C3 becoming C3 83 and A9 becoming C2
    // A9.
    struct version_case {
        const char *version;
        std::string expected;  // the value "caf\xc3\xa9" as it comes out
    } cases[] = {
        {"AC1021", "caf\xc3\xa9"},
        {"AC1032", "caf\xc3\xa9"},
        {"AC1018", "caf\xc3\x83\xc2\xa9"},  // older drawings are Latin-1
        {"AC1009", "caf\xc3\x83\xc2\xa9"},
    };
    for (const version_case &c : cases) {
        SCOPED_TRACE(c.version);
        run_result r = convert(dxf(HEADER + "9|$ACADVER|1|" + c.version + "|9|$PROJECTNAME|1|caf\xc3\xa9|0|ENDSEC|" +
                                   ENTITIES + "0|TEXT|1|caf\xc3\xa9|" + END));
        ASSERT_EQ(r.status, 0);
        dxfxml_doc doc(r.out);
        ASSERT_TRUE(doc.ok()) << doc.errors();
        EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@string"), c.expected);
        // $PROJECTNAME follows $ACADVER within the header, so the version has to take effect at
        // once and not just from the next section on.
        EXPECT_EQ(doc.eval("//dxf:variable[@name='$PROJECTNAME']/@value"), c.expected);
    }
}

TEST_F(PlexonTest, InvalidUtf8StaysReadable)
{
    // A 2007 drawing whose text is really Latin-1: that value is converted,
    // the document still parses.
    run_result r = convert(dxf(HEADER + "9|$ACADVER|1|AC1024|0|ENDSEC|" + ENTITIES + "0|TEXT|1|caf\xe9|8|\xef\xbf\xbf|" +
                               END));
    ASSERT_EQ(r.status, 0);
    dxfxml_doc doc(r.out);
    ASSERT_TRUE(doc.ok()) << doc.errors();
    // E9 at the end of the value starts a sequence that is never completed, so the value is no
    // valid UTF-8 and is taken byte by byte instead.
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@string"), "caf\xc3\xa9");
    // EF BF BF is well-formed UTF-8 for U+FFFF, a character XML does not allow. The value is
    // therefore converted byte by byte like an invalid one: EF gives C3 AF, and each BF gives C2
    // BF.
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@layer"), "\xc3\xaf\xc2\xbf\xc2\xbf");
}

TEST_F(PlexonTest, LongLinesAreReadWhole)
{
    // The letters END at the tail make a cut value visible, and the group 10 after the long ones
    // shows that codes and values are still in step.
    std::string long_value(5000, 'a');
    long_value += "END";
    // Long enough to need many reads, yet below the length at which libxml2 refuses an attribute;
    // the limits themselves have a test of their own.
    std::string long_layer(3000000, 'L');
    run_result r = convert(dxf(ENTITIES + "0|TEXT|1|" + long_value + "|8|" + long_layer + "|10|1|" + END));
    ASSERT_EQ(r.status, 0) << r.err;
    dxfxml_doc doc(r.out);
    ASSERT_TRUE(doc.ok()) << doc.errors();
    EXPECT_EQ(doc.count(S_ENT + "/*"), 1);
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@string"), long_value);
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@layer"), long_layer);
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@x"), "1");
}

TEST_F(PlexonTest, LargeInputAcrossReadBuffers)
{
    // Several megabytes, so that lines straddle the reader's buffer ends.
    std::string text = dxf("0|SECTION|2|ENTITIES");
    // A record is about 80 bytes, so the input comes to nearly 5 MB. Record lengths vary with the
    // digits of the counter, so the lines fall at changing offsets within a buffer.
    const int lines = 60000;
    for (int i = 0; i < lines; ++i)
        text += "  0\nLINE\n  5\n" + std::to_string(i) + "\n  8\nlayer " + std::to_string(i % 7) +
                "\n 10\n1.25\n 20\n-2.5\n 30\n0.0\n 11\n" + std::to_string(i) + ".5\n 21\n3\n 31\n0\n";
    text += dxf(END);
    run_result r = convert(text);
    ASSERT_EQ(r.status, 0);
    dxfxml_doc doc(r.out);
    ASSERT_TRUE(doc.ok()) << doc.errors();
    EXPECT_EQ(doc.count(S_ENT + "/dxf:line"), lines);
    // The predicate asks for four values at once in each element. A line split or lost at a buffer
    // end would shift the groups after it and lower this count, even if the number of elements
    // still fitted.
    EXPECT_EQ(doc.count(S_ENT + "/dxf:line[@x='1.25' and @y='-2.5' and @z='0.0' and @y1='3']"), lines);
    // The final record has index 59999, so its x1 reads 59999.5.
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:line[last()]/@x1"), std::to_string(lines - 1) + ".5");
}

// ---------------------------------------------------------------------------
// Command line, exit status and log

TEST_F(PlexonTest, StandardInputToStandardOutput)
{
    run_result r = run({plexon_program}, dxf(ENTITIES + "0|POINT|10|3|" + END));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dxfxml_doc(r.out).eval(S_ENT + "/dxf:point/@x"), "3");
    // A successful run leaves just the start line in the log.
    EXPECT_EQ(log_text(), "Starting plexon...\n");
}

TEST_F(PlexonTest, FileArguments)
{
    // The layer is the single byte E9 in Latin-1; without -utf8 it has to arrive as C3 A9 in the
    // document, checked on the output file below.
    spill(path("in.dxf"), dxf(ENTITIES + "0|POINT|10|3|8|\xe9|" + END));

    run_result r = run({plexon_program, "in.dxf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dxfxml_doc(r.out).eval(S_ENT + "/dxf:point/@x"), "3");

    r = run({plexon_program, "in.dxf", "out.xml"});
    EXPECT_EQ(r.status, 0);
    // With an output name the document goes to the file alone.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dxfxml_doc(slurp(path("out.xml"))).eval(S_ENT + "/dxf:point/@layer"), "\xc3\xa9");

    // -utf8 first: values are taken as UTF-8.
    spill(path("in8.dxf"), dxf(ENTITIES + "0|POINT|8|\xc3\xa9|" + END));
    r = run({plexon_program, "-utf8", "in8.dxf", "out8.xml"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dxfxml_doc(slurp(path("out8.xml"))).eval(S_ENT + "/dxf:point/@layer"), "\xc3\xa9");

    // Three file names: the first is read, the document goes to standard output.
    r = run({plexon_program, "in.dxf", "x.xml", "y.xml"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dxfxml_doc(r.out).eval(S_ENT + "/dxf:point/@x"), "3");
    // With three names neither the second nor the third is used as an output.
    EXPECT_FALSE(exists(path("x.xml")));

    // A name in double quotes loses them.
    r = run({plexon_program, "\"in.dxf\"", "\"q.xml\""});
    // The arguments are handed over directly, without a shell, so the quote characters really
    // reach the converter, and it has to strip them from both names.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(exists(path("q.xml")));
    EXPECT_EQ(r.err, "");
}

TEST_F(PlexonTest, UsageGoesToTheLogWithStatus1)
{
    const std::vector<std::vector<std::string>> usages = {
        {plexon_program, "-h"},
        {plexon_program, "--help"},
        {plexon_program, "--help", "in.dxf"},
        {plexon_program, "a", "b", "c", "d"},
        {plexon_program, "-utf8", "a", "b", "c"},
    };
    // The limit is four arguments with the option counted in: three names are accepted on their
    // own, as FileArguments shows, but lead to the usage after -utf8.
    for (const auto &args : usages) {
        SCOPED_TRACE(args[1]);
        // The log is compared as a whole, so text from the run before must not be in it.
        unlink((root_ + "/logs/plexon.log").c_str());
        run_result r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // The usage stays out of standard error as long as a log can be written; what happens
        // without one is tested further down.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(log_text(), "Starting plexon...\n" + plexon_program + " version 1.0.8\nusage: " + plexon_program +
                                  " [infile] [outfile]\n");
    }
}

TEST_F(PlexonTest, OptionsOnlyFirstAndExactlySpelled)
{
    spill(path("in.dxf"), dxf(ENTITIES + "0|POINT|" + END));
    // "--help" after a file name is the output file name.
    run_result r = run({plexon_program, "-utf8", "--help"});
    // After -utf8 the next argument is a file name, so the converter looks for a drawing called
    // --help, finds none and ends with status 2 instead of the usage's 1.
    EXPECT_EQ(r.status, 2);
    r = run({plexon_program, "-H"});
    // Options are compared with their case, so -H is a file name too.
    EXPECT_EQ(r.status, 2);
    r = run({plexon_program, "in.dxf", "-h"});
    EXPECT_EQ(r.status, 0);
    // As a second argument -h names the output, and a file of that name is created in the working
    // folder.
    EXPECT_TRUE(exists(path("-h")));
}

TEST_F(PlexonTest, InputNotOpenedIsStatus2)
{
    // A folder is a case of its own: on Linux opening one for reading succeeds, and just the
    // reading fails, yet status and message have to be the same as for a name that does not exist.
    ASSERT_TRUE(quendal::make_folders(path("folder")));
    for (const char *name : {"missing.dxf", "folder"}) {
        SCOPED_TRACE(name);
        unlink((root_ + "/logs/plexon.log").c_str());
        run_result r = run({plexon_program, name, "out.xml"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(log_text(), "Starting plexon...\nError: cannot open input file !\n");
        // The input is looked at first, so a failed run leaves no empty output behind.
        EXPECT_FALSE(exists(path("out.xml")));
    }
}

TEST_F(PlexonTest, OutputNotWrittenIsStatus3)
{
    spill(path("in.dxf"), dxf(ENTITIES + "0|POINT|" + END));
    // The name is relative to the working folder and its parent folders do not exist, so creating
    // the output has to fail.
    run_result r = run({plexon_program, "in.dxf", "no/such/folder/out.xml"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(log_text(), "Starting plexon...\nCannot write output file 'no/such/folder/out.xml'!\n");

    if (exists("/dev/full")) {
        // /dev/full can be opened but refuses each write for lack of space. This reaches the
        // errors that show up while writing or closing, which the case above does not.
        r = run({plexon_program, "in.dxf", "/dev/full"});
        EXPECT_EQ(r.status, 3);
    }
}

TEST_F(PlexonTest, DuplicateWarningsGoToStandardErrorNotTheLog)
{
    run_result r = convert(dxf(ENTITIES + "0|CIRCLE|40|1|40|2|" + END));
    // A repeated value is a warning: the conversion goes on and the status stays 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Duplicate 'radius' on 'circle' values = '2' was '1'\n");
    EXPECT_EQ(log_text(), "Starting plexon...\n");
}

// Standard output closed when plexon starts: the log must not take its
// descriptor.  The document asked for there (no output name, or a name of
// standard output) is status 3 and reaches no file; an output file is
// written as usual, the null device named as itself included.  The same
// where openat2 is refused (EPERM, ENOSYS), as in some sandboxes.
TEST_F(PlexonTest, StandardOutputClosedAtStart)
{
    // An empty string means that the call can be refused on this machine; otherwise it holds the
    // reason, and just the plain round is run.
    const std::string unavailable = refusal::refusal_unavailable();
    if (!unavailable.empty())
        std::cout << "openat2 cannot be refused here (" << unavailable << "): run with it as it is\n";
    spill(path("in.dxf"), dxf(ENTITIES + "0|POINT|10|3|" + END));
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{plexon_program, "in.dxf"}, 3},
        {{plexon_program}, 3},
        {{plexon_program, "in.dxf", "/dev/stdout"}, 3},
        {{plexon_program, "in.dxf", "/proc/self/fd/1"}, 3},
        {{plexon_program, "in.dxf", "/dev/fd/1"}, 3},
        {{plexon_program, "in.dxf", "out.xml"}, 0},
        {{plexon_program, "in.dxf", "/dev/null"}, 0},
    };
    // An opened file gets the lowest free descriptor. With 1 closed, the first file the converter
    // opens, its log, could thus land on the number of standard output and then receive the
    // document.
    closed_descriptors = {1};
    // 0 comes first and leaves the call as it is; the two errors then stand for a sandbox that
    // forbids openat2 and a kernel that does not know it.
    for (int refused : {0, EPERM, ENOSYS}) {
        if (refused && !unavailable.empty())
            continue;
        SCOPED_TRACE(refused == EPERM ? "openat2 refused with EPERM"
                     : refused == ENOSYS ? "openat2 refused with ENOSYS" : "openat2 as the machine has it");
        openat2_refused = refused;
        for (const auto &k : cases) {
            // The message names the output as it was given, or "-" when no name was given. A third
            // argument exists only in the cases with an output name, as argument 0 is the program.
            std::string output = k.args.size() == 3 ? k.args[2] : "-";
            SCOPED_TRACE(output);
            unlink((root_ + "/logs/plexon.log").c_str());
            // Removed as well as the log, so that a document from the previous round cannot
            // satisfy the check on out.xml.
            unlink(path("out.xml").c_str());
            // The drawing is given on standard input for each case, though just the one without
            // file names reads it.
            run_result r = run(k.args, dxf(ENTITIES + "0|POINT|10|3|" + END));
            EXPECT_EQ(r.status, k.status);
            // Status 3 comes with exactly one message and no document text in the log, which is
            // what shows that the log did not become standard output.
            EXPECT_EQ(log_text(), k.status == 3 ? "Starting plexon...\nCannot write output file '" + output + "'!\n"
                                                : "Starting plexon...\n");
            if (output == "out.xml") {
                EXPECT_EQ(dxfxml_doc(slurp(path("out.xml"))).eval(S_ENT + "/dxf:point/@x"), "3");
            }
        }
    }
}

// Standard input or standard error closed when plexon starts: a file is
// converted as usual, and warnings meant for standard error do not land in
// the log.  A drawing asked for on the closed standard input is status 2,
// said in the log and on standard error; with standard output closed too,
// the output is what fails first, as for any input.
TEST_F(PlexonTest, StandardInputOrErrorClosedAtStart)
{
    // The radius is given twice on purpose, to make the converter warn. With descriptor 2 closed
    // that warning has nowhere to go, and it must not end up in a file that took the number.
    spill(path("in.dxf"), dxf(ENTITIES + "0|CIRCLE|40|1|40|2|" + END));
    for (int fd : {0, 2}) {
        SCOPED_TRACE(fd);
        closed_descriptors = {fd};
        unlink((root_ + "/logs/plexon.log").c_str());
        run_result r = run({plexon_program, "in.dxf", "out.xml"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(dxfxml_doc(slurp(path("out.xml"))).eval(S_ENT + "/dxf:circle/@radius"), "2");
        // The exact comparison shows that the duplicate warning stayed out of the log.
        EXPECT_EQ(log_text(), "Starting plexon...\n");
    }

    const std::string closed = "Error: standard input is closed !\n";
    // Expected standard error is empty whenever descriptor 2 is closed as well. The last case
    // closes 0 and 1 together: the output is reported with status 3, and the closed input is not
    // mentioned.
    const struct {
        std::vector<int> closed;
        std::vector<std::string> args;
        int status;
        std::string log, err;
    } cases[] = {
        {{0}, {plexon_program}, 2, "Starting plexon...\n" + closed, closed},
        {{0}, {plexon_program, "-utf8"}, 2, "Starting plexon...\n" + closed, closed},
        {{0, 2}, {plexon_program}, 2, "Starting plexon...\n" + closed, ""},
        {{0, 1}, {plexon_program}, 3, "Starting plexon...\nCannot write output file '-'!\n", ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.closed) + " closed, " + testing::PrintToString(k.args));
        closed_descriptors = k.closed;
        unlink((root_ + "/logs/plexon.log").c_str());
        // A drawing is supplied all the same; the child's descriptor is closed after it was
        // connected, so the text cannot be read.
        run_result r = run(k.args, dxf(ENTITIES + "0|CIRCLE|40|1|" + END));
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(log_text(), k.log);
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(r.out, "");
    }

    // Without a log, the line goes to standard error once.
    env_[1] = "XDG_STATE_HOME=" + path("in.dxf");
    // Both places for the log now lie below a plain file, where no folder can be made, so the
    // converter has to do without one.
    env_[0] = "QUENDAL_ROOT=" + path("in.dxf");
    closed_descriptors = {0};
    run_result r = run({plexon_program});
    EXPECT_EQ(r.status, 2);
    // Exact equality proves that the line is written once, although it would normally go to the
    // log and to standard error both.
    EXPECT_EQ(r.err, closed);
}

TEST_F(PlexonTest, LogFallsBackAndErrorsGoToStandardErrorWithoutLog)
{
    // The root's logs folder cannot be made: the state folder takes the log.
    spill(path("plainfile"), "x");
    // A file stands where the root folder should be, so creating logs below it fails and the state
    // folder is tried next.
    env_[0] = "QUENDAL_ROOT=" + path("plainfile");
    run_result r = convert(dxf(ENTITIES + "0|POINT|" + END));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(path("state/quendal/logs/plexon.log")), "Starting plexon...\n");

    // No log at all: the conversion still runs, errors go to standard error.
    env_[1] = "XDG_STATE_HOME=" + path("plainfile");
    r = convert(dxf(ENTITIES + "0|POINT|10|2|" + END));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dxfxml_doc(r.out).eval(S_ENT + "/dxf:point/@x"), "2");
    // Having no log is not reported as an error of its own.
    EXPECT_EQ(r.err, "");
    r = run({plexon_program, "missing.dxf"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: cannot open input file !\n");
    r = run({plexon_program, "-h"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage: "), std::string::npos);
    EXPECT_EQ(r.out, "");
    // Still the one line from the first run: neither of the two places was written to by the runs
    // without a log.
    EXPECT_EQ(slurp(path("state/quendal/logs/plexon.log")), "Starting plexon...\n");
}

// ---------------------------------------------------------------------------
// Element names shared with the readers

TEST(DxfXmlNames, ElementNamesAreValidAndFindable)
{
    // Traced: a leading digit or dot gets an underscore in front, a character that may not stand
    // in a name becomes one underscore, and an empty type becomes "_". The accented letter is two
    // bytes and gives two underscores, as the conversion goes by bytes.
    const std::pair<const char *, const char *> cases[] = {
        {"LINE", "line"},      {"3DFACE", "_3dface"}, {"3dSolid", "_3dsolid"}, {"ACAD_PROXY_ENTITY", "acad_proxy_entity"},
        {"", "_"},             {"A B:C", "a_b_c"},   {".x", "_.x"},            {"caf\xc3\xa9", "caf__"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dxfxml::dxfxml_element_name(c.first), c.second) << c.first;
        // libxml2 returns 0 for a valid name without a colon, so the result can follow the dxf:
        // prefix.
        EXPECT_EQ(xmlValidateNCName(BAD_CAST dxfxml::dxfxml_element_name(c.first).c_str(), 0), 0) << c.first;
    }
    // The letters are cut one short of the maximum, while the digits get an underscore in front
    // and so reach the maximum exactly: the room for that character is kept free in both cases.
    EXPECT_EQ(dxfxml::dxfxml_element_name(std::string(80000, 'X').c_str()).size(), dxfxml::dxfxml_max_name_length - 1);
    EXPECT_EQ(dxfxml::dxfxml_element_name(std::string(80000, '9').c_str()).size(), dxfxml::dxfxml_max_name_length);
    EXPECT_EQ(dxfxml::dxfxml_element_name("3DFACE"), dxfxml::dxfxml_3dface);
    EXPECT_EQ(dxfxml::dxfxml_element_name("3DSOLID"), dxfxml::dxfxml_3dsolid);
    EXPECT_EQ(dxfxml::dxfxml_type_name(dxfxml::dxfxml_3dface), "3dface");
    // Only the underscore that was put before a digit in a known name is taken off again; a name
    // such as _x that has it by itself stays as it is.
    EXPECT_EQ(dxfxml::dxfxml_type_name("_3dsolid"), "3dsolid");
    EXPECT_EQ(dxfxml::dxfxml_type_name("line"), "line");
    EXPECT_EQ(dxfxml::dxfxml_type_name("_x"), "_x");
}

// ---------------------------------------------------------------------------
// Real drawings

// Entities of a DXF file counted independently of the converter: the 0-groups
// of the ENTITIES section and of the block definitions, less the VERTEX and
// SEQEND records that belong to a polyline.
int count_dxf_entities(const std::string &text)
{
    std::istringstream in(text);
    std::string code, value;
    std::string section;
    // in_block is true between BLOCK and ENDBLK, so records of the BLOCKS section outside a
    // definition are not counted. expect_name is set by SECTION, because the section's name comes
    // in the next group with code 2.
    bool in_block = false, expect_name = false;
    int count = 0;
    // Takes off the carriage return of CR LF files and the blanks that right-align the codes, so
    // both can be compared as plain text.
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
            s.pop_back();
        size_t b = s.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b);
    };
    // A group is two lines; a lone code line at the end of the text is dropped.
    while (std::getline(in, code) && std::getline(in, value)) {
        code = trim(code);
        value = trim(value);
        if (expect_name && code == "2") {
            section = value;
            expect_name = false;
            continue;
        }
        // What is left of interest are the records, which start with code 0; coordinates, layers
        // and the like are passed over. A polyline with two vertices, POLYLINE, VERTEX, VERTEX,
        // SEQEND, counts as 1.
        if (code != "0")
            continue;
        if (value == "SECTION") {
            expect_name = true;
        } else if (value == "ENDSEC") {
            section.clear();
        } else if (value == "BLOCK") {
            in_block = true;
        } else if (value == "ENDBLK") {
            in_block = false;
        } else if (value != "VERTEX" && value != "SEQEND" && value != "EOF" &&
                   (section == "ENTITIES" || (section == "BLOCKS" && in_block))) {
            ++count;
        }
    }
    return count;
}

TEST_F(PlexonTest, RealDrawingsConvert)
{
    const std::string base = "/usr/share/openscad/testdata/";
    const char *files[] = {
        "dxf/arc.dxf",           "dxf/ellipse-arc-rot.dxf",   "dxf/lwpolyline2.dxf",
        "dxf/polygon-mesh.dxf",  "dxf/transform-insert.dxf",  "dxf/multiple-layers.dxf",
        "scad/misc/dim-all.dxf", "dxf/nothing-decimal-comma-separated.dxf",
    };
    for (const char *f : files) {
        SCOPED_TRACE(f);
        std::string file = base + f;
        if (!exists(file)) {
            // Absent drawings fail the test instead of being skipped, but the loop goes on, so one
            // run lists all that are not installed.
            ADD_FAILURE() << file << " is missing: run scripts/install-deps (openscad-testing-data)";
            continue;
        }
        run_result r = run({plexon_program, file, "out.xml"});
        ASSERT_EQ(r.status, 0) << r.err;
        dxfxml_doc doc(slurp(path("out.xml")));
        ASSERT_TRUE(doc.ok()) << doc.errors();
        int entities = count_dxf_entities(slurp(file));
        // Without this a drawing in which both counts are 0 would pass as equal.
        EXPECT_GT(entities, 0);
        // Just direct children are counted, so the vertices inside polylines are left out,
        // matching the independent count above.
        EXPECT_EQ(doc.count("/dxf:file/dxf:section[@name='entities']/*") +
                      doc.count("/dxf:file/dxf:section[@name='blocks']/dxf:block/*"),
                  entities);
        // The layer elements must be all there is in the layer table; an element of another name
        // there would make the two counts differ.
        EXPECT_EQ(doc.count("/dxf:file/dxf:section[@name='tables']/dxf:table[@name='layer']/dxf:layer"),
                  doc.count("/dxf:file/dxf:section[@name='tables']/dxf:table[@name='layer']/*"));
        EXPECT_GE(doc.count("/dxf:file/dxf:section[@name='tables']/dxf:table[@name='layer']/dxf:layer[@name]"), 1);
    }
}

// ---------------------------------------------------------------------------
// The document as written before the converter streamed: stored expected
// files, byte for byte

TEST_F(PlexonTest, DocumentsAreByteForByteTheStoredOnes)
{
    // The expected files lie in the source tree, while the converter is run from the staging
    // folder, so both paths come from the build.
    const std::string here = std::string(QUENDAL_SOURCE_DIR) + "/tests/converter/";
    const std::string scad = "/usr/share/openscad/testdata/";
    const std::pair<std::string, std::string> cases[] = {
        {here + "drawings/entities.dxf", "entities.xml"},
        {here + "drawings/tables-blocks.dxf", "tables-blocks.xml"},
        {scad + "dxf/arc.dxf", "openscad-arc.xml"},
        {scad + "dxf/lwpolyline2.dxf", "openscad-lwpolyline2.xml"},
        {scad + "dxf/polygon-mesh.dxf", "openscad-polygon-mesh.xml"},
        {scad + "dxf/transform-insert.dxf", "openscad-transform-insert.xml"},
        {scad + "dxf/ellipse-arc-rot.dxf", "openscad-ellipse-arc-rot.xml"},
        {scad + "scad/misc/dim-all.dxf", "openscad-dim-all.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        if (!exists(c.first)) {
            ADD_FAILURE() << c.first << " is missing: run scripts/install-deps (openscad-testing-data)";
            continue;
        }
        const std::string expected = slurp(here + "expected/" + c.second);
        // slurp gives "" for a file it cannot open, so this catches an absent expected file before
        // it is compared with an empty result.
        ASSERT_FALSE(expected.empty());
        run_result r = run({plexon_program, c.first, "out.xml"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Compared inside EXPECT_TRUE so that a mismatch prints a short line and not two whole
        // documents.
        EXPECT_TRUE(slurp(path("out.xml")) == expected) << "differs from expected/" << c.second;
        // The same drawing once more through the standard streams: the way in and out must not
        // change a byte.
        r = run({plexon_program}, slurp(c.first));
        ASSERT_EQ(r.status, 0);
        EXPECT_TRUE(r.out == expected) << "standard output differs from expected/" << c.second;
    }
}

// ---------------------------------------------------------------------------
// Input that is no drawing, line ends, long lines and values

// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::string &folder)
{
    // Names starting with a dot are kept, since the converter's temporary files begin with one;
    // just the folder's own two entries are left out. The order of readdir is not fixed, hence the
    // sorting. A folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PlexonTest, InputWithoutAnySectionIsStatus2AndWritesNothing)
{
    const std::string no_section = "Error: no DXF section in the input file !\n";
    const std::string binary = "Error: the input file is a binary DXF drawing, only ASCII DXF can be read !\n";
    // Inputs with zero bytes are built with an explicit length, because a plain literal would end
    // at the first zero. The two binary cases differ in length: 22 bytes are the signature alone,
    // and that has to be enough to recognise the format even with -utf8.
    struct unreadable_case {
        const char *what;
        std::string input;
        bool utf8;
        std::string log;
    } cases[] = {
        {"an empty file", "", false, no_section},
        {"a binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\x02HEADER\0", 35), false, binary},
        {"a binary DXF, -utf8", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), true, binary},
        {"a PNG image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, no_section},
        {"text of another kind", "hello\nworld\n", false, no_section},
        {"groups but no section", dxf("999|comment|0|LINE|8|0|0|EOF"), false, no_section},
        {"a byte-order mark alone, -utf8", "\xef\xbb\xbf", true, no_section},
    };
    for (const unreadable_case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink((root_ + "/logs/plexon.log").c_str());
        spill(path("in.dxf"), c.input);
        // An older output is put in place to show that a refused input does not touch it; its
        // content is checked after the run.
        spill(path("out.xml"), "earlier");
        std::vector<std::string> args = {plexon_program};
        if (c.utf8)
            args.push_back("-utf8");
        args.push_back("in.dxf");
        args.push_back("out.xml");
        run_result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(log_text(), "Starting plexon...\n" + c.log);
        EXPECT_EQ(slurp(path("out.xml")), "earlier");
        // To standard output: nothing at all.
        args.pop_back();
        // Both names are taken off, which leaves the program and, where set, -utf8; the same bytes
        // now come in on standard input.
        args.pop_back();
        r = run(args, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
    }
    // No temporary file is left behind.
    EXPECT_EQ(folder_names(dir_),
              (std::vector<std::string>{"in.dxf", "out.xml", "root", "stderr", "stdin", "stdout"}));

    // Partial drawings still convert, as callers rely on.
    run_result r = convert(dxf(ENTITIES + "0|LINE|8|0|nonsense|5|0|CIRCLE|" + END));
    // The word in place of a code ends the reading, as it does in the table of documents. Since a
    // section had begun, the part before it is a drawing and the status is 0.
    EXPECT_EQ(r.status, 0);
    r = convert(dxf(ENTITIES + "0|LINE|8|0"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dxfxml_doc(r.out).count(S_ENT + "/dxf:line"), 1);
}

TEST_F(PlexonTest, AnyLineEndGivesTheSameDocument)
{
    // An empty value and blanks around values, so that a line end read
    // wrongly would shift the groups.
    const std::string groups = HEADER + "9|$ACADVER|1|AC1015|0|ENDSEC|" + ENTITIES +
                               "0|TEXT|8|  L1  |1||40|2.5|0|LWPOLYLINE|90|2|10|0|20|0|10|1|20|1|" + END;
    // The plain line feed version is the yardstick; it is checked by itself first, so that the
    // comparisons below do not merely show equal mistakes.
    run_result lf = convert(dxf(groups, "\n"));
    ASSERT_EQ(lf.status, 0);
    dxfxml_doc doc(lf.out);
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@layer"), "L1  ");
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@height"), "2.5");
    EXPECT_EQ(doc.count(S_ENT + "/dxf:lwpolyline/dxf:vertex"), 2);
    // CR CR LF must count as a single line end. Taken as two it would add an empty line after each
    // real one, and codes and values would change places.
    for (const char *end : {"\r\n", "\r", "\r\r\n"}) {
        SCOPED_TRACE(std::string(end) == "\r" ? "CR" : std::string(end) == "\r\n" ? "CR LF" : "CR CR LF");
        run_result r = convert(dxf(groups, end));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, lf.out);
    }
    // Without a final line end.
    run_result r = convert(dxf(groups, "\r").substr(0, dxf(groups, "\r").size() - 1));
    // The last line, EOF, is ended by the end of the input alone and still gives the same
    // document.
    EXPECT_EQ(r.out, lf.out);
}

TEST_F(PlexonTest, OverlongLinesAndValuesAreStatus2)
{
    const size_t max_line = 16u << 20;
    struct long_case {
        const char *what;
        std::string input;
        std::string log;  // empty: converts
    } cases[] = {
        {"a value line of 16 MiB and one byte",
         dxf(ENTITIES + "0|TEXT|1|" + std::string(max_line + 1, 'a') + "|" + END),
         "Error: line 8 of the input file is longer than 16777216 bytes !\n"},
        {"an endless line", dxf(ENTITIES + "0|TEXT|1") + std::string(max_line + (3u << 20), 'b'),
         "Error: line 8 of the input file is longer than 16777216 bytes !\n"},
        {"a value that a reader still takes", dxf(ENTITIES + "0|TEXT|1|" + std::string(9900000, 'c') + "|" + END),
         ""},
        {"a value longer than libxml2 reads", dxf(ENTITIES + "0|TEXT|1|" + std::string(10000001, 'c') + "|" + END),
         "Error: the value of 'string' on 'text' at line 8 is too long for the document !\n"},
        {"a value too long once escaped", dxf(ENTITIES + "0|TEXT|1|" + std::string(2000001, '&') + "|" + END),
         "Error: the value of 'string' on 'text' is too long for the document !\n"},
        {"joined extended data growing too long",
         dxf(ENTITIES + "0|LINE|1000|" + std::string(5000000, 'd') + "|1000|" + std::string(5000000, 'e') + "|" + END),
         "Error: the value of 'undef-value-1000' on 'line' at line 10 is too long for the document !\n"},
    };
    for (const long_case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink((root_ + "/logs/plexon.log").c_str());
        // Removed so that the check for its absence below speaks about this run.
        unlink(path("out.xml").c_str());
        spill(path("in.dxf"), c.input);
        run_result r = run({plexon_program, "in.dxf", "out.xml"});
        // The converting case sits just below the limit, and the parser in this test, with its
        // default limits, has to accept it as well.
        if (c.log.empty()) {
            EXPECT_EQ(r.status, 0);
            dxfxml_doc doc(slurp(path("out.xml")));
            // The message is cut to 200 characters, because the parser may quote from a value
            // millions of characters long.
            ASSERT_TRUE(doc.ok()) << doc.errors().substr(0, 200);
            EXPECT_EQ(doc.eval("string-length(" + S_ENT + "/dxf:text/@string)"), "9900000");
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(log_text(), "Starting plexon...\n" + c.log);
        EXPECT_FALSE(exists(path("out.xml")));
    }
    // Also proves that the failed runs removed the temporary output they may have begun.
    EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"in.dxf", "root", "stderr", "stdin", "stdout"}));
}

TEST_F(PlexonTest, OldDrawingsAreReadInTheirCodePage)
{
    // The code page is looked up without regard to case. With none, or an unknown one such as
    // ANSI_9999, Windows-1252 applies; there 80 is the euro sign, and 81, which has no character,
    // becomes U+0081. A value that does not decode in its code page, like the lone lead byte 93 in
    // 932, falls back to Windows-1252 as well.
    struct codepage_case {
        const char *codepage;  // $DWGCODEPAGE, or none
        const char *version;
        std::string bytes;     // the text in the drawing
        std::string expected;  // in the document
    } cases[] = {
        {"ANSI_1251", "AC1015", "\xcb\xe8\xf1\xf2", "\xd0\x9b\xd0\xb8\xd1\x81\xd1\x82"},    // Лист
        {"ansi_1251", "AC1009", "\xcb\xe8\xf1\xf2", "\xd0\x9b\xd0\xb8\xd1\x81\xd1\x82"},
        {"ANSI_1252", "AC1015", "\x80 5 caf\xe9", "\xe2\x82\xac 5 caf\xc3\xa9"},                  // € 5 café
        {nullptr, "AC1015", "\x80\x81\x9f", "\xe2\x82\xac\xc2\x81\xc5\xb8"},                     // € U+0081 Ÿ
        {"ANSI_9999", "AC1015", "\x93q\x94", "\xe2\x80\x9cq\xe2\x80\x9d"},                        // “q”
        {"ANSI_1253", "AC1015", "\xd9", "\xce\xa9"},                                                 // Ω
        {"ANSI_932", "AC1015", "\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},                  // 日本
        {"ANSI_932", "AC1015", "\x93", "\xe2\x80\x9c"},  // a lead byte alone: Windows-1252
        // From AutoCAD 2007 on the drawing is UTF-8 whatever its code page.
        {"ANSI_1251", "AC1021", "\xd0\x9b", "\xd0\x9b"},
    };
    for (const codepage_case &c : cases) {
        SCOPED_TRACE(std::string(c.codepage ? c.codepage : "none") + " " + c.version);
        // The header comes first in the drawing and names the version before the code page, so
        // both are known when the first text value is read.
        std::string header = HEADER + "9|$ACADVER|1|" + c.version + "|";
        if (c.codepage)
            header += std::string("9|$DWGCODEPAGE|3|") + c.codepage + "|";
        // The same bytes are used as a layer's name in its table, as the layer of an entity and as
        // its text. All three have to decode alike, or the entity would refer to a layer that is
        // not in the table.
        std::string text = dxf(header + "0|ENDSEC|0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|LAYER|2|" + c.bytes +
                               "|0|ENDTAB|0|ENDSEC|" + ENTITIES + "0|TEXT|8|" + c.bytes + "|1|" + c.bytes + "|" + END);
        run_result r = convert(text);
        ASSERT_EQ(r.status, 0);
        dxfxml_doc doc(r.out);
        ASSERT_TRUE(doc.ok()) << doc.errors();
        EXPECT_EQ(doc.eval("//dxf:layer/@name"), c.expected);
        EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@layer"), c.expected);
        EXPECT_EQ(doc.eval(S_ENT + "/dxf:text/@string"), c.expected);
    }
    // -utf8 takes the text as it is, whatever the code page.
    run_result r = convert(dxf(HEADER + "9|$ACADVER|1|AC1015|9|$DWGCODEPAGE|3|ANSI_1251|0|ENDSEC|" + ENTITIES +
                               "0|TEXT|1|\xd0\x9b|" + END),
                           true);
    EXPECT_EQ(dxfxml_doc(r.out).eval(S_ENT + "/dxf:text/@string"), "\xd0\x9b");
}

TEST_F(PlexonTest, MillionsOfJoinedGroupsConvertInLinearTime)
{
    // One entity with a million extended-data groups and 200000 handles: a
    // join that copied the whole value each time would take hours.
    std::string text = dxf(ENTITIES + "0|LINE|8|0");
    // A group is 8 bytes of input for the data and 5 for a handle, so the text is built within the
    // reserved space without being copied as it grows.
    const int groups = 1000000, handles = 200000;
    text.reserve(text.size() + groups * 8 + handles * 6);
    for (int i = 0; i < groups; ++i)
        text += "1000\nab\n";
    for (int i = 0; i < handles; ++i)
        text += "5\nF0\n";
    text += dxf(END);
    spill(path("in.dxf"), text);
    run_result r = run({plexon_program, "in.dxf", "out.xml"});
    ASSERT_EQ(r.status, 0);
    dxfxml_doc doc(slurp(path("out.xml")));
    ASSERT_TRUE(doc.ok());
    // Each "ab" is joined with ", ", 4 characters apiece, less the separator the last one does not
    // have: 1000000 * 4 - 2 = 3999998. That stays below the length the converter refuses.
    EXPECT_EQ(doc.eval("string-length(" + S_ENT + "/dxf:line/@undef-value-1000)"), std::to_string(groups * 4 - 2));
    EXPECT_EQ(doc.eval("string-length(" + S_ENT + "/dxf:line/@entity-handle)"), std::to_string(handles * 4 - 2));
    // The length alone would also fit wrongly joined text, so the beginning is compared as well.
    EXPECT_EQ(doc.eval("substring(" + S_ENT + "/dxf:line/@undef-value-1000, 1, 10)"), "ab, ab, ab");
}

TEST_F(PlexonTest, HeldBackElementsLargerThanMemoryStayWhole)
{
    // A block, a polyline and a tables section each of several megabytes:
    // held back until they close, partly in temporary files.
    const int lines = 80000, vertices = 80000, layers = 40000;
    std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (int i = 0; i < layers; ++i)
        text += "0\nLAYER\n2\nL" + std::to_string(i) + "\n62\n7\n6\nCONTINUOUS\n";
    text += "0\nENDTAB\n0\nTABLE\n70\n99\n2\nLTYPE\n0\nENDTAB\n0\nENDSEC\n";
    text += "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nBIG\n";
    for (int i = 0; i < lines; ++i)
        text += "0\nLINE\n8\nlayer\n10\n" + std::to_string(i) + "\n20\n1.5\n11\n2\n21\n3\n";
    text += "0\nENDBLK\n5\nAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n";
    for (int i = 0; i < vertices; ++i)
        text += "0\nVERTEX\n10\n" + std::to_string(i) + "\n20\n2\n42\n0.5\n";
    text += "0\nSEQEND\n5\nFF\n0\nPOINT\n" + dxf(END);
    spill(path("in.dxf"), text);
    run_result r = run({plexon_program, "in.dxf", "out.xml"});
    ASSERT_EQ(r.status, 0);
    dxfxml_doc doc(slurp(path("out.xml")));
    ASSERT_TRUE(doc.ok()) << doc.errors();
    const std::string tables = "/dxf:file/dxf:section[@name='tables']";
    // The 99 comes after 40000 layers in the input but stands on the section element in front of
    // them.
    EXPECT_EQ(doc.eval(tables + "/@max_elements"), "99");
    EXPECT_EQ(doc.count(tables + "/dxf:table[1]/dxf:layer"), layers);
    // First count and last name together show that the held-back content came back complete and in
    // order.
    EXPECT_EQ(doc.eval(tables + "/dxf:table[1]/dxf:layer[last()]/@name"), "L" + std::to_string(layers - 1));
    EXPECT_EQ(doc.eval(tables + "/dxf:table[2]/@name"), "ltype");
    EXPECT_EQ(doc.eval("//dxf:block/@entity-handle"), "AB");
    EXPECT_EQ(doc.count("//dxf:block/dxf:line"), lines);
    EXPECT_EQ(doc.eval("//dxf:block/dxf:line[last()]/@x"), std::to_string(lines - 1));
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:polyline/@entity-handle"), "FF");
    EXPECT_EQ(doc.count(S_ENT + "/dxf:polyline/dxf:vertex"), vertices);
    EXPECT_EQ(doc.eval(S_ENT + "/dxf:polyline/dxf:vertex[last()]/@x"), std::to_string(vertices - 1));
    // The polyline and the point after it: the vertices must all lie inside the polyline, none
    // directly in the section.
    EXPECT_EQ(doc.count(S_ENT + "/*"), 2);
}

TEST_F(PlexonTest, ReplacedOutputKeepsItsModeAndLinks)
{
    spill(path("in.dxf"), dxf(ENTITIES + "0|POINT|10|3|" + END));
    spill(path("out.xml"), "earlier");
    // An unusual mode is set, so that it differs from what a newly created file would normally get
    // and a lost mode is noticed.
    ASSERT_EQ(chmod(path("out.xml").c_str(), 0640), 0);
    run_result r = run({plexon_program, "in.dxf", "out.xml"});
    EXPECT_EQ(r.status, 0);
    struct stat st;
    ASSERT_EQ(stat(path("out.xml").c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dxfxml_doc(slurp(path("out.xml"))).eval(S_ENT + "/dxf:point/@x"), "3");

    // Through a symbolic link: the file it names is replaced, the link stays.
    spill(path("target.xml"), "earlier");
    // The target is relative, so it is resolved from the folder holding the link.
    ASSERT_EQ(symlink("target.xml", path("link.xml").c_str()), 0);
    r = run({plexon_program, "in.dxf", "link.xml"});
    EXPECT_EQ(r.status, 0);
    // lstat looks at the link itself; stat would follow it and could not tell whether it was
    // replaced by a plain file.
    ASSERT_EQ(lstat(path("link.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dxfxml_doc(slurp(path("target.xml"))).eval(S_ENT + "/dxf:point/@x"), "3");
}

TEST_F(PlexonTest, OutputNameAppearsOnlyOnceTheInputIsRead)
{
    // This test does without run(), which hands over finished input. Here the converter must be
    // caught in the middle, so its input is a pipe that the test keeps open.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        // If the read end already has number 0 it is in place, and closing it after the copy would
        // shut the input itself.
        if (fds[0] != 0) {
            dup2(fds[0], 0);
            close(fds[0]);
        }
        // The child must give up its copy of the write end; as long as one is open, a reader of
        // the pipe does not see the end of the input.
        close(fds[1]);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir_.c_str()) != 0)
            _exit(126);
        std::vector<char *> envp;
        for (const std::string &e : env_)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        // An output name can only be given after an input name, so standard input is named by its
        // device path.
        const char *argv[] = {plexon_program.c_str(), "/dev/stdin", "out.xml", nullptr};
        execve(plexon_program.c_str(), const_cast<char **>(argv), envp.data());
        _exit(127);
    }
    // With the parent's read end closed, a write fails as soon as the converter has ended, instead
    // of blocking on a full pipe that nobody empties.
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);  // a converter that ended early fails the test, not the run
    // write may take just a part of the text, so the rest is sent in further rounds. A failing
    // ASSERT leaves the lambda only; the checks after the call still run.
    auto send = [&](const std::string &text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    };
    std::string part = dxf("0|SECTION|2|ENTITIES");
    for (int i = 0; i < 100000; ++i)
        part += "0\nLINE\n8\nlayer\n10\n" + std::to_string(i) + "\n20\n2.5\n";
    // The text is far larger than a pipe holds, so this returns once the converter has read nearly
    // all of it. No ENDSEC or EOF has been sent yet.
    send(part);
    // Wait until the converter has written a good part of the document
    // somewhere: the output name must still be free.
    bool writing = false;
    // Up to 6000 rounds with a pause of 10 ms, which allows at least a minute before the test
    // gives up.
    for (int i = 0; i < 6000 && !writing; ++i) {
        for (const std::string &name : folder_names(dir_)) {
            struct stat st;
            // The temporary file is recognised by a dot and the output's name in front. 100000
            // lines make over 4 million bytes of document, so more than 1 MiB will be there even
            // if a last part is still buffered.
            if (name.rfind(".out.xml", 0) == 0 && stat(path(name).c_str(), &st) == 0 && st.st_size > (1 << 20))
                writing = true;
        }
        if (!writing)
            usleep(10000);
    }
    EXPECT_TRUE(writing);
    // Looked at while the pipe is open, so the converter cannot have finished its input.
    EXPECT_FALSE(exists(path("out.xml")));
    // Completes the drawing; closing the write end next gives the converter the end of its input.
    send(dxf(END));
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Must be a normal exit with status 0; an end by signal fails the check too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dxfxml_doc(slurp(path("out.xml"))).count(S_ENT + "/dxf:line"), 100000);
    // No stdin, stdout or stderr file appears in the list, as this test did not go through run(),
    // and the temporary file has become out.xml.
    EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"out.xml", "root"}));
}

}  // namespace
