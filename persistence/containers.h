// The two containers of untyped pointers that carry every collection of the
// suite: the circular list col_list and the growable array col_array.  Neither
// owns what it holds.  Both keep a cursor that lookups move and that users step
// to walk the container; their fields are public for that reason.
#ifndef QUENDAL_CONTAINERS_H
#define QUENDAL_CONTAINERS_H

// Comparison of two elements: negative, zero or positive.
typedef int (*col_compare)(const void *a, const void *b);
// Per-element function and predicate (element, key) of the forEach/select forms.
typedef void (*col_function)(void *data);
typedef int (*col_predicate)(void *data, void *key);

// Compares two records whose first field is a C string pointer, byte by byte
// as unsigned bytes: -1, 0 or 1.
int compare_by_name(const void *a, const void *b);

struct col_node {
    col_node *next;
    col_node *prev;
    void *data;
};

class col_list {
public:
    col_node *first;
    col_node *cursor;
    int count;

    explicit col_list(int size = 0);
    col_list(const col_list &other);
    col_list &operator=(const col_list &other);
    virtual ~col_list();

    col_node *insertAfter(void *data, col_node *node);
    col_node *insertBefore(void *data, col_node *node);
    col_node *insertNext(void *data, int n);
    col_node *insertPrev(void *data, int n);
    col_node *insertSorted(void *data, col_compare cmp);
    void insertListBefore(const col_list *other, col_node *node);
    void insertListNext(const col_list *other, int n);
    void insertListPrev(const col_list *other, int n);
    void appendList(const col_list *other);
    void assign(const col_list *other);

    void *removeNode(col_node *node);
    void deleteNode(col_node *node);
    void *remove(void *data);
    void *removeNext(int n);
    void *removePrev(int n);
    void removeIf(void *key, col_predicate pred);
    void clear();

    void *replaceCurrent(void *data);
    void *replaceAt(void *data, int index);
    void *replaceFirst(void *data);
    void *replaceLast(void *data);
    void *replaceNext(void *data, int n);
    void *replacePrev(void *data, int n);

    void *getNext(int n = 0) const;
    void *getPrev(int n = 0) const;
    col_node *nodeAt(int index) const;
    col_node *findNode(void *data) const;
    int seek(void *data);
    int indexOf(void *data) const;
    int findNext(const void *key, col_compare cmp);

    void sort(col_compare cmp);
    void swap(col_list &other);
    // Moves the nodes from from to to (to reached from from by next, before
    // the list's first again) to the end of the list, in their order.
    void moveToEnd(col_node *from, col_node *to);
    // Moves every node of other to the end of the list, in their order,
    // without copying (appendList then clear, in one step): other is left
    // empty.  An empty list takes other's cursor as well.
    void takeAll(col_list *other);
    int equals(const col_list *other) const;
    void forEach(col_function fn, void *key = nullptr, col_predicate pred = nullptr) const;
    // A list kept by the function (emptied at each call) with the elements
    // for which pred is non-zero, in order from first.
    col_list *select(void *key, col_predicate pred) const;

    col_node *last() const { return first ? first->prev : nullptr; }
    // Appends data after the last node.
    col_node *append(void *data) { return insertAfter(data, last()); }

private:
    col_node *stepFrom(col_node *node, int n) const;
};

class col_array {
public:
    void **data;
    void **cursor;
    unsigned int count;
    int capacity;
    bool shrink;

    explicit col_array(int size = 0);
    col_array(const col_array &other) = delete;
    col_array &operator=(const col_array &other) = delete;
    virtual ~col_array();

    void resize(unsigned int n);
    void clear();
    void insertAt(void *element, void **slot);
    void insertSorted(void *element, col_compare cmp);
    void insertArray(const col_array *other, void **slot);
    int bsearch(const void *key, col_compare cmp);
    void assign(const col_array *other);
    void *removeAt(void **slot);
    void deleteAt(void **slot);
    void removeIf(void *key, col_predicate pred);
    void sort(col_compare cmp);

    void *replaceCurrent(void *element);
    void *replaceAt(void *element, int index);
    void *replaceFirst(void *element);
    void *replaceLast(void *element);
    void *replaceNext(void *element, int n);
    void *replacePrev(void *element, int n);

    int findNext(const void *key, col_compare cmp);
    int indexOf(void *element) const;
    void **findSlot(void *element) const;
    int seek(void *element);
    void swap(col_array &other);
    int equals(const col_array *other) const;
    void forEach(col_function fn, void *key = nullptr, col_predicate pred = nullptr) const;
    col_array *select(void *key, col_predicate pred) const;

    void append(void *element) { insertAt(element, data + count); }
    void *at(int index) const;   // element at index modulo count; null when empty
    int cursorIndex() const { return cursor ? static_cast<int>(cursor - data) : -1; }

private:
    // Binary search of the inclusive range; the candidate slot index (may be
    // -1) and whether it compared equal.
    int searchCandidate(const void *key, col_compare cmp, bool &equal) const;
};

#endif
