// The XML object document: byte-exact output, round trips through plain and
// compressed files, unknown classes, pointers, and broken documents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <new>

#include "output_files.h"
#include "platform.h"
#include "read_errors.h"
#include "storable_io.h"
#include "storable_write_faults.h"
#include "system_call_refusal.h"
#include "test_classes.h"

namespace {

// libxml2's own counting allocator for the whole test program, set before
// libxml2 allocates anything: a test sees whether what libxml2 took during
// a read was given back.
const bool libxml_counts_blocks = xmlMemSetup(xmlMemFree, xmlMemMalloc, xmlMemRealloc, xmlMemoryStrdup) == 0;

// Gives each test a folder of its own under /tmp, removed with everything in it afterwards; path()
// names files inside it. guard_ is a member, so it is in place before SetUp runs and goes only
// after TearDown.
class DocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a literal, because mkdtemp writes the name it chose over the X's.
        char templ[] = "/tmp/storable-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    static std::string slurp(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void spit(const std::string &file, const std::string &text)
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    static std::string gunzip(const std::string &file)
    {
        gzFile gz = gzopen(file.c_str(), "rb");
        std::string text;
        char buf[4096];
        int n;
        // gzread returns 0 at the end and -1 on an error, so damaged data ends the loop too and
        // the text up to there is returned.
        while ((n = gzread(gz, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        gzclose(gz);
        return text;
    }

    // Reads a document given as text; the objects read stay in io.
    int readText(storable_libxml_file &io, const std::string &text, const char *name = "doc.xml")
    {
        spit(path(name), text);
        io.file_name = path(name);
        return io.read(1);
    }

    LiveObjectGuard guard_;
    std::string dir_;
};

const char *header_start =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file><object id=\"0\" class=\"STORABLE-HEADER\">";

// n counts the header object as well: header(2) announces one object after it.
std::string header(int n)
{
    return std::string(header_start) + "<int name=\"num-objects\">" + std::to_string(n) + "</int></object>";
}

TEST_F(DocumentTest, GoldenDocumentByteForByte)
{
    TestNode *node = new TestNode;
    // Ids are set by hand because the expected text spells them out, and new objects would
    // otherwise get numbers that depend on what ran before.
    node->id = 7;
    node->number = 3;
    node->value = 0.5;
    node->flag = true;
    // The line break is written as the marker &nbsp; and its ampersand is then escaped like any
    // other, giving &amp;nbsp; in the file.
    node->text = "a\nb <c> & d";
    // A z of 0 is left out of the written point; the second node's -1.25 is there to show z when
    // it is not 0.
    node->position = point3d(1, 2, 0);
    TestNode *empty = new TestNode;
    empty->id = 8;
    empty->position = point3d(0, 0, -1.25);
    empty->next = node;

    col_list list(0);
    list.append(node);
    list.append(empty);
    storable_libxml_file io(path("golden.xml").c_str());
    io.compression = 0;
    io.application = "korvel";
    io.version = "3.5.20";
    io.author = "a";
    io.copyright = "o";
    // The header fields, the date above all, get fixed values, so that the expected text holds
    // nothing that changes from run to run.
    io.date_created = "Wed Dec 16 21:31:27 2026";
    ASSERT_EQ(io.write(&list), 1);

    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<storable-file><object id=\"0\" class=\"STORABLE-HEADER\"><int name=\"num-objects\">3</int>"
        "<string name=\"creator-class\">quendal storable persistence library</string>"
        "<string name=\"application\">korvel</string><string name=\"version\">3.5.20</string>"
        "<string name=\"author\">a</string><string name=\"copyright\">o</string>"
        "<string name=\"date-created\">Wed Dec 16 21:31:27 2026</string></object>"
        "<object id=\"7\" class=\"test.node\"><int name=\"number\">3</int><double name=\"value\">0.500000</double>"
        "<bool name=\"flag\">True</bool><string name=\"text\">a&amp;nbsp;b &lt;c&gt; &amp; d</string>"
        "<point3d name=\"position\" x=\"1.000000\" y=\"2.000000\"/><pointer name=\"next\" idref=\"0\"/></object>"
        "<object id=\"8\" class=\"test.node\"><int name=\"number\">0</int><double name=\"value\">0.000000</double>"
        "<bool name=\"flag\">False</bool><string name=\"text\"/>"
        "<point3d name=\"position\" x=\"0.000000\" y=\"0.000000\" z=\"-1.250000\"/>"
        "<pointer name=\"next\" idref=\"7\"/></object></storable-file>\n";
    EXPECT_EQ(slurp(path("golden.xml")), expected);
}

// An object that saves whatever attributes a test gives it.
class RawAttributes : public storable {
public:
    storable_attr_list attributes;
    storableClass *classRecord() override { return &TestNode::record; }
    // A new copy for each save, since the test below writes the same object twice and both writes
    // must see the same attributes.
    storable_attr_list *save() override { return new storable_attr_list(attributes); }
    void load(storable_attr_list *) override {}
};

// The file writer produces its text directly; it must be the text libxml's
// serialiser makes of the document tree, for every kind of value.
TEST_F(DocumentTest, FileTextIsTheSerialisedTree)
{
    RawAttributes *raw = new RawAttributes;
    storable_attr_list &a = raw->attributes;
    // Mixes quotes, markup, a tab, valid UTF-8, a control character, a lone Latin-1 byte and a
    // carriage return in one value; names get quotes and line breaks too, as they are written
    // inside attributes.
    a.addString("quotes \"x\" <y> & 'z'", "tab\there \"q\" 'a' <b> & \xc3\xa9t\xc3\xa9 \x01 \xe9 cr\r end");
    a.addString("empty", "");
    a.addString("name\twith\nbreaks", "x");
    a.addDouble("d", -0.0, 3);
    a.addInt("i", -7, 2, 5);
    // At six decimals this x rounds to a negative zero; the next point goes beyond 32-bit
    // integers, and the one after has no finite coordinate. Both writers must format all of them
    // alike.
    a.addPoint3d("p", point3d(-0.0000001, 123456789.25, 0));
    a.addPoint3d("far", point3d(1e20, -4294967296.000001, -1e-9));
    a.addPoint3d("nan", point3d(NAN, INFINITY, -INFINITY));
    // Values handed over as text under the type point3d, both in an unusual layout and not a point
    // at all, must come out the same from both writers.
    a.add("odd", "( 1.5 ; 2 ; 3e2 )", "point3d");
    a.add("text", "not a point", "point3d");
    a.add("p2", "(1.000000,2.000000,-0.000000)", "point3d");
    a.add("ptr", "12\"<", "pointer");
    a.add("custom", "a &lt; b", "my-type");
    // Around the short way of plain attributes: one longer than it holds,
    // a character it leaves to the long way, plain ones with indexes.
    a.addString("long", std::string(600, 'v').c_str(), 4, 1);
    a.add("del", "x\x7fy", "string");
    a.addString("gt", "a > b");
    a.add("ptr2", "77", "pointer", 1);
    a.addPoint3d("ctl", point3d(1.5, -2.25, 3), 7);
    raw->id = 5;
    TestNode *node = new TestNode;
    node->text = "a\nb";
    RawAttributes *bare = new RawAttributes;
    col_list list(0);
    list.append(raw);
    list.append(node);
    list.append(bare);

    // The same list is written twice, once as a tree that libxml2 serialises and once straight to
    // a file, so no expected text has to be spelled out. Both dates are set to now; a different
    // header would fail the comparison.
    storable_libxml tree;
    tree.date_created = "now";
    ASSERT_EQ(tree.write(&list), 1);
    ASSERT_NE(tree.document, nullptr);
    std::string expected = storable_libxml::serialize(tree.document);

    storable_libxml_file file(path("direct.xml").c_str());
    file.compression = 0;
    file.date_created = "now";
    ASSERT_EQ(file.write(&list), 1);
    EXPECT_EQ(slurp(path("direct.xml")), expected);
    // Comparing the two texts would miss an error they share, so this also pins one case: a z of
    // -0.000000 counts as zero and is left out.
    EXPECT_NE(expected.find("<point3d name=\"p2\" x=\"1.000000\" y=\"2.000000\"/>"), std::string::npos) << expected;
}

TEST_F(DocumentTest, CompressedAndPlainRoundTrip)
{
    // Level 6 gives a gzip file and level 0 plain text; everything after the unpacking must come
    // out the same.
    for (int level : {6, 0}) {
        TestNode *a = new TestNode, *b = new TestNode;
        a->number = 11;
        a->text = "first\r\nsecond & <third>";
        a->position = point3d(-1.5, 1e6, 0.1);
        a->next = b;  // forward pointer
        b->value = -2.25;
        // Closes a cycle: in the file a points forward to an object not yet read, b back to one
        // already there.
        b->next = a;
        col_list list(0);
        list.append(a);
        list.append(b);
        std::string file = path("round" + std::to_string(level) + ".vmd");
        storable_libxml_file out(file.c_str());
        out.compression = level;
        ASSERT_EQ(out.write(&list), 1);

        std::string raw = slurp(file);
        if (level) {
            ASSERT_GE(raw.size(), 2u);
            EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f) << "gzip magic";
            EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8b);
            raw = gunzip(file);
        }
        // rfind with start position 0 can match only at the very beginning, so this asks whether
        // the text starts with the declaration.
        EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);
        // Carriage return and newline each become a marker of their own, which reads back as a
        // newline: \r\n returns as \n\n.
        EXPECT_NE(raw.find("first&amp;nbsp;&amp;nbsp;second &amp; &lt;third&gt;"), std::string::npos);

        storable_libxml_file in(file.c_str());
        ASSERT_EQ(in.read(1), 1);
        ASSERT_EQ(in.objects_read.count, 2);
        // The dynamic_cast gives null for an object the reader could not build as a TestNode, such
        // as a storableUndefined.
        TestNode *ra = dynamic_cast<TestNode *>(static_cast<storable *>(in.objects_read.first->data));
        TestNode *rb = dynamic_cast<TestNode *>(static_cast<storable *>(in.objects_read.first->next->data));
        ASSERT_TRUE(ra && rb);
        // The originals are still alive and hold the ids in the file, so the reader has to shift
        // the ones it reads; the pointers must follow the same shift.
        EXPECT_GT(ra->id, b->id) << "ids rebased above the live ones";
        EXPECT_EQ(ra->number, 11);
        EXPECT_EQ(ra->text, "first\n\nsecond & <third>");
        EXPECT_DOUBLE_EQ(ra->position.x, -1.5);
        EXPECT_DOUBLE_EQ(ra->position.y, 1e6);
        EXPECT_DOUBLE_EQ(ra->position.z, 0.1);
        EXPECT_EQ(ra->next, rb) << "forward pointer restored";
        EXPECT_EQ(rb->next, ra);
        EXPECT_DOUBLE_EQ(rb->value, -2.25);
        EXPECT_EQ(ra->after_restore_calls, 1);
        // The shift belongs to one read and must be gone after it, or the next would start from
        // it.
        EXPECT_EQ(storable_id_base, 0);
    }
}

