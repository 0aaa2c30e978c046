// The animation player: the pool of animation states, the chains of the
// animated objects, frame advance with its callbacks, and posing.
//
// States live in one pool block ("ANIMSTAT"). Every link (chain cells, next
// and previous, the free list) is a pool index + 1, so the stored part of a
// state (its first 52 bytes) and the pool's 24-byte bookkeeping are plain
// numbers: replays and saved games copy them as they are, and the restore
// hook checks every index before it rebuilds the run-time part (descriptor,
// object, callback, frame record and decode tables).
#include "ai/anim.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "ai/anim_testseam.h"
#include "ai/animbank.h"
#include "ai/animcallbacks.h"
#include "ai/animload.h"
#include "ai/bitstream.h"
#include "arena/arena.h"
#include "arena/replay.h"
#include "cmn/memory.h"
#include "graphics/skeleton.h"
#include "match/calltrace.h"
#include "match/objects.h"
#include "sound/audio.h"

namespace {

// Null until ANInit succeeds and again after ANShutdown. ANState and ANLink test it, so without a
// pool every link resolves to null and every state to link 0.
ANIMSTAT* pool = nullptr;
int32_t poolcount = 0;  // states of the pool (the stored head may be damaged)
AnimPoolHead poolhead{};
// Moved by ANSetClock and ANAdvanceClock alone, and neither touches a state. States catch up when
// their chain is advanced: one is due once this value has reached its nexttime.
int32_t animclock = 0;

// Frame sound effect by sound class x 3 + sound selector; 82 and above: none.
constexpr std::array<uint8_t, 72> kFrameSoundTable = {
    82, 82, 82, 32, 82, 82, 9,  82, 82, 19, 82, 82, 43, 82, 82, 47, 82, 82, 82, 82, 82, 82, 82, 82,
    82, 45, 82, 44, 32, 82, 8,  43, 82, 27, 44, 82, 32, 32, 82, 32, 44, 82, 44, 43, 82, 8,  43, 82,
    43, 43, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82,
};
constexpr int32_t kNoSound = 82;

int32_t framecount(const ANIMSTAT* s) { return s->descriptor ? s->descriptor->frames : 0; }
bool descloops(const ANIMSTAT* s) { return s->descriptor && (s->descriptor->flags & kAnimDescLoops); }
bool descholds(const ANIMSTAT* s) { return s->descriptor && (s->descriptor->flags & kAnimDescHolds); }

// Clock units per frame: at least 1, so that the clock always passes it.
int16_t periodof(const AnimDesc* d, float factor) {
  const float p = static_cast<float>(d ? d->period : 1) * factor;
  // Written as a negated test so that a NaN factor also ends up as 1. Above that the product is
  // truncated: period 333 at factor 0.5 gives 166.5, stored as 166.
  if (!(p >= 1.0f)) return 1;
  // The cap comes before the cast because converting a float beyond the int16_t range is
  // undefined.
  return p >= 32767.0f ? int16_t{32767} : static_cast<int16_t>(p);
}

// Points the frame record at the current frame. A state past its last
// frame (finished, not looping) reads the last frame's record with no
// events: nothing is ever read beyond the last frame.
void syncframe(ANIMSTAT* s) {
  const int32_t frames = framecount(s);
  // The restore check demands that this slot equals the frame, so whatever changes frame must call
  // syncframe afterwards.
  s->framerecslot = static_cast<uint32_t>(s->frame < 0 ? 0 : s->frame);
  if (frames <= 0) {
    s->framerecord = nullptr;
    s->eventword = 0;
    return;
  }
  const int32_t f = std::clamp<int32_t>(s->frame, 0, frames - 1);
  s->framerecord = ANFrameAddress(s->descriptor, f);
  s->eventword = s->frame >= 0 && s->frame < frames ? ANFrameEventWord(s->descriptor, f) : 0;
}

int16_t readint16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

// The decode tables of the state's animation at its scale.
void preparedecode(ANIMSTAT* s) {
  // The value table has no fixed stride: a channel of width 0 takes one entry, its base, and any
  // other takes two, base then range. Widths 0, 5, 0 read entry 0, entries 1 and 2, then entry 3,
  // with bit offsets 0, 0 and 5. Needs the descriptor and the scale to be set already.
  const AnimDesc* d = s->descriptor;
  const int32_t channels = std::min<int32_t>(d->channels, kAnimMaxChannels);
  const uint8_t* widths = ANWidths(d);
  const uint8_t* values = ANValueTable(d);
  uint32_t index = 0;
  uint32_t bits = 0;
  for (int32_t c = 0; c < channels; ++c) {
    // With a single frame nothing varies, so the stored widths are ignored and each channel takes
    // just one entry.
    const uint8_t w = d->frames > 1 ? widths[c] : 0;
    s->bases[c] = static_cast<float>(readint16(values + 2 * index)) * s->scale;
    s->ranges[c] = 0.0f;
    s->bitoffsets[c] = static_cast<uint16_t>(bits);
    if (w != 0) {
      // Scale and width factor are folded into the range here, which leaves decoderecord one
      // multiplication and one addition per channel.
      s->ranges[c] = static_cast<float>(readint16(values + 2 * (index + 1))) * s->scale * kWidthReciprocal[w];
      index += 2;
    } else {
      index += 1;
    }
    bits += w;
  }
}

// Decodes the frame record into out (the state's channel count of values).
void decoderecord(const ANIMSTAT* s, const uint8_t* record, float* out) {
  const AnimDesc* d = s->descriptor;
  const int32_t channels = std::min<int32_t>(d->channels, kAnimMaxChannels);
  if (d->frames <= 1) {
    std::copy(s->bases, s->bases + channels, out);
    return;
  }
  const uint8_t* widths = ANWidths(d);
  // The bit reader keeps one position of its own, so the channels must be read in order from the
  // end of the record's header. Channels of width 0 consume no bits.
  setbitbufpos(record + d->headerbytes, 0);
  for (int32_t c = 0; c < channels; ++c) {
    const uint8_t w = widths[c];
    out[c] = w ? static_cast<float>(getbits(w)) * s->ranges[c] + s->bases[c] : s->bases[c];
  }
}

void decodeframe(ANIMSTAT* s) {
  if (s->descriptor && s->framerecord) decoderecord(s, s->framerecord, s->values);
}

// The record of the frame after the current one: frame 0 after the last of
// a looping animation, else the same frame.
const uint8_t* nextrecord(const ANIMSTAT* s) {
  // Needs an animation with at least one frame, since the clamp's upper bound is frames - 1. With
  // 10 frames, frame 9 is followed by frame 0 when looping and by itself otherwise; a finished
  // state at frame 10 is first brought back to 9.
  const int32_t frames = framecount(s);
  const int32_t f = std::clamp<int32_t>(s->frame, 0, frames - 1);
  if (f + 1 < frames) return ANFrameAddress(s->descriptor, f + 1);
  if (descloops(s)) return ANFrameAddress(s->descriptor, 0);
  return ANFrameAddress(s->descriptor, f);
}

// Turns a handler into a number that can be stored: callback class + 1, with 0 for no callback.
// The descriptor's own class is tried first, so it is kept even if another class has the same
// handler.
uint32_t callbackslotof(const AnimDesc* d, AnimCallback callback) {
  if (!callback) return 0;
  if (d && ANCallbackOfClass(d->callback) == callback) return static_cast<uint32_t>(d->callback) + 1;
  const int32_t c = ANClassOfCallback(callback);
  if (c >= 0) return static_cast<uint32_t>(c) + 1;
  // Not a table handler: restored as the descriptor's class.
  return d ? static_cast<uint32_t>(d->callback) + 1 : 0;
}

// Sets the pointer and its stored slot together, so that a restore finds the same handler. The
// descriptor must be set first because the slot is worked out from it.
void setcallback(ANIMSTAT* s, AnimCallback callback) {
  s->callback = callback;
  s->callbackslot = callbackslotof(s->descriptor, callback);
}

// Drops the pointers and the event word but leaves descslot alone. ANPoolMoved relies on that to
// know which states to rebuild; ANPoolFree clears descslot itself.
void clearruntime(ANIMSTAT* s) {
  s->descriptor = nullptr;
  s->object = nullptr;
  s->callback = nullptr;
  s->framerecord = nullptr;
  s->eventword = 0;
}

bool clockdue(const ANIMSTAT* s) { return animclock >= s->nexttime; }

void callback(ANIMSTAT* s) {
  if (s->callback) s->callback(s);
}

// Frees s where link points at it: the link takes its next state first.
void freeatlink(AnimChainCell* link, ANIMSTAT* s) {
  // The link may be a chain cell or the next field of the state before. It must take the successor
  // first because ANPoolFree zeroes s->next. If a callback has already pointed the link elsewhere,
  // it is left as it is.
  if (ANState(*link) == s) *link = s->next;
  ANPoolFree(s);
}

// The leader's partner moves on with it.
void advancepartner(ANIMSTAT* leader, ANIMSTAT* partner) {
  // A follower has no clock of its own: ANAdvanceState skips it, and it moves here once for each
  // frame its leader moves. At its last frame it wraps if it loops and stays if it holds;
  // otherwise the blend ends, which frees it and gives the leader full weight.
  const int32_t frames = framecount(partner);
  if (partner->frame < frames - 1) {
    ++partner->frame;
    syncframe(partner);
  } else if (descloops(partner)) {
    partner->frame = 0;
    syncframe(partner);
  } else if (!descholds(partner)) {
    ANEndBlend(leader);
  }
}

}  // namespace

