// The rink: the ice surface (rink.cpp) and its lines, face-off circles,
// dots, creases and the shadows cast on the ice (rinklines.cpp).
//
// The ice is an object ("ice" in software, "icex" with a back end) whose
// textures come from the arena's ice bank ("ice_%02d.fsh" / "icex_%02d.fsh")
// on the texture page "ice". In software its quads pick their texture by
// screen size (the level-of-detail handlers below), and the graphic detail
// switches choose textured ice, flat ice, or flat ice with the logos.
//
// The lines live in the arena's board model (the lines instance): parts
// "ice_line" and "ctr_line", materials "crease", "fat_red_lines",
// "fat_blue_lines" and "thin_red_lines", points "center", "faceoff0".."7"
// and the rink outline "r00".. The arena hands that instance and the red and
// blue antialiasing tables over with RINKSetLines before RINKLoad.
//
// Main thread only. RINKResetState puts everything back (tests, arena reset).
#pragma once

#include <array>
#include <cstdint>

#include "graphics/object.h"
#include "graphics/swprims.h"

inline constexpr int32_t RINK_MAXOUTLINE = 32;
// The pixel value of the flat ice: the first entry of the "ice" range.
inline constexpr uint32_t RINK_ICEPIXEL = 232;
// Screen area given to a polygon with a vertex not beyond the near plane.
inline constexpr int64_t RINK_NEARAREA = 40000;
// The -z side of the camera plane beyond which a face-off circle is skipped.
inline constexpr float RINK_CIRCLECULL = -585.0f;

struct RinkState {
  int32_t page = -1;                    // texture page "ice"
  uint8_t* bank = nullptr;              // the ice shape bank (owned by the page)
  OriHeader* iceobject = nullptr;
  OriInstance* ice = nullptr;
  OriHeader* circleobject = nullptr;    // back end only
  OriInstance* circle = nullptr;
  OriHeader* creaseobject = nullptr;
  OriInstance* crease = nullptr;
  int32_t circlepart = -1;
  uint8_t icergb[3] = {};               // the "newice" colour
  int32_t center1 = -1, center4 = -1, center16 = -1, icepolys = -1, ads = -1;
  int32_t corners[4] = {-1, -1, -1, -1};  // "c3", "c2", "c1", "c0" of the ice
  uint8_t* iceshapes[3] = {};           // "ICE0", "ICE1", "ICE2"
  uint8_t icepalette[48] = {};          // 8 texture colours, then 8 copies of the ice colour
  int32_t outline[RINK_MAXOUTLINE] = {};  // named points of the lines instance
  int32_t outlinecount = 0;
  uint32_t icepixel = RINK_ICEPIXEL;
  uint32_t creasepixel = 0;
  uint32_t surroundpixel = 0;           // outside the rink when the crowd is off
  int32_t shade = 0x10000;
  int32_t shadeapplied = 0;             // the textured-ice shade is in the palette
  int32_t backend = 0;                  // loaded for a back end
  int32_t loaded = 0;
  std::array<uint8_t, 256> coloursused{};
};
extern RinkState rink;

// The arena's lines instance and the red and blue line tables (AALIAS
// blocks; either may be null, lines then draw nothing in software).
void RINKSetLines(OriInstance* lines, const uint8_t* redtable, const uint8_t* bluetable);
// The arena's advertising handler for "AD01"/"AD02" (null: drawn like the
// logo pieces).
void RINKSetAdHandler(SwPrimHandler handler);

// Loads the ice of the variant (arena number 0-28) from the current
// archive; 1 when loaded, 0 when the ice object or bank is missing (then
// nothing stays loaded).
int32_t RINKLoad(int32_t variant);
void RINKFree();
void RINKSetIceShade(int32_t shade, int32_t updatecrowd);
// The 256-entry table of pixel values the ice uses (software path).
const uint8_t* RINKIceColoursUsed();
void RINKDraw();
void RINKDrawSurround();
// Absolute screen area of the polygon of n vertices of the current clip
// arrays (RINKSetClipArrays), RINK_NEARAREA when a vertex is not beyond the
// near plane.
int64_t RINKScreenArea(int32_t n, const int32_t* vertices);
int64_t RINKQuadArea(const float* viewpoints, const int32_t* screenpoints);
void RINKSetClipArrays(const float* viewpoints, const int32_t* screenpoints);