TEST_F(DocumentTest, SaveFlagAndNumObjectsAccounting)
{
    TestNode *a = new TestNode, *b = new TestNode, *c = new TestNode;
    b->save_flag = 0;
    col_list list(0);
    list.append(a);
    list.append(b);
    list.append(c);
    storable_libxml_file out(path("flags.xml").c_str());
    out.compression = 0;
    ASSERT_EQ(out.write(&list), 1);
    std::string text = slurp(path("flags.xml"));
    // Header, a and c make 3: b is not counted, because its save_flag is 0, and the next check
    // shows its id is absent.
    EXPECT_NE(text.find("<int name=\"num-objects\">3</int>"), std::string::npos);
    EXPECT_EQ(text.find("id=\"" + std::to_string(b->id) + "\""), std::string::npos);

    storable_libxml_file one(path("one.xml").c_str());
    one.compression = 0;
    // writeOne saves b in spite of its flag, and the count is 2: the header and b.
    ASSERT_EQ(one.writeOne(b), 1);
    EXPECT_EQ(b->save_flag, 0) << "the flag comes back after writeOne";
    EXPECT_NE(slurp(path("one.xml")).find("<int name=\"num-objects\">2</int>"), std::string::npos);
    storable_libxml_file single(path("one.xml").c_str());
    EXPECT_NE(single.readSingle(), nullptr);
}

