// Fonts found by prefix, the Latin-1 conversion of texts and the
// property-table additions of the importer build.  The installed-font list
// is built once per process, so each font-list case runs in a child
// process with its own FONTPATH.
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dxf_test_support.h"
#include "importer_framework.h"

using namespace dxf_test;

namespace {

const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";

// Runs the lookup in a child whose FONTPATH is the folder: the name found
// ("(null)" for none) and whether VTextFont(name) is valid.
std::string lookup_in_child(const std::string &folder, const char *prefix)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("FONTPATH", folder.c_str(), 1);
        const char *name = find_font_by_prefix(prefix);
        std::string answer = name ? name : "(null)";
        VTextFont font(name);
        answer += font.invalid ? " invalid" : " valid";
        if (write(fds[1], answer.data(), answer.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

TEST(ImporterFonts, FindFontByPrefix)
{
    Folder folder;
    Folder none;
    for (const char *f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        std::string target = dejavu + f;
        ASSERT_EQ(symlink(target.c_str(), folder.file(f).c_str()), 0);
    }
    std::string fonts = folder.file("");
    fonts.pop_back();
    std::string empty = none.file("");
    empty.pop_back();
    struct Case {
        std::string folder;
        const char *prefix;
        const char *answer;
    } cases[] = {
        {fonts, "DejaVu Sans", "DejaVu Sans / Bold valid"},  // the first match
        {fonts, "DejaVu Sans / Boo", "DejaVu Sans / Book valid"},
        {fonts, "Arial", "DejaVu Sans / Bold valid"},        // no match: the first name
        {fonts, "", "DejaVu Sans / Bold valid"},
        {empty, "DejaVu", "No fonts available ! invalid"},   // no fonts
    };
    for (const Case &c : cases)
        EXPECT_EQ(lookup_in_child(c.folder, c.prefix), c.answer) << c.prefix;
}

int chain_count(VTextFont &font, const char *text)
{
    col_list *chains = font.textOutlines(text);
    int n = chains->count;
    while (chains->count)
        delete static_cast<point3d_array *>(chains->removeNode(chains->first));
    delete chains;
    return n;
}

TEST(ImporterFonts, TextsGoToLatin1Whole)
{
    VTextFont font(dejavu.c_str(), "DejaVuSans.ttf");
    ASSERT_FALSE(font.invalid);
    int e_acute, a_tilde, copyright;
    {
        EnvOverride utf("USE_UTF_FONTS", nullptr);
        e_acute = chain_count(font, "\xc3\xa9");                 // é becomes the Latin-1 glyph
        EXPECT_EQ(e_acute, chain_count(font, "\xe9")) << "a text that is no UTF-8 is used as it is";
        std::string long_text(2047, 'l');
        long_text += "\xc3\xa9";                                  // é across byte 2048
        EXPECT_EQ(chain_count(font, long_text.c_str()), 2047 * chain_count(font, "l") + e_acute);
    }
    {
        EnvOverride utf("USE_UTF_FONTS", "1");
        a_tilde = chain_count(font, "\xc3");
        copyright = chain_count(font, "\xa9");
        EXPECT_EQ(chain_count(font, "\xc3\xa9"), a_tilde + copyright) << "outlined byte by byte";
    }
    EXPECT_NE(e_acute, a_tilde + copyright);

    VTextFont empty;
    EXPECT_FALSE(empty.invalid);
    EXPECT_EQ(empty.path, nullptr);
    text_font_entry entry;
    font_entry_init(&entry, "Fam", "Style", nullptr, 3);
    EXPECT_STREQ(entry.name, "Fam / Style");
    EXPECT_STREQ(entry.path, "");
    EXPECT_EQ(entry.face_index, 3);
    g_free(entry.name);
    free(entry.path);
    EXPECT_EQ(discard_message("%s-%d", "abc", 12), 6);
}

std::vector<std::string> names_of(const VPropertyTable &t)
{
    std::vector<std::string> out;
    for (unsigned int i = 0; i < t.names.count; ++i)
        out.push_back(static_cast<const char *>(t.names.data[i]));
    return out;
}

TEST(ImporterProperties, TableAdditions)
{
    VPropertyTable t;
    t.insertSorted("b");
    EXPECT_EQ(t.propertyIndex("a"), 0);
    EXPECT_EQ(names_of(t), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.propertyIndex("b"), 1);
    EXPECT_EQ(t.propertyIndex(nullptr), -1);
    t.insertSorted("b");
    t.insertSorted(nullptr);
    EXPECT_EQ(names_of(t), (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(t.names.cursor, t.names.data + 2) << "the cursor on the last name";
    EXPECT_STREQ(t.nameAt(4), "b");
    EXPECT_STREQ(t.nameAt(3), "a");
    EXPECT_STREQ(t.nameAt(-1), "b");
    VPropertyTable copy;
    copy.insertSorted("z");
    copy.assign(&t);
    EXPECT_EQ(names_of(copy), names_of(t));
    VPropertyTable empty;
    EXPECT_EQ(empty.nameAt(0), nullptr);
}

}  // namespace