// The choice of the ice level-of-detail handler: 0 "ICE0", 1 "ICE1", 2 "ICE2".
int32_t RINKIceLevel(int64_t area);
// The centre logo's choice: 0 its own texture, 1 "center4", 2 "center16".
int32_t RINKLogoChoice(int64_t area);

// ---- lines, circles and shadows (rinklines.cpp) ----------------------------------

inline constexpr int32_t RINK_CIRCLEPOINTS = 32;
inline constexpr int32_t RINK_DOTPOINTS = 8;
inline constexpr int32_t RINK_CREASEPOINTS = 9;
inline constexpr int32_t RINK_TICKPOINTS = 8;

// Template sets.
enum RinkTemplate : int32_t {
  RT_SHADOW_NEAR, RT_SHADOW_MIDDLE, RT_SHADOW_FAR,
  RT_LARGE_NEAR, RT_LARGE_MIDDLE, RT_LARGE_FAR,
  RT_SMALL_NEAR, RT_SMALL_MIDDLE, RT_SMALL_FAR,
  RT_CIRCLE, RT_DOT, RT_TICKS, RT_CREASE, RT_REFCREASE,
  RT_COUNT
};
struct RinkTemplatePoints {
  int32_t count = 0;
  float radius = 0;
  float points[RINK_CIRCLEPOINTS][3] = {};  // on the ice plane
  float view[RINK_CIRCLEPOINTS][3] = {};    // turned by the camera
  int32_t turned = 0;                       // view[] is this frame's
};
extern RinkTemplatePoints rinktemplates[RT_COUNT];

// The lines instance, its look-ups and the line tables.
struct RinkLines {
  OriInstance* lines = nullptr;
  const uint8_t* red = nullptr;
  const uint8_t* blue = nullptr;
  int32_t iceline = -1, ctrline = -1;
  int32_t crease = -1, fatred = -1, fatblue = -1, thinred = -1;
  int32_t center = -1;
  int32_t faceoff[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t dotpixel = 0;
};
extern RinkLines rinklines;

void RINKInitLines();
// Transforms and projects the lines instance by the current camera.
void RINKProjectLines();
// The circle templates rebuilt, nothing turned.
void RINKResetTemplates();
void RINKDrawLines();
void RINKResetShadows();
void RINKDrawShadow(const float* position, int32_t pixel);
void RINKDrawLargeShadow(const float* position, int32_t pixel);
void RINKDrawSmallShadow(const float* position, int32_t pixel);
void RINKDrawLine(const float* viewpoints, const int32_t* screenpoints, const int32_t* segment, const uint8_t* table,
                  float thickness);
void RINKDrawLine2(const float* viewpoints, const int32_t* screenpoints, const int32_t* segment, const uint8_t* table,
                   float thickness);
void RINKFillPoly(const float* viewpoints, const int32_t* screenpoints, int32_t n, const int32_t* vertices,
                  const uint8_t* table);

// The line width (16.16 pixels) of a point at camera depth z whose segment
// runs at screen angle t (radians), seen from camera height h, for the
// thickness b; 0 unless z is beyond the near plane.
int32_t RINKLineWidth(float z, float t, float h, float b);
// The template a shadow at camera depth z uses: 0 near, 1 middle, 2 far.
int32_t RINKShadowLevel(float z);
// 1 when a face-off circle centred at camera depth z is considered at all.
int32_t RINKCircleConsidered(float z);
// 1 when a dot centred at camera depth z is drawn.
int32_t RINKDotVisible(float z);
// 1 when a shadow of the radius centred at camera depth z is drawn.
int32_t RINKShadowVisible(float z, float radius);

// What the last RINKDrawLines drew (tests): circles, ticks, creases, dots.
struct RinkDrawCounts {
  int32_t circles = 0, ticks = 0, creases = 0, creasefills = 0, dots = 0, refcreases = 0;
  int32_t shadows = 0, shadowpoints = 0;
};
extern RinkDrawCounts rinkcounts;

void RINKResetState();
