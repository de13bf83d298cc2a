// The material-use summary over a small model of three parts in two
// materials: rows in name order, shared materials summed, pieces with
// parity counted, the parts' cached consumption refreshed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cam_model.h"
#include "cam_part.h"
#include "material_use.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

// A closed counter-clockwise square without a repeated end point.
VPolyline *square(double side)
{
    point3d p[4] = {{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}};
    VPolyline *line = new VPolyline(0, 4, p);
    line->flags |= LINE_CLOSED;
    return line;
}

class MaterialUses : public ::testing::Test {
protected:
    VCAMModel *model = nullptr;

    void SetUp() override
    {
        if (!prefs)
            prefs = new VPrefs;
        model = new VCAMModel;
    }
    void TearDown() override { delete model; }

    // A part of one square outline of `side` mm, of the material, with its
    // multiplicity and parity.
    VCAMPart *add_part(const char *material, double side, double mult, bool parity)
    {
        VCAMPart *part = VCAMPart::newPart();
        free(part->part->type);
        part->part->type = material ? strdup(material) : nullptr;
        part->part->mult = mult;
        part->part->parity = parity;
        part->base_spart->lines.append(square(side));
        part->base_spart->markLargestOutline();
        model->addPart(part);
        return part;
    }
};

const MaterialUse &use_at(const col_list &uses, int i)
{
    return *static_cast<const MaterialUse *>(uses.nodeAt(i)->data);
}

TEST_F(MaterialUses, RowsByNameWithSharedMaterialsSummed)
{
    // "Suede" comes first in the model but last by name.
    VCAMPart *suede = add_part("Suede", 50, 1, false);      // 2500 mm², 1 piece
    VCAMPart *leather1 = add_part("Leather", 100, 2, true);  // 10000 mm², 4 pieces
    VCAMPart *leather2 = add_part("Leather", 20, 3, false);  // 400 mm², 3 pieces
    for (VCAMPart *p : {suede, leather1, leather2})
        p->cached_consumption = 12345;  // stale

    col_list uses = material_uses(model);
    ASSERT_EQ(uses.count, 2);
    EXPECT_STREQ(use_at(uses, 0).name, "Leather");
    EXPECT_STREQ(use_at(uses, 1).name, "Suede");
    // The name is the part's own text, not a copy.
    EXPECT_TRUE(use_at(uses, 0).name == leather1->part->type || use_at(uses, 0).name == leather2->part->type);

    EXPECT_DOUBLE_EQ(use_at(uses, 0).area, 10000 * 4 + 400 * 3);
    EXPECT_DOUBLE_EQ(use_at(uses, 1).area, 2500);

    // Each part's consumption measured again and kept in the part.
    for (VCAMPart *p : {suede, leather1, leather2}) {
        EXPECT_NE(p->cached_consumption, 12345);
        EXPECT_DOUBLE_EQ(p->cached_consumption, p->base_spart->consumption());
        EXPECT_GT(p->cached_consumption, p->base_spart->area());
    }
    EXPECT_DOUBLE_EQ(use_at(uses, 0).consumption, 4 * leather1->cached_consumption + 3 * leather2->cached_consumption);
    EXPECT_DOUBLE_EQ(use_at(uses, 1).consumption, suede->cached_consumption);

    delete_material_uses(uses);
    EXPECT_EQ(uses.count, 0);
}

TEST_F(MaterialUses, PartsWithoutMaterialOrSizeOrPattern)
{
    // No material type: one row with the empty name summing those parts.
    add_part(nullptr, 10, 1, false);
    add_part(nullptr, 10, 1.5, true);  // 3 pieces
    // A part without its base size adds nothing, but still names its row.
    VCAMPart *bare = add_part("Lining", 10, 2, false);
    bare->base_spart = nullptr;
    // A part without VPart counts 0 pieces under "".
    VCAMPart *empty = new VCAMPart;
    model->cam_parts.append(empty);

    col_list uses = material_uses(model);
    ASSERT_EQ(uses.count, 2);
    EXPECT_STREQ(use_at(uses, 0).name, "");
    EXPECT_DOUBLE_EQ(use_at(uses, 0).area, 100 * 4);
    EXPECT_STREQ(use_at(uses, 1).name, "Lining");
    EXPECT_DOUBLE_EQ(use_at(uses, 1).area, 0);
    EXPECT_DOUBLE_EQ(use_at(uses, 1).consumption, 0);
    EXPECT_DOUBLE_EQ(bare->cached_consumption, 0);
    delete_material_uses(uses);
}

TEST(MaterialUsesOfNothing, NullModelGivesAnEmptyList)
{
    col_list uses = material_uses(nullptr);
    EXPECT_EQ(uses.count, 0);
}

}  // namespace
