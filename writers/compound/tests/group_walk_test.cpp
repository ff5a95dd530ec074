// The walk over a picture's nested groups: shapes and groups in the
// container's order, each group opened before and closed after its members.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compound/GroupWalk.h"

namespace {

// Records the walk as text: a shape as its index, a group as "(index"
// and ")"; `failAt` answers 7 at that shape or group opening.
class Trace : public compound::art::ShapeVisitor {
  public:
    Trace(std::vector<int64_t> members, size_t failAt) : members_(std::move(members)), failAt_(failAt) {}
    int64_t Members(size_t i) const override { return members_[i]; }
    long VisitShape(size_t i) override { return Note(std::to_string(i), i); }
    long OpenGroup(size_t i) override { return Note("(" + std::to_string(i), i); }
    long CloseGroup(size_t) override {
        text += ")";
        return 0;
    }
    std::string text;

  private:
    long Note(const std::string& s, size_t i) {
        if (!text.empty() && text.back() != '(') text += " ";
        text += s;
        return i == failAt_ ? 7 : 0;
    }
    std::vector<int64_t> members_;
    size_t failAt_;
};

TEST(GroupWalk, GroupsCloseAfterTheirMembersAtAnyDepth) {
    constexpr size_t kNever = 99;
    const struct {
        std::vector<int64_t> members;  // -1: no group
        size_t from, failAt;
        long result;
        const char* trace;
    } cases[] = {
        {{-1, -1}, 0, kNever, 0, "0 1"},
        // A group of a shape, a group of two and a shape; then one outside.
        {{3, -1, 2, -1, -1, -1, -1}, 0, kNever, 0, "(0 1 (2 3 4) 5) 6"},
        // The walk starts past the picture's own group.
        {{3, -1, 2, -1, -1, -1}, 1, kNever, 0, "1 (2 3 4) 5"},
        // An empty group closes at once; a negative count is no group.
        {{0, -1, -5}, 0, kNever, 0, "(0) 1 2"},
        // Members past the end: the open groups close there.
        {{4, 5, -1}, 0, kNever, 0, "(0 (1 2))"},
        // A visitor's answer ends the walk: nothing more is opened or closed.
        {{2, -1, -1, -1}, 0, 1, 7, "(0 1"},
        {{2, 1, -1, -1}, 0, 1, 7, "(0 (1"},
    };
    for (const auto& c : cases) {
        Trace t(c.members, c.failAt);
        EXPECT_EQ(compound::art::WalkShapes(t, c.from, c.members.size()), c.result) << c.trace;
        EXPECT_EQ(t.text, c.trace);
    }
}

TEST(GroupWalk, DeepNestingNeedsNoStack) {
    constexpr size_t kDepth = 200000;
    std::vector<int64_t> members(kDepth, 1);
    members.push_back(-1);
    Trace t(members, members.size());
    EXPECT_EQ(compound::art::WalkShapes(t, 0, members.size()), 0);
    EXPECT_EQ(std::count(t.text.begin(), t.text.end(), '('), static_cast<long>(kDepth));
    EXPECT_EQ(t.text.substr(t.text.size() - kDepth - 6), std::to_string(kDepth) + std::string(kDepth, ')'));
}

}  // namespace
