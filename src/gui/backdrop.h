// Front-end backdrops (prefix Backdrop): the background behind every
// front-end screen. A full-width picture in three vertical strips, framed by
// a top banner "BA01", a bottom banner "BA02", two corner pieces "BA03" and
// "BA04" and a top-right panel (one per frame mode); animated by a glint
// along the banners, team photos fading in and out over the picture, a
// panel that slides out and back when another frame mode is asked for, and
// a top-to-bottom wipe when another picture is asked for.
//
// BackdropRedraw is the GUI's background-redraw function (gui/drawitem.h):
// every repaint of a rectangle starts with it. Its animations are two
// background functions of the GUI manager; pictures and photos load
// asynchronously (shell/rfasync.h) and their completions arrive on the main
// thread. Screens only say what they want: a kind, a frame mode, the photo
// teams or none, the photo region.
//
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t BACKDROP_KINDS = 11;
inline constexpr int32_t BACKDROP_PHOTOS = 4;
inline constexpr int32_t BACKDROP_TEAMS = 26;
inline constexpr int32_t BACKDROP_PHOTO_AREA = 100000;
// The photo digit table: each club's run of photo digits (starting with
// 1), then a final 1 and the end byte 100.
inline constexpr int32_t BACKDROP_DIGITS = 172;
extern const uint8_t kBackdropPhotoDigits[BACKDROP_DIGITS + 1];
// The clubs' three-letter codes, the first part of a photo's name.
extern const char kBackdropTeamCodes[BACKDROP_TEAMS][4];

// Starts the backdrop (nothing when started already): banner, panels, a
// first picture of kind 0 loaded at once, the two background functions,
// the background-redraw hook. From the second start on, the backdrop is
// also drawn and shown at once.
void BackdropInit();
// Stops it and frees everything; loads still queued are cancelled.
void BackdropShutdown();
// Asks for another picture: 0 a random one of 64-66, 1 a random one of
// 1-22 (never the one on screen), 2-10 the fixed pictures 52, 51, 53, 50,
// 54, 55, 56, 57, 58. Other kinds are ignored.
void BackdropSetKind(int32_t kind);
// Photos of team a (0..25), or of a or b at random when b is one too; any
// other a: photos of random teams. Photos are enabled.
void BackdropSetLogos(int32_t a, int32_t b);
// No new photos; those shown finish their fade.
void BackdropClearLogos();
void BackdropGetLogos(int32_t* a, int32_t* b);
// Frame mode 1, 2 or 3 (5 or more: one of the two others at random);
// ignored while the panel slides or when the mode is shown.
void BackdropFrameMode(int32_t mode);
// The rectangle photos are placed in; out-of-range values are brought
// inside the picture area.
void BackdropSetRegion(int32_t x, int32_t y, int32_t w, int32_t h);
// 1 when no change is asked for and no wipe runs.
int32_t BackdropIdle();
// 0 while a dialog is open (photos then keep their fade), 1 when none is.
void BackdropDialogFlag(int32_t flag);
// The frame at an offset (a title draws the backdrop behind itself with
// its own position negated).
void BackdropDrawFrame(int32_t x, int32_t y);
// The background-redraw function: picture (or both pictures of a wipe),
// photos, frame, inside the current clip rectangle.
void BackdropRedraw();
// The two background functions: the picture change and the photos; the
// glint and the panel slide.
void BackdropTask();
void BackdropFrameTask();
// Load completions: status 1 with the file, anything else a failure.
void BackdropLoaded(int32_t status, void* file);
void BackdropPhotoLoaded(int32_t status, void* file);

// ---- what tests look at ---------------------------------------------------------

struct BackdropPhotoView {
  int32_t status;  // 0 free, 1 loading, 2 shown
  int32_t team, index, fade, x, y, w, h;
};
struct BackdropView {
  int32_t initialised;
  int32_t wipestate;
  int32_t wipeline;
  int32_t picture;  // number of the picture on screen
  int32_t kind;     // kind on screen
  int32_t incomingstatus;
  int32_t framemode, panelvisible, slide;
  int32_t top, bottom;
  int32_t regionx, regiony, regionw, regionh;
  int32_t area, photosenabled, dialogflag;
  BackdropPhotoView photos[BACKDROP_PHOTOS];
};
BackdropView BackdropGetView();
// Forgets the whole state without freeing (tests, after the memory manager
// went away).
void BackdropReset();
