// Drawing an instance: which path each draw call takes (hardware list,
// software list, per-face) and which faces it hands on, through recording
// primitive-list services.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "fixtures/temp_dir.h"
#include "object_fixture.h"
#include "graphics/object.h"
#include "graphics/view.h"
#include "mkdata/ori_writer.h"
#include "mkdata/skel_writer.h"
#include "platform/files.h"

namespace {

// The hooks are plain function pointers with no context argument, so they write to this global;
// make() empties it for each instance.
std::vector<std::string> g_log;
int g_list = 0;  // what the recording list builders hand out

// Serves as builder for both kinds of list. The instance gets a non-null pointer to a static,
// which is why freelist must not release anything.
void* buildlist(OriInstance*) { return &g_list; }
void freelist(void*) {}
void hwdrawprims(OriInstance*, int32_t first, int32_t count) {
  g_log.push_back("hwdrawprims " + std::to_string(first) + " " + std::to_string(count));
}
void hwbeginbatch(OriInstance*, int32_t face, int32_t nearflag) {
  g_log.push_back("hwbeginbatch " + std::to_string(face) + " near " + std::to_string(nearflag));
}
void hwaddprim(OriInstance*, int32_t face) { g_log.push_back("hwaddprim " + std::to_string(face)); }
void hwflushbatch() { g_log.push_back("hwflushbatch"); }
void drawswprims(OriInstance*, int32_t first, int32_t count) {
  g_log.push_back("drawswprims " + std::to_string(first) + " " + std::to_string(count));
}
void setswmirrored(int32_t m) { g_log.push_back("mirrored " + std::to_string(m)); }
void drawfacesetup(OriInstance*) { g_log.push_back("drawfacesetup"); }
int32_t drawface(int32_t face) {
  g_log.push_back("drawface " + std::to_string(face));
  return 1;
}

// The values index kOptions in make(); keep both in the same order.
enum class Path { hardware, software, perface, perfacenolist };

// The arm: 12 faces in two range parts "upper" (0-5) and "lower" (6-11),
// plus a listed part "ends" naming faces 11, 14 (a point of the arm, no face)
// and 0.
mkdata::OriModel armwithparts() {
  mkdata::OriModel m = mkdata::ori_two_bone_arm();
  m.parts.push_back({"ends", {11, 14, 0}, false, 0, 0});
  // Faces 10 to 15 are asked for but the arm ends at 11, so a draw must be cut to 2 faces. This is
  // part 3, after "upper", "lower" and "ends", which makes 4 the first index without a part.
  m.parts.push_back({"beyond", {}, true, 10, 6});  // runs past the last face
  return m;
}

// Loads the arm from a real file and routes the primitive services to the recorders above. Each
// test then creates an instance with make(), draws, compares g_log and frees the instance before
// TearDown purges the object.
class DrawInstanceTest : public gfxtest::ObjectFilesTest {
 protected:
  void SetUp() override {
    ObjectFilesTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    // Both list builders must be set before make() creates an instance, since its lists are to
    // come from these hooks.
    oriprimhooks.buildprimlist = buildlist;
    oriprimhooks.freeprimlist = freelist;
    oriprimhooks.buildhwlist = buildlist;
    oriprimhooks.freehwlist = freelist;
    oriprimhooks.hwdrawprims = hwdrawprims;
    oriprimhooks.hwbeginbatch = hwbeginbatch;
    oriprimhooks.hwaddprim = hwaddprim;
    oriprimhooks.hwflushbatch = hwflushbatch;
    oriprimhooks.drawswprims = drawswprims;
    oriprimhooks.setswmirrored = setswmirrored;
    oriprimhooks.drawfacesetup = drawfacesetup;
    oriprimhooks.drawface = drawface;
    testutil::write_bytes(dir.path() / "arm.ori", mkdata::ori_image(armwithparts()));
    object = oriload("arm", MEM_VMM);
    ASSERT_NE(object, nullptr);
  }
  void TearDown() override {
    oripurge(object);
    ObjectFilesTest::TearDown();
  }
  OriInstance* make(Path path) {
    // One entry per Path, in enum order. The hardware value 0x48 also contains the software bit
    // 0x08, so a hardware instance owns both lists; the mirrored hardware case depends on that.
    static constexpr uint32_t kOptions[] = {0x48, 0x08, 0x00, 0x0400};
    OriInstance* inst = orinewinstance(object, MEM_VMM, kOptions[static_cast<int>(path)]);
    // Drops whatever was logged while the instance was created, so the cases compare only the
    // calls of the draw itself.
    g_log.clear();
    return inst;
  }

