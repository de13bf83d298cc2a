// Small persistent classes used by the persistence tests.
#ifndef QUENDAL_TEST_CLASSES_H
#define QUENDAL_TEST_CLASSES_H

#include <string>

#include "storable.h"

class TestNode : public storable {
public:
    static storableClass record;
    static storable *create() { return new TestNode; }

    int number = 0;
    double value = 0;
    bool flag = false;
    std::string text;
    point3d position;
    TestNode *next = nullptr;
    int restored = 0;
    int after_restore_calls = 0;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override
    {
        storable_attr_list *list = new storable_attr_list;
        list->addInt("number", number);
        list->addDouble("value", value);
        list->addBool("flag", flag);
        list->addString("text", text.c_str());
        list->addPoint3d("position", position);
        list->addPointer("next", next);
        return list;
    }
    void load(storable_attr_list *list) override
    {
        list->getInt("number", number);
        list->getDouble("value", value);
        list->getBool("flag", flag);
        list->getString("text", text);
        list->getPoint3d("position", position);
        list->getPointer("next", &next);
    }
    void restorePointers() override { restored = storable::resolvePointer(&next); }
    void afterRestore() override { ++after_restore_calls; }
};

// A class of its own, to check that pointers are checked for their class.
class TestOther : public storable {
public:
    static storableClass record;
    static storable *create() { return new TestOther; }
    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override { return nullptr; }
    void load(storable_attr_list *) override {}
};

// Deletes every object that a test left alive, except those alive before it.
class LiveObjectGuard {
public:
    LiveObjectGuard();
    ~LiveObjectGuard();

private:
    col_list before_;
};

#endif