TEST_F(DocumentTest, WholeLiveListGoesOutInCreationOrderWhateverTheCursor)
{
    TestNode *a = new TestNode, *b = new TestNode;
    storable_objects->seek(b);  // a lookup leaves the cursor elsewhere
    storable_libxml_file out(path("live.xml").c_str());
    out.compression = 0;
    ASSERT_EQ(out.write(storable_objects), 1);
    std::string text = slurp(path("live.xml"));
    size_t undefined = text.find("<object id=\"1\" class=\"STORABLE::UNDEFINED\"/>");
    size_t pa = text.find("<object id=\"" + std::to_string(a->id) + "\"");
    size_t pb = text.find("<object id=\"" + std::to_string(b->id) + "\"");
    ASSERT_NE(undefined, std::string::npos) << text;
    EXPECT_LT(undefined, pa);
    EXPECT_LT(pa, pb);
}

TEST_F(DocumentTest, UnknownClassSurvivesReadAndWrite)
{
    std::string doc = header(2) +
                      "<object id=\"4\" class=\"maker.widget\"><int name=\"size\" index=\"3\">12</int>"
                      "<string name=\"label\">x&amp;nbsp;y &lt;</string></object></storable-file>\n";
    storable_libxml_file in("");
    ASSERT_EQ(readText(in, doc), 1);
    ASSERT_EQ(in.objects_read.count, 1);
    storable *obj = static_cast<storable *>(in.objects_read.first->data);
    ASSERT_EQ(obj->isUndefined(), 1);
    storableUndefined *u = static_cast<storableUndefined *>(obj);
    // The two attributes of the document plus original-class, in which the reader keeps the class
    // name it did not know.
    EXPECT_EQ(u->attributes->count, 3);
    std::string original;
    EXPECT_EQ(u->attributes->getString("original-class", original), 1);
    EXPECT_EQ(original, "maker.widget");

    col_list list(0);
    list.append(obj);
    storable_libxml_file out(path("again.xml").c_str());
    out.compression = 0;
    ASSERT_EQ(out.write(&list), 1);
    std::string text = slurp(path("again.xml"));
    // The class name goes back from the attribute into the tag, and index 3 and the line break
    // marker come out as they were read.
    EXPECT_NE(text.find("class=\"maker.widget\"><int name=\"size\" index=\"3\">12</int>"
                        "<string name=\"label\">x&amp;nbsp;y &lt;</string></object>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("original-class"), std::string::npos);

    storable_libxml_file again(path("again.xml").c_str());
    ASSERT_EQ(again.read(1), 1);
    storableUndefined *u2 = static_cast<storableUndefined *>(again.objects_read.first->data);
    std::string label;
    EXPECT_EQ(u2->attributes->getString("label", label), 1);
    EXPECT_EQ(label, "x\ny <");
}

TEST_F(DocumentTest, HeaderCountBoundsTheObjectsRead)
{
    std::string obj = "<object id=\"5\" class=\"test.node\"><int name=\"number\">1</int></object>";
    // announced includes the header and read does not. {3, 3} takes the header and two objects and
    // leaves the third; {3, 1} builds one, finds no second and returns 0.
    struct Case {
        int announced;
        int objects;
        int result;
        int read;
    } cases[] = {
        {1, 0, 1, 0},  // the header alone
        {0, 0, 0, 0},  // an announcement of none fails
        {3, 3, 1, 2},  // one object too many is ignored
        {3, 1, 0, 1},  // too few: fails after building what is there
    };
    for (const Case &c : cases) {
        std::string doc = header(c.announced);
        for (int i = 0; i < c.objects; ++i)
            doc += obj;
        doc += "</storable-file>\n";
        storable_libxml_file in("");
        testing::internal::CaptureStderr();
        EXPECT_EQ(readText(in, doc), c.result) << c.announced << " announced";
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(in.objects_read.count, c.read) << c.announced << " announced";
        in.deleteReadObjects();
    }
}

TEST_F(DocumentTest, HandEditedLayoutReadsTheSame)
{
    // Indentation and line breaks stand between the elements, the point is given as text instead
    // of x, y and z, and the second object holds nothing but white space.
    std::string doc = "<?xml version=\"1.0\"?>\n<storable-file>\n  <object id=\"0\" class=\"STORABLE-HEADER\">\n"
                      "    <int name=\"num-objects\">3</int>\n  </object>\n"
                      "  <object id=\"2\" class=\"test.node\">\n    <int name=\"number\">9</int>\n"
                      "    <point3d name=\"position\">(1,2,3)</point3d>\n"
                      "    <pointer name=\"next\" idref=\"3\"/>\n  </object>\n"
                      "  <object id=\"3\" class=\"test.node\">\n  </object>\n</storable-file>\n";
    storable_libxml_file in("");
    ASSERT_EQ(readText(in, doc), 1);
    ASSERT_EQ(in.objects_read.count, 2);
    TestNode *a = static_cast<TestNode *>(in.objects_read.first->data);
    EXPECT_EQ(a->number, 9);
    EXPECT_DOUBLE_EQ(a->position.z, 3);
    EXPECT_EQ(a->next, in.objects_read.first->next->data);
}

TEST_F(DocumentTest, TextThatXmlCannotCarryStillReadsBack)
{
    TestNode *a = new TestNode;
    a->text = std::string("bell\x07 nul-free \x1b[0m latin \xe9t\xe9 utf8 \xc3\xa9 bad \xc3\x28 end", 45);
    a->text = "bell\x07 esc\x1b latin \xe9t\xe9 utf8 \xc3\xa9 bad \xc3\x28 ffff \xef\xbf\xbf";
    col_list list(0);
    list.append(a);
    storable_libxml_file out(path("bytes.vmd").c_str());
    ASSERT_EQ(out.write(&list), 1);
    storable_libxml_file in(path("bytes.vmd").c_str());
    ASSERT_EQ(in.read(1), 1);
    TestNode *r = static_cast<TestNode *>(in.objects_read.first->data);
    // The control bytes and U+FFFF (ef bf bf), which XML 1.0 does not allow, come back as U+FFFD.
    // The lone e9 is taken as Latin-1 and returns as c3 a9; c3 followed by 28 is not UTF-8 either,
    // so c3 becomes c3 83 and the parenthesis stays. The c3 a9 that was valid is unchanged.
    EXPECT_EQ(r->text, "bell\xef\xbf\xbd esc\xef\xbf\xbd latin \xc3\xa9t\xc3\xa9 utf8 \xc3\xa9 bad \xc3\x83( ffff \xef\xbf\xbd");
}

TEST_F(DocumentTest, LongFileNamesAreNotCut)
{
    std::string folder = path(std::string(200, 'd'));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Two long parts, 200 and 154 characters, since a single name may not pass 255 on common Linux
    // file systems while the whole path goes well beyond that.
    std::string file = folder + "/" + std::string(150, 'f') + ".vmd";
    TestNode *a = new TestNode;
    a->number = 5;
    col_list list(0);
    list.append(a);
    storable_libxml_file out(file.c_str());
    ASSERT_EQ(out.write(&list), 1);
    storable_libxml_file in(file.c_str());
    ASSERT_EQ(in.read(1), 1);
    EXPECT_EQ(static_cast<TestNode *>(in.objects_read.first->data)->number, 5);
}

TEST_F(DocumentTest, FailedSaveReportsFailureAndKeepsTheOldFile)
{
    TestNode *a = new TestNode;
    col_list list(0);
    list.append(a);
    storable_libxml_file nowhere(path("no/such/folder/x.vmd").c_str());
    EXPECT_EQ(nowhere.write(&list), 0);
    EXPECT_TRUE(nowhere.failed());

    std::string file = path("kept.vmd");
    spit(file, "old contents");
    // Without write permission on the folder no file can be created in it, while the old one stays
    // readable.
    ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
    storable_libxml_file readonly(file.c_str());
    int result = readonly.write(&list);
    // Comes before the checks and before TearDown, whose rm -rf could not empty a folder it may
    // not write to.
    chmod(dir_.c_str(), 0700);
    // Root is not held back by permission bits, so for root the outcome says nothing.
    if (geteuid() != 0) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(slurp(file), "old contents");
    }
}

// A save (korvel's Save and Save As, every writer of documents) replaces
// only a regular file: a FIFO is written in place, its reader gets the
// document and it stays a FIFO; a folder is refused and stays a folder,
// with nothing left beside it.
TEST_F(DocumentTest, SaveOverAFifoOrAFolder)
{
    TestNode *a = new TestNode;
    col_list list(0);
    list.append(a);
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // A thread of its own, because opening a FIFO waits until the other end is opened too: in one
    // thread the first of the two opens would never return.
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        char buffer[4096];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(n));
        if (fd >= 0)
            close(fd);
    });
    storable_libxml_file out(fifo.c_str());
    out.compression = 0;
    int written = out.write(&list);
    // If write() never opened the FIFO the reader still waits in open; this lets it through and
    // the close gives it end of file. Where the reader is already gone, O_NONBLOCK makes the open
    // fail instead of waiting.
    int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // a reader left waiting
    if (unblock >= 0)
        close(unblock);
    reader.join();
    EXPECT_EQ(written, 1);
    EXPECT_NE(received.find("<storable-file>"), std::string::npos) << received;
    struct stat st;
    // lstat looks at the name itself, so a link put in its place would not pass for the FIFO.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    std::string folder = path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    storable_libxml_file into_folder(folder.c_str());
    EXPECT_EQ(into_folder.write(&list), 0);
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    DIR *d = opendir(dir_.c_str());
    int names = 0;
    while (dirent *e = d ? readdir(d) : nullptr)
        names += e->d_name[0] != '.';
    if (d)
        closedir(d);
    EXPECT_EQ(names, 2) << "the FIFO and the folder alone";
    list.clear();
    delete a;
}

