// Linked into every test program: before any test runs, $XDG_DATA_HOME names
// a folder under the build tree's test folders (or VORNA_TEST_TMP_DIR), so
// that a test program run by hand, outside ctest, never reads or writes the
// per-user folder of the person running it, and neither do the programs and
// drivers it starts. A test that needs a folder of its own sets the variable
// again.
#include <cstdlib>
#include <string>

namespace {

const bool kDataHomeSet = [] {
    const char* root = std::getenv("VORNA_TEST_TMP_DIR");
    const std::string folder = std::string(root && *root ? root : VORNA_TEST_TMP) + "/xdg";
    return ::setenv("XDG_DATA_HOME", folder.c_str(), 1) == 0;
}();

} // namespace
