// Memory for the coders' tests that ends where a page that cannot be touched
// begins, so that a fast path reading or writing one byte too far stops the
// test.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// Memory of `size` bytes that ends where a page that cannot be touched
// begins: a read or write past its end stops the test.
class Guarded {
  public:
    explicit Guarded(size_t size) : size_(size) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        span_ = (size + page_ - 1) / page_ * page_ + page_;
        void* map =
            mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(map, MAP_FAILED);
        base_ = static_cast<uint8_t*>(map);
        EXPECT_EQ(mprotect(base_ + span_ - page_, page_, PROT_NONE), 0);
    }
    ~Guarded() { munmap(base_, span_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    uint8_t* data() { return base_ + span_ - page_ - size_; }

  private:
    size_t size_;
    size_t page_;
    size_t span_;
    uint8_t* base_;
};