  OriHeader* object = nullptr;
};

// One draw call and the complete log it must leave, in order; an empty want means that no service
// may be called, not even a set-up one. The draw member is a plain function pointer, so the
// lambdas in the table can't capture.
struct DrawCase {
  const char* name;
  Path path;
  void (*draw)(OriInstance* instance);
  std::vector<std::string> want;
};

// googletest finds this by its name and prints the case name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

// With 12 faces, -1 and 12 lie just outside the valid range 0 to 11, so only 3, 7 and 1 may reach
// a service, in that order.
const int32_t kListed[] = {3, -1, 7, 12, 1};

// In batched cases hwbeginbatch is given the first face that will be added. HardwareOnlyBadFaces
// passes two entries from kListed + 3, which are 12 and 1, so face 1 is still drawn.
const DrawCase kDraws[] = {
    {"HardwareInstance", Path::hardware, [](OriInstance* i) { drawinstance(i); }, {"hwdrawprims 0 12"}},
    {"HardwarePrims", Path::hardware, [](OriInstance* i) { drawinstanceprims(i); }, {"hwdrawprims 0 12"}},
    {"HardwareFaces", Path::hardware, [](OriInstance* i) { drawinstancefaces(i, 5, kListed); },
     {"hwbeginbatch 3 near 0", "hwaddprim 3", "hwaddprim 7", "hwaddprim 1", "hwflushbatch"}},
    {"HardwareNoFaces", Path::hardware, [](OriInstance* i) { drawinstancefaces(i, 0, kListed); }, {}},
    {"HardwareOnlyBadFaces", Path::hardware, [](OriInstance* i) { drawinstancefaces(i, 2, kListed + 1 + 1 + 1); },
     {"hwbeginbatch 1 near 0", "hwaddprim 1", "hwflushbatch"}},
    {"HardwareRangePart", Path::hardware, [](OriInstance* i) { drawinstancepart(i, 1); }, {"hwdrawprims 6 6"}},
    {"HardwareListedPart", Path::hardware, [](OriInstance* i) { drawinstancepart(i, 2); },
     {"hwbeginbatch 11 near 0", "hwaddprim 11", "hwaddprim 0", "hwflushbatch"}},
    {"HardwareRangePastTheFaces", Path::hardware, [](OriInstance* i) { drawinstancepart(i, 3); },
     {"hwdrawprims 10 2"}},
    {"HardwareNearFlag", Path::hardware,
     [](OriInstance* i) {
       // Set with an OR after creation, so the other options, and with them the path, stay as they
       // were; the flag shows up as "near 1" in the batch call.
       i->options |= OPT_NEARTEST;
       drawinstancepart(i, 2);
     },
     {"hwbeginbatch 11 near 1", "hwaddprim 11", "hwaddprim 0", "hwflushbatch"}},
    // An instance with both lists is mirrored through its software list.
    {"BothListsMirroredInSoftware", Path::hardware, [](OriInstance* i) { drawinstancemirrored(i); },
     {"mirrored 1", "drawswprims 0 12", "mirrored 0"}},
    {"SoftwareInstance", Path::software,
     [](OriInstance* i) {
       // Swaps faces 0 and 5, so the list reads 5, 1, 2 within the length of 3. Sorted order can't
       // be sent as a range, hence one call per face.
       i->facelist[0] = 5;  // a sorted list: the software list follows it
       i->facelist[5] = 0;
       i->facelistlength = 3;
       drawinstance(i);
     },
     {"drawswprims 5 1", "drawswprims 1 1", "drawswprims 2 1"}},
    {"SoftwarePrims", Path::software,
     [](OriInstance* i) {
       // Only the prims call ignores this change: it still sends all 12 records as a single range.
       i->facelist[0] = 5;  // records go in list order whatever the face list says
       drawinstanceprims(i);
     },
     {"drawswprims 0 12"}},
    {"SoftwareFaces", Path::software, [](OriInstance* i) { drawinstancefaces(i, 5, kListed); },
     {"drawswprims 3 1", "drawswprims 7 1", "drawswprims 1 1"}},
    {"SoftwareRangePart", Path::software, [](OriInstance* i) { drawinstancepart(i, 0); }, {"drawswprims 0 6"}},
    {"SoftwareMirrored", Path::software, [](OriInstance* i) { drawinstancemirrored(i); },
     {"mirrored 1", "drawswprims 0 12", "mirrored 0"}},
    {"PerFaceInstance", Path::perface,
     [](OriInstance* i) {
       // The length, not the number of faces in the object, limits the draw: 2 of the 12 are
       // drawn.
       i->facelistlength = 2;
       drawinstance(i);
     },
     {"drawfacesetup", "drawface 0", "drawface 1"}},
    {"PerFaceListedPart", Path::perface, [](OriInstance* i) { drawinstancepart(i, 2); },
     {"drawfacesetup", "drawface 11", "drawface 0"}},
    {"PerFaceRangePart", Path::perface, [](OriInstance* i) { drawinstancepart(i, 3); },
     {"drawfacesetup", "drawface 10", "drawface 11"}},
    {"PerFaceMissingPart", Path::perface,
     [](OriInstance* i) {
       // The parts are numbered 0 to 3; an index on either side is ignored before drawfacesetup is
       // called.
       drawinstancepart(i, -1);
       drawinstancepart(i, 4);
     },
     {}},
    {"PerFacePrims", Path::perface,
     [](OriInstance* i) {
       // With no software list, the prims call falls back to drawing face by face and then does
       // respect the length of the face list.
       i->facelistlength = 1;
       drawinstanceprims(i);
     },
     {"drawfacesetup", "drawface 0"}},
    {"PerFaceMirroredDrawsNothing", Path::perface, [](OriInstance* i) { drawinstancemirrored(i); }, {}},
    {"WithoutAFaceListFacesGoInFileOrder", Path::perfacenolist,
     [](OriInstance* i) {
       // This instance has no list to read, but its length still sets how many faces are drawn,
       // counted from 0.
       i->facelistlength = 3;
       drawinstance(i);
     },
     {"drawfacesetup", "drawface 0", "drawface 1", "drawface 2"}},
};

class DrawPath : public DrawInstanceTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawPath, HandsTheFacesOn) {
  OriInstance* inst = make(GetParam().path);
  ASSERT_NE(inst, nullptr);
  GetParam().draw(inst);
  // Compares the whole sequence, so a missing, extra or reordered call fails.
  EXPECT_EQ(g_log, GetParam().want);
  orifreeinstance(inst);
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Cases, DrawPath, ::testing::ValuesIn(kDraws),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