// Standard output put on a file for the length of a test, as a shell's
// ">>" (append) or ">" does; put back afterwards.
class StandardOutputOn {
public:
    // Flushed first, so that text printed earlier goes where it was meant to and not into the
    // file. dup2 swaps descriptor 1 underneath stdout, which goes on working as a FILE; saved_
    // keeps the old target.
    StandardOutputOn(const std::string &file, bool append)
    {
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
        ok_ = saved_ >= 0 && fd >= 0 && dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
        // Descriptor 1 is now a duplicate and holds the file open by itself.
        if (fd >= 0)
            close(fd);
    }
    ~StandardOutputOn()
    {
        // What stdout still buffers belongs to the file and has to go out before descriptor 1 is
        // switched back.
        fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    bool ok() const { return ok_; }

private:
    int saved_ = -1;
    bool ok_ = false;
};

// A name that is the file standard output was redirected to (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1 or the file's own name) is written through
// standard output itself: opened for appending, what the file held stays
// and the document follows it; standard output still writes to the file
// afterwards (it was not replaced by a new one).  The model writer and the
// export stream alike.
TEST_F(DocumentTest, NamesOfStandardOutputAppendToIt)
{
    TestNode *a = new TestNode;
    a->text = "kept";
    col_list list(0);
    list.append(a);
    const std::string earlier = "earlier content\n";
    std::string file = path("out.txt");
    for (const std::string &name : {std::string("/dev/stdout"), std::string("/dev/fd/1"),
                                    std::string("/proc/self/fd/1"), file}) {
        for (bool model_writer : {true, false}) {
            SCOPED_TRACE(name + (model_writer ? " (model writer)" : " (export stream)"));
            spit(file, earlier);
            // The inode is compared at the end: a save that writes a new file and renames it over
            // the old one would change it.
            struct stat before;
            ASSERT_EQ(stat(file.c_str(), &before), 0);
            // Outlives the block below, so that its check runs with standard output back in place
            // and a failure message is not written into the file under test.
            bool written = false;
            {
                StandardOutputOn redirected(file, true);
                ASSERT_TRUE(redirected.ok());
                EXPECT_TRUE(names_standard_output(name.c_str()));
                if (model_writer) {
                    storable_libxml_file out(name.c_str());
                    out.compression = 0;
                    written = out.write(&list) == 1 && !out.failed();
                } else {
                    bool on_stdout = false;
                    FILE *stream = open_output_stream(name.c_str(), &on_stdout);
                    EXPECT_TRUE(on_stdout);
                    written = stream && fputs("<exported/>", stream) >= 0;
                    // The stream is closed whether or not fputs succeeded; closing it must leave
                    // descriptor 1 open, as the line written next shows.
                    written = stream && fclose(stream) == 0 && written;
                }
                fputs("after\n", stdout);  // standard output itself still reaches the file
            }
            EXPECT_TRUE(written);
            struct stat after;
            ASSERT_EQ(stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
            std::string text = slurp(file);
            ASSERT_EQ(text.rfind(earlier, 0), 0u) << text;
            std::string document = text.substr(earlier.size());
            if (model_writer)
                EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file>", 0), 0u)
                    << document;
            else
                EXPECT_EQ(document.rfind("<exported/>", 0), 0u) << document;
            // The last six characters have to be after and its line break: nothing follows them,
            // and the document was complete before they were written.
            EXPECT_EQ(document.size() - document.rfind("after\n"), 6u) << document;
        }
    }
    // Opened as ">" does: the document goes where standard output stands.
    {
        StandardOutputOn redirected(file, false);
        ASSERT_TRUE(redirected.ok());
        // May still be in stdout's buffer when the save starts, yet it has to stand before the
        // document in the file.
        fputs("first\n", stdout);
        storable_libxml_file out("/dev/stdout");
        out.compression = 0;
        EXPECT_EQ(out.write(&list), 1);
    }
    EXPECT_EQ(slurp(file).rfind("first\n<?xml ", 0), 0u);
    // Any other name is not standard output and is opened as it stands.
    EXPECT_FALSE(names_standard_output(path("other").c_str()));
    FILE *other = open_output_stream(path("other").c_str());
    ASSERT_NE(other, nullptr);
    fclose(other);
    EXPECT_EQ(slurp(path("other")), "");
    list.clear();
    delete a;
}

// In a process started with standard output closed, output asked for on
// standard output is refused (its writers fail, nothing is written into the
// /dev/null put in its place or into a file opened since), while /dev/null
// and ordinary files named as themselves still open.  The same where
// openat2 is refused (EPERM, ENOSYS), as in some sandboxes.
TEST_F(DocumentTest, StandardOutputClosedAtStartTakesNothing)
{
    const std::string unavailable = refusal::refusal_unavailable();
    if (!unavailable.empty())
        std::cout << "openat2 cannot be refused here (" << unavailable << "): run with it as it is\n";
    const std::string file = path("since.txt");
    // 0 stands for a run without refusal, which is made on every machine; the other two are
    // skipped where refusing is unavailable.
    for (int refused : {0, EPERM, ENOSYS}) {
        if (refused && !unavailable.empty())
            continue;
        SCOPED_TRACE(refused == EPERM ? "openat2 refused with EPERM"
                     : refused == ENOSYS ? "openat2 refused with ENOSYS" : "openat2 as the machine has it");
        // A child does the work, because closing descriptor 1 and refusing a system call would
        // otherwise affect the test program itself.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(STDOUT_FILENO);
            // Has to come before any file is opened: a new descriptor takes the lowest free
            // number, which here would be 1.
            quendal::open_closed_standard_streams();
            // 100 cannot be mistaken for a count of failed checks, of which there are at most
            // eleven.
            if (refused && !refusal::refuse_system_call(SYS_openat2, refused))
                _exit(100);
            int failures = 0;
            // A file opened since would have taken descriptor 1.
            FILE *since = fopen(file.c_str(), "w");
            failures += !since || fileno(since) == STDOUT_FILENO;
            failures += standard_output_stream() != nullptr;
            failures += standard_output_handle() >= 0;
            for (const char *name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
                failures += !names_standard_output(name);
                failures += open_output_stream(name) != nullptr;
            }
            // /dev/null now fills descriptor 1, but asking for it by name is not asking for
            // standard output.
            failures += names_standard_output("/dev/null");
            FILE *null_device = open_output_stream("/dev/null");
            failures += null_device == nullptr;
            if (null_device)
                fclose(null_device);
            if (since)
                fclose(since);
            // _exit and not exit, so that the child does not flush buffers copied from the parent
            // or run its exit handlers. The exit status carries the number of failed checks.
            _exit(failures);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child";
        // The child opened this file and wrote nothing to it, so any text in it is output that
        // went astray.
        EXPECT_EQ(slurp(file), "");
    }
}

// A save over an existing file that fails anywhere (a full disk part way,
// the close, the rename) reports failure and leaves the old file byte for
// byte, with no temporary file left beside it.  Made to fail through the
// writer's fault seam, so that it holds for root as well.
TEST_F(DocumentTest, SaveFailingAnywhereKeepsTheOldFileByteForByte)
{
    // removeNode hands back the element, so each object is taken off the list before it is
    // deleted; the loop asks count because first changes every time.
    auto delete_all = [](col_list &objects) {
        while (objects.count > 0)
            delete static_cast<storable *>(objects.removeNode(objects.first));
    };
    // The injected fault outlives the test. An ASSERT that leaves early would otherwise make saves
    // in later tests fail.
    struct FaultGuard {
        ~FaultGuard() { storable_write_fault_injected = storable_write_fault(); }
    } guard;
    // Leaves out only . and .., so a temporary file with a leading dot is listed too.
    auto names_in_folder = [this]() {
        std::vector<std::string> names;
        DIR *d = opendir(dir_.c_str());
        while (dirent *e = d ? readdir(d) : nullptr)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        if (d)
            closedir(d);
        return names;
    };
    // bytes goes with after_bytes; the other places have 0. In a plain file 20 bytes end inside
    // the XML declaration, which is 38 characters long.
    struct Case {
        const char *what;
        storable_write_fault::place where;
        size_t bytes;
    } cases[] = {
        {"no byte written", storable_write_fault::after_bytes, 0},
        {"cut in the opening", storable_write_fault::after_bytes, 20},
        {"cut inside an object", storable_write_fault::after_bytes, 300},
        {"close fails", storable_write_fault::on_close, 0},
        {"rename fails", storable_write_fault::on_rename, 0},
    };
    for (int compression : {0, 9}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (compression ? ", compressed" : ", plain"));
            std::string file = path("kept.vmd");
            {
                col_list old_objects(0);
                // One object numbered 1, against twenty numbered from 100 in the save that fails,
                // so the two files cannot be the same by chance.
                TestNode *a = new TestNode;
                a->number = 1;
                old_objects.append(a);
                storable_libxml_file out(file.c_str());
                out.compression = compression;
                ASSERT_EQ(out.write(&old_objects), 1);
                delete_all(old_objects);
            }
            const std::string before = slurp(file);
            ASSERT_FALSE(before.empty());

            col_list list(0);
            for (int i = 0; i < 20; ++i) {
                TestNode *n = new TestNode;
                n->number = 100 + i;
                list.append(n);
            }
            storable_write_fault_injected.where = c.where;
            storable_write_fault_injected.bytes = c.bytes;
            storable_libxml_file out(file.c_str());
            out.compression = compression;
            EXPECT_EQ(out.write(&list), 0);
            EXPECT_TRUE(out.failed());
            storable_write_fault_injected = storable_write_fault();
            delete_all(list);
            EXPECT_EQ(slurp(file), before);
            EXPECT_EQ(names_in_folder(), std::vector<std::string>{"kept.vmd"});
        }
    }
    // The seam off, the same save goes through.
    col_list list(0);
    // Shows that the failures above came from the seam and not from the folder or the name.
    list.append(new TestNode);
    storable_libxml_file out(path("kept.vmd").c_str());
    EXPECT_EQ(out.write(&list), 1);
    delete_all(list);
}

