// The player skeleton as the content describes it (content/anims/
// skeleton.txt), for the player-model tests that build bodies from it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fixtures/temp_dir.h"
#include "mkdata/anim_rig.h"
#include "mkdata/writers.h"

namespace arenatest {

inline mkdata::SkeletonDef contentskeleton() {
  mkdata::SkeletonDef def;
  std::string error;
  const std::string text = testutil::read_text(mkdata::mk_content_dir() / "anims" / "skeleton.txt");
  EXPECT_TRUE(mkdata::parse_skeleton(text, def, error)) << error;
  return def;
}

}  // namespace arenatest
