/*
 * Registers the two test classes under their names during static initialization, and deletes
 * whatever joined the object list during a guard's lifetime by comparing it with a copy taken at
 * construction.
 */
#include "test_classes.h"

storableClass TestNode::record("test.node", TestNode::create);
storableClass TestOther::record("test.other", TestOther::create);

LiveObjectGuard::LiveObjectGuard() : before_(*storable_objects) {}

LiveObjectGuard::~LiveObjectGuard()
{
    // Victims are gathered first, because each delete takes its object out of the list being
    // walked.
    col_list victims(0);
    col_node *node = storable_objects->first;
    for (int i = 0; i < storable_objects->count; ++i, node = node->next)
        if (before_.indexOf(node->data) < 0)
            victims.append(node->data);
    node = victims.first;
    for (int i = 0; i < victims.count; ++i, node = node->next)
        delete static_cast<storable *>(node->data);
    storable_id_base = 0;
}