TEST_F(DocumentTest, BrokenDocumentsFailCleanly)
{
    std::string h = header(3);
    // h announces two objects after the header, which the case with a single object relies on to
    // reach Empty object. The smallest int is written as -2147483647 - 1 because 2147483648 is no
    // int.
    struct Case {
        const char *what;
        std::string text;
        const char *message;  // what the library says, or "" for the parser's report
    } cases[] = {
        {"empty file", "", ""},
        {"not xml", "this is not a model file", ""},
        {"truncated", h + "<object id=\"2\" class=\"test.node\"><int name=\"num", ""},
        {"wrong root", "<?xml version=\"1.0\"?><model/>", "Cannot find root element!\n"},
        {"empty root", "<?xml version=\"1.0\"?><storable-file/>", "Root element has no children!\n"},
        {"no header", "<?xml version=\"1.0\"?><storable-file><object id=\"3\" class=\"x\"/></storable-file>", ""},
        {"comment between objects", h + "<!-- hi --><object id=\"2\" class=\"x\"/></storable-file>",
         "Not an object: 'comment'\n"},
        {"object without id", h + "<object class=\"x\"/></storable-file>", "Object without an ID!\n"},
        {"object without class", h + "<object id=\"9\"/></storable-file>", "Object 9 without a class name!\n"},
        {"attribute without name", h + "<object id=\"2\" class=\"x\"><int>1</int></object></storable-file>",
         "Attribute int without a name in object 2 !\n"},
        {"pointer without idref",
         h + "<object id=\"2\" class=\"x\"><pointer name=\"p\"/></object></storable-file>",
         "Attribute pointer without a value in object 2 !\n"},
        {"fewer objects than announced", h + "<object id=\"2\" class=\"x\"/></storable-file>", "Empty object\n"},
        {"huge announced count", header(2147483647) + "<object id=\"2\" class=\"x\"/></storable-file>",
         "Empty object\n"},
        {"negative announced count", header(-2147483647 - 1) + "</storable-file>", ""},
    };
    for (const Case &c : cases) {
        storable_libxml_file in("");
        testing::internal::CaptureStderr();
        int result = readText(in, c.text);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_TRUE(in.failed()) << c.what;
        // The wording of the parser's own reports is libxml2's, so for those cases only the
        // failure is checked.
        if (*c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        }
        in.deleteReadObjects();
    }
    storable_libxml_file missing(path("missing.vmd").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(missing.read(1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.vmd"), std::string::npos);
}

// Noting the parser's report allocates.  When that fails (memory running
// out, std::bad_alloc from the seam) the failure never passes through
// libxml2's frames: the parser stops, the reader lets go of the document,
// what was read is deleted, the id base is put back, and only then is the
// failure thrown to the caller.  Every block libxml2 took is given back
// (its counting allocator says so; the first of two reads alike settles
// what libxml2 keeps for good), and the next read is a whole one again.
TEST_F(DocumentTest, MemoryRunningOutWhileNotingAReportIsThrownOnceTheReaderLetGo)
{
    ASSERT_TRUE(libxml_counts_blocks);
    // Static, because a member function of a local struct cannot use the test's automatic
    // variables.
    static int noted = 0;
    struct noting_fails {
        noting_fails()
        {
            noted = 0;
            storable_read_error_noting = [] {
                ++noted;
                throw std::bad_alloc();
            };
        }
        ~noting_fails() { storable_read_error_noting = nullptr; }
    };
    // The percent sign is replaced with the id. Every object points to id 2, so object 2 points to
    // itself.
    const std::string node = "<object id=\"%\" class=\"test.node\"><int name=\"number\">7</int>"
                             "<pointer name=\"next\" idref=\"2\"/></object>";
    auto object = [&](int id) {
        std::string text = node;
        text.replace(text.find('%'), 1, std::to_string(id));
        return text;
    };
    // The last case is well formed: its relative namespace name draws only a warning from libxml2,
    // yet noting that fails as well. Its root takes the place of the one in header(), so the text
    // before the first object tag is cut away.
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"cut after two objects", header(4) + object(2) + object(3) + "<object id=\"4\" class=\"test.node\"><int"},
        {"a broken tag after an object", header(3) + object(2) + "<object id=\"3\" <int/></storable-file>"},
        {"not xml", "this is not a model file"},
        {"a warning only", "<?xml version=\"1.0\"?><storable-file xmlns=\"relative\">" +
                               header(2).substr(std::string(header_start).find("<object")) + object(2) +
                               "</storable-file>"},
    };
    // The error handler and its context are state of libxml2 outside the reader; the reader must
    // put back what it found even when it leaves by an exception.
    xmlStructuredErrorFunc handler = xmlStructuredError;
    void *context = xmlStructuredErrorContext;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        spit(path("doc.xml"), c.text);
        int blocks = 0;
        for (int read = 0; read < 2; ++read) {
            int live = storable_objects->count;
            int next_id = storable_next_id;
            // Set anew on each pass, so the comparison after the loop covers the second read
            // alone.
            blocks = xmlMemBlocks();
            storable_libxml_file in(path("doc.xml").c_str());
            {
                // The scope ends the failure before the checks, so the whole document read
                // afterwards runs with the seam off.
                noting_fails failing;
                EXPECT_THROW(in.read(1), std::bad_alloc);
            }
            EXPECT_EQ(noted, 1) << "one failure, then nothing more is noted";
            EXPECT_TRUE(in.failed());
            EXPECT_EQ(in.objects_read.count, 0);
            EXPECT_EQ(storable_objects->count, live) << "what was read is deleted";
            EXPECT_EQ(storable_id_base, 0);
            // Ids may have been used up by the objects that were deleted, so the counter may move
            // on but not back.
            EXPECT_GE(storable_next_id, next_id);
            EXPECT_EQ(xmlStructuredError, handler);
            EXPECT_EQ(xmlStructuredErrorContext, context);
        }
        EXPECT_EQ(xmlMemBlocks(), blocks) << "libxml2 gave back what it took";

        // A whole document reads as ever next.
        storable_libxml_file again("");
        ASSERT_EQ(readText(again, header(2) + object(2) + "</storable-file>"), 1) << "the next read is whole";
        ASSERT_EQ(again.objects_read.count, 1);
        EXPECT_EQ(static_cast<TestNode *>(again.objects_read.first->data)->number, 7);
        again.deleteReadObjects();
    }
    // A document parsed from memory (the model server's replies).
    const std::string broken = header(1) + "<object id=\"2\" <x/>";
    int blocks = 0;
    for (int parse = 0; parse < 2; ++parse) {
        blocks = xmlMemBlocks();
        noting_fails failing;
        // parseMemory reports through the same seam, without a reader object or a file.
        EXPECT_THROW(storable_libxml::parseMemory(broken.data(), broken.size(), "reply"), std::bad_alloc);
        EXPECT_EQ(noted, 1);
    }
    EXPECT_EQ(xmlMemBlocks(), blocks) << "libxml2 gave back what it took";
    EXPECT_EQ(xmlStructuredError, handler);
    EXPECT_EQ(xmlStructuredErrorContext, context);
    const std::string whole = header(2) + object(2) + "</storable-file>";
    xmlDoc *doc = storable_libxml::parseMemory(whole.data(), whole.size(), "reply");
    EXPECT_NE(doc, nullptr);
    xmlFreeDoc(doc);
}

