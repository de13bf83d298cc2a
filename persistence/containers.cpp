/*
 * Two containers of untyped pointers, a ring of linked nodes and a growing array, plus a
 * comparison for named elements. Both keep an element count and a cursor, which searches move and
 * which insertions and removals adjust. List positions are reached by walking the ring, so steps
 * past an end wrap round; the array gets a similar effect by reducing indexes modulo its count.
 * Most list changes come down to insertAfter, insertBefore and removeNode, most array changes to
 * insertAt, removeAt and resize. Neither container frees the elements, so whoever stores a pointer
 * stays responsible for what it points to.
 */
#include "containers.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Each argument points to an object that begins with a string pointer, hence the double
// indirection. A null name sorts before a non-null one, two null names are equal, and the strcmp
// result is reduced to -1, 0 or 1.
int compare_by_name(const void *a, const void *b)
{
    const unsigned char *sa = *static_cast<const unsigned char *const *>(a);
    const unsigned char *sb = *static_cast<const unsigned char *const *>(b);
    if (!sa || !sb)
        return sa == sb ? 0 : (sa ? 1 : -1);
    int c = strcmp(reinterpret_cast<const char *>(sa), reinterpret_cast<const char *>(sb));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- col_list

col_list::col_list(int) : first(nullptr), cursor(nullptr), count(0) {}

// The members are set to empty before the copy because assign starts with clear, which reads count
// and first.
col_list::col_list(const col_list &other) : first(nullptr), cursor(nullptr), count(0)
{
    assign(&other);
}

col_list &col_list::operator=(const col_list &other)
{
    assign(&other);
    return *this;
}

col_list::~col_list()
{
    clear();
}

// Positive n follows next, negative n follows prev, and the ring makes both wrap.
col_node *col_list::stepFrom(col_node *node, int n) const
{
    if (!node)
        return nullptr;
    // Whole laps are dropped first. With 5 nodes, 12 becomes 2 and -12 becomes -2, since the
    // remainder keeps the sign of n.
    if (count > 0 && (n > count || n < -count))
        n %= count;
    while (n > 0) {
        node = node->next;
        --n;
    }
    while (n < 0) {
        node = node->prev;
        ++n;
    }
    return node;
}

// A null node means the end of the list. Inserting after the last node leaves first alone, so the
// new node becomes the last one.
col_node *col_list::insertAfter(void *data, col_node *node)
{
    col_node *fresh = new col_node;
    fresh->data = data;
    if (count == 0 || !first) {
        // A sole node is its own neighbour on both sides, which lets the other methods follow next
        // and prev without null tests.
        fresh->next = fresh->prev = fresh;
        first = cursor = fresh;
        count = 1;
        return fresh;
    }
    if (!node)
        node = first->prev;
    fresh->prev = node;
    fresh->next = node->next;
    node->next->prev = fresh;
    node->next = fresh;
    ++count;
    return fresh;
}

col_node *col_list::insertBefore(void *data, col_node *node)
{
    if (count == 0 || !first)
        return insertAfter(data, nullptr);
    if (!node)
        node = first;
    col_node *fresh = new col_node;
    fresh->data = data;
    fresh->next = node;
    fresh->prev = node->prev;
    node->prev->next = fresh;
    node->prev = fresh;
    ++count;
    // In a ring, the place before first is also the place after the last node. Moving first is
    // what makes the new node the head rather than the tail.
    if (node == first)
        first = fresh;
    return fresh;
}

col_node *col_list::insertNext(void *data, int n)
{
    if (count == 0)
        return insertAfter(data, nullptr);
    // The new node becomes the n-th after the cursor: n = 3 steps 2 nodes on and inserts behind
    // that one. Values of n below 1 act like 1, and the cursor stays where it was.
    return insertAfter(data, stepFrom(cursor, n <= 1 ? 0 : n - 1));
}

col_node *col_list::insertPrev(void *data, int n)
{
    if (count == 0)
        return insertAfter(data, nullptr);
    return insertBefore(data, stepFrom(cursor, n <= 1 ? 0 : -(n - 1)));
}

// Expects a list already in cmp order. The strict test places a new element after the ones equal
// to it, so equal elements keep their order of arrival.
col_node *col_list::insertSorted(void *data, col_compare cmp)
{
    if (count == 0)
        return insertAfter(data, nullptr);
    col_node *node = first;
    for (int i = 0; i < count; ++i, node = node->next) {
        if (cmp(data, node->data) < 0)
            return insertBefore(data, node);
    }
    return insertAfter(data, first->prev);
}

void col_list::insertListBefore(const col_list *other, col_node *node)
{
    if (!other || other == this)
        return;
    // An empty list takes over the cursor position of other as well as its elements.
    if (count == 0) {
        assign(other);
        return;
    }
    if (!node)
        node = first;
    bool at_head = node == first;
    col_node *src = other->first;
    col_node *head = nullptr;
    // The target node stays fixed while the copies go in before it one after another, so they keep
    // the order of other.
    for (int i = 0; i < other->count; ++i, src = src->next) {
        col_node *fresh = insertBefore(src->data, node);
        if (i == 0)
            head = fresh;
    }
    if (at_head && head)
        first = head;
}

void col_list::insertListNext(const col_list *other, int n)
{
    if (count == 0) {
        insertListBefore(other, nullptr);
        return;
    }
    // Inserting before the n-th node after the cursor puts the elements directly behind the cursor
    // when n = 1.
    insertListBefore(other, stepFrom(cursor, n));
}

void col_list::insertListPrev(const col_list *other, int n)
{
    if (count == 0) {
        insertListBefore(other, nullptr);
        return;
    }
    insertListBefore(other, stepFrom(cursor, n <= 1 ? 0 : -(n - 1)));
}

void col_list::appendList(const col_list *other)
{
    if (!other || other == this)
        return;
    if (count == 0) {
        assign(other);
        return;
    }
    // Inserting before first makes the added elements the head. Restoring the old first turns the
    // same ring positions into the tail, without relinking anything.
    col_node *keep = first;
    insertListBefore(other, first);
    first = keep;
}

// Makes new nodes that share the data pointers of other, and sets the cursor on the copy of the
// node where other has its own. If other has no cursor, it stays on the first node, where
// insertAfter put it.
void col_list::assign(const col_list *other)
{
    if (!other || other == this)
        return;
    clear();
    col_node *src = other->first;
    col_node *new_cursor = nullptr;
    for (int i = 0; i < other->count; ++i, src = src->next) {
        col_node *copy = insertAfter(src->data, last());
        if (src == other->cursor)
            new_cursor = copy;
    }
    if (new_cursor)
        cursor = new_cursor;
}

// The node must belong to this list, because count and the ring links are changed without a check.
// The data pointer is handed back to the caller and the node itself is deleted.
void *col_list::removeNode(col_node *node)
{
    if (!node || count == 0)
        return nullptr;
    void *data = node->data;
    --count;
    if (count == 0) {
        first = cursor = nullptr;
    } else {
        node->prev->next = node->next;
        node->next->prev = node->prev;
        if (node == first)
            first = node->next;
        // Stepping back means that getNext(1) after the removal gives the element that followed
        // the removed one. If the head is removed under the cursor, the cursor wraps to the last
        // node.
        if (node == cursor)
            cursor = node->prev;
    }
    delete node;
    return data;
}

void col_list::deleteNode(col_node *node)
{
    removeNode(node);
}

// Removes the first node holding this pointer; later duplicates stay.
void *col_list::remove(void *data)
{
    col_node *node = findNode(data);
    return node ? removeNode(node) : nullptr;
}

void *col_list::removeNext(int n)
{
    if (count == 0)
        return nullptr;
    return removeNode(stepFrom(cursor, n));
}

void *col_list::removePrev(int n)
{
    if (count == 0)
        return nullptr;
    return removeNode(stepFrom(cursor, -n));
}

void col_list::removeIf(void *key, col_predicate pred)
{
    // The original count bounds the walk, since count shrinks during it and a ring has no end
    // marker.
    int n = count;
    col_node *node = first;
    for (int i = 0; i < n && node; ++i) {
        // The successor is read before removeNode deletes the node.
        col_node *next = node->next;
        if (pred(node->data, key))
            removeNode(node);
        // When the last remaining node is removed, next was that same node, so it must not be used
        // again.
        node = count ? next : nullptr;
    }
}

void col_list::clear()
{
    // Taking nodes from the tail keeps first valid until the last one goes.
    while (count > 0)
        removeNode(first->prev);
    first = cursor = nullptr;
}

void *col_list::replaceCurrent(void *data)
{
    if (count == 0)
        return nullptr;
    void *old = cursor->data;
    cursor->data = data;
    return old;
}

void *col_list::replaceAt(void *data, int index)
{
    col_node *node = nodeAt(index);
    if (!node)
        return nullptr;
    void *old = node->data;
    node->data = data;
    return old;
}

void *col_list::replaceFirst(void *data)
{
    return count ? replaceAt(data, 0) : nullptr;
}

void *col_list::replaceLast(void *data)
{
    if (count == 0)
        return nullptr;
    void *old = first->prev->data;
    first->prev->data = data;
    return old;
}

void *col_list::replaceNext(void *data, int n)
{
    if (count == 0)
        return nullptr;
    col_node *node = stepFrom(cursor, n);
    void *old = node->data;
    node->data = data;
    return old;
}

void *col_list::replacePrev(void *data, int n)
{
    return replaceNext(data, -n);
}

void *col_list::getNext(int n) const
{
    if (count == 0 || !cursor)
        return nullptr;
    return stepFrom(cursor, n)->data;
}

void *col_list::getPrev(int n) const
{
    if (count == 0 || !cursor)
        return nullptr;
    return stepFrom(cursor, -n)->data;
}

// An index of 0 or below gives the first node, and a large one wraps: with 3 nodes, index 4 gives
// the second.
col_node *col_list::nodeAt(int index) const
{
    if (count == 0)
        return nullptr;
    return stepFrom(first, index <= 0 ? 0 : index);
}

col_node *col_list::findNode(void *data) const
{
    col_node *node = first;
    for (int i = 0; i < count; ++i, node = node->next)
        if (node->data == data)
            return node;
    return nullptr;
}

int col_list::seek(void *data)
{
    col_node *node = findNode(data);
    if (!node)
        return 0;
    cursor = node;
    return 1;
}

int col_list::indexOf(void *data) const
{
    col_node *node = first;
    for (int i = 0; i < count; ++i, node = node->next)
        if (node->data == data)
            return i;
    return -1;
}

// Searches from the node after the cursor round to the one before it. The cursor's own element is
// not tested, so repeated calls move from match to match, and a list of one element gives 0.
int col_list::findNext(const void *key, col_compare cmp)
{
    if (count < 2)
        return 0;
    col_node *node = cursor->next;
    for (int i = 1; i < count; ++i, node = node->next) {
        if (cmp(node->data, key) == 0) {
            cursor = node;
            return 1;
        }
    }
    return 0;
}

// An insertion sort that moves the data pointers between nodes and leaves the links alone, so a
// node kept by a caller may hold another element afterwards. Equal elements keep their order.
void col_list::sort(col_compare cmp)
{
    if (count < 2) {
        cursor = first;
        return;
    }
    col_node *p = first;
    for (int round = 0; round < count - 1; ++round, p = p->next) {
        // Up to p the list is sorted, and the element after p is the next to place. For 3, 1, 2
        // the first round gives 1, 3, 2 and the second 1, 2, 3.
        if (cmp(p->data, p->next->data) > 0) {
            void *r = p->next->data;
            p->next->data = p->data;
            col_node *q = p;
            // The test against first stops the shift at the head; without it the walk would wrap
            // round to the tail.
            while (q != first && cmp(q->prev->data, r) > 0) {
                q->data = q->prev->data;
                q = q->prev;
            }
            q->data = r;
        }
    }
    cursor = first;
}

void col_list::swap(col_list &other)
{
    col_node *f = first, *c = cursor;
    int n = count;
    first = other.first;
    cursor = other.cursor;
    count = other.count;
    other.first = f;
    other.cursor = c;
    other.count = n;
}

// Moves the run from..to, both included, behind the remaining nodes. The run must go forward
// without passing the end of the list. In A B C D, moving A..B gives C D A B just by changing
// first.
void col_list::moveToEnd(col_node *from, col_node *to)
{
    if (!from || !to || to == last())
        return;
    if (from == first) {
        // The whole list turns: the node after to leads.
        first = to->next;
        return;
    }
    // The run is cut out before it is linked in again. Neither first nor the last node lies in it
    // here, so both still mark the ends of what remains.
    from->prev->next = to->next;
    to->next->prev = from->prev;
    col_node *end = last();
    end->next = from;
    from->prev = end;
    to->next = first;
    first->prev = to;
}

// Splices the nodes over without copying, in constant time, and leaves other empty so that the
// nodes have one owner. A list that already had elements keeps its own cursor.
void col_list::takeAll(col_list *other)
{
    if (!other || other == this || other->count == 0 || !other->first)
        return;
    if (count == 0 || !first) {
        first = other->first;
        cursor = other->cursor ? other->cursor : first;
        count = other->count;
    } else {
        col_node *end = last(), *head = other->first, *tail = other->first->prev;
        end->next = head;
        head->prev = end;
        tail->next = first;
        first->prev = tail;
        count += other->count;
    }
    other->first = other->cursor = nullptr;
    other->count = 0;
}

// Compares the pointers in order from first, not the objects they point to; the cursors play no
// part.
int col_list::equals(const col_list *other) const
{
    if (!other || other->count != count)
        return 0;
    col_node *a = first, *b = other->first;
    for (int i = 0; i < count; ++i, a = a->next, b = b->next)
        if (a->data != b->data)
            return 0;
    return 1;
}

// The next link is read after fn returns, so fn must not remove the current node from this list.
void col_list::forEach(col_function fn, void *key, col_predicate pred) const
{
    col_node *node = first;
    for (int i = 0; i < count; ++i, node = node->next)
        if (!pred || pred(node->data, key))
            fn(node->data);
}

// The result is one static list shared by all col_list objects. The next select call clears it, so
// callers copy what they want to keep and must not delete it.
col_list *col_list::select(void *key, col_predicate pred) const
{
    static col_list *selected = new col_list(0);
    selected->clear();
    col_node *node = first;
    for (int i = 0; i < count; ++i, node = node->next)
        if (pred(node->data, key))
            selected->append(node->data);
    return selected;
}

// ---------------------------------------------------------------- col_array

col_array::col_array(int size)
    : data(nullptr), cursor(nullptr), count(0), capacity(0), shrink(size == 0)
{
    resize(size < 0 ? 0 : static_cast<unsigned int>(size));
}

col_array::~col_array()
{
    free(data);
}

// Sets the count and makes room; added slots are left uninitialised for the caller to fill.
void col_array::resize(unsigned int n)
{
    // Capacity is the next multiple of 16 strictly above n: 15 gives 16 and 16 gives 32.
    unsigned long wanted = (static_cast<unsigned long>(n) / 16) * 16 + 16;
    if (wanted > 0x7ffffff0UL)
        throw std::bad_alloc();
    int new_capacity = static_cast<int>(wanted);
    if (!data) {
        data = static_cast<void **>(malloc(sizeof(void *) * new_capacity));
        if (!data)
            throw std::bad_alloc();
        capacity = new_capacity;
        // With shrink set, the block is reallocated on each call, also when it gets smaller;
        // otherwise it just grows.
        cursor = data;
    } else if (n >= static_cast<unsigned int>(capacity) || shrink) {
        // The cursor is kept as an index because realloc may move the block. Afterwards it is
        // limited to the last element, or set to null when nothing is left.
        long index = cursor ? cursor - data : -1;
        void **moved = static_cast<void **>(realloc(data, sizeof(void *) * new_capacity));
        // On failure the old block is still held in data, and count and cursor are unchanged.
        if (!moved)
            throw std::bad_alloc();
        data = moved;
        capacity = new_capacity;
        if (n == 0 || index < 0)
            cursor = nullptr;
        else
            cursor = data + (index > static_cast<long>(n) - 1 ? static_cast<long>(n) - 1 : index);
    }
    count = n;
}

void col_array::clear()
{
    resize(0);
    cursor = nullptr;
}

void col_array::insertAt(void *element, void **slot)
{
    // The slot is turned into an index before resize can move the block it points into. A null
    // slot, or one outside the array, means the end.
    long index = slot ? slot - data : static_cast<long>(count);
    if (index < 0 || index > static_cast<long>(count))
        index = count;
    bool was_empty = count == 0;
    long cursor_index = cursor ? cursor - data : -1;
    resize(count + 1);
    if (was_empty) {
        data[0] = element;
        cursor = data;
        return;
    }
    if (cursor)
        cursor_index = cursor - data;
    // Count already includes the new element, so count - 1 - index old ones move up: inserting at
    // 1 among 4 moves 3.
    memmove(data + index + 1, data + index, sizeof(void *) * (count - 1 - index));
    data[index] = element;
    // An element under the cursor that was shifted up takes the cursor with it.
    if (cursor && cursor_index >= index)
        cursor = data + cursor_index + 1;
}

// Needs an array sorted by cmp. Returns an equal element, or a neighbour of the place where key
// belongs, or -1 when there is none below it. For key 25 in 10, 20, 30, 40 the range closes on
// index 1, the 20.
int col_array::searchCandidate(const void *key, col_compare cmp, bool &equal) const
{
    equal = false;
    if (count == 0)
        return -1;
    long low = 0, high = static_cast<long>(count) - 1;
    while (high > low) {
        long mid = low + (high - low) / 2;
        int c = cmp(data[mid], key);
        if (c == 0) {
            equal = true;
            return static_cast<int>(mid);
        }
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // Halving toward low: with high = low - 1 the candidate is the element
    // below low.
    long candidate = high < low ? high : low + (high - low) / 2;
    if (candidate >= 0 && candidate < static_cast<long>(count))
        equal = cmp(data[candidate], key) == 0;
    return static_cast<int>(candidate);
}

int col_array::bsearch(const void *key, col_compare cmp)
{
    bool equal = false;
    int candidate = searchCandidate(key, cmp, equal);
    if (!equal || candidate < 0) {
        cursor = data;
        return 0;
    }
    // Halving may land anywhere in a run of equal elements, so this walks back to its first one.
    // After a miss the cursor is at the start instead.
    while (candidate > 0 && cmp(data[candidate - 1], key) == 0)
        --candidate;
    cursor = data + candidate;
    return 1;
}

void col_array::insertSorted(void *element, col_compare cmp)
{
    bool equal = false;
    int slot = searchCandidate(element, cmp, equal);
    if (slot < 0)
        slot = 0;
    // Moves from the candidate past everything not greater than the element, so it lands behind
    // its equals. Inserting 25 into 10, 20, 30, 40 starts at index 1 and stops at 2.
    while (slot < static_cast<int>(count) && cmp(data[slot], element) <= 0)
        ++slot;
    insertAt(element, data + slot);
}

void col_array::insertArray(const col_array *other, void **slot)
{
    if (!other || other == this || other->count == 0)
        return;
    if (count == 0) {
        assign(other);
        return;
    }
    long index = slot ? slot - data : static_cast<long>(count);
    if (index < 0 || index > static_cast<long>(count))
        index = count;
    // The slot is computed afresh in each round because insertAt may move the block; adding i
    // keeps the order of other.
    for (unsigned int i = 0; i < other->count; ++i)
        insertAt(other->data[i], data + index + i);
}

void col_array::assign(const col_array *other)
{
    if (!other || other == this)
        return;
    free(data);
    // With data null, resize allocates a new block instead of reallocating the one just freed.
    data = nullptr;
    cursor = nullptr;
    capacity = 0;
    shrink = other->shrink;
    resize(other->count);
    if (other->count)
        memcpy(data, other->data, sizeof(void *) * other->count);
    long index = other->cursor ? other->cursor - other->data : 0;
    cursor = data + (count ? index % count : 0);
}

void *col_array::removeAt(void **slot)
{
    if (!slot || count == 0)
        return nullptr;
    long index = slot - data;
    if (index < 0 || index >= static_cast<long>(count))
        return nullptr;
    void *element = data[index];
    memmove(data + index, data + index + 1, sizeof(void *) * (count - 1 - index));
    // A cursor behind the gap follows its element down, and one on the removed element goes to the
    // element before it. From index 0 it wraps to the last one left: with 3 elements, count - 2 is
    // 1.
    if (cursor) {
        long c = cursor - data;
        if (c >= index) {
            if (c == 0)
                c = static_cast<long>(count) - 2;
            else
                c -= 1;
            cursor = c >= 0 ? data + c : nullptr;
        }
    }
    resize(count - 1);
    if (count == 0)
        cursor = nullptr;
    return element;
}

void col_array::deleteAt(void **slot)
{
    removeAt(slot);
}

void col_array::removeIf(void *key, col_predicate pred)
{
    unsigned int n = count;
    unsigned int index = 0;
    // Each original element is tested once. After a removal the next one has moved into the same
    // index, so index advances past kept elements only.
    for (unsigned int visited = 0; visited < n; ++visited) {
        if (pred(data[index], key))
            removeAt(data + index);
        else
            ++index;
    }
}

// A shell sort: chains of elements gap apart are sorted, with gap halved down to 1. Unlike the
// list sort it may reorder equal elements. The cursor ends at the start.
void col_array::sort(col_compare cmp)
{
    long n = count;
    for (long gap = n / 2; gap > 0; gap /= 2) {
        // Going downwards, the chain above q is already sorted, and data[q] moves up to its place.
        // With gap 2, 4 3 2 1 becomes 2 1 4 3, and gap 1 finishes it.
        for (long q = n - 1 - gap; q >= 0; --q) {
            if (cmp(data[q], data[q + gap]) > 0) {
                void *taken = data[q];
                data[q] = data[q + gap];
                long p = q + gap;
                while (p + gap < n && cmp(taken, data[p + gap]) > 0) {
                    data[p] = data[p + gap];
                    p += gap;
                }
                data[p] = taken;
            }
        }
    }
    cursor = data;
}

void *col_array::replaceCurrent(void *element)
{
    if (count == 0 || !cursor)
        return nullptr;
    void *old = *cursor;
    *cursor = element;
    return old;
}

void *col_array::at(int index) const
{
    if (count == 0)
        return nullptr;
    long n = static_cast<long>(count);
    long i = index % n;
    // The remainder of a negative index is negative or 0, so n is added: with 5 elements, -1 gives
    // the last and 7 gives index 2.
    if (i < 0)
        i += n;
    return data[i];
}

void *col_array::replaceAt(void *element, int index)
{
    if (count == 0)
        return nullptr;
    long n = static_cast<long>(count);
    long i = index % n;
    if (i < 0)
        i += n;
    void *old = data[i];
    data[i] = element;
    return old;
}

void *col_array::replaceFirst(void *element)
{
    return replaceAt(element, 0);
}

void *col_array::replaceLast(void *element)
{
    return count ? replaceAt(element, static_cast<int>(count) - 1) : nullptr;
}

void *col_array::replaceNext(void *element, int n)
{
    if (count == 0)
        return nullptr;
    // Without a cursor, n counts from the first element.
    return replaceAt(element, (cursor ? static_cast<int>(cursor - data) : 0) + n);
}

void *col_array::replacePrev(void *element, int n)
{
    return replaceNext(element, -n);
}

int col_array::findNext(const void *key, col_compare cmp)
{
    if (count == 0)
        return 0;
    long n = static_cast<long>(count);
    long start = cursor ? cursor - data : -1;
    // With a cursor the other n - 1 elements are tested, wrapping past the end. Without one, start
    // is -1 and all n are tested from index 0.
    long tests = cursor ? n - 1 : n;
    for (long k = 1; k <= tests; ++k) {
        long i = ((start + k) % n + n) % n;
        if (cmp(data[i], key) == 0) {
            cursor = data + i;
            return 1;
        }
    }
    return 0;
}

int col_array::indexOf(void *element) const
{
    for (unsigned int i = 0; i < count; ++i)
        if (data[i] == element)
            return static_cast<int>(i);
    return -1;
}

void **col_array::findSlot(void *element) const
{
    int i = indexOf(element);
    return i < 0 ? nullptr : data + i;
}

int col_array::seek(void *element)
{
    void **slot = findSlot(element);
    if (!slot)
        return 0;
    cursor = slot;
    return 1;
}

void col_array::swap(col_array &other)
{
    col_array tmp(0);
    // The temporary just holds the members during the exchange, so its own block is freed at once.
    free(tmp.data);
    tmp.data = data; tmp.cursor = cursor; tmp.count = count; tmp.capacity = capacity; tmp.shrink = shrink;
    data = other.data; cursor = other.cursor; count = other.count; capacity = other.capacity; shrink = other.shrink;
    other.data = tmp.data; other.cursor = tmp.cursor; other.count = tmp.count; other.capacity = tmp.capacity;
    other.shrink = tmp.shrink;
    // The block now belongs to other; without this the destructor of the temporary would free it.
    tmp.data = nullptr;
}

int col_array::equals(const col_array *other) const
{
    if (!other || other->count != count)
        return 0;
    for (unsigned int i = 0; i < count; ++i)
        if (data[i] != other->data[i])
            return 0;
    return 1;
}

void col_array::forEach(col_function fn, void *key, col_predicate pred) const
{
    for (unsigned int i = 0; i < count; ++i)
        if (!pred || pred(data[i], key))
            fn(data[i]);
}

// As with the list, the result is a single shared static array, refilled by the next call on any
// col_array.
col_array *col_array::select(void *key, col_predicate pred) const
{
    static col_array *selected = new col_array(0);
    selected->clear();
    for (unsigned int i = 0; i < count; ++i)
        if (pred(data[i], key))
            selected->append(data[i]);
    return selected;
}
