// Containers: cursor rules during walks and removals, sorted insertion ties,
// the binary search and the array's capacity steps, lists on several threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "containers.h"

namespace {

// Slot i holds the value i, so a pointer from V serves both as an identity for EXPECT_EQ and as an
// int that compare_ints can order. V does not check its index: tests must keep to 0..19.
int values[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
void *V(int i) { return &values[i]; }

// Integer comparison of pointers into `values`, or of boxes with a tag.
int compare_ints(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::vector<void *> list_items(const col_list &l)
{
    std::vector<void *> out;
    // The list is a ring without a null end, so count bounds the walk. An empty list has a null
    // first, and with count 0 it is never followed.
    col_node *n = l.first;
    for (int i = 0; i < l.count; ++i, n = n->next)
        out.push_back(n->data);
    return out;
}

std::vector<void *> array_items(const col_array &a)
{
    return std::vector<void *>(a.data, a.data + a.count);
}

void check_ring(const col_list &l)
{
    if (l.count == 0) {
        EXPECT_EQ(l.first, nullptr);
        EXPECT_EQ(l.cursor, nullptr);
        return;
    }
    col_node *n = l.first;
    bool cursor_found = false;
    for (int i = 0; i < l.count; ++i, n = n->next) {
        // On the last node this also tests first->prev, because next has wrapped; a list of one
        // must be its own neighbour on both sides.
        EXPECT_EQ(n->next->prev, n);
        cursor_found |= n == l.cursor;
    }
    EXPECT_EQ(n, l.first) << "ring does not close after count nodes";
    EXPECT_TRUE(cursor_found) << "cursor is not a node of the list";
}

TEST(ColList, AppendKeepsCursorOnFirstAndRemovalFallsBack)
{
    col_list l(0);
    l.insertAfter(V(1), nullptr);
    l.insertAfter(V(2), l.first->prev);
    l.insertAfter(V(3), l.first->prev);
    EXPECT_EQ(l.cursor->data, V(1));
    // Removes 1, which is both first and cursor. First moves on to 2 while the cursor goes back
    // round the ring to 3, so that one step along next reaches 2, the element after the removed
    // one.
    l.removeNode(l.cursor);
    EXPECT_EQ(l.first->data, V(2));
    EXPECT_EQ(l.cursor->data, V(3)) << "cursor falls back to the previous node round the ring";
    l.cursor = l.cursor->next;
    EXPECT_EQ(l.cursor->data, V(2));
    check_ring(l);
    l.removeNode(l.first);
    l.removeNode(l.first);
    check_ring(l);
    EXPECT_EQ(l.count, 0);
}

TEST(ColList, RemovalDuringWalkVisitsEveryElementOnce)
{
    col_list l(0);
    for (int i = 0; i < 10; ++i)
        l.append(V(i));
    std::vector<void *> visited;
    l.cursor = l.first;
    // Taken before the walk because removals shrink l.count: with l.count as the bound the loop
    // would end after seven of the ten elements.
    int n = l.count;
    for (int i = 0; i < n; ++i) {
        void *d = l.cursor->data;
        visited.push_back(d);
        if (*static_cast<int *>(d) % 2 == 0)
            l.removeNode(l.cursor);
        // One step serves both cases. After removing 0 the cursor stands on 9, whose next is 1;
        // after keeping 1 its next is 2.
        l.cursor = l.cursor->next;
    }
    ASSERT_EQ(visited.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(visited[i], V(i));
    EXPECT_EQ(list_items(l), (std::vector<void *>{V(1), V(3), V(5), V(7), V(9)}));
    check_ring(l);
}

// A run of nodes moved to the end keeps its order and the ring closes,
// wherever the run stands.
TEST(ColList, MoveToEndTakesARunFromAnywhere)
{
    // Indexes from and to are both part of the run: {1, 2} takes 1 2 out of 0 1 2 3 4, leaving 0 3
    // 4 before it.
    struct run_case {
        int from, to;
        std::vector<int> order;
    };
    const run_case cases[] = {
        {1, 2, {0, 3, 4, 1, 2}}, {0, 1, {2, 3, 4, 0, 1}}, {0, 4, {0, 1, 2, 3, 4}},
        {3, 4, {0, 1, 2, 3, 4}}, {2, 2, {0, 1, 3, 4, 2}}, {4, 4, {0, 1, 2, 3, 4}},
    };
    for (const run_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        col_list l(0);
        std::vector<col_node *> nodes;
        for (int i = 0; i < 5; ++i)
            nodes.push_back(l.append(V(i)));
        // The cursor goes on the middle node, which some of the runs contain, so it must stay with
        // its node whether that node moves or not.
        l.cursor = nodes[2];
        l.moveToEnd(nodes[c.from], nodes[c.to]);
        std::vector<void *> expected;
        for (int i : c.order)
            expected.push_back(V(i));
        EXPECT_EQ(list_items(l), expected);
        EXPECT_EQ(l.count, 5);
        EXPECT_EQ(l.cursor, nodes[2]);
        check_ring(l);
    }
}

TEST(ColList, InsertBeforeFirstPrependsAndAfterLastAppends)
{
    col_list l(0);
    l.append(V(2));
    l.insertBefore(V(1), l.first);
    l.insertAfter(V(3), l.first->prev);
    EXPECT_EQ(list_items(l), (std::vector<void *>{V(1), V(2), V(3)}));
    EXPECT_EQ(l.cursor->data, V(2));
    check_ring(l);
}

TEST(ColList, AssignAndAppendCopyOrderAndCursor)
{
    col_list a(0), b(0);
    for (int i = 1; i <= 4; ++i)
        a.append(V(i));
    a.cursor = a.first->next->next;
    b.assign(&a);
    EXPECT_EQ(list_items(b), list_items(a));
    EXPECT_EQ(b.cursor->data, V(3));
    EXPECT_NE(b.cursor, a.cursor);

    b.assign(&b);
    b.appendList(&b);
    EXPECT_EQ(b.count, 4) << "a list onto itself changes nothing";

    col_list c(0);
    c.append(V(9));
    c.appendList(&a);
    EXPECT_EQ(list_items(c), (std::vector<void *>{V(9), V(1), V(2), V(3), V(4)}));
    c.insertListBefore(&a, c.first);
    EXPECT_EQ(c.first->data, V(1)) << "a block inserted at the head keeps its order";
    // One element of its own and a's four twice, 1 + 4 + 4: a is copied from, not emptied.
    EXPECT_EQ(c.count, 9);
    check_ring(c);

    col_list copy(a);
    EXPECT_EQ(list_items(copy), list_items(a));
}

TEST(ColList, TakeAllMovesTheNodesInOrder)
{
    col_list a(0), b(0), empty(0);
    for (int i = 1; i <= 3; ++i)
        a.append(V(i));
    a.cursor = a.first->next;
    col_node *moved = a.first;
    b.takeAll(&a);
    EXPECT_EQ(list_items(b), (std::vector<void *>{V(1), V(2), V(3)}));
    EXPECT_EQ(b.first, moved) << "the nodes themselves, not copies";
    EXPECT_EQ(b.cursor->data, V(2)) << "an empty list takes the cursor";
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.first, nullptr);
    check_ring(b);

    col_list c(0);
    c.append(V(7));
    c.append(V(8));
    // c already has elements, so unlike b above it keeps its own cursor, on 7. Taking from an
    // empty list or from itself changes nothing.
    c.takeAll(&b);
    c.takeAll(&empty);
    c.takeAll(&c);
    EXPECT_EQ(list_items(c), (std::vector<void *>{V(7), V(8), V(1), V(2), V(3)}));
    EXPECT_EQ(c.cursor->data, V(7));
    EXPECT_EQ(b.count, 0);
    check_ring(c);
    a.append(V(4));
    EXPECT_EQ(list_items(a), (std::vector<void *>{V(4)})) << "the emptied list is usable";
}

TEST(ColList, InsertSortedPutsEqualsAfterAndSortIsStable)
{
    // Equal values at two addresses, since only the address shows which of them came first.
    int twos[2] = {2, 2};
    col_list l(0);
    l.append(V(1));
    l.append(&twos[0]);
    l.append(V(3));
    l.insertSorted(&twos[1], compare_ints);
    EXPECT_EQ(list_items(l), (std::vector<void *>{V(1), &twos[0], &twos[1], V(3)}));

    col_list empty(0);
    empty.insertSorted(V(5), compare_ints);
    EXPECT_EQ(empty.count, 1);
    EXPECT_EQ(empty.cursor->data, V(5));

    int a1 = 1, a2 = 1, b = 0, c = 3;
    col_list s(0);
    s.append(&c);
    s.append(&a1);
    s.append(&b);
    s.append(&a2);
    // Noted in list order before sorting: the node that held 3 must come out holding 0 and still
    // be first.
    col_node *nodes[4] = {s.first, s.first->next, s.first->next->next, s.first->prev};
    s.cursor = s.first->prev;
    s.sort(compare_ints);
    EXPECT_EQ(list_items(s), (std::vector<void *>{&b, &a1, &a2, &c}));
    EXPECT_EQ(s.first, nodes[0]) << "sort moves data, not nodes";
    EXPECT_EQ(s.first->prev, nodes[3]);
    EXPECT_EQ(s.cursor, s.first);
}

TEST(ColList, LookupsAndNextForms)
{
    col_list l(0);
    for (int i = 0; i < 5; ++i)
        l.append(V(i));
    EXPECT_EQ(l.indexOf(V(3)), 3);
    EXPECT_EQ(l.indexOf(V(9)), -1);
    EXPECT_EQ(l.seek(V(9)), 0);
    EXPECT_EQ(l.cursor->data, V(0));
    EXPECT_EQ(l.seek(V(4)), 1);
    // Both count from the cursor on 4 and leave it there: one on wraps to 0, two back is 2. Had
    // getNext moved it to 0, getPrev(2) would give 3.
    EXPECT_EQ(l.getNext(1), V(0)) << "wraps round";
    EXPECT_EQ(l.getPrev(2), V(2));
    // A negative index gives the first node and does not wrap, while one past the end does: 7 - 5
    // is slot 2.
    EXPECT_EQ(l.nodeAt(-3)->data, V(0));
    EXPECT_EQ(l.nodeAt(7)->data, V(2));

    l.cursor = l.first;
    EXPECT_EQ(l.findNext(V(0), compare_ints), 0) << "the cursor's own node is never tested";
    EXPECT_EQ(l.findNext(V(2), compare_ints), 1);
    EXPECT_EQ(l.cursor->data, V(2));

    col_list one(0);
    one.append(V(7));
    EXPECT_EQ(one.findNext(V(7), compare_ints), 0);

    l.cursor = l.first;
    // Goes in one place after the cursor, and removeNext(1) takes out the same element. The cursor
    // stays on the first node, which is why replaceCurrent hands back 0.
    l.insertNext(V(10), 1);
    EXPECT_EQ(l.first->next->data, V(10));
    EXPECT_EQ(l.removeNext(1), V(10));
    EXPECT_EQ(l.replaceCurrent(V(11)), V(0));
    EXPECT_EQ(l.remove(V(19)), nullptr);

    col_list empty(0);
    EXPECT_EQ(empty.getNext(0), nullptr);
    EXPECT_EQ(empty.removeNext(0), nullptr);
    EXPECT_EQ(empty.replaceCurrent(V(1)), nullptr);
    EXPECT_EQ(empty.removeNode(nullptr), nullptr);
}

TEST(ColArray, CapacityStepsAndCursorOnConstruction)
{
    col_array a(0);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.count, 0u);
    EXPECT_EQ(a.cursor, a.data);
    // Sixteen elements already need the step to 32, while fifteen fit in 16: the capacity stays
    // above the number asked for.
    a.resize(16);
    EXPECT_EQ(a.capacity, 32);
    a.resize(15);
    EXPECT_EQ(a.capacity, 16);
    a.resize(0);
    EXPECT_EQ(a.cursor, nullptr);
}

TEST(ColArray, BinarySearchFindsLowestEqualSlot)
{
    int v[5] = {1, 5, 5, 5, 9};
    col_array a(0);
    for (int &x : v)
        a.append(&x);
    int five = 5, four = 4, ten = 10, zero = 0;
    // The result is 1 for found, not a slot; the slot is read from the cursor. Slots 1 to 3 hold
    // 5, and 1 is the lowest.
    EXPECT_EQ(a.bsearch(&five, compare_ints), 1);
    EXPECT_EQ(a.cursorIndex(), 1);
    EXPECT_EQ(a.bsearch(&four, compare_ints), 0);
    EXPECT_EQ(a.cursorIndex(), 0);
    EXPECT_EQ(a.bsearch(&ten, compare_ints), 0);
    EXPECT_EQ(a.bsearch(&zero, compare_ints), 0);
    col_array empty(0);
    EXPECT_EQ(empty.bsearch(&five, compare_ints), 0);
}

TEST(ColArray, InsertSortedKeepsInsertionOrderOfEquals)
{
    struct Case {
        std::vector<int> start;
        int value;
        int expected_slot;
    } cases[] = {
        {{1, 5, 9}, 5, 2},
        {{}, 3, 0},
        {{1, 2, 3}, 0, 0},
        {{1, 2, 3}, 4, 3},
        {{1, 3}, 2, 1},
        {{5, 5, 5, 5, 5}, 5, 5},
        {{1, 2, 2, 2, 2, 2, 2, 3}, 2, 7},
    };
    for (const Case &c : cases) {
        // Filled completely before any address is taken: a push_back that grew the vector would
        // move its elements and leave the array with dangling pointers.
        std::vector<int> store = c.start;
        store.push_back(c.value);
        col_array a(0);
        for (size_t i = 0; i + 1 < store.size(); ++i)
            a.append(&store[i]);
        a.insertSorted(&store.back(), compare_ints);
        EXPECT_EQ(a.indexOf(&store.back()), c.expected_slot) << "inserting " << c.value;
        for (unsigned i = 1; i < a.count; ++i)
            EXPECT_LE(*static_cast<int *>(a.data[i - 1]), *static_cast<int *>(a.data[i]));
    }
}

TEST(ColArray, RemovalMovesCursorLikeTheList)
{
    col_array a(0);
    a.append(V(0));
    a.append(V(1));
    a.append(V(2));
    a.cursor = a.data;
    EXPECT_EQ(a.removeAt(a.data), V(0));
    EXPECT_EQ(array_items(a), (std::vector<void *>{V(1), V(2)}));
    EXPECT_EQ(*a.cursor, V(2)) << "from slot 0 the cursor goes round to the last element";

    a.append(V(3));
    // On 3 in slot 2. Removing slot 0 shifts 3 down to slot 1, so the cursor has to step back with
    // it; removing slot 1 then drops it to slot 0.
    a.cursor = a.data + 2;
    a.removeAt(a.data);
    EXPECT_EQ(*a.cursor, V(3)) << "a cursor after the removed slot stays on its element";
    a.removeAt(a.data + 1);
    EXPECT_EQ(*a.cursor, V(2)) << "a cursor on the removed slot falls to the previous element";
    a.removeAt(a.data);
    EXPECT_EQ(a.count, 0u);
    EXPECT_EQ(a.cursor, nullptr);
    EXPECT_EQ(a.removeAt(nullptr), nullptr);
}

TEST(ColArray, InsertAtKeepsCursorOnItsElement)
{
    col_array a(0);
    a.append(V(1));
    a.append(V(2));
    a.cursor = a.data + 1;
    a.insertAt(V(0), a.data);
    EXPECT_EQ(*a.cursor, V(2));
    EXPECT_EQ(array_items(a), (std::vector<void *>{V(0), V(1), V(2)}));
    // Passing 16 elements enlarges the array. The cursor is a pointer into data, so it has to end
    // up on the same slot of the enlarged array.
    for (int i = 3; i < 20; ++i)
        a.append(V(i));
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(*a.cursor, V(2));
    // Unlike the list's nodeAt, a negative index wraps here: -1 is the last of the twenty, and 20
    // is slot 0 again.
    EXPECT_EQ(a.at(-1), V(19));
    EXPECT_EQ(a.at(20), V(0));
}

TEST(ColArray, ShellSortOrdersAndAssignCopies)
{
    std::vector<int> v = {9, 3, 7, 1, 8, 2, 6, 0, 5, 4, 3, 9};
    col_array a(0);
    for (int &x : v)
        a.append(&x);
    a.sort(compare_ints);
    for (unsigned i = 1; i < a.count; ++i)
        EXPECT_LE(*static_cast<int *>(a.data[i - 1]), *static_cast<int *>(a.data[i]));
    EXPECT_EQ(a.cursor, a.data);

    col_array one(0);
    one.append(V(1));
    one.sort(compare_ints);
    EXPECT_EQ(one.cursorIndex(), 0);

    a.cursor = a.data + 5;
    col_array b(0);
    b.assign(&a);
    EXPECT_EQ(array_items(b), array_items(a));
    EXPECT_EQ(b.cursorIndex(), 5);
}

TEST(CompareByName, UnsignedByteOrder)
{
    struct rec {
        // The name has to be the first member, as compare_by_name knows nothing of a type local to
        // this test. Read as signed chars, \xe9 would be negative and sort before a.
        const char *name;
    } a{"abc"}, b{"abd"}, c{"\xe9t\xe9"}, d{"abc"};
    EXPECT_EQ(compare_by_name(&a, &b), -1);
    EXPECT_EQ(compare_by_name(&b, &a), 1);
    EXPECT_EQ(compare_by_name(&a, &d), 0);
    EXPECT_EQ(compare_by_name(&c, &a), 1) << "bytes above 127 sort after ASCII";
}

}  // namespace

// Lists built on several threads at once, and lists built on one thread and
// emptied on another, keep exactly their own elements.
TEST(ColList, ListsOnSeveralThreadsKeepTheirOwnElements)
{
    const int rounds = 2000, threads = 4;
    // Sized in advance, and thread t writes only slots t * rounds + r, so no two threads touch the
    // same element and no lock is needed; wrong[t] works the same way.
    std::vector<col_list *> handed(threads * rounds, nullptr);
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &handed, &wrong] {
            for (int r = 0; r < rounds; ++r) {
                col_list mine(0);
                for (int i = 0; i < 1 + (r + t) % 19; ++i)
                    mine.append(V(i));
                col_node *node = mine.first;
                for (int i = 0; i < mine.count; ++i, node = node->next)
                    wrong[t] += node->data != V(i);
                mine.clear();
                col_list *kept = new col_list(0);
                kept->append(V(t));
                kept->append(V(r % 20));
                handed[t * rounds + r] = kept;
            }
        });
    for (std::thread &w : workers)
        w.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(wrong[t], 0);
        for (int r = 0; r < rounds; ++r) {
            col_list *kept = handed[t * rounds + r];
            ASSERT_EQ(kept->count, 2);
            EXPECT_EQ(kept->first->data, V(t));
            EXPECT_EQ(kept->first->next->data, V(r % 20));
            delete kept;
        }
    }
}
