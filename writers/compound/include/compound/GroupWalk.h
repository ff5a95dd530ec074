// The nesting of a picture's shapes. The picture container lists a group's
// header before its members: the shapes after it, as many as its member
// count, each member that is a group counting once with all of its own
// members. A walk visits the shapes in that order and opens and closes each
// group around its members, so that a writer can nest them at any depth.
//
// Contract: the walk keeps its open groups on the heap, not the stack, so a
// deep nesting is no risk. A visitor's non-zero answer ends the walk at once
// (no further group is closed) and is returned. Groups whose members run
// past the end of the shapes close there, innermost first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace compound::art {

class ShapeVisitor {
  public:
    virtual ~ShapeVisitor() = default;
    // The member count of the group at `index`; negative for a shape that
    // is no group (also for an absent shape).
    virtual int64_t Members(size_t index) const = 0;
    // A shape that is no group.
    virtual long VisitShape(size_t index) = 0;
    // The group at `index`, before its members; CloseGroup after the last.
    virtual long OpenGroup(size_t index) = 0;
    virtual long CloseGroup(size_t index) = 0;
};

// Walks shapes [from, count), the shapes outside any group one after the
// other. 0, or the visitor's first non-zero answer.
long WalkShapes(ShapeVisitor& visitor, size_t from, size_t count);

}  // namespace compound::art
