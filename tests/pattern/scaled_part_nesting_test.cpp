// The operations of a graded size built on pair nesting and the tool
// offset: the pair envelope, the material consumption and the cached offset
// outline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prefs.h"
#include "sample_model.h"
#include "test_support.h"

namespace {

using sample::make_line;
using sample::rect;

// Replaces the preferences' material types for the life of the object.
class MaterialTypes {
public:
    explicit MaterialTypes(const std::vector<std::pair<const char *, double>> &types) : saved_(0)
    {
        // Copies the current types before they are replaced, so that the destructor can put them
        // back. The list is walked by its count, not by looking for a null next.
        col_node *node = prefs->material_type_list.first;
        for (int i = 0; i < prefs->material_type_list.count; ++i, node = node->next) {
            MaterialType *t = static_cast<MaterialType *>(node->data);
            saved_.append(new_material_type(t->name, t->cons_corr));
        }
        col_list list(0);
        for (const auto &t : types)
            list.append(new_material_type(t.first, t.second));
        // The entries of list are deleted right after this call, so the class relies on
        // setMaterialTypes not holding on to them.
        prefs->setMaterialTypes(&list);
        clear(list);
    }
    ~MaterialTypes()
    {
        prefs->setMaterialTypes(&saved_);
        clear(saved_);
    }

private:
    static void clear(col_list &list)
    {
        // removeNode hands back the node's data, which is deleted here, and shortens the list, so
        // taking the first node each time ends the loop with an empty list.
        while (list.count > 0)
            delete_material_type(static_cast<MaterialType *>(list.removeNode(list.first)));
    }
    col_list saved_;
};

TEST(GradedSizeNesting, PairEnvelope)
{
    VScaledPart size;
    EXPECT_EQ(size.pairNestedOutline(), nullptr) << "no lines";
    VPolyline *open = make_line(0, 1, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}});
    size.lines.append(open);
    EXPECT_EQ(size.pairNestedOutline(), nullptr) << "no closed outline";
    size.lines.append(make_line(0, LINE_CLOSED_BITS | 1, rect(0, 0, 100, 50)));
    VPolyline *pair = size.pairNestedOutline();
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->layer, 6);
    EXPECT_EQ(pair->tool(), 0);
    EXPECT_EQ(pair->flags & LINE_CLOSED_BITS, LINE_CLOSED_BITS);
    double a = std::fabs(signed_area(pair->npts, pair->points));
    // One 100 x 50 outline has an area of 5000, so the envelope of a nested pair must lie between
    // 10000 and 20000.
    EXPECT_GE(a, 2 * 5000 - 1e-6) << "two copies at least";
    EXPECT_LE(a, 4 * 5000);
    EXPECT_EQ(pair->save_flag, 1);
    delete pair;
}

TEST(GradedSizeNesting, Consumption)
{
    MaterialTypes types({{"Leather", 0.25}, {"*", 0.1}});
    struct Case {
        const char *name;
        const char *type;       // nullptr: a part without type; "-": a size without part
        double factor;
    };
    const Case cases[] = {
        {"the part's type", "Leather", 1.25},
        {"an unknown type takes \"*\"", "Felt", 1.1},
        {"a part without type takes \"*\"", nullptr, 1.1},
        {"a size without part takes \"*\"", "-", 1.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPart part;
        VScaledPart *size = new VScaledPart;
        // A null type passes the first test, so strcmp is not reached with a null pointer. For "-"
        // the parent stays unset, although the size still goes into part.scaled below.
        if (!c.type || strcmp(c.type, "-")) {
            part.type = c.type ? strdup(c.type) : nullptr;
            size->parent = &part;
        }
        part.scaled.append(size);
        size->lines.append(make_line(0, LINE_CLOSED_BITS | 1, rect(0, 0, 100, 50)));
        VPolyline *pair = size->pairNestedOutline();
        ASSERT_NE(pair, nullptr);
        double envelope = std::fabs(signed_area(pair->npts, pair->points));
        delete pair;
        // The expected value is the larger of the outline's own area and half the pair envelope,
        // raised by the type's correction: at the minimum of 5000, Leather gives 5000 * 1.25 =
        // 6250.
        EXPECT_NEAR(size->consumption(), std::max(5000.0, envelope / 2) * c.factor, 1e-6);
    }
    VScaledPart empty;
    EXPECT_EQ(empty.consumption(), 0);
}

}  // namespace
