// The XML reader's index: one fixed-size record per element, record 0
// standing for the document. Records live in segments of 65,536 that are
// never moved once full, so the index grows without copying what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace utility::xml {

// Eight 32-bit words. Offsets and lengths count characters of the text.
struct ElementRecord {
  std::uint32_t start;        // offset of the "<" of the start tag
  std::uint32_t length;       // start tag to the end of the end tag
  std::uint32_t tagLengths;   // start-tag length (low 22 bits), end-tag length (high 10 bits)
  std::uint32_t flags;        // nesting level (low 16 bits) and the marks below
  std::uint32_t parent;       // record indexes; 0 = none
  std::uint32_t firstChild;
  std::uint32_t nextSibling;
  std::uint32_t previousSibling;

  static constexpr std::uint32_t kMaxStartTagLength = (1u << 22) - 1;
  static constexpr std::uint32_t kMaxEndTagLength = (1u << 10) - 1;
  static constexpr std::uint32_t kMaxLevel = 0xFFFF;
  static constexpr std::uint32_t kClosedImplicitly = 1u << 16;
  static constexpr std::uint32_t kIllFormed = 1u << 17;

  std::uint32_t startTagLength() const { return tagLengths & kMaxStartTagLength; }
  std::uint32_t endTagLength() const { return tagLengths >> 22; }
  std::uint32_t level() const { return flags & kMaxLevel; }
  bool isEmptyElement() const { return startTagLength() == length; }
};
static_assert(sizeof(ElementRecord) == 32);

class ElementIndex {
 public:
  static constexpr size_t kSegmentRecords = 65536;

  // Empties the index and sizes it for a text of `textLength` characters:
  // textLength / 64 + 8 records.
  void reset(size_t textLength);
  // Appends a zeroed record and returns its index; grows the index by half
  // again when it is full.
  std::uint32_t append();

  ElementRecord& operator[](std::uint32_t index) {
    return segments_[index / kSegmentRecords][index % kSegmentRecords];
  }
  const ElementRecord& operator[](std::uint32_t index) const {
    return segments_[index / kSegmentRecords][index % kSegmentRecords];
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(count_); }
  size_t capacity() const { return capacity_; }

 private:
  void growTo(size_t capacity);

  // Segment k holds records k * 65,536 onwards; only the last may be shorter.
  std::vector<std::unique_ptr<ElementRecord[]>> segments_;
  size_t capacity_ = 0;
  size_t count_ = 0;
};

}  // namespace utility::xml
