// Persistent objects: ids, the registry, rebasing, lookups, clones and the
// attribute lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "storable.h"
#include "test_classes.h"

namespace {

TEST(Storable, StaticUndefinedInstanceHoldsIdOne)
{
    ASSERT_NE(storable_objects, nullptr);
    // The first registry entry is the undefined instance, so no test may delete it. Other tests
    // start from it, and renumbering has to leave its id at 1.
    storable *first = static_cast<storable *>(storable_objects->first->data);
    EXPECT_EQ(first->id, 1);
    EXPECT_STREQ(first->classId(), "STORABLE::UNDEFINED");
    EXPECT_EQ(first->isUndefined(), 1);
}

TEST(Storable, CreateRebasesIdsAndKeepsNextIdAbove)
{
    LiveObjectGuard guard;
    storable_next_id = 10;
    storable_id_base = 9;
    // The id is the base plus the number asked for, 9 + 3 = 12. As that is not below the next id
    // of 10, the next id is raised to 13, so that later objects can't collide.
    storable *a = storable::create(&TestNode::record, 3);
    EXPECT_EQ(a->id, 12);
    EXPECT_EQ(storable_next_id, 13);
    storable_id_base = 0;
    // Number 0 asks for no particular id, so the object takes the next free one, 13, and moves the
    // counter to 14.
    storable *b = storable::create(&TestNode::record, 0);
    EXPECT_EQ(b->id, 13);
    EXPECT_EQ(storable_next_id, 14);
    EXPECT_EQ(storable::create(nullptr, 5), nullptr);

    storable_id_base = 100;
    storable *c = storable::create(&TestNode::record, 5);
    EXPECT_EQ(c->id, 105);
    // Lookups add the base just as creation does: 5 finds id 105 while the base is 100. Once the
    // base is 0 the same object answers only to 105.
    EXPECT_EQ(storable::findObject(5), c);
    storable_id_base = 0;
    EXPECT_EQ(storable::findObject(105), c);
    EXPECT_EQ(storable::findObject(5), nullptr);
}

TEST(Storable, DestructorUnregistersWhateverTheCursor)
{
    LiveObjectGuard guard;
    int before = storable_objects->count;
    TestNode *a = new TestNode, *b = new TestNode, *c = new TestNode;
    EXPECT_EQ(storable_objects->count, before + 3);
    // Each delete happens with the cursor on some other entry, so the destructor must find its own
    // object in the list and not drop whatever the cursor points at.
    storable_objects->cursor = storable_objects->first;
    delete b;
    storable_objects->cursor = storable_objects->first->prev;
    delete a;
    EXPECT_EQ(storable_objects->count, before + 1);
    EXPECT_GE(storable_objects->indexOf(c), 0);
}

TEST(Storable, RenumberAllGivesCreationOrderIds)
{
    LiveObjectGuard guard;
    TestNode *a = new TestNode, *b = new TestNode;
    storable_objects->cursor = storable_objects->first->prev;
    // Ids are dealt out again from 1 in list order, so the next id ends at count + 1. The cursor
    // was moved beforehand to show that the numbering doesn't start from it.
    storable::renumberAll();
    EXPECT_EQ(storable_next_id, storable_objects->count + 1);
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(static_cast<storable *>(storable_objects->first->data)->id, 1);
}

// Objects made ahead of their turn, moved to the end of the list in it,
// are numbered as if made then; one made and deleted in between is no
// part of the run.
TEST(Storable, RunMadeAheadTakesItsPlaceWhenMoved)
{
    LiveObjectGuard guard;
    TestNode *a = new TestNode;
    int mark = storable::runMark();
    TestNode *b = new TestNode, *passing = new TestNode, *c = new TestNode;
    delete passing;
    // The run is closed before d is made, so it holds b and c only. Moving it turns the order a,
    // b, c, d into a, d, b, c, and e then follows at the end.
    storable::run ahead = storable::madeSince(mark);
    TestNode *d = new TestNode;
    storable::moveToEnd(ahead);
    TestNode *e = new TestNode;
    storable::renumberAll();
    EXPECT_EQ(d->id, a->id + 1);
    EXPECT_EQ(b->id, a->id + 2);
    EXPECT_EQ(c->id, a->id + 3);
    EXPECT_EQ(e->id, a->id + 4);
    // A mark with nothing made after it gives an empty run, whose first is null.
    EXPECT_EQ(storable::madeSince(storable::runMark()).first, nullptr);
}

TEST(Storable, ObjectsOfClassListsOnlyThatClass)
{
    LiveObjectGuard guard;
    TestNode *a = new TestNode;
    new TestOther;
    TestNode *b = new TestNode;
    col_list *found = storable::objectsOfClass(&TestNode::record);
    ASSERT_EQ(found->count, 2);
    EXPECT_GE(found->indexOf(a), 0);
    EXPECT_GE(found->indexOf(b), 0);
}

TEST(Storable, CloneSharesPointeesAndTakesAFreshId)
{
    LiveObjectGuard guard;
    TestNode *target = new TestNode;
    TestNode *source = new TestNode;
    source->number = 7;
    source->text = "line one\nline <two> & more";
    source->position = point3d(1.5, -2, 3);
    source->next = target;
    // The cast gives null if the clone is of another class, so this also checks that the copy is a
    // TestNode.
    TestNode *copy = dynamic_cast<TestNode *>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id, source->id);
    EXPECT_EQ(copy->next, target);
    EXPECT_EQ(copy->number, 7);
    EXPECT_EQ(copy->text, source->text);
    EXPECT_DOUBLE_EQ(copy->position.y, -2);
    // The counter is not among the saved attributes, so the copy starts from 0 and the 1 shows
    // that cloning ran afterRestore exactly once.
    EXPECT_EQ(copy->after_restore_calls, 1);
}

