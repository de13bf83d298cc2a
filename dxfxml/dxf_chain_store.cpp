#include "dxf_chain_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace {

// The points a full block holds; a longer chain has a block of its own.
const uint32_t kBlockPoints = 65536;
// In a chain's next_taken: not taken by another chain, and the end of a list
// of chains taken.
const uint32_t kHolder = 0xFFFFFFFFu;
const uint32_t kEnd = 0xFFFFFFFEu;

const double kJoinGap = 0.25;
const double kCloseGap = 0.002;

bool plane_near(const point3d &a, const point3d &b, double d)
{
    double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= d * d;
}

// A place in the store: a block and a point in it.
uint64_t place_of(size_t block, uint32_t point)
{
    return static_cast<uint64_t>(block) << 32 | point;
}

// Chain ends on a grid of 0.25 mm cells, so that joining looks only at the
// chains whose ends lie near: one vector of the ends the chains start
// with, sorted by cell (8 bytes an end: a cell's key is a 32-bit hash, and
// chains of another cell that share it are only looked at in vain).
// A join puts two chains' far ends together, so the ends of a chain grown
// by joins are always ends it or the chains it took started with: those
// are found through the chain each taken chain went into.
struct end_grid {
    std::vector<std::pair<uint32_t, uint32_t>> ends;
    std::vector<uint32_t> owner;  // by chain: itself, or the chain it was joined into

    explicit end_grid(uint32_t chains) : owner(chains)
    {
        for (uint32_t i = 0; i < chains; ++i)
            owner[i] = i;
    }
    static long long cell(double v)
    {
        double c = std::floor(v / 0.25);
        if (!(c > -1e15 && c < 1e15))
            return 0;
        return static_cast<long long>(c);
    }
    static uint32_t key(long long x, long long y)
    {
        unsigned long long h = static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ull ^
                               static_cast<unsigned long long>(y) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(h);
    }
    // Every end is added before the ends are sorted and looked up.
    void add(const point3d &p, uint32_t id) { ends.emplace_back(key(cell(p.x), cell(p.y)), id); }
    void sort() { std::sort(ends.begin(), ends.end()); }
    // The chain now holding what chain id started with.
    uint32_t holder(uint32_t id)
    {
        uint32_t root = id;
        while (owner[root] != root)
            root = owner[root];
        while (owner[id] != root) {
            uint32_t next = owner[id];
            owner[id] = root;
            id = next;
        }
        return root;
    }
    void joined(uint32_t taken, uint32_t into) { owner[taken] = into; }
    // The chains with an end in the cell of p or around it (or that once
    // had one there; some more than once).
    void near(const point3d &p, std::vector<uint32_t> &out)
    {
        long long cx = cell(p.x), cy = cell(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                uint32_t k = key(cx + dx, cy + dy);
                auto at = std::lower_bound(ends.begin(), ends.end(), std::make_pair(k, uint32_t(0)));
                for (; at != ends.end() && at->first == k; ++at)
                    out.push_back(holder(at->second));
            }
    }
};

// The ends of a chain that took others, once its turn is over.
struct grown_ends {
    uint32_t chain;
    uint64_t first, last;
};

// Puts other (a chain taken) to points (the chain that took it) as
// point3d_array::joinNearestEnds does for the pairing it found.
void put_together(std::vector<point3d> &points, const std::vector<point3d> &other, int pairing, bool skip)
{
    auto rest = other.begin() + (skip ? 1 : 0);
    switch (pairing) {
    case 0:  // this reversed, then other
        std::reverse(points.begin(), points.end());
        points.insert(points.end(), rest, other.end());
        break;
    case 1:  // this, then other
        points.insert(points.end(), rest, other.end());
        break;
    case 2:  // other, then this
        if (skip)
            points.erase(points.begin());
        points.insert(points.begin(), other.begin(), other.end());
        break;
    default:  // other, then this reversed
        std::reverse(points.begin(), points.end());
        if (skip)
            points.erase(points.begin());
        points.insert(points.begin(), other.begin(), other.end());
        break;
    }
}

}  // namespace

void (*dxf_chain_store::before_mapping)() = nullptr;

// A block: the points of consecutive chains, and what is known of each.
struct dxf_chain_store::block {
    point3d *points = nullptr;  // mapped for the block alone: given back whole
    size_t bytes = 0;
    uint32_t capacity = 0;
    uint32_t used = 0;
    uint32_t first_chain = 0;
    uint32_t live = 0;  // chains not yet made into the result
    bool released = false;
    // By chain: where its points start, its kind tag; once joined, the
    // first chain it took (kEnd: none) and the next chain taken by the one
    // that took it (kHolder: not taken).  How a chain taken is put to the
    // other is found again from their ends when the chains are made: they
    // are then the ends they were at the joining.
    std::vector<uint32_t> offsets;
    std::vector<int> kinds;
    std::vector<uint32_t> first_taken;
    std::vector<uint32_t> next_taken;
};

dxf_chain_store::~dxf_chain_store()
{
    clear();
}

