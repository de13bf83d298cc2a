// The importer program frame, run on corlith: command line and usage,
// standard input and output, output files, bad inputs, the configuration
// file, the log, and the upload to the model-server stand-in.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "importer_run_support.h"
#include "model_server_process.h"
#include "system_call_refusal.h"

namespace {

using namespace importer_test;

const std::string kDrawing = dxf(
    "0|SECTION|2|BLOCKS|0|BLOCK|8|0|2|P1|70|0|10|0|20|0|30|0|"
    "0|LWPOLYLINE|8|Q0|62|1|90|4|70|1|10|0|20|0|10|10|20|0|10|10|20|10|10|0|20|10|0|ENDBLK|8|0|0|ENDSEC|"
    "0|SECTION|2|ENTITIES|0|INSERT|8|0|2|P1|10|0|20|0|0|ENDSEC|0|EOF");

class ImporterFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        xml = box.convert(kDrawing);
        ASSERT_FALSE(xml.empty());
    }
    Sandbox box;
    std::string xml;
};

TEST_F(ImporterFrame, UsageGoesToTheLogOnly)
{
    const std::string program = stage() + "/bin/corlith";
    const std::string out = box.file("x.vmd");
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{}, {"--help"}, {"-h", "extra"}, {"-h", xml, "-o", out}}) {
        box.clear_log();
        Result r = box.run("corlith", args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(r.err.empty());
        std::string log = box.log();
        EXPECT_EQ(log.rfind("Starting trovex version 1.2.4...\n", 0), 0u) << log;
        EXPECT_NE(log.find("usage: " + program + " model [infile] [-o outfile]\n"
                           "usage: " + program + " model [infile] [-s user pass server-url]\n"
                           "\n" + program + " version 1.2.4\n"),
                  std::string::npos)
            << log;
    }
    EXPECT_FALSE(exists(out));
}

TEST_F(ImporterFrame, StandardInputAndOutput)
{
    // No input file: standard input; no output: plain XML on standard output.
    Result plain = box.run("corlith", {"name"}, xml);
    ASSERT_EQ(plain.status, 0) << box.log();
    EXPECT_FALSE(is_gzip(plain.out));
    VmdXml doc(plain.out, true);
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.header()->get("application"), "trovex.corlith");
    EXPECT_EQ(doc.of_class("part").size(), 1u);

    // "-o -": gzip on standard output.
    Result gz = box.run("corlith", {"name", xml, "-o", "-"});
    ASSERT_EQ(gz.status, 0);
    EXPECT_TRUE(is_gzip(gz.out));
    std::string path = box.write("stdout.vmd", gz.out);
    EXPECT_EQ(read_vmd(path).parts.size(), 1u);

    // The last "-o" decides; an input file after it is still read.
    std::string first = box.file("first.vmd"), second = box.file("second.vmd");
    ASSERT_EQ(box.run("corlith", {"name", "-o", first, xml, "-o", second}).status, 0);
    EXPECT_FALSE(exists(first));
    EXPECT_EQ(read_vmd(second).parts.size(), 1u);
}