TEST_F(DocumentTest, ExternalEntitiesAreNeverLoaded)
{
    // The entity e names a file on the machine and is used between the brackets. With its content
    // never fetched the text reads as []; anything between them would have come from that file.
    std::string doc =
        "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
        "<storable-file><object id=\"0\" class=\"STORABLE-HEADER\"><int name=\"num-objects\">2</int></object>"
        "<object id=\"2\" class=\"test.node\"><string name=\"text\">[&e;]</string></object></storable-file>";
    storable_libxml_file in("");
    testing::internal::CaptureStderr();
    readText(in, doc);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(in.objects_read.count, 1);
    EXPECT_EQ(static_cast<TestNode *>(in.objects_read.first->data)->text, "[]");
}

TEST_F(DocumentTest, HostileIdsAreRangeChecked)
{
    // The first id does not fit an int and the second is negative. The third fits but is only 647
    // below the largest int, room that the shift above the live ids can use up.
    std::string doc = header(4) +
                      "<object id=\"99999999999\" class=\"test.node\"/>"
                      "<object id=\"-5\" class=\"test.node\"/>"
                      "<object id=\"2147483000\" class=\"test.node\"><pointer name=\"next\" idref=\"-5\"/></object>"
                      "</storable-file>";
    storable_libxml_file in("");
    testing::internal::CaptureStderr();
    int result = readText(in, doc);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1) << "skipped objects do not fail the read";
    EXPECT_EQ(in.objects_read.count, 0) << err;
    EXPECT_NE(err.find("out of range"), std::string::npos);
    EXPECT_GT(storable_next_id, 0);
}

