// A slow, plainly written model of the read rules, working a character at a
// time on bytes in memory, with no buffer at all. The library must deliver
// exactly what it delivers, whatever its buffer size.
#pragma once

#include <string>
#include <utility>

namespace kvtest {

// One result of KVGETS (or of a block read): its count and the bytes it
// stored before the NUL.
struct LineRead {
    int result;
    std::string stored;
    bool operator==(const LineRead&) const = default;
};

class ReferenceReader {
  public:
    ReferenceReader(std::string data, int mode) : data_(std::move(data)), mode_(mode) {}

    LineRead GetLine(int n) {
        const bool crEndsLine = (mode_ & 12) == 12;
        LineRead line{0, ""};
        for (;;) {
            --n;
            if (n <= 0) {
                break;
            }
            if (position_ == data_.size()) {
                atEnd_ = true;
                break;
            }
            const char ch = data_[position_++];
            if (ch == '\n' && lastRead_ == '\r') {
                if (crEndsLine) {
                    continue;
                }
            } else if (ch == '\n' && (mode_ & 1)) {
                line.stored += '\r';
            }
            line.stored += ch;
            ++line.result;
            lastRead_ = ch;
            if (ch == '\n' || (ch == '\r' && crEndsLine)) {
                break;
            }
        }
        return line;
    }

    LineRead GetBlock(int count) {
        LineRead block{0, ""};
        while (count > 0) {
            --count;
            if (position_ == data_.size()) {
                atEnd_ = true;
                break;
            }
            const char ch = data_[position_++];
            if ((mode_ & 5) == 5 && ch == '\n' && lastRead_ != '\r') {
                block.stored += '\r';
            }
            block.stored += ch;
            ++block.result;
            lastRead_ = ch;
        }
        return block;
    }

    // A seek: reading goes on at `position`, as after no character.
    void Seek(size_t position) {
        position_ = position;
        lastRead_ = static_cast<char>(0xFF);
        atEnd_ = false;
    }
    size_t Position() const { return position_; }

    bool AtEnd() const { return atEnd_; }
    bool Exhausted() const { return position_ == data_.size(); }

  private:
    std::string data_;
    int mode_;
    size_t position_ = 0;
    char lastRead_ = static_cast<char>(0xFF);
    bool atEnd_ = false;
};

}  // namespace kvtest
