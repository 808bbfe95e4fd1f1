/*
 * Keeps ElementRecords in a list of fixed-size segments, so growing the index moves no record
 * except those in a last, partly filled segment. reset sizes the index from the text length,
 * append grows the capacity by half when it is full, and growTo adds segments up to the new
 * capacity.
 */
#include "utility/xml_element_index.h"

#include <algorithm>

namespace utility::xml {

void ElementIndex::reset(size_t textLength) {
  segments_.clear();
  capacity_ = 0;
  count_ = 0;
  // A text of 6400 units gets room for 6400 / 64 + 8 = 108 records.
  growTo(textLength / 64 + 8);
}

std::uint32_t ElementIndex::append() {
  // Growth is by half, so a capacity of 108 becomes 162; max keeps a capacity of 0 growing to 1.
  if (count_ == capacity_) growTo(capacity_ + std::max<size_t>(capacity_ / 2, 1));
  size_t index = count_++;
  (*this)[static_cast<std::uint32_t>(index)] = ElementRecord{};
  return static_cast<std::uint32_t>(index);
}

void ElementIndex::growTo(size_t capacity) {
  // Only a last, partial segment is ever reallocated (and copied).
  size_t oldSegments = segments_.size();
  // The number of records the current last segment holds.
  size_t oldLastSize = capacity_ - (oldSegments ? (oldSegments - 1) * kSegmentRecords : 0);
  size_t newSegments = (capacity + kSegmentRecords - 1) / kSegmentRecords;
  if (oldSegments && oldLastSize < kSegmentRecords) {
    size_t first = (oldSegments - 1) * kSegmentRecords;
    size_t size = std::min(kSegmentRecords, capacity - first);
    auto bigger = std::make_unique_for_overwrite<ElementRecord[]>(size);
    std::copy_n(segments_.back().get(), oldLastSize, bigger.get());
    segments_.back() = std::move(bigger);
  }
  for (size_t k = oldSegments; k < newSegments; ++k) {
    size_t size = std::min(kSegmentRecords, capacity - k * kSegmentRecords);
    segments_.push_back(std::make_unique_for_overwrite<ElementRecord[]>(size));
  }
  capacity_ = capacity;
}

}  // namespace utility::xml
