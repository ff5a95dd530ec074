// One walk over a picture's nested groups for the binary writers.
#include "compound/GroupWalk.h"

#include <utility>
#include <vector>

namespace compound::art {

long WalkShapes(ShapeVisitor& visitor, size_t from, size_t count) {
    // The open groups, innermost last, each with its members still to come.
    std::vector<std::pair<size_t, int64_t>> open;
    auto closeFinished = [&](bool all) -> long {
        while (!open.empty() && (all || open.back().second <= 0)) {
            const size_t group = open.back().first;
            open.pop_back();
            if (long err = visitor.CloseGroup(group); err != 0) return err;
        }
        return 0;
    };
    for (size_t i = from; i < count; ++i) {
        if (!open.empty()) --open.back().second;
        const int64_t members = visitor.Members(i);
        if (members >= 0) {
            if (long err = visitor.OpenGroup(i); err != 0) return err;
            open.emplace_back(i, members);
        } else if (long err = visitor.VisitShape(i); err != 0) {
            return err;
        }
        if (long err = closeFinished(false); err != 0) return err;
    }
    return closeFinished(true);
}

}  // namespace compound::art