// "-s" with fewer than three words after it is passed over and the words are
// inputs; a last "-o" is an input file like any other word.
TEST_F(ImporterFrame, IncompleteOptions)
{
    std::string other = box.convert(kDrawing, "other");
    Result r = box.run("corlith", {"name", "-s", xml, other});
    ASSERT_EQ(r.status, 0) << box.log();
    EXPECT_EQ(VmdXml(r.out, true).of_class("part").size(), 2u);

    std::string out = box.file("out.vmd");
    box.clear_log();
    r = box.run("corlith", {"name", xml, "-o"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(box.log().find("Error parsing document '-o'\n"), std::string::npos) << box.log();
}

// A document that cannot be used ends the program with status 1 and its log
// line; nothing is written and an older output file stays as it was.
TEST_F(ImporterFrame, BadInputsWriteNothing)
{
    std::string full = read_text(xml);
    struct Case {
        const char *what;
        std::string text;  // the input file's text ("" with from_stdin: no file at all)
        std::string line;  // the log line, %s for the file name
    } cases[] = {
        {"not XML", "this is no document", "Error parsing document '%s'\n"},
        {"no dxf prefix", "<?xml version=\"1.0\"?><file><section name=\"blocks\"/></file>",
         "Cannot find dxf namespace in document '%s'\n"},
        {"no blocks", "<?xml version=\"1.0\"?><dxf:file xmlns:dxf=\"urn:x\"><dxf:section name=\"entities\"/></dxf:file>",
         "Cannot find blocks list in document '%s'\n"},
        {"truncated", full.substr(0, full.size() / 2), "Error parsing document '%s'\n"},
        {"no INSERT (a named file without parts: standard input is not read in its place)",
         read_text(box.convert(dxf("0|SECTION|2|BLOCKS|0|BLOCK|8|0|2|P1|70|0|10|0|20|0|30|0|0|LINE|8|Q0|10|0|20|0|11|"
                                   "5|21|5|0|ENDBLK|8|0|0|ENDSEC|0|SECTION|2|ENTITIES|0|ENDSEC|0|EOF"),
                               "noinsert")),
         "No part found in document '%s'\n"},
        {"empty", "", "Error parsing document '%s'\n"},
    };
    std::string out = box.file("out.vmd");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::string in = box.write("bad.xml", k.text);
        write_text(out, "older model");
        box.clear_log();
        Result r = box.run("corlith", {"name", in, "-o", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty());
        std::string line = k.line;
        size_t at = line.find("%s");
        if (at != std::string::npos)
            line.replace(at, 2, in);
        EXPECT_NE(box.log().find(line), std::string::npos) << box.log();
        EXPECT_EQ(read_text(out), "older model");
    }
    // Nothing at all on standard input.
    box.clear_log();
    Result r = box.run("corlith", {"name", "-o", box.file("none.vmd")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(box.log().find("Error parsing document '-'\n"), std::string::npos);
    EXPECT_FALSE(exists(box.file("none.vmd")));
}

TEST_F(ImporterFrame, FailedWriteIsStatusThree)
{
    std::string out = box.file("no/such/folder/out.vmd");
    Result r = box.run("corlith", {"name", xml, "-o", out});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(box.log().find("Error writing model to '" + out + "'\n"), std::string::npos) << box.log();
    // The document replaces an older file whole, with that file's mode.
    std::string older = box.file("older.vmd");
    write_text(older, "older model");
    chmod(older.c_str(), 0640);
    ASSERT_EQ(box.run("corlith", {"name", xml, "-o", older}).status, 0);
    EXPECT_EQ(read_vmd(older).parts.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(older.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Only a regular file (or a new name) is replaced through a temporary file;
// a FIFO and standard output named /dev/stdout (a pipe here) are written in
// place and are still what they were afterwards; a folder is refused.
TEST_F(ImporterFrame, OutputsThatAreNoRegularFiles)
{
    // A FIFO: its reader gets the document.
    std::string fifo = box.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        char buffer[65536];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
    });
    Result r = box.run("corlith", {"name", xml, "-o", fifo});
    // A reader still waiting (the FIFO was replaced) is let go.
    int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0)
        close(unblock);
    reader.join();
    EXPECT_EQ(r.status, 0) << box.log();
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(read_vmd(box.write("from-fifo.vmd", received)).parts.size(), 1u);

    // /dev/stdout with standard output a pipe: the document comes out there.
    struct stat link_before;
    ASSERT_EQ(lstat("/dev/stdout", &link_before), 0);
    box.stdout_pipe = true;
    r = box.run("corlith", {"name", xml, "-o", "/dev/stdout"});
    box.stdout_pipe = false;
    EXPECT_EQ(r.status, 0) << box.log();
    EXPECT_EQ(read_vmd(box.write("from-stdout.vmd", r.out)).parts.size(), 1u);
    struct stat link_after;
    ASSERT_EQ(lstat("/dev/stdout", &link_after), 0);
    EXPECT_EQ(link_after.st_mode, link_before.st_mode);
    EXPECT_EQ(link_after.st_ino, link_before.st_ino);

    // A folder.
    std::string folder = box.file("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    box.clear_log();
    r = box.run("corlith", {"name", xml, "-o", folder});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(box.log().find("Error writing model to '" + folder + "'\n"), std::string::npos) << box.log();
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Standard output a regular file opened for appending, named by -o as
// /dev/stdout, /dev/fd/1 or /proc/self/fd/1: what the file held stays, the
// document (compressed, as for any -o) follows it, and the file is still
// the one standard output was opened on.
TEST_F(ImporterFrame, StandardOutputFileAppendedByItsNames)
{
    const std::string earlier = "earlier run\n";
    for (const char *name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        box.stdout_appends = true;
        box.stdout_before = earlier;
        Result r = box.run("corlith", {"name", xml, "-o", name});
        box.stdout_appends = false;
        EXPECT_EQ(r.status, 0) << box.log();
        ASSERT_GT(r.out.size(), earlier.size());
        EXPECT_EQ(r.out.substr(0, earlier.size()), earlier);
        std::string document = r.out.substr(earlier.size());
        EXPECT_TRUE(is_gzip(document));
        EXPECT_EQ(read_vmd(box.write("appended.vmd", document)).parts.size(), 1u);
    }
}

// A character device (the null device, made here) is written in place,
// never replaced by a regular file.
TEST_F(ImporterFrame, CharacterDeviceOutputStaysADevice)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    std::string device = box.file("null");
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << strerror(errno);
    Result r = box.run("corlith", {"name", xml, "-o", device});
    EXPECT_EQ(r.status, 0) << box.log();
    struct stat st;
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
}

// Standard output closed when the program starts: the log must not take its
// descriptor.  Output asked for there ("-o -", no "-o", a name of standard
// output) ends with status 3 and reaches no file; any other output is
// written as usual, the null device named as itself included.  The same
// where openat2 is refused (EPERM, ENOSYS), as in some sandboxes: the
// program then runs under refuse_openat2.
TEST_F(ImporterFrame, StandardOutputClosedAtStart)
{
    const std::string unavailable = refusal::refusal_unavailable();
    if (!unavailable.empty())
        std::cout << "openat2 cannot be refused here (" << unavailable << "): run with it as it is\n";
    const std::string out = box.file("out.vmd");
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string stdin_file;
        int status;
        std::string output;  // the name in the log line of a failed write
    } cases[] = {
        {"-o -", {"name", xml, "-o", "-"}, "/dev/null", 3, "-"},
        {"no -o", {"name", xml}, "/dev/null", 3, "-"},
        {"no -o, standard input read", {"name"}, xml, 3, "-"},
        {"-o /dev/stdout", {"name", xml, "-o", "/dev/stdout"}, "/dev/null", 3, "/dev/stdout"},
        {"-o /dev/fd/1", {"name", xml, "-o", "/dev/fd/1"}, "/dev/null", 3, "/dev/fd/1"},
        {"-o /proc/self/fd/1", {"name", xml, "-o", "/proc/self/fd/1"}, "/dev/null", 3, "/proc/self/fd/1"},
        {"-o a file", {"name", xml, "-o", out}, "/dev/null", 0, ""},
        {"-o /dev/null", {"name", xml, "-o", "/dev/null"}, "/dev/null", 0, ""},
    };
    box.closed_descriptors = {1};
    for (const char *refused : {"", "EPERM", "ENOSYS"}) {
        if (*refused && !unavailable.empty())
            continue;
        SCOPED_TRACE(*refused ? std::string("openat2 refused with ") + refused : "openat2 as the machine has it");
        for (const Case &k : cases) {
            SCOPED_TRACE(k.what);
            box.clear_log();
            unlink(out.c_str());
            std::vector<std::string> args = k.args;
            if (*refused)
                args.insert(args.begin(), {refused, stage() + "/bin/corlith"});
            Result r = *refused ? box.run_path(REFUSE_OPENAT2_PROGRAM, args, k.stdin_file)
                                : box.run("corlith", args, k.stdin_file);
            EXPECT_EQ(r.status, k.status);
            std::string log = box.log();
            EXPECT_EQ(log.rfind("Starting trovex version 1.2.4...\n", 0), 0u) << log;
            EXPECT_EQ(log.find("storable-file"), std::string::npos) << log;
            EXPECT_EQ(log.find("\x1f\x8b"), std::string::npos) << "gzip data in the log";
            if (k.status == 3)
                EXPECT_NE(log.find("Error writing model to '" + k.output + "'\n"), std::string::npos) << log;
            else
                EXPECT_EQ(log.find("Error writing model"), std::string::npos) << log;
            if (k.args.back() == out)
                EXPECT_EQ(read_vmd(out).parts.size(), 1u);
            else
                EXPECT_FALSE(exists(out));
        }
    }
}

// Standard input or standard error closed when the program starts: the run
// works as usual, and what the XML parser says on standard error does not
// land in the log.  A document asked for on the closed standard input is
// never read: every program says so in the log and on standard error and
// ends with status 1, writing nothing.
TEST_F(ImporterFrame, StandardInputOrErrorClosedAtStart)
{
    const std::string out = box.file("out.vmd");
    const std::string bad = box.write("bad.xml", "<a><b></a>");
    for (int fd : {0, 2}) {
        SCOPED_TRACE(fd);
        box.closed_descriptors = {fd};
        unlink(out.c_str());
        box.clear_log();
        Result r = box.run("corlith", {"name", xml, "-o", out});
        EXPECT_EQ(r.status, 0) << box.log();
        EXPECT_EQ(read_vmd(out).parts.size(), 1u);

        box.clear_log();
        r = box.run("corlith", {"name", bad, "-o", out});
        EXPECT_EQ(r.status, 1);
        std::string log = box.log();
        EXPECT_EQ(log.rfind("Starting trovex version 1.2.4...\n", 0), 0u) << log;
        EXPECT_NE(log.find("Error parsing document '" + bad + "'\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("parser error"), std::string::npos) << log;
    }

    const std::string closed = "Error reading document '-': standard input is closed\n";
    const std::vector<std::string> with_model = {"name", "-o", out}, fixed_model = {"-o", out};
    const struct {
        const char *program;
        std::vector<std::string> args;
    } cases[] = {
        {"arvesk", fixed_model},   {"belvane", with_model}, {"corlith", with_model}, {"dravik", fixed_model},
        {"esquor", with_model},    {"fennox", {"name"}},    {"galdric", with_model}, {"harvune", with_model},
        {"istrel", with_model},    {"jorvath", with_model}, {"kelmish", with_model}, {"lorvane", with_model},
    };
    box.closed_descriptors = {0};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.program);
        unlink(out.c_str());
        box.clear_log();
        Result r = box.run(k.program, k.args, xml);
        EXPECT_EQ(r.status, 1);
        std::string log = box.log();
        EXPECT_NE(log.find(closed), std::string::npos) << log;
        EXPECT_EQ(log.find("Error parsing"), std::string::npos) << log;
        EXPECT_EQ(r.err, closed);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(exists(out));
    }
}

// Credentials in any address the log shows become "****".
TEST_F(ImporterFrame, CredentialsInLoggedAddressesAreHidden)
{
    std::string closed = "http://user:secret@127.0.0.1:9/model/putRaw?workplace=w";
    Result r = box.run("corlith", {"name", xml, "-s", "maker", "pass", closed});
    EXPECT_EQ(r.status, 3);
    std::string log = box.log();
    EXPECT_NE(log.find("Arg[6]='http://****@127.0.0.1:9/model/putRaw?workplace=w'\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_EQ(log.find("user:"), std::string::npos) << log;
}

// A configuration file the program cannot use gives the defaults; whatever
// objects it held never reach the output.
TEST_F(ImporterFrame, RejectedConfigurationStaysOutOfTheOutput)
{
    box.install_configuration(
        "corlith",
        "<?xml version=\"1.0\"?><storable-file><object id=\"0\" class=\"STORABLE-HEADER\"><int "
        "name=\"num-objects\">3</int></object><object id=\"1\" class=\"trovex-config\"><int "
        "name=\"size_system\">2</int></object><object id=\"2\" class=\"model\"><string "
        "name=\"reference\">FROMCONFIG</string></object></storable-file>");
    Result r = box.run("corlith", {"name", xml});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("FROMCONFIG"), std::string::npos);
    EXPECT_EQ(r.out.find("trovex-config"), std::string::npos);
    VmdXml doc(r.out, true);
    EXPECT_EQ(doc.of_class("model").size(), 1u);
    EXPECT_TRUE(r.err.empty()) << "no message about the configuration: " << r.err;
    // Missing: the defaults, silently.
    box.install_configuration("corlith", "");
    r = box.run("corlith", {"name", xml});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty());
}

// Without a writable log folder the log goes to standard error, never to
// standard output, which may carry the document.
TEST_F(ImporterFrame, NoLogFolder)
{
    std::string blocked = box.root() + "/blocked";
    write_text(blocked, "a file, not a folder");
    Sandbox other;
    // The sandbox's logs folder made a file, the fallback below a file too.
    std::string logs = other.root() + "/logs";
    ASSERT_EQ(system(("rm -rf '" + logs + "'").c_str()), 0);
    write_text(logs, "a file");
    Result r = other.run("corlith", {}, "/dev/null", {"XDG_STATE_HOME=" + blocked + "/state"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
    r = other.run("corlith", {"name", xml}, "/dev/null", {"XDG_STATE_HOME=" + blocked + "/state"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Arg[1]='name'"), std::string::npos);
    EXPECT_EQ(r.out.find("Arg["), std::string::npos);
    EXPECT_TRUE(VmdXml(r.out, true).ok());
}

// ---------------------------------------------------------------- upload

TEST_F(ImporterFrame, UploadToTheModelServer)
{
    model_server_process server("maker", "s3cret!");
    ASSERT_TRUE(server.running());
    std::string url = server.url() + "/model/putRaw?workplace=w1";
    Result r = box.run("corlith", {"name", xml, "-s", "maker", "s3cret!", url});
    ASSERT_EQ(r.status, 0) << box.log();
    EXPECT_TRUE(r.out.empty()) << "nothing on standard output";
    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /model/putRaw?workplace=w1 auth=valid body=", 0), 0u) << requests[0];
    EXPECT_EQ(read_text(server.folder() + "/user-agents.log"), "trovex.corlith\n");
    // The body is the document.
    std::string stored = server.folder() + "/models/w1/1.vmd";
    VmdXml doc(stored);
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.header()->get("application"), "trovex.corlith");
    EXPECT_EQ(doc.of_class("model")[0]->get("reference"), "name");
    EXPECT_EQ(read_vmd(stored).parts.size(), 1u);
    // The password shows as "****" in the log and nowhere else.
    std::string log = box.log();
    EXPECT_NE(log.find("Arg[3]='-s'\nArg[4]='maker'\nArg[5]='****'\nArg[6]='" + url + "'\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("s3cret!"), std::string::npos);
    EXPECT_EQ(r.err.find("s3cret!"), std::string::npos);
}

// A program declares its libcurl dependency: the loader finds the library
// when the program starts, not an upload when it is first needed.
TEST_F(ImporterFrame, LibcurlIsADeclaredDependency)
{
    Result r = box.run("corlith", {"name", xml, "-o", box.file("x.vmd")}, "/dev/null", {"LD_DEBUG=files"});
    ASSERT_EQ(r.status, 0) << box.log();
    size_t at = r.err.find("file=libcurl");
    ASSERT_NE(at, std::string::npos) << r.err;
    std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    EXPECT_NE(line.find("needed by"), std::string::npos) << line;
}

TEST_F(ImporterFrame, UploadNotAcceptedIsStatusThree)
{
    model_server_process server("maker", "s3cret!");
    ASSERT_TRUE(server.running());
    // A port nothing listens on.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/model/putRaw?workplace=w";
    close(fd);

    std::string port = std::to_string(server.port());
    struct Case {
        const char *what;
        std::string url;
        std::string pass;
        std::string shown;  // the URL in the log line
    } cases[] = {
        {"401", server.url() + "/model/putRaw?workplace=w", "wrong", server.url() + "/model/putRaw?workplace=w"},
        {"401, credentials in the URL", "http://maker:inurl@127.0.0.1:" + port + "/model/putRaw?workplace=w", "wrong",
         "http://****@127.0.0.1:" + port + "/model/putRaw?workplace=w"},
        {"500", server.url() + "/test/status?code=500", "s3cret!", server.url() + "/test/status?code=500"},
        {"no listener", closed, "s3cret!", closed},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        box.clear_log();
        Result r = box.run("corlith", {"name", xml, "-s", "maker", k.pass, k.url});
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(r.out.empty());
        std::string log = box.log();
        EXPECT_NE(log.find("Error writing model to '" + k.shown + "'\n"), std::string::npos) << log;
        EXPECT_EQ(count_of(log, k.pass), 0u);
    }
    EXPECT_FALSE(exists(server.folder() + "/models/w"));
}

}  // namespace
