// Shared set-up of the 3-D object tests: threads, a memory manager with the
// engine's default allocation flags, a scratch directory as the file root,
// and a fresh object registry and palette.
#pragma once

#include <gtest/gtest.h>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "fixtures/temp_dir.h"
#include "graphics/object.h"
#include "graphics/palette.h"
#include "platform/files.h"

namespace gfxtest {

class ObjectFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initthreads();
    ASSERT_GT(initmemman(700, 16 << 20, 0), 0);
    memdefaultflags = MEM_VMM;
    plat::files_reset();
    ASSERT_TRUE(plat::files_set_default_root(dir.path().string()));
    resetobjects();
    resetpalette();
  }
  void TearDown() override {
    resetobjects();
    resetpalette();
    closefilehandles();
    plat::files_reset();
    restorememman();
  }

  testutil::TempDir dir;
};

}  // namespace gfxtest