AnimRequest animrequest;

void ANResetRequest() {
  animrequest = AnimRequest{};
  animrequest.callback = PADefaultCallback;
}

// ---- pool and clock ---------------------------------------------------------------

ANIMSTAT* ANState(AnimChainCell link) {
  // Link 0 and links beyond the pool both give null, so callers can follow a link without checking
  // it first.
  if (!pool || link == 0 || link > static_cast<uint32_t>(poolcount)) return nullptr;
  return &pool[link - 1];
}

AnimChainCell ANLink(const ANIMSTAT* state) {
  if (!pool || !state) return 0;
  return static_cast<AnimChainCell>(state - pool) + 1;
}

ANIMSTAT* ANNext(const ANIMSTAT* state) { return state ? ANState(state->next) : nullptr; }

const AnimPoolHead& ANPoolHead() { return poolhead; }

// Threads all states into one free list in index order. Links are index + 1, so state i points to
// i + 2: a pool of four gets the links 2, 3, 4 and 0. The object chain cells are not touched here.
void ANResetPool() {
  if (!pool) return;
  const int32_t count = poolcount;
  poolhead.statecount = count;
  for (int32_t i = 0; i < count; ++i) {
    ANIMSTAT& s = pool[i];
    s = ANIMSTAT{};
    s.next = i + 1 < count ? static_cast<AnimChainCell>(i + 2) : 0;
  }
  poolhead.freecount = count;
  poolhead.lowestfree = count;
  poolhead.freehead = count > 0 ? 1 : 0;
  poolhead.freetail = static_cast<AnimChainCell>(count);
  poolhead.recordedbase = 0;
}

