// The chains of one DXF import, held compactly from their reading to their
// joining.  A drawing's entities come as hundreds of thousands of short
// chains (a LINE is two points); held as a point3d_array each, with its
// object and its heap block, they would take a third more than their points.
// Here their points lie in blocks of the store's own, with a few
// numbers a chain beside them; the chains are joined on those, and only the
// chains left after the joining become point3d_array objects, made one by
// one while each block is given back once every chain in it has been used.
//
// The joining and cleaning are those of the import filter: in list order, a
// chain takes the first other open chain one of whose ends lies within 0.25
// of one of its ends (point3d_array::joinNearestEnds), again and again; then
// each chain drops the points nearer than 0.002 to the last point kept.
#ifndef QUENDAL_DXF_CHAIN_STORE_H
#define QUENDAL_DXF_CHAIN_STORE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "containers.h"
#include "geometry.h"

class dxf_chain_store {
public:
    dxf_chain_store() = default;
    ~dxf_chain_store();
    dxf_chain_store(const dxf_chain_store &) = delete;
    dxf_chain_store &operator=(const dxf_chain_store &) = delete;

    // Appends a chain: a copy of its count points, and its kind tag.
    void add(const point3d *points, int count, int kind);
    // The chains added and not yet joined.
    size_t size() const { return chains_; }
    // Joins and cleans the chains, appending each chain left to list as a
    // new point3d_array (owned by the list's user), in list order.  The
    // store is empty afterwards.
    void join_into(col_list *list);
    // Forgets every chain.
    void clear();

    // For tests: called before each block is mapped; throwing std::bad_alloc
    // there stands for a mapping the system refused.
    static void (*before_mapping)();

private:
    struct block;

    // Where a chain lies: its block, and its place in the block's lists.
    size_t block_of(uint32_t chain) const;
    int count_of(size_t b, uint32_t local) const;
    const point3d &point_at(uint64_t place) const;
    void release(size_t b);
    void join();
    void make_chains(col_list *list);

    // A store's first block is small and each next one twice the last, up
    // to a full block: an import keeps a store per layer, and thousands of
    // layers of a few chains each must not take a full block each.
    static constexpr size_t first_block_bytes = 8192;

    std::vector<block *> blocks_;
    uint32_t chains_ = 0;
    size_t next_block_bytes_ = first_block_bytes;
};

#endif