void dxf_chain_store::add(const point3d *points, int count, int kind)
{
    uint32_t n = count > 0 && points ? static_cast<uint32_t>(count) : 0;
    if (chains_ >= kEnd)
        throw std::bad_alloc();
    block *b = blocks_.empty() ? nullptr : blocks_.back();
    if (!b || b->capacity - b->used < n) {
        auto fresh = std::make_unique<block>();
        // Whole pages, all of them used.
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t wanted = std::max(next_block_bytes_, static_cast<size_t>(n) * sizeof(point3d));
        fresh->bytes = (wanted + page - 1) / page * page;
        fresh->capacity = static_cast<uint32_t>(fresh->bytes / sizeof(point3d));
        blocks_.reserve(blocks_.size() + 1);  // a mapping made is always kept
        if (before_mapping)
            before_mapping();
        void *memory = mmap(nullptr, fresh->bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        next_block_bytes_ = std::min(2 * next_block_bytes_, kBlockPoints * sizeof(point3d));
        fresh->points = static_cast<point3d *>(memory);
        fresh->first_chain = chains_;
        blocks_.push_back(fresh.get());
        b = fresh.release();
    }
    std::copy(points, points + n, b->points + b->used);
    b->offsets.push_back(b->used);
    b->kinds.push_back(kind);
    b->used += n;
    ++chains_;
}

void dxf_chain_store::clear()
{
    for (size_t b = 0; b < blocks_.size(); ++b) {
        release(b);
        delete blocks_[b];
    }
    blocks_.clear();
    chains_ = 0;
    next_block_bytes_ = first_block_bytes;
}

void dxf_chain_store::join_into(col_list *list)
{
    join();
    make_chains(list);
    clear();
}

size_t dxf_chain_store::block_of(uint32_t chain) const
{
    auto after = std::upper_bound(blocks_.begin(), blocks_.end(), chain,
                                  [](uint32_t c, const block *b) { return c < b->first_chain; });
    return static_cast<size_t>(after - blocks_.begin()) - 1;
}

int dxf_chain_store::count_of(size_t b, uint32_t local) const
{
    const block &k = *blocks_[b];
    uint32_t end = local + 1 < k.offsets.size() ? k.offsets[local + 1] : k.used;
    return static_cast<int>(end - k.offsets[local]);
}

const point3d &dxf_chain_store::point_at(uint64_t place) const
{
    return blocks_[place >> 32]->points[place & 0xFFFFFFFFu];
}

void dxf_chain_store::release(size_t b)
{
    block &k = *blocks_[b];
    if (k.points)
        munmap(k.points, k.bytes);
    k.points = nullptr;
    k.released = true;
    std::vector<uint32_t>().swap(k.offsets);
    std::vector<int>().swap(k.kinds);
    std::vector<uint32_t>().swap(k.first_taken);
    std::vector<uint32_t>().swap(k.next_taken);
}

void dxf_chain_store::join()
{
    for (block *b : blocks_) {
        size_t n = b->offsets.size();
        b->first_taken.assign(n, kEnd);
        b->next_taken.assign(n, kHolder);
        b->live = static_cast<uint32_t>(n);
    }
    // The ends a chain started with; false when it has fewer than two points.
    auto original_ends = [this](uint32_t chain, uint64_t &first, uint64_t &last) {
        size_t b = block_of(chain);
        uint32_t local = chain - blocks_[b]->first_chain;
        int count = count_of(b, local);
        if (count < 2)
            return false;
        first = place_of(b, blocks_[b]->offsets[local]);
        last = first + static_cast<uint64_t>(count - 1);
        return true;
    };
    auto record = [this](uint32_t chain) -> std::pair<block *, uint32_t> {
        block *b = blocks_[block_of(chain)];
        return {b, chain - b->first_chain};
    };

    end_grid grid(chains_);
    size_t open_chains = 0;
    uint64_t first = 0, last = 0;
    for (uint32_t c = 0; c < chains_; ++c)
        open_chains += original_ends(c, first, last) && !points_equal(point_at(first), point_at(last));
    grid.ends.reserve(2 * open_chains);
    for (uint32_t c = 0; c < chains_; ++c)
        if (original_ends(c, first, last) && !points_equal(point_at(first), point_at(last))) {
            grid.add(point_at(first), c);
            grid.add(point_at(last), c);
        }
    grid.sort();

    // The chains whose turn is over and that took others, by chain.
    std::vector<grown_ends> grown;
    std::vector<uint32_t> candidates;
    for (uint32_t q = 0; q < chains_; ++q) {
        auto [qb, ql] = record(q);
        uint64_t q_first = 0, q_last = 0;
        if (qb->next_taken[ql] != kHolder || !original_ends(q, q_first, q_last))
            continue;
        // The ends of a chain still open: not taken, two points or more,
        // ends apart.
        auto open_ends = [&](uint32_t s, uint64_t &s_first, uint64_t &s_last) {
            auto [sb, sl] = record(s);
            if (sb->next_taken[sl] != kHolder)
                return false;
            auto at = s < q ? std::lower_bound(grown.begin(), grown.end(), s,
                                               [](const grown_ends &g, uint32_t c) { return g.chain < c; })
                            : grown.end();
            if (at != grown.end() && at->chain == s) {
                s_first = at->first;
                s_last = at->last;
            } else if (!original_ends(s, s_first, s_last)) {
                return false;
            }
            return !points_equal(point_at(s_first), point_at(s_last));
        };
        uint32_t tail = kEnd;
        bool joined = true;
        while (joined && !points_equal(point_at(q_first), point_at(q_last))) {
            joined = false;
            candidates.clear();
            grid.near(point_at(q_first), candidates);
            grid.near(point_at(q_last), candidates);
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            for (uint32_t s : candidates) {
                uint64_t s_first = 0, s_last = 0;
                if (s == q || !open_ends(s, s_first, s_last))
                    continue;
                const point3d &q0 = point_at(q_first), &q1 = point_at(q_last);
                const point3d &s0 = point_at(s_first), &s1 = point_at(s_last);
                if (!(plane_near(q0, s0, kJoinGap) || plane_near(q0, s1, kJoinGap) || plane_near(q1, s0, kJoinGap) ||
                      plane_near(q1, s1, kJoinGap)))
                    continue;
                bool skip = false;
                int pairing = nearest_ends_pairing(q0, q1, s0, s1, kJoinGap, &skip);
                if (pairing < 0)
                    continue;
                auto [sb, sl] = record(s);
                sb->next_taken[sl] = kEnd;
                if (tail == kEnd) {
                    qb->first_taken[ql] = s;
                } else {
                    auto [tb, tl] = record(tail);
                    tb->next_taken[tl] = s;
                }
                tail = s;
                uint64_t was_first = q_first, was_last = q_last;
                switch (pairing) {
                case 0:
                    q_first = was_last;
                    q_last = s_last;
                    break;
                case 1:
                    q_last = s_last;
                    break;
                case 2:
                    q_first = s_first;
                    break;
                default:
                    q_first = s_first;
                    q_last = was_first;
                    break;
                }
                grid.joined(s, q);
                joined = true;
                break;
            }
        }
        if (tail != kEnd)
            grown.push_back({q, q_first, q_last});
    }
}

void dxf_chain_store::make_chains(col_list *list)
{
    // A chain is made by putting to its points those of each chain it took,
    // in turn; a chain taken may have taken others before: a stack of the
    // chains being made, each with the next chain it took to put to it.
    struct frame {
        uint32_t chain = 0;
        uint32_t next = kEnd;
        std::vector<point3d> points;
    };
    std::vector<frame> stack;
    std::vector<size_t> touched;
    size_t depth = 0;
    auto push = [&](uint32_t chain) {
        size_t b = block_of(chain);
        block &k = *blocks_[b];
        uint32_t local = chain - k.first_chain;
        if (stack.size() <= depth)
            stack.emplace_back();
        frame &f = stack[depth++];
        f.chain = chain;
        f.next = k.first_taken[local];
        const point3d *points = k.points + k.offsets[local];
        f.points.assign(points, points + count_of(b, local));
        --k.live;
        touched.push_back(b);
    };
    for (size_t b = 0; b < blocks_.size(); ++b) {
        for (uint32_t local = 0; !blocks_[b]->released && local < blocks_[b]->offsets.size(); ++local) {
            if (blocks_[b]->next_taken[local] != kHolder)
                continue;
            uint32_t chain = blocks_[b]->first_chain + local;
            depth = 0;
            push(chain);
            while (depth > 1 || stack[0].next != kEnd) {
                uint32_t next = stack[depth - 1].next;
                if (next != kEnd) {
                    push(next);
                    continue;
                }
                // The chain on top is whole: put it to the chain that took it.
                frame &taken = stack[depth - 1];
                block &k = *blocks_[block_of(taken.chain)];
                uint32_t local_taken = taken.chain - k.first_chain;
                frame &into = stack[depth - 2];
                // The chains are as they were when one took the other: the
                // same ends, the same pairing.
                bool skip = false;
                int pairing = nearest_ends_pairing(into.points.front(), into.points.back(), taken.points.front(),
                                                   taken.points.back(), kJoinGap, &skip);
                put_together(into.points, taken.points, pairing, skip);
                into.next = k.next_taken[local_taken];
                --depth;
            }
            std::vector<point3d> &points = stack[0].points;
            if (points.size() > 1) {
                size_t kept = 1;
                for (size_t i = 1; i < points.size(); ++i)
                    if (length3(points[i] - points[kept - 1]) >= kCloseGap)
                        points[kept++] = points[i];
                points.resize(kept);
            }
            auto made = std::make_unique<point3d_array>(static_cast<int>(points.size()), points.data(),
                                                        blocks_[b]->kinds[local]);
            list->append(made.get());
            made.release();
            for (size_t t : touched)
                if (blocks_[t]->live == 0 && !blocks_[t]->released)
                    release(t);
            touched.clear();
        }
    }
}