void ANInit(int32_t states, uint32_t allocflags) {
  ANShutdown();
  // One state more than asked for, because ANPoolAlloc never hands out the last free one. The
  // default of 52 therefore makes 53 states, of which 52 can be in use.
  const int32_t count = (states > 0 ? states : 52) + 1;
  void* block = allocblock("ANIMSTAT", static_cast<int32_t>(sizeof(ANIMSTAT)) * count, allocflags);
  if (!block) return;
  // allocblock returns raw memory, so the states are constructed in place before anything reads
  // them.
  pool = new (block) ANIMSTAT[static_cast<size_t>(count)];
  poolcount = count;
  poolhead = AnimPoolHead{};
  ANResetPool();
  RPRegisterState(&poolhead, sizeof poolhead, sizeof poolhead);
  // Only the leading stored bytes of each state are registered. The pointers behind them mean
  // nothing in another session and are rebuilt by ANPoolMoved, registered next as the restore
  // hook.
  for (int32_t i = 0; i < count; ++i) RPRegisterState(&pool[i], kAnimStoredStateBytes, kAnimStoredStateBytes);
  RPRegisterRestoreHook(ANPoolMoved);
}

// Keeps the pool's low-water mark readable through ANLastLowestFree after shutdown; -1 until a
// pool has been shut down.
int32_t lastlowestfree = -1;

void ANShutdown() {
  if (pool) lastlowestfree = poolhead.lowestfree;
  if (pool) freeblock(pool);
  pool = nullptr;
  poolcount = 0;
  poolhead = AnimPoolHead{};
}

bool ANPoolReady() { return pool != nullptr; }
int32_t ANLastLowestFree() { return pool ? poolhead.lowestfree : lastlowestfree; }

void ANSetClock(int32_t value) { animclock = value; }
void ANAdvanceClock(int32_t units) {
  CallTrace("ANAdvanceClock", units);
  animclock += units;
}
int32_t ANGetClock() { return animclock; }

ANIMSTAT* ANPoolAlloc() {
  // Stopping at one free state keeps the free list from ever becoming empty, so freetail stays
  // valid and ANPoolFree can append to it.
  if (!pool || poolhead.freecount <= 1) return nullptr;
  ANIMSTAT* s = ANState(poolhead.freehead);
  if (!s) return nullptr;
  poolhead.freehead = s->next;
  // Flags must start at 0 because ANInitState carries some of the old bits over. Weight, nexttime
  // and descriptor are not reset here; the caller has to fill them in.
  s->flags = 0;
  s->next = 0;
  s->prev = 0;
  --poolhead.freecount;
  if (poolhead.freecount < poolhead.lowestfree) poolhead.lowestfree = poolhead.freecount;
  return s;
}

