// The compact store of an import's chains against the joining as it is
// defined on point3d_array lists: in list order, a chain takes the first
// other open chain one of whose ends lies within 0.25 of one of its ends,
// again and again; then points nearer than 0.002 to the last kept go.
// Drawings of pieces shuffled and turned, with gaps on both sides of the
// limit, heights, single points and empty chains, enough points for many
// blocks and one chain longer than a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dxf_chain_store.h"

namespace {

const double kPi = 3.14159265358979323846;

struct chain {
    std::vector<point3d> points;
    int kind = 0;
};

// The joining written plainly over the whole list.
std::vector<chain> joined_plainly(const std::vector<chain> &in)
{
    std::vector<point3d_array *> chains;
    for (const chain &c : in)
        chains.push_back(new point3d_array(static_cast<int>(c.points.size()), c.points.data(), c.kind));
    auto open = [&](size_t i) {
        point3d_array *c = chains[i];
        return c && c->count > 1 && !points_equal(c->points[0], c->points[c->count - 1]);
    };
    auto near = [](const point3d &a, const point3d &b) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) <= 0.25 * 0.25;
    };
    for (size_t q = 0; q < chains.size(); ++q) {
        bool joined = true;
        while (joined && open(q)) {
            joined = false;
            point3d_array *Q = chains[q];
            for (size_t s = 0; s < chains.size() && !joined; ++s) {
                if (s == q || !open(s))
                    continue;
                point3d_array *S = chains[s];
                const point3d &q0 = Q->points[0], &q1 = Q->points[Q->count - 1];
                const point3d &s0 = S->points[0], &s1 = S->points[S->count - 1];
                if ((near(q0, s0) || near(q0, s1) || near(q1, s0) || near(q1, s1)) && Q->joinNearestEnds(*S, 0.25)) {
                    delete S;
                    chains[s] = nullptr;
                    joined = true;
                }
            }
        }
    }
    std::vector<chain> out;
    for (point3d_array *c : chains) {
        if (!c)
            continue;
        chain kept;
        kept.kind = c->kind;
        for (int i = 0; i < c->count; ++i)
            if (kept.points.empty() || length3(c->points[i] - kept.points.back()) >= 0.002)
                kept.points.push_back(c->points[i]);
        out.push_back(kept);
        delete c;
    }
    return out;
}

std::vector<chain> joined_in_store(const std::vector<chain> &in)
{
    dxf_chain_store store;
    for (const chain &c : in)
        store.add(c.points.data(), static_cast<int>(c.points.size()), c.kind);
    EXPECT_EQ(store.size(), in.size());
    col_list list(0);
    store.join_into(&list);
    EXPECT_EQ(store.size(), 0u);
    std::vector<chain> out;
    while (list.count > 0) {
        auto *c = static_cast<point3d_array *>(list.removeNode(list.first));
        out.push_back({std::vector<point3d>(c->points, c->points + c->count), c->kind});
        delete c;
    }
    return out;
}

bool same_points(const std::vector<point3d> &a, const std::vector<point3d> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const point3d &p, const point3d &q) {
               return p.x == q.x && p.y == q.y && p.z == q.z;
           });
}

