// The one current 3-D view: viewport, perspective scales, near plane and
// camera, the projections of camera-space points to the screen, and the
// transform, projection and depth sort of an instance's points and faces.
//
// Two paths share the view. The integer path (projectpointint, the clippers'
// integer near plane) uses integer scales made from a 1024-units-per-turn
// sine table; the float path uses the float scales set by setviewfov. Screen
// y grows downward, so the vertical scales are applied with a minus sign.
#pragma once

#include <cstdint>

#include "graphics/object.h"

struct ViewState {
  int32_t originx = 0, originy = 0;
  int32_t halfwidth = 160, halfheight = 100;
  int32_t centrex = 160, centrey = 100;
  int32_t scalex = 0, scaley = 0;  // integer scales; scaley is stored negated
  int32_t hangle = 0;              // last horizontal half-angle (1024 per turn)
  int32_t aspect = 65536;          // 16.16 ratio of the integer path, fixed
  float fscale = 0, fscaley = 0;
  float fscale65536 = 0, fscaley65536 = 0;
  float fcentrex = 0.5f, fcentrey = 0.5f;  // centre + 0.5
  float fcentrex65536 = 0, fcentrey65536 = 0;
  float aspectratio = 1.0f;
  int32_t square = 1;
  float nearz = 50.0f;
  int32_t nearzint = 10;
  float camera[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float camerapos[3] = {};
};
extern ViewState view;
// Puts the defaults back.
void resetview();

// 16.16 sine and cosine of an angle of 1024 units per turn, from the
// 257-entry quarter-wave table.
int32_t viewsin(int32_t angle);
int32_t viewcos(int32_t angle);

void setview(int32_t x, int32_t y);
void setvieworigin(int32_t x, int32_t y);
// Half-angles of 1024 units per turn. A horizontal angle with no sine (0 or
// half a turn) leaves every scale as it was.
void setviewangles(int32_t horizontal, int32_t vertical, int32_t width, int32_t height);
void setviewdegrees(int32_t horizontal, int32_t vertical, int32_t width, int32_t height);
// Also sets the engine's viewprojection (scale and centre) that
// transformpointsview projects with.
void setviewfov(float halfangle, int32_t width, int32_t height);
void setaspect(float ratio);
void setnearz(float distance);
void setcameramatrix(const float* matrix);
void setcamerapos(const float* position);

// ---- projection (z is camera-space depth) ---------------------------------

float projectscale(float z);
float projectx(float z, float x);
int32_t projectyint(float z, float v);
// Points with z <= 0 leave their output unchanged.
void projectpoint(const float* point, int32_t* out);
void projectpointf(const float* point, float* out);
// 1 when some point had z <= 0, else 0; points done from the last to the first.
int32_t projectpoints(int32_t n, const float* points, int32_t* out);
int32_t projectpointsclip(int32_t n, const float* points, float* out);
// 16.16 output; only z of plus or minus zero is skipped.
void projectpointsf(int32_t n, const float* points, int32_t* out);
// Integer point; z < 1 gives (INT32_MIN, INT32_MIN).
void projectpointint(const int32_t* point, int32_t* out);

// ---- instances --------------------------------------------------------------

void instancetransform(OriInstance* instance);
// The projectpoints result, or 46 when the instance has a hardware list
// (projected by the hardware vertex projection). Callers copy bit 0 into
// option bit 0x0002.
int32_t instanceproject(OriInstance* instance);
// Sorts the first n (at most 1000) entries of the face list farthest first.
void orisortfaces(OriInstance* instance, int32_t n, int32_t* facelist);
void orisortallfaces(OriInstance* instance);

// ---- drawing an instance ----------------------------------------------------
//
// Each call takes the instance's path: its hardware list (the batcher), its
// software list (one primitive record per face) or, with neither, the
// per-face path. Face indices that name no face of the object are left out.

// The listed faces in list order; nothing for n <= 0.
void drawinstancefaces(OriInstance* instance, int32_t n, const int32_t* faces);
// A part's faces: a listed part through drawinstancefaces, a range part as
// the run of faces first .. first + count - 1. Nothing for a part the
// object does not have.
void drawinstancepart(OriInstance* instance, int32_t part);
// Hardware list: faces 0 .. face-list length - 1 of the list; otherwise the
// face list (an instance made without one draws its faces in file order).
void drawinstance(OriInstance* instance);
// As drawinstance, but a software list draws its records 0 .. face-list
// length - 1 in list order.
void drawinstanceprims(OriInstance* instance);
// The software list's records 0 .. face-list length - 1 with the back-face
// tests inverted; nothing without a software list.
void drawinstancemirrored(OriInstance* instance);

// The services the engine start-up calls, filled with setviewdegrees and setview.
struct EngineServices;
void viewengineservices(EngineServices& services);