// Joins the neighbours, clears the state and puts it at the tail of the free list, so a freed
// state is reused as late as possible. The former successor is returned because the state's own
// links are gone by then; ANEndBlend uses it to walk on.
ANIMSTAT* ANPoolFree(ANIMSTAT* state) {
  if (!pool || !state) return nullptr;
  ANIMSTAT* next = ANState(state->next);
  ANIMSTAT* prev = ANState(state->prev);
  if (prev) prev->next = state->next;
  if (next) next->prev = state->prev;
  // A head freed outside the advance loop: its object's chain cell moves on.
  if (!prev && state->objectslot >= 1 && state->objectslot <= static_cast<uint32_t>(kNumAnimated)) {
    AnimChainCell& cell = animchaincells[state->objectslot - 1];
    if (cell == ANLink(state)) cell = state->next;
  }
  const AnimChainCell link = ANLink(state);
  // A descslot of 0 marks the state as unused, and the restore hook skips it.
  state->descslot = 0;
  state->flags = 0;
  state->next = 0;
  state->prev = 0;
  clearruntime(state);
  if (ANIMSTAT* tail = ANState(poolhead.freetail)) tail->next = link;
  else poolhead.freehead = link;
  poolhead.freetail = link;
  ++poolhead.freecount;
  return next;
}

ANIMSTAT* ANInsertAfter(ANIMSTAT* s) {
  ANIMSTAT* n = ANPoolAlloc();
  if (!n || !s) return n;
  n->prev = ANLink(s);
  n->next = s->next;
  if (ANIMSTAT* after = ANState(s->next)) after->prev = ANLink(n);
  s->next = ANLink(n);
  return n;
}

// Does not change the chain cell. When s is the head, the caller must store the new state's link
// in the cell, as ANPlayBlend does.
ANIMSTAT* ANInsertBefore(ANIMSTAT* s) {
  ANIMSTAT* n = ANPoolAlloc();
  if (!n || !s) return n;
  n->next = ANLink(s);
  n->prev = s->prev;
  if (ANIMSTAT* before = ANState(s->prev)) before->next = ANLink(n);
  s->prev = ANLink(n);
  return n;
}

// ---- states --------------------------------------------------------------------------

void ANInitState(ANIMSTAT* state, const AnimRequest* request) {
  if (!state || !request || !request->descriptor) return;
  // The blend bits survive, so an animation can be replaced in place without breaking its blend.
  // ANPlay, which wants a plain head, clears them afterwards. Weight and nexttime are also left to
  // the caller.
  const uint16_t kept = state->flags & (kAnimPartial | kAnimLeader | kAnimRamp);
  const AnimDesc* d = request->descriptor;
  state->animid = request->animid;
  state->descriptor = d;
  // An id without a global index gives -1 + 1 = 0, the value of an unused state.
  state->descslot = static_cast<uint32_t>(ANGlobalIndex(request->animid) + 1);
  state->object = request->object;
  state->objectslot = request->object ? static_cast<uint32_t>(GOIndex(*request->object)) + 1 : 0;
  const bool inside = request->startframe >= 0 && request->startframe < d->frames;
  state->frame = static_cast<int16_t>(inside ? request->startframe : 0);
  syncframe(state);
  state->scale = request->scale;
  preparedecode(state);
  state->period = periodof(d, request->timefactor);
  state->weightstep = 0.0f;
  state->flags = static_cast<uint16_t>(request->flags | kept);
  state->eventmask = request->eventmask;
  setcallback(state, request->callback);
}

void ANPlay(AnimChainCell* cell, const AnimRequest* request) {
  if (!cell || !request || !request->descriptor) return;
  ANIMSTAT* head = ANState(*cell);
  if (head) {
    // Frees the followers directly behind the head; layers further along keep playing over the new
    // animation.
    ANEndBlend(head);
  } else {
    head = ANPoolAlloc();
    if (!head) return;
    *cell = ANLink(head);
  }
  ANInitState(head, request);
  head->nexttime = animclock + head->period;
  head->weight = 1.0f;
  // Clears the blend bits whether ANInitState kept them or the request brought them. The callback
  // comes last, so it sees a complete state and may itself start another animation.
  head->flags &= static_cast<uint16_t>(~(kAnimPartial | kAnimLeader | kAnimRamp));
  callback(head);
}