TEST_F(DocumentTest, CorruptGzipFailsCleanly)
{
    TestNode *a = new TestNode;
    a->text = std::string(5000, 'q');
    col_list list(0);
    list.append(a);
    std::string file = path("cut.vmd");
    storable_libxml_file out(file.c_str());
    ASSERT_EQ(out.write(&list), 1);
    std::string raw = slurp(file);
    // Half the file keeps the gzip header intact, so reading starts normally and breaks off within
    // the compressed data.
    spit(file, raw.substr(0, raw.size() / 2));
    storable_libxml_file in(file.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(in.read(1), 0);
    testing::internal::GetCapturedStderr();
    in.deleteReadObjects();
}

TEST_F(DocumentTest, OversizedDocumentIsRefused)
{
    // The limit is lowered to 1000 bytes so that 5000 characters are enough to pass it. It is
    // global, so it goes back straight after the read.
    size_t saved = storable_max_document_size;
    storable_max_document_size = 1000;
    std::string doc = header(2) + "<object id=\"2\" class=\"test.node\"><string name=\"text\">" +
                      std::string(5000, 'z') + "</string></object></storable-file>";
    storable_libxml_file in("");
    testing::internal::CaptureStderr();
    int result = readText(in, doc);
    std::string err = testing::internal::GetCapturedStderr();
    storable_max_document_size = saved;
    EXPECT_EQ(result, 0);
    EXPECT_NE(err.find("larger than"), std::string::npos) << err;
}

}  // namespace
