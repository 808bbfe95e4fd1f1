/*
 * Lays children along one axis in three passes. Fixed-size children take their clamped size, and
 * the rest share what is left evenly, with any child whose share breaks its bounds pinned to that
 * bound and the share recomputed. A cursor then walks the axis, placing each child after its
 * paddings.
 */
#include "ui/toolkit/linear_layout.h"

#include <algorithm>

namespace DuiLib {
namespace {

// One child's measurements in along-axis and across-axis terms; size is the final length along the
// axis, -1 until decided.
struct Item {
  CControlUI* control;
  int before, after;        // padding along the axis
  int crossBefore, crossAfter;
  int fixed;                // along the axis; 0: shares
  int fixedCross;           // 0: fills
  int min, max;
  int size = -1;
};

}  // namespace

void layoutLine(LayoutAxis axis, const RECT& inner, int childPadding, const std::vector<CControlUI*>& children) {
  const bool vertical = axis == LayoutAxis::Vertical;
  const long length = vertical ? rectHeight(inner) : rectWidth(inner);
  const long cross = vertical ? rectWidth(inner) : rectHeight(inner);
  std::vector<Item> items;
  for (CControlUI* c : children) {
    const RECT& p = c->getPadding();
    // Only the cross length is given, so the answer along the axis is what the child wants; zero
    // or less there means it shares.
    SIZE want = c->estimateSize(vertical ? SIZE{static_cast<LONG>(cross), 0} : SIZE{0, static_cast<LONG>(cross)});
    Item it{c,
            vertical ? p.top : p.left,
            vertical ? p.bottom : p.right,
            vertical ? p.left : p.top,
            vertical ? p.right : p.bottom,
            static_cast<int>(vertical ? want.cy : want.cx),
            static_cast<int>(vertical ? want.cx : want.cy),
            vertical ? c->getMinHeight() : c->getMinWidth(),
            vertical ? c->getMaxHeight() : c->getMaxWidth()};
    items.push_back(it);
  }
  if (items.empty()) return;

  // Child padding sits only between neighbours: three children with padding 5 in a length of 300
  // start with 290 left.
  long remaining = length - static_cast<long>(childPadding) * (static_cast<long>(items.size()) - 1);
  std::vector<Item*> sharing;
  for (Item& it : items) {
    remaining -= it.before + it.after;
    if (it.fixed > 0) {
      // When max is below min, the upper bound becomes min and the child gets min.
      it.size = std::clamp(it.fixed, it.min, std::max(it.min, it.max));
      remaining -= it.size;
    } else {
      sharing.push_back(&it);
    }
  }
  // Children whose share breaks their bounds take the bound; the rest share again.
  for (bool settled = false; !settled && !sharing.empty();) {
    settled = true;
    // Example: 290 left and two sharing children, one with maximum 100. The share 145 is cut to
    // 100 and 190 is left; the other child, if its bounds allow it, gets all 190 on the next
    // round.
    const long share = std::max(0L, remaining) / static_cast<long>(sharing.size());
    for (auto it = sharing.begin(); it != sharing.end(); ++it) {
      const long bounded = std::clamp<long>(share, (*it)->min, std::max((*it)->min, (*it)->max));
      if (bounded != share) {
        (*it)->size = static_cast<int>(bounded);
        remaining -= bounded;
        // erase invalidates the iterator, hence the break; the outer loop recomputes the share
        // with one child fewer.
        sharing.erase(it);
        settled = false;
        break;
      }
    }
  }
  if (!sharing.empty()) {
    const long total = std::max(0L, remaining);
    const long share = total / static_cast<long>(sharing.size());
    for (Item* it : sharing) it->size = static_cast<int>(share);
    // The division remainder goes to the last sharing child, so 100 over three gives 33, 33 and
    // 34.
    sharing.back()->size += static_cast<int>(total - share * static_cast<long>(sharing.size()));
  }

  long cursor = vertical ? inner.top : inner.left;
  const long crossStart = vertical ? inner.left : inner.top;
  for (Item& it : items) {
    cursor += it.before;
    long c0 = crossStart + it.crossBefore;
    long c1 = crossStart + cross - it.crossAfter;
    // Without a fixed cross size the child fills to the far edge; with one it ends at start plus
    // that size, but never past the far edge.
    if (it.fixedCross > 0) c1 = std::min(c1, c0 + it.fixedCross);
    // Cross paddings larger than the cross length would invert the rect, so it collapses to zero
    // thickness instead.
    if (c1 < c0) c1 = c0;
    RECT rc = vertical ? RECT{static_cast<LONG>(c0), static_cast<LONG>(cursor), static_cast<LONG>(c1),
                              static_cast<LONG>(cursor + it.size)}
                       : RECT{static_cast<LONG>(cursor), static_cast<LONG>(c0), static_cast<LONG>(cursor + it.size),
                              static_cast<LONG>(c1)};
    it.control->setPos(rc);
    cursor += it.size + it.after + childPadding;
  }
}

}  // namespace DuiLib
