// Linked into the tests that drive the window layer: the job seam in force is
// the one over the window layer, as in the program.
#include <gtest/gtest.h>

#include "shellui/window_seam.h"

namespace {

class WindowSeamEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { shellui::InstallWindowSeam(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WindowSeamEnvironment);

}  // namespace