void ANPlayBlend(AnimChainCell* cell, const AnimRequest* request, int32_t n) {
  if (!cell || !request || !request->descriptor) return;
  ANIMSTAT* head = ANState(*cell);
  if (!head || !head->descriptor) {
    ANPlay(cell, request);
    return;
  }
  AnimRequest req = *request;
  const int32_t frames = framecount(head);
  if (descloops(head)) {
    if (head->flags & kAnimFinished) {
      head->frame = 0;
      head->flags &= static_cast<uint16_t>(~kAnimFinished);
      syncframe(head);
    }
    // Two loops of equal length stay in step: if the old one is at frame 7, the new one also
    // starts at frame 7.
    if ((req.descriptor->flags & kAnimDescLoops) && req.descriptor->frames == frames) req.startframe = head->frame;
  } else if (descholds(head)) {
    if (head->flags & kAnimFinished) {
      head->frame = static_cast<int16_t>(frames - 1);
      head->flags |= kAnimFrozen;
      syncframe(head);
    }
  } else {
    // An animation that neither loops nor holds cannot blend for longer than it lasts. At frame 25
    // of 30, a request for 10 frames is cut to 5.
    n = std::min(n, frames - head->frame);
  }
  // No time to blend: the head takes the new animation in place, keeping its weight and nexttime,
  // and the callback is not called here.
  if (n <= 0) {
    ANInitState(head, &req);
    return;
  }
  ANIMSTAT* fresh = ANInsertBefore(head);
  if (!fresh) return;
  *cell = ANLink(fresh);
  head->flags |= kAnimFollower;
  ANInitState(fresh, &req);
  // The first step is already taken: with n = 4 the weight starts at 0.25 and reaches 1 after
  // three more frames, when ANAdvanceState ends the blend.
  fresh->weight = 1.0f / static_cast<float>(n);
  fresh->weightstep = fresh->weight;
  fresh->flags |= kAnimPartial | kAnimLeader | kAnimRamp;
  // The new head takes over the old one's frame time, since from now on it drives both.
  fresh->nexttime = head->nexttime;

  // Trim: at most the chain limit of blending states; layers stay.
  ANIMSTAT* keep = fresh;
  for (int32_t i = 1; i < kAnimChainLimit && ANNext(keep); ++i) keep = ANNext(keep);
  ANIMSTAT* s = ANNext(keep);
  while (s) {
    // The successor is fetched first because ANPoolFree clears the links. The state before a freed
    // follower loses its leader bit, as it no longer has a partner.
    ANIMSTAT* next = ANNext(s);
    if (s->flags & kAnimFollower) {
      if (ANIMSTAT* before = ANState(s->prev)) before->flags &= static_cast<uint16_t>(~kAnimLeader);
      ANPoolFree(s);
    }
    s = next;
  }
  callback(fresh);
}

ANIMSTAT* ANPlayLayer(ANIMSTAT* head, const AnimRequest* request, float weight) {
  if (!head || !request || !request->descriptor) return nullptr;
  ANIMSTAT* last = head;
  while (ANNext(last)) last = ANNext(last);
  ANIMSTAT* layer = ANInsertAfter(last);
  if (!layer) return nullptr;
  ANInitState(layer, request);
  layer->nexttime = animclock + layer->period;
  layer->weight = weight;
  if (weight != 1.0f) layer->flags |= kAnimPartial;
  callback(layer);
  return layer;
}

void ANSlave(ANIMSTAT* master, const AnimRequest* request, float weight) {
  if (!master || !master->descriptor || !request || !request->descriptor) return;
  // Leader and follower move frame by frame together, so their lengths must match; the follower
  // also starts at the master's current frame.
  if (request->descriptor->frames != master->descriptor->frames) return;
  ANIMSTAT* follower = nullptr;
  if (master->flags & kAnimLeader) {
    follower = ANNext(master);
    if (!follower) return;
  } else {
    follower = ANInsertAfter(master);
    if (!follower) return;
    master->flags |= kAnimLeader;
  }
  AnimRequest req = *request;
  req.startframe = master->frame;
  master->weight = 1.0f - weight;
  ANInitState(follower, &req);
  follower->weight = weight;
  // ANInitState does not keep this bit, so it is set again even when an existing follower is
  // reused.
  follower->flags |= kAnimFollower;
}

void ANEndBlend(ANIMSTAT* state) {
  if (!state) return;
  state->weight = 1.0f;
  state->weightstep = 0.0f;
  state->flags &= static_cast<uint16_t>(~(kAnimLeader | kAnimRamp));
  // Stops at the first state that is not a follower, which leaves layers in the chain.
  ANIMSTAT* s = ANNext(state);
  while (s && (s->flags & kAnimFollower)) s = ANPoolFree(s);
}

