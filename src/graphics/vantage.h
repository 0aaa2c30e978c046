// Vantages and lights: viewpoints placed in the world (position, heading,
// pitch) and screen windows linked to them. A light shines its vantage's
// view onto polygons as a projected texture: each point of a polygon is
// looked at from the vantage with a fixed projection, and where it falls
// inside the light's window decides its texture coordinate (the arena's
// moving spotlights on the ice).
//
// Every frame the owner hands the camera to vantagelookat, which
// re-expresses each vantage relative to the camera, so that the main view's
// camera-space points can be taken into each vantage's frame.
//
// Four slots of each; main thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t VANTAGES = 4;
inline constexpr int32_t LITES = 4;

struct Vantage {
  uint8_t inuse = 0;           // bit 0
  float position[3] = {};
  float camerapos[3] = {};     // position in the camera's frame
  int32_t heading = 0;         // 16-bit turns
  int32_t pitch = 0;
  float matrix[9] = {};
  float camerarelative[9] = {};  // transposed camera matrix times matrix
  int32_t ownsblock = 0;
  void* block = nullptr;       // freed with the vantage when owned
  int32_t leftx = 9999, lefty = 0;    // lit extremes of this frame
  int32_t rightx = -9999, righty = 0;
};

struct Lite {
  uint8_t inuse = 0;  // bit 0
  Vantage* vantage = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
};

extern Vantage vantages[VANTAGES];
extern Lite lites[LITES];

// The first free slot (heading, pitch and position zero), or null.
Vantage* NewVantage();
// The first free light linked to the vantage, window (220, 100) 200 x 200, or null.
Lite* NewLite(Vantage* vantage);
// The light's window of that size centred on the display.
void setlitesize(Lite* light, int32_t width, int32_t height);
// matrix = rotation about Y by the heading times rotation about X by the pitch.
void setvantageangles(Vantage* vantage, int32_t heading, int32_t pitch);
// Heading and pitch towards the target (offsets truncated to integers).
void aimvantage(Vantage* vantage, const float* target);
void setvantagepos(Vantage* vantage, const float* position);
// For every vantage in use: its position and matrix relative to the camera;
// the lit extremes reset.
void vantagelookat(const float* camerapos, const float* cameramatrix);
void freeallvantages();
// The light's projected texture (the shape) on one polygon of n camera-space
// points of the main view. Draws nothing for a point on the near side of
// the near plane (in the main view or the vantage's frame), a polygon that
// misses the light's window, or one clipped below 3 points. The view's
// float scales are the same afterwards.
void drawobjectclipped(const uint8_t* shape, Lite* light, int32_t n, const float* viewpoints);
// Grey lines from the vantage's projected position to its leftmost and
// rightmost lit points, each only when set this frame.
void drawvantagelines(Lite* light);