TEST(Storable, PointerToTheWrongClassResolvesToNull)
{
    LiveObjectGuard guard;
    TestOther *other = new TestOther;
    TestNode *node = new TestNode;
    // Until it is resolved, a pointer field holds the id of its target in place of an address. The
    // test plants the id of a TestOther in a field that wants a TestNode. The cast through
    // intptr_t widens the int to pointer size first.
    node->next = reinterpret_cast<TestNode *>(static_cast<intptr_t>(other->id));
    testing::internal::CaptureStderr();
    EXPECT_EQ(storable::resolvePointer(&node->next), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(node->next, nullptr);
    EXPECT_NE(err.find("test.other"), std::string::npos) << err;
    // The wanted class as files spell it, on one line.
    EXPECT_NE(err.find("where another class was expected (test.node) !\n"), std::string::npos) << err;
    // The first newline is also the last character, so the message is a single line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;

    // A negative number matches no object, and the field must end up null rather than keep a value
    // that looks like an address.
    node->next = reinterpret_cast<TestNode *>(static_cast<intptr_t>(-4));
    EXPECT_EQ(storable::resolvePointer(&node->next), 0);
    EXPECT_EQ(node->next, nullptr);
}

TEST(StorableClassDeathTest, DuplicateOrReservedIdEndsTheProgram)
{
    for (const char *id : {"test.node", "STORABLE", "STORABLE-HEADER"}) {
        // The constructor registers the class, and a clash exits with status 1. EXPECT_EXIT runs
        // it in a child process, so the registry of this one stays as it was.
        EXPECT_EXIT(
            { storableClass again(id, TestNode::create); },
            testing::ExitedWithCode(1),
            std::string("FATAL ERROR:\nDuplicated storable CLASSNAME: '") + id + "'")
            << id;
    }
}

TEST(StorableClass, FindIsExact)
{
    EXPECT_EQ(storableClass::find("test.node"), &TestNode::record);
    EXPECT_EQ(storableClass::find("test.nod"), nullptr);
    EXPECT_EQ(storableClass::find("TEST.NODE"), nullptr);
    EXPECT_EQ(storableClass::find(nullptr), nullptr);
}

TEST(AttrList, StringEscapingRoundTrips)
{
    // The text given, the form stored and the text read back. The last differs from the first
    // where a carriage return is involved: both it and the newline are stored as "&nbsp;", so
    // "\r\n" comes back as two newlines. Escaping the ampersand keeps a literal "&lt;" from being
    // read back as "<".
    struct Case {
        const char *text;
        const char *escaped;
        const char *read_back;
    } cases[] = {
        {"a<b & c\nd", "a&lt;b &amp; c&nbsp;d", "a<b & c\nd"},
        {"crlf\r\n", "crlf&nbsp;&nbsp;", "crlf\n\n"},
        {"", "", ""},
        {"&lt;", "&amp;lt;", "&lt;"},
        {"x > y", "x &gt; y", "x > y"},
    };
    for (const Case &c : cases) {
        storable_attr_list list;
        list.addString("s", c.text);
        EXPECT_STREQ(static_cast<storable_attr *>(list.first->data)->value, c.escaped);
        const char *out = nullptr;
        ASSERT_EQ(list.getString("s", out), 1);
        EXPECT_STREQ(out, c.read_back);
    }
    // The reader's own forms: a trailing "&nbsp" and unknown escapes.
    EXPECT_EQ(storable_attr_list::unescape("end&nbsp"), "end\n");
    EXPECT_EQ(storable_attr_list::unescape("&lt;&quot;&"), "<&quot;&");
}

TEST(AttrList, LongStringIsNotCut)
{
    std::string longtext(20000, 'x');
    // The end marker shows a cut at the tail, and its brackets are escaped, so the stored value is
    // longer than the text: 20011 characters for 20005.
    longtext += "<end>";
    storable_attr_list list;
    list.addString("s", longtext.c_str());
    std::string out;
    ASSERT_EQ(list.getString("s", out), 1);
    EXPECT_EQ(out, longtext);
}

TEST(AttrList, GettersCheckTypesAndLeaveMissingAlone)
{
    storable_attr_list list;
    list.addDouble("d", 3.75);
    list.add("b", "tRuE", "bool");
    list.add("f", "yes", "bool");
    list.add("p", "(1,2)", "point3d");
    list.addInt("i", 5, 2, 1);

    int i = 42;
    EXPECT_EQ(list.getInt("missing", i), 0);
    EXPECT_EQ(i, 42);
    testing::internal::CaptureStderr();
    // A wrong type only warns: the value is still converted, 3.75 to 3, and the getter returns 1.
    EXPECT_EQ(list.getInt("d", i), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(i, 3);
    EXPECT_EQ(err, "warning: \"d\" has type \"double\" instead of \"int\"\n");

    bool b = false;
    EXPECT_EQ(list.getBool("b", b), 1);
    EXPECT_TRUE(b);
    // Any word other than true, here "yes", reads as false yet counts as found. The variable was
    // true before, so the getter must have written it.
    EXPECT_EQ(list.getBool("f", b), 1);
    EXPECT_FALSE(b);

    point3d p(9, 9, 9);
    testing::internal::CaptureStderr();
    // A point that breaks off is reported with 0, but the coordinates read so far are kept: x and
    // y change, and z keeps its 9.
    EXPECT_EQ(list.getPoint3d("p", p), 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error parsing point3d: wrong format '(1,2)' !\n");
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 9);

    // The attribute was stored with index 2 and subindex 1, and a getter finds it only when both
    // are given.
    EXPECT_EQ(list.getInt("i", i), 0) << "index must match";
    EXPECT_EQ(list.getInt("i", i, 2), 0) << "subindex must match";
    EXPECT_EQ(list.getInt("i", i, 2, 1), 1);
    EXPECT_EQ(i, 5);
}

TEST(AttrList, NumbersUseTheirFixedForms)
{
    storable_attr_list list;
    list.addInt("i", -17);
    list.addDouble("d", 1.0 / 3);
    list.addDouble("huge", 1e300);
    list.addPoint3d("p", point3d(1, 2, 0));
    list.addPointer("null", nullptr);
    auto value = [&](const char *name) { return std::string(list.find(name)->value); };
    EXPECT_EQ(value("i"), "-17");
    EXPECT_EQ(value("d"), "0.333333");
    EXPECT_EQ(value("p"), "(1.000000,2.000000,0.000000)");
    EXPECT_EQ(value("null"), "0");
    // In fixed notation 1e300 has 301 digits before the point, so a short value buffer would cut
    // it.
    double huge = 0;
    ASSERT_EQ(list.getDouble("huge", huge), 1);
    EXPECT_DOUBLE_EQ(huge, 1e300);
}

// An attribute made by a list keeps its name, type and value in its own
// block: copies, assignments both ways and a replaced value stay whole.
TEST(AttrList, AttributesCopyAndAssignWhereverTheirNamesLive)
{
    storable_attr_list list;
    storable_attr *made = list.add("a-rather-long-attribute-name", "1", "int", 2, 3);
    storable_attr plain("p", "text", "string");
    storable_attr copy(*made);
    EXPECT_STREQ(copy.name, "a-rather-long-attribute-name");
    EXPECT_STREQ(copy.type, "int");
    *made = plain;
    EXPECT_STREQ(made->name, "p");
    EXPECT_STREQ(made->type, "string");
    EXPECT_STREQ(made->value, "text");
    EXPECT_EQ(made->index, -1);
    // The copy was taken before the list's attribute was overwritten, so it still has the long
    // name and subindex 3. It must own these strings, since the original has given them up.
    plain = copy;
    EXPECT_STREQ(plain.name, "a-rather-long-attribute-name");
    EXPECT_EQ(plain.subindex, 3);
    // A null value or type is stored as an empty string, so readers needn't test for null.
    storable_attr *other = list.add("", nullptr, nullptr);
    other->setValue("replaced");
    storable_attr_list copied(list);
    ASSERT_EQ(copied.count, 2);
    EXPECT_STREQ(static_cast<storable_attr *>(copied.first->next->data)->value, "replaced");
    EXPECT_STREQ(static_cast<storable_attr *>(copied.first->next->data)->type, "");
    list.removeAttribute(other);
    EXPECT_EQ(list.count, 1);
    // Replaced more than once, then assigned to: each block is freed once
    // (the sanitized build checks).
    storable_attr *twice = list.add("t", "first", "string");
    twice->setValue("second, longer than the first");
    EXPECT_STREQ(twice->value, "second, longer than the first");
    twice->setValue(nullptr);
    EXPECT_STREQ(twice->value, "");
    copy.setValue("copied");
    *twice = copy;
    EXPECT_STREQ(twice->value, "copied");
    EXPECT_STREQ(twice->name, "a-rather-long-attribute-name");
}

// Stored files keep their exact text: a double is written character for
// character as "%lf" writes it, rounding ties, tiny and huge values,
// negative zero, infinities and NaN included.
TEST(AttrList, DoublesAreWrittenExactlyAsPrintfWritesThem)
{
    std::vector<double> values = {0.0, -0.0, 0.5, 1.0 / 3, -2.0 / 3, 0.0000005, 0.0000015, 0.0000025, -0.0000005,
                                  1e-7, 123456.7890125, 2.5, 1e15 + 0.3, 1e300, -1e308, 4.9e-324, 1.7976931348623157e308,
                                  HUGE_VAL, -HUGE_VAL, NAN, -NAN};
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps, so the same values are tried on every run. The magnitude
        // spans 1e-8 to 1e8.
        seed = seed * 1103515245u + 12345u;
        double magnitude = std::pow(10.0, static_cast<int>(seed % 17) - 8);
        seed = seed * 1103515245u + 12345u;
        values.push_back((static_cast<double>(seed) / 4294967296.0 - 0.5) * magnitude);
    }
    // Exact ties at the sixth decimal (odd multiples of 1/128 and of
    // 1/2^k), their neighbours, and the edges of the range rounded apart.
    for (int k = 1; k < 4000; k += 2) {
        // For k = 1, 1/128 is 0.0078125, halfway between 0.007812 and 0.007813. The tie goes to
        // the even digit, 0.007812, while the neighbour just above must give 0.007813.
        for (double tie : {k / 128.0, k / 2048.0 + 1000, -k / 128.0 - 37, k / 65536.0}) {
            values.push_back(tie);
            values.push_back(std::nextafter(tie, HUGE_VAL));
            values.push_back(std::nextafter(tie, -HUGE_VAL));
        }
    }
    // Just below 1e9 a value such as 999999999.9999996 rounds up to 1000000000.000000, so the
    // carry runs through every digit and adds one.
    for (double edge : {1e9, -1e9, 999999999.9999995, 999999999.9999996, -999999999.9999996, 0.0000004999999999,
                        -0.0000004, 1e-300, -1e-300})
        for (double v : {edge, std::nextafter(edge, HUGE_VAL), std::nextafter(edge, -HUGE_VAL)})
            values.push_back(v);
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Two draws fill the upper and lower halves. The cast comes before the shift, because
        // shifting a 32-bit value by 32 is undefined.
        unsigned long long bits = static_cast<unsigned long long>(seed) << 32;
        seed = seed * 1103515245u + 12345u;
        bits |= seed;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);  // any bit pattern
    }
    for (double v : values) {
        storable_attr_list list;
        list.addDouble("d", v);
        list.addPoint3d("p", point3d(v, 1, -v));
        // The largest double takes 309 digits, a sign, the point and six decimals, 317 characters,
        // so both buffers hold the longest text.
        char expected[400], point[1300];
        snprintf(expected, sizeof expected, "%lf", v);
        ASSERT_STREQ(list.find("d")->value, expected) << "value " << v;
        snprintf(point, sizeof point, "(%lf,%lf,%lf)", v, 1.0, -v);
        ASSERT_STREQ(list.find("p")->value, point) << "value " << v;
    }
}

}  // namespace