void ANFadeOut(ANIMSTAT* state, int32_t n) {
  if (!state || !state->descriptor) return;
  if (descloops(state)) state->flags |= kAnimLoop;
  else if (descholds(state)) state->flags |= kAnimHold;
  else n = framecount(state) - state->frame;
  if (n < 1) {
    ANPoolFree(state);
    return;
  }
  // The fade spreads the present weight over n frames, and the first step is applied at once
  // below. From weight 1 with n = 4 it drops to 0.75 now, then to 0.5, 0.25 and 0, where
  // ANAdvanceState frees the state.
  state->weightstep = -state->weight / static_cast<float>(n);
  state->flags |= kAnimPartial | kAnimRamp;
  state->flags &= static_cast<uint16_t>(~(kAnimCallEveryFrame | kAnimCallOnEvent | kAnimCallOnEnd));
  setcallback(state, nullptr);
  state->weight += state->weightstep;
}

void ANSetFrame(ANIMSTAT* state, int32_t n) {
  if (!state || !state->descriptor) return;
  state->frame = static_cast<int16_t>(std::clamp<int32_t>(n, 0, framecount(state) - 1));
  state->flags &= static_cast<uint16_t>(~kAnimFinished);
  syncframe(state);
}

void ANSetFlags(ANIMSTAT* state, uint16_t bits) {
  if (state) state->flags |= bits;
}
void ANClearFlags(ANIMSTAT* state, uint16_t bits) {
  if (state) state->flags &= static_cast<uint16_t>(~bits);
}

// Leader and follower share a total weight of 1, so changing a leader also changes its partner:
// 0.3 leaves the follower 0.7.
void ANSetWeight(ANIMSTAT* state, float weight) {
  if (!state) return;
  state->weight = weight;
  if (state->flags & kAnimLeader) {
    if (ANIMSTAT* follower = ANNext(state)) follower->weight = 1.0f - weight;
  }
}

void ANSetTimeFactor(ANIMSTAT* state, float factor) {
  if (state && state->descriptor) state->period = periodof(state->descriptor, factor);
}

void ANSetPeriod(ANIMSTAT* state, int32_t period) {
  // A period of at least 1 is needed so that catching up with the clock ends, and ANApplyToPoseAt
  // divides by it.
  if (state) state->period = static_cast<int16_t>(std::clamp<int32_t>(period, 1, 32767));
}

uint16_t ANFrameEvents(const ANIMSTAT* state) { return state ? state->eventword : 0; }

void ANCurrentRoot(const ANIMSTAT* state, AnimRoot* out) {
  if (!out) return;
  ANZeroRoot(out);
  if (!state || !state->descriptor) return;
  ANFrameRoot(state->descriptor, std::clamp<int32_t>(state->frame, 0, framecount(state) - 1), out);
  if (state->flags & kAnimMirrored) {
    out->direction = -out->direction;
    out->turn = -out->turn;
  }
}

void ANFrameSound(const ANIMSTAT* state) {
  if (!state || !state->object) return;
  const int32_t selector = (state->flags & kAnimSoundSelector) >> 1;
  if (selector == 0) return;
  const AnimInfo* info = ANInfo(state->animid);
  // Three entries per sound class: class 8 with selector 1 reads entry 25. An animation without
  // info counts as class 0.
  const int32_t index = (info ? info->soundclass : 0) * 3 + selector;
  // A sound class beyond the table plays nothing.
  if (index < 0 || index >= static_cast<int32_t>(kFrameSoundTable.size())) return;
  const int32_t effect = kFrameSoundTable[static_cast<size_t>(index)];
  if (effect >= kNoSound) return;
  AUDSFXPlayAux(effect, 100, 0, 0, state->object->x, state->object->z);
}

// ---- advance ---------------------------------------------------------------------------

void ANAdvanceState(AnimChainCell* link) {
  ANIMSTAT* s = link ? ANState(*link) : nullptr;
  if (!s || !s->descriptor || (s->flags & kAnimFollower)) return;
  // Runs once for each period that has passed, so a late call catches up. The descriptor is tested
  // again on every pass because a callback may have freed the state.
  while (s->descriptor && clockdue(s)) {
    const int32_t frames = framecount(s);
    // A held animation stops on its last frame, but its clock, callbacks and weight ramp go on.
    if ((s->flags & kAnimHold) && s->frame >= frames - 1) s->flags |= kAnimFrozen;
    if (!(s->flags & kAnimFrozen)) {
      ++s->frame;
      syncframe(s);
      if (s->flags & kAnimLeader) {
        if (ANIMSTAT* partner = ANNext(s)) advancepartner(s, partner);
      }
    }
    if (s->frame >= frames) {
      if (s->flags & kAnimLoop) {
        s->frame = 0;
        syncframe(s);
      } else {
        s->flags |= kAnimFinished;
        syncframe(s);
        if (s->flags & kAnimCallOnEnd) callback(s);
      }
    }
    // Adds to the old due time, not to the clock, so no time is lost when called late. With
    // nexttime 100, period 40 and clock 190, the frames due at 100, 140 and 180 all run and
    // nexttime becomes 220.
    s->nexttime += s->period;
    if (s->flags & kAnimCallEveryFrame) {
      ANFrameSound(s);
      callback(s);
    } else if ((s->flags & kAnimCallOnEvent) && (ANFrameEvents(s) & s->eventmask)) {
      ANFrameSound(s);
      callback(s);
    }
    // The flag is read again after the callbacks: one that restarted the state has replaced its
    // flags, and the state then lives on. A leader that ends takes its followers with it, so none
    // is left without a driver.
    if (s->flags & kAnimFinished) {
      if (s->flags & kAnimLeader) ANEndBlend(s);
      freeatlink(link, s);
      return;
    }
    // A callback may have started a blend that made this state a follower. Its new leader moves it
    // from then on.
    if (s->flags & kAnimFollower) return;
    if (s->flags & kAnimRamp) {
      s->weight += s->weightstep;
      if (s->weight >= 1.0f) {
        ANEndBlend(s);
      } else if (s->weight <= 0.0f) {
        freeatlink(link, s);
        return;
      }
    }
  }
}