// Outlines cut into pieces of up to longest segments, each piece maybe turned round,
// some joints opened by a gap, the pieces shuffled among strays.
std::vector<chain> drawing(unsigned seed, int outlines, int segments, int longest, bool heights)
{
    std::mt19937 random(seed);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    const double gaps[] = {0, 0, 0, 0, 0, 0, 1e-7, 0.0019, 0.1, 0.2, 0.2499, 0.2501, 0.3};
    std::vector<chain> pieces;
    for (int o = 0; o < outlines; ++o) {
        double cx = uniform(0, 2000), cy = uniform(0, 2000), r = uniform(2, 60);
        std::vector<point3d> ring;
        for (int i = 0; i <= segments; ++i) {
            double a = 2 * kPi * i / segments;
            double z = heights && random() % 7 == 0 ? 0.2 : 0;
            ring.push_back(point3d(cx + r * std::cos(a), cy + r * std::sin(a), z));
        }
        ring.back() = ring.front();
        for (size_t i = 0; i + 1 < ring.size();) {
            size_t n = 1 + random() % longest;
            chain piece;
            piece.kind = static_cast<int>(random() % 11);
            for (size_t k = i; k <= std::min(i + n, ring.size() - 1); ++k)
                piece.points.push_back(ring[k]);
            i += n;
            piece.points.front().x += gaps[random() % (sizeof gaps / sizeof gaps[0])];
            if (random() % 2)
                std::reverse(piece.points.begin(), piece.points.end());
            pieces.push_back(piece);
        }
    }
    for (int k = 0; k < outlines * 3; ++k) {
        chain stray;
        stray.kind = 1;
        int n = static_cast<int>(random() % 3);  // empty, a point, a short line
        double x = uniform(0, 2000), y = uniform(0, 2000);
        for (int i = 0; i < n; ++i)
            stray.points.push_back(point3d(x + 0.1 * i, y, 0));
        pieces.push_back(stray);
    }
    std::shuffle(pieces.begin(), pieces.end(), random);
    return pieces;
}

void expect_same_joining(const std::vector<chain> &in)
{
    std::vector<chain> plain = joined_plainly(in), stored = joined_in_store(in);
    ASSERT_EQ(stored.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(stored[i].kind, plain[i].kind) << "chain " << i;
        EXPECT_TRUE(same_points(stored[i].points, plain[i].points))
            << "chain " << i << ": " << stored[i].points.size() << " points against " << plain[i].points.size();
    }
}

}  // namespace

TEST(DxfChainStore, JoinsAsTheListDoes)
{
    struct drawing_case {
        unsigned seed;
        int outlines, segments, longest;
        bool heights;
    } cases[] = {
        {1, 40, 24, 4, false},
        {2, 30, 60, 4, true},
        {3, 5, 400, 3, false},  // long chains, many joins each
        {4, 100, 1000, 40, false},  // 100,000 points: several blocks
        {5, 200, 12, 2, true},
    };
    for (const drawing_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        expect_same_joining(drawing(c.seed, c.outlines, c.segments, c.longest, c.heights));
    }
}

TEST(DxfChainStore, AChainLongerThanABlockAmongShortOnes)
{
    // 100,000 points in one chain, then the rest of its outline in two
    // pieces, one of them turned: the long chain is made whole from blocks
    // of its own and of the pieces around it.
    std::vector<chain> in(4);
    for (int i = 0; i <= 100000; ++i)
        in[1].points.push_back(point3d(i * 0.01, 0, 0));
    in[0].points = {point3d(0, 5, 0), point3d(0, 0, 0)};
    in[2].points = {point3d(1000, 5, 0), point3d(1000, 0, 0)};
    in[3].points = {point3d(0, 5, 0), point3d(1000, 5, 0)};
    in[1].kind = 3;
    expect_same_joining(in);
    std::vector<chain> out = joined_in_store(in);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].points.size(), 100004u);
    EXPECT_TRUE(points_equal(out[0].points.front(), out[0].points.back())) << "the outline closes";
}

TEST(DxfChainStore, EmptyAndUsedAgain)
{
    dxf_chain_store store;
    col_list list(0);
    store.join_into(&list);
    EXPECT_EQ(list.count, 0);
    // Chains added after a joining, or after a clear, are joined afresh.
    point3d line[2] = {point3d(0, 0, 0), point3d(1, 0, 0)};
    store.add(line, 2, 2);
    store.clear();
    store.add(line, 2, 2);
    store.add(nullptr, 0, 7);
    store.join_into(&list);
    ASSERT_EQ(list.count, 2);
    auto *first = static_cast<point3d_array *>(list.first->data);
    auto *second = static_cast<point3d_array *>(list.first->next->data);
    EXPECT_EQ(first->count, 2);
    EXPECT_EQ(first->kind, 2);
    EXPECT_EQ(second->count, 0);
    EXPECT_EQ(second->kind, 7);
    delete first;
    delete second;
}
