// Linked into every test program: points the tests at the shared corpus, the
// install layout and the sources of this build unless the caller set them.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("TV_SHARED_DIR", TV_TEST_SHARED_DIR, 0);
        setenv("TV_BIN_DIR", TV_TEST_BIN_DIR, 0);
        setenv("TV_SOURCE_ROOT", TV_TEST_SOURCE_ROOT, 0);
    }
};
const TestEnvironment test_environment;
}  // namespace