void ANAdvanceChain(AnimChainCell* cell) {
  if (!cell || !pool) return;
  AnimChainCell* link = cell;
  // Every pass advances the link or frees a state; the bound only guards
  // against a callback that keeps refilling the chain.
  for (int32_t guard = 4 * poolcount; guard > 0; --guard) {
    ANIMSTAT* s = ANState(*link);
    if (!s) return;
    if (clockdue(s)) ANAdvanceState(link);
    ANIMSTAT* now = ANState(*link);
    if (!now) return;
    // When s was freed the link already holds its successor, which is
    // looked at next; otherwise move on along the chain.
    if (now == s || !clockdue(now)) link = &now->next;
  }
}

// ---- posing ----------------------------------------------------------------------------

namespace {

void addvalues(float* pose, const float* values, int32_t channels, float w) {
  for (int32_t c = 0; c < channels; ++c) pose[c] += values[c] * w;
}

int32_t channelsof(const ANIMSTAT* s) { return std::min<int32_t>(s->descriptor->channels, kAnimMaxChannels); }

}  // namespace

void ANApplyToPose(ANIMSTAT* head, const Skeleton* skeleton, float* pose) {
  if (!head || !head->descriptor || !pose) return;
  for (ANIMSTAT* s = head; s; s = ANNext(s)) decodeframe(s);
  const int32_t channels = channelsof(head);
  // The head overwrites the pose and the other states add to it, so the caller need not clear the
  // array.
  for (int32_t c = 0; c < channels; ++c) pose[c] = head->values[c] * head->weight;
  float remaining = 1.0f - head->weight;
  for (ANIMSTAT* s = ANNext(head); s; s = ANNext(s)) {
    if (!s->descriptor) continue;
    float w = s->weight;
    // The leader test must come first, since a state in the middle of nested blends is both leader
    // and follower. Each leader takes its share of what is left and the last follower takes the
    // rest: weights 0.25 and 0.5 give 0.25, 0.375 and 0.375, which sum to 1. Layers are added on
    // top at their own weight.
    if (s->flags & kAnimLeader) {
      w = s->weight * remaining;
      remaining -= w;
    } else if (s->flags & kAnimFollower) {
      w = remaining;
    }
    addvalues(pose, s->values, channelsof(s), w);
  }
  if (head->flags & kAnimMirrored) ANMirrorPose(pose, skeleton);
}

void ANApplyToPoseAt(ANIMSTAT* head, const Skeleton* skeleton, float* pose, int32_t t) {
  if (!head || !head->descriptor || !pose) return;
  std::fill(pose, pose + kAnimMaxChannels, 0.0f);
  float current[kAnimMaxChannels];
  float following[kAnimMaxChannels];
  auto fraction = [t](const ANIMSTAT* s) {
    // The part of the current frame's period still to run at time t. With nexttime 1000, period 40
    // and t = 990 it is 0.25, so the pose takes a quarter of the current frame and three quarters
    // of the next.
    const float f = static_cast<float>(s->nexttime - t) / static_cast<float>(s->period);
    return std::clamp(f, 0.0f, 1.0f);
  };
  auto add = [&](ANIMSTAT* s, float f, float w) {
    decoderecord(s, s->framerecord, current);
    decoderecord(s, nextrecord(s), following);
    addvalues(pose, current, channelsof(s), f * w);
    addvalues(pose, following, channelsof(s), (1.0f - f) * w);
  };
  const float fh = fraction(head);
  // The weight moves between frames as well: at fraction 0.25, a weight of 0.25 with step 0.25
  // becomes 0.4375. Blend partners below use the head's fraction because they share its clock,
  // while layers use their own.
  const float wh = (1.0f - fh) * head->weightstep + head->weight;
  add(head, fh, wh);
  float remaining = 1.0f - wh;
  for (ANIMSTAT* s = ANNext(head); s; s = ANNext(s)) {
    if (!s->descriptor) continue;
    if (s->flags & kAnimLeader) {
      const float w = remaining * (s->weight + s->weightstep * (1.0f - fh));
      remaining -= w;
      add(s, fh, w);
    } else if (s->flags & kAnimFollower) {
      add(s, fh, remaining);
    } else {
      const float f = fraction(s);
      add(s, f, (1.0f - f) * s->weightstep + s->weight);
    }
  }
  if (head->flags & kAnimMirrored) ANMirrorPose(pose, skeleton);
}

