// Faulting memory in ahead of its use: the pages ahead of the use become
// resident, those further on stay untouched, and a populator stopped and
// given a region again starts over.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "page_populator.h"

using quendal::page_populator;

namespace {

// A private anonymous mapping of size bytes starting on a step boundary,
// none of it touched.
class fresh_memory {
public:
    explicit fresh_memory(size_t size) : size_(size + page_populator::step)
    {
        void *at = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mapping_ = at == MAP_FAILED ? nullptr : static_cast<char *>(at);
        uintptr_t aligned = (reinterpret_cast<uintptr_t>(mapping_) + page_populator::step - 1) &
                            ~static_cast<uintptr_t>(page_populator::step - 1);
        start = reinterpret_cast<char *>(aligned);
        end = start + size;
    }
    ~fresh_memory()
    {
        if (mapping_)
            munmap(mapping_, size_);
    }
    bool ok() const { return mapping_ != nullptr; }

    // How many bytes of [from, to) are resident.
    size_t resident(char *from, char *to) const
    {
        long page = sysconf(_SC_PAGESIZE);
        std::vector<unsigned char> pages(static_cast<size_t>((to - from) / page));
        if (mincore(from, static_cast<size_t>(to - from), pages.data()) != 0)
            return 0;
        size_t count = 0;
        for (unsigned char p : pages)
            count += p & 1;
        return count * static_cast<size_t>(page);
    }

    // Waits up to ten seconds for [from, to) to become resident.
    bool waitResident(char *from, char *to) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (resident(from, to) < static_cast<size_t>(to - from)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    char *start = nullptr, *end = nullptr;

private:
    size_t size_;
    char *mapping_ = nullptr;
};

bool system_populates()
{
#ifdef MADV_POPULATE_WRITE
    fresh_memory probe(page_populator::step);
    return probe.ok() && madvise(probe.start, 4096, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

const size_t step = page_populator::step, ahead = page_populator::ahead;

}  // namespace

TEST(PagePopulator, FaultsInAheadOfTheUseAndNoFurther)
{
    if (!system_populates())
        GTEST_SKIP() << "the system cannot fault pages in on request";
    fresh_memory memory(8 * step);
    ASSERT_TRUE(memory.ok());
    page_populator populator;
    populator.region(memory.start, memory.end);
    populator.reached(memory.start + 100);
    EXPECT_TRUE(memory.waitResident(memory.start, memory.start + ahead));
    // Used into the second step: one step more, and nothing past it.
    populator.reached(memory.start + step + 100);
    EXPECT_TRUE(memory.waitResident(memory.start, memory.start + step + ahead));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    populator.stop();
    EXPECT_EQ(memory.resident(memory.start + step + ahead, memory.end), 0u);
}

TEST(PagePopulator, StartsOverWithARegionAfterStop)
{
    if (!system_populates())
        GTEST_SKIP() << "the system cannot fault pages in on request";
    fresh_memory first(4 * step), second(4 * step);
    ASSERT_TRUE(first.ok() && second.ok());
    page_populator populator;
    populator.region(first.start, first.end);
    populator.reached(first.start);
    EXPECT_TRUE(first.waitResident(first.start, first.start + step));
    populator.stop();
    populator.region(second.start, second.end);
    populator.reached(second.start);
    EXPECT_TRUE(second.waitResident(second.start, second.start + step));
}
