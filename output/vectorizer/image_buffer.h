// Buffers for whole images.  A page of several megabytes is touched for
// the first time only once it is asked for in large pages, where the
// system offers them: an image of an A3 scan then costs a handful of page
// faults instead of thousands.
#ifndef QUENDAL_OUTPUT_IMAGE_BUFFER_H
#define QUENDAL_OUTPUT_IMAGE_BUFFER_H

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <vector>

template <class T>
struct large_page_allocator {
    using value_type = T;
    static constexpr size_t large = size_t(4) << 20;
    static constexpr size_t page = size_t(2) << 20;

    large_page_allocator() = default;
    template <class U>
    large_page_allocator(const large_page_allocator<U> &)
    {
    }

    T *allocate(size_t n)
    {
        if (n > static_cast<size_t>(-1) / sizeof(T) - page)
            throw std::bad_alloc();
        size_t bytes = n * sizeof(T);
        if (bytes < large)
            return static_cast<T *>(::operator new(bytes));
        size_t rounded = (bytes + page - 1) / page * page;
        void *p = ::operator new(rounded, std::align_val_t(page));
#ifdef MADV_HUGEPAGE
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n)
    {
        if (n * sizeof(T) < large)
            ::operator delete(p);
        else
            ::operator delete(p, std::align_val_t(page));
    }
};

template <class T, class U>
bool operator==(const large_page_allocator<T> &, const large_page_allocator<U> &)
{
    return true;
}
template <class T, class U>
bool operator!=(const large_page_allocator<T> &, const large_page_allocator<U> &)
{
    return false;
}

// A grey image: one byte a pixel, rows top first.
using image_bytes = std::vector<unsigned char, large_page_allocator<unsigned char>>;

#endif