void ANMirrorPose(float* pose, const Skeleton* skeleton) {
  if (!pose || !skeleton) return;
  const int32_t triples = std::min<int32_t>(skelposetriples(skeleton), kAnimMaxChannels / 3);
  const int32_t points = std::min<int32_t>(skeleton->rootpoints, triples);
  for (int32_t i = 0; i < triples; ++i) {
    const int32_t partner = skelmirror(skeleton, i);
    // Swaps each pair once, from its lower index; a point that is its own partner stays in place.
    // The signs of the partner are flipped later, when the loop reaches it.
    if (partner > i && partner < triples) {
      for (int k = 0; k < 3; ++k) std::swap(pose[3 * i + k], pose[3 * partner + k]);
    }
    if (i < points) {
      pose[3 * i] = -pose[3 * i];
    } else {
      pose[3 * i + 1] = -pose[3 * i + 1];
      pose[3 * i + 2] = -pose[3 * i + 2];
    }
  }
}

void ANApplyToModel(AnimChainCell* cell, PlayerModel* model) {
  if (!cell || !model) return;
  // An empty chain (an exhausted pool can leave one) is not posed.
  ANApplyToPose(ANState(*cell), model->skeleton, model->pose);
}

void ANApplyToModelAt(AnimChainCell* cell, PlayerModel* model, int32_t t) {
  if (!cell || !model) return;
  ANApplyToPoseAt(ANState(*cell), model->skeleton, model->pose, t);
}

// ---- the restore hook -------------------------------------------------------------------

namespace {

bool linkinside(AnimChainCell link, int32_t count) { return link <= static_cast<uint32_t>(count); }

// Whether the stored pool and the chain cells hold only what this pool and
// the loaded banks can give.
bool storedpoolgood() {
  const int32_t count = poolcount;
  if (poolhead.statecount != count || poolhead.freecount < 0 || poolhead.freecount > count || poolhead.lowestfree < 0 ||
      poolhead.lowestfree > count || !linkinside(poolhead.freehead, count) || !linkinside(poolhead.freetail, count))
    return false;
  for (AnimChainCell cell : animchaincells)
    if (!linkinside(cell, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const ANIMSTAT& s = pool[i];
    if (!linkinside(s.next, count) || !linkinside(s.prev, count)) return false;
    if (s.descslot == 0) continue;
    const AnimDesc* d = ANDescriptor(s.animid);
    if (!d || static_cast<uint32_t>(ANGlobalIndex(s.animid) + 1) != s.descslot) return false;
    // A frame equal to the frame count is valid: it is the position of a finished state, one past
    // the last frame.
    if (s.frame < 0 || s.frame > d->frames || s.framerecslot != static_cast<uint32_t>(s.frame)) return false;
    if (s.period < 1 || s.objectslot > static_cast<uint32_t>(kNumAnimated)) return false;
    if (s.callbackslot > static_cast<uint32_t>(kAnimCallbackClasses)) return false;
  }
  return true;
}

}  // namespace

int32_t ANPoolMoved() {
  if (!pool) return 1;
  // All checks run before anything is changed, so a refused restore returns 0 with the pool as it
  // was copied in. No pool at all counts as success.
  if (!storedpoolgood()) return 0;
  poolhead.recordedbase = 0;
  for (int32_t i = 0; i < poolcount; ++i) {
    ANIMSTAT& s = pool[i];
    clearruntime(&s);
    if (s.descslot == 0) continue;
    s.descriptor = ANDescriptor(s.animid);
    s.object = s.objectslot ? &gameobjects[s.objectslot - 1] : nullptr;
    s.callback = s.callbackslot ? ANCallbackOfClass(static_cast<int32_t>(s.callbackslot) - 1) : nullptr;
    // Needs the descriptor set just above. The decode tables are rebuilt from it and the state's
    // scale, and syncframe then finds the frame record again.
    preparedecode(&s);
    syncframe(&s);
  }
  return 1;
}
