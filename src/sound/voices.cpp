// The 16 voices: allocation by priority and age, release with groups, and
// the 100 Hz update that steps ramps, envelopes, tremolo and vibrato and
// hands the resulting volumes and rate steps to the channels.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "sound/mixer.h"
#include "sound/soundmath.h"

namespace {

// Records and slots are parallel arrays, and the same index also names the mixer channel. A
// record's state is 0 when free, 1 when playing or reserved, and 2 for a group leader whose own
// sound is over. A non-zero state with handle -1 marks a reservation held for the voice in
// mainvoice. sndallocvoices fills the records, sndupdate steps them, and sndvoicereleased takes
// them back once their channel has ended.
std::array<VoiceRecord, kVoiceCount> voices;
std::array<VoiceSlot, kVoiceCount> slots;
// Steps by 32, which leaves the low five bits of a handle free for the voice index.
int32_t generation = 0;
int32_t mastervolume = 127;
int32_t outputrate = 22050;
SoundUpdateHook servehook = nullptr;
// Set by game threads while the update may run on the timer thread.
std::atomic<SoundUpdateHook> clipstep{nullptr};
std::atomic<SoundUpdateHook> crowdstep{nullptr};

// As a countdown at 100 updates a second this lasts about 248 days, so in practice a hold ends
// only when the voice is stopped.
constexpr int32_t kHold = 0x7FFFFFFF;
// One unit of volume or envelope level in 16.16 fixed point; level 127 is stored as 127 * 65536.
constexpr int32_t kOne = 65536;

// Also true for a leader in state 2, which is silent but still answers for its group; reservations
// are left out.
bool playing(const VoiceRecord& v) { return v.state != 0 && v.handle != -1; }

// Frees the voices that voice index reserved: they belong to its sound.
void freereserved(int32_t index) {
  for (VoiceRecord& v : voices) {
    if (v.state != 0 && v.handle == -1 && v.mainvoice == index) v.state = 0;
  }
}

void freevoice(int32_t index) {
  // Clearing the state is enough to retire the handle, because sndvoiceindex tests the state
  // before it compares handles.
  voices[static_cast<size_t>(index)].state = 0;
  freereserved(index);
}

}  // namespace

// Pushes the voice's current volume and position to its channel. Volume changes reach the mixer
// only through here, so code that alters a volume, level or position has to call it afterwards.
void sndvoicereplace(int32_t index) {
  VoiceRecord& v = voices[static_cast<size_t>(index)];
  VoiceSlot& slot = slots[static_cast<size_t>(index)];
  v.outputvolume = static_cast<uint8_t>(sndvoiceoutputvolume(v));
  int32_t left = 0;
  int32_t right = 0;
  // Surround placement applies to one-channel sounds only. It keeps phase flags in the slot
  // between calls, which is why the slot is passed by reference.
  if (slot.placement == 1 && slot.channels == 1) {
    sndplacesurround(slot, v.outputvolume, &left, &right);
  } else if (slot.panmode == 0) {
    sndplacebyangle(slot.azimuth, v.outputvolume, &left, &right);
  } else {
    sndplacebyposition(v.pan, v.outputvolume, &left, &right);
  }
  sndchannelsetvolumes(index, left, right);
}

void sndvoiceapplypitch(int32_t index) {
  VoiceRecord& v = voices[static_cast<size_t>(index)];
  v.pitch = static_cast<int16_t>(sndvoicepitch(v));
  sndchannelsetrate(index, sndpitchstep(v.pitch, sndchannel(index).sourcerate, outputrate));
}

namespace {

// Envelope countdown of one update. False when the voice's last segment
// ended (the voice has been stopped).
bool stepenvelope(int32_t index) {
  VoiceRecord& v = voices[static_cast<size_t>(index)];
  // A segment of duration 3 going from 0 to 127 gets a step of 8323072 / 3 = 2774357. Three steps
  // reach 8323071, one unit short, and the next update corrects that here before it moves on to
  // the following segment.
  if (v.envelopecountdown == 0) {
    // The segment that just ran lands exactly on its level, never past it.
    if (v.envelope != nullptr && v.segmentindex < v.segmentcount) {
      v.envelopelevel = std::clamp(v.envelope[v.segmentindex].level, 0, 127) * kOne;
    }
    v.envelopestep = 0;
    ++v.segmentindex;
    if (v.envelope == nullptr || v.segmentindex >= v.segmentcount) {
      sndvoicestoplocked(index);
      return false;
    }
    const EnvelopeSegment& s = v.envelope[v.segmentindex];
    // A duration of 0 would divide by zero: it takes one update.
    v.envelopecountdown = s.duration < 0 ? kHold : std::max(s.duration, 1);
    const int64_t target = static_cast<int64_t>(std::clamp(s.level, 0, 127)) * kOne;
    // For a hold the difference is far smaller than the countdown, so the step is 0 and the voice
    // stays at the level it already had, not at the segment's own.
    v.envelopestep = static_cast<int32_t>((target - v.envelopelevel) / v.envelopecountdown);
  }
  --v.envelopecountdown;
  return true;
}

// One update of one playing voice.
void stepvoice(int32_t index) {
  VoiceRecord& v = voices[static_cast<size_t>(index)];
  bool changed = false;
  if (v.vibratotable != nullptr && v.vibratolength > 0) {
    if (++v.vibratoposition >= v.vibratolength) v.vibratoposition = 0;
    // Vibrato changes only the channel's rate, so it does not set the changed flag.
    sndvoiceapplypitch(index);
  }
  if (v.tremolotable != nullptr && v.tremololength > 0) {
    if (++v.tremoloposition >= v.tremololength) v.tremoloposition = 0;
    changed = true;
  }
  if (v.volumestep != 0) {
    v.volume += v.volumestep;
    changed = true;
    // The step was truncated when the fade was set up, so it rarely hits the target exactly;
    // reaching or passing it ends the ramp on the target itself.
    if ((v.volumestep > 0) ? v.volume >= v.volumetarget : v.volume <= v.volumetarget) {
      v.volume = v.volumetarget;
      v.volumestep = 0;
    }
    // A fade to -1 ends the sound: its target of -65536 takes the volume below zero. A fade to 0
    // stops at silence and the voice keeps playing.
    if (v.volume < 0) {
      sndvoicestoplocked(index);
      return;
    }
  }
  if (v.envelopestep != 0) {
    // The step is applied before stepenvelope counts down, so a segment's last step lands before
    // its level is fixed.
    v.envelopelevel = std::clamp(v.envelopelevel + v.envelopestep, 0, 127 * kOne);
    changed = true;
  }
  if (v.envelope != nullptr) {
    const int32_t before = v.envelopelevel;
    // The voice has been stopped and may already be free, so nothing more may be sent to its
    // channel.
    if (!stepenvelope(index)) return;
    changed = changed || before != v.envelopelevel;
  }
  if (changed) sndvoicereplace(index);
}

}  // namespace

// Both accessors check the range and throw std::out_of_range for a bad index.
VoiceRecord& sndvoice(int32_t index) { return voices.at(static_cast<size_t>(index)); }
VoiceSlot& sndvoiceslot(int32_t index) { return slots.at(static_cast<size_t>(index)); }

void sndsetservehook(SoundUpdateHook hook) { servehook = hook; }
void sndsetclipstep(SoundUpdateHook step) { clipstep = step; }
void sndsetcrowdstep(SoundUpdateHook step) { crowdstep = step; }
void sndsetmastervolumelocked(int32_t volume) {
  // Channels hold finished volumes, so each playing voice has to be placed again for the new
  // master level to be heard.
  mastervolume = std::clamp(volume, 0, 127);
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    if (playing(voices[static_cast<size_t>(i)])) sndvoicereplace(i);
  }
}
int32_t sndmastervolume() { return mastervolume; }
// Rate steps already handed to channels stay as they are; the new rate counts from the next
// sndvoiceapplypitch.
void sndsetoutputrate(int32_t rate) { outputrate = rate; }

int32_t sndvoiceoutputvolume(const VoiceRecord& v) {
  const int64_t volume = std::clamp(v.volume >> 16, 0, 127);
  const int64_t envelope = std::clamp(v.envelopelevel >> 16, 0, 127);
  // The divisor is 127 cubed, which brings four factors of 0..127 back to one. Volume 100,
  // velocity 127, envelope 64 and master 127 give 50.
  int64_t out = volume * v.velocityvolume * envelope * mastervolume / 2048383;
  if (v.tremolotable != nullptr && v.tremololength > 0) {
    out = out * v.tremolotable[v.tremoloposition] / 127;
  }
  out = std::clamp<int64_t>(out, 0, 127);
  // The result indexes the curve, so it must be clamped to 0..127 first.
  if (v.volumecurve != nullptr) out = std::clamp<int64_t>(v.volumecurve[out], 0, 127);
  return static_cast<int32_t>(out);
}

int32_t sndvoicepitch(const VoiceRecord& v) {
  int32_t pitch = v.basepitch;
  if (v.bendrange != 0) {
    const int32_t bend = v.bendcurve != nullptr ? v.bendcurve[v.bendposition & 127] : v.bendposition;
    // Position 64 is the centre. With a range of 200, position 0 gives -200 and position 127 gives
    // 63 * 200 >> 6 = 196.
    pitch += ((bend - 64) * v.bendrange) >> 6;
  }
  if (v.vibratotable != nullptr && v.vibratolength > 0) {
    pitch += ((v.vibratotable[v.vibratoposition] - 64) * v.vibratodepth) >> 6;
  }
  return pitch;
}

void sndplacebyposition(int32_t p, int32_t v, int32_t* left, int32_t* right) {
  *left = v;
  *right = v;
  // One side stays at full volume while the other falls off linearly. At p = 96 and v = 127 the
  // left gets 127 * 31 / 64 = 61, and at p = 127 it gets 0.
  if (p > 64) *left = v * (127 - p) / 64;
  if (p < 64) *right = v * p / 64;
}

void sndplacebyangle(int32_t angle, int32_t v, int32_t* left, int32_t* right) {
  int32_t l = 0;
  int32_t r = 0;
  // The mask wraps the angle to one turn, so -0x4000 is treated as 0xC000.
  sndpanlaw(angle & 0xFFFF, v, &l, &r);
  *left = std::abs(l);
  *right = std::abs(r);
}

void sndplacesurround(VoiceSlot& slot, int32_t v, int32_t* left, int32_t* right) {
  const int32_t angle = slot.azimuth & 0xFFFF;
  int32_t l = 0;
  int32_t r = 0;
  sndplacebyangle(angle, v, &l, &r);
  // The rear half runs from 0x4000 to 0xBFFF inclusive.
  const bool front = angle < 0x4000 || angle > 0xBFFF;
  bool invertleft = false;
  bool invertright = false;
  if (!front) {
    if (slot.phaseleft != 0 || slot.phaseright != 0) {
      // Already behind: the inverted side stays where it is.
      invertleft = slot.phaseleft != 0;
      invertright = !invertleft;
    } else {
      // Coming round from the front: the quieter side turns over, so the
      // louder one keeps its phase. Ties turn the left side.
      invertleft = l <= r;
      invertright = !invertleft;
    }
  }
  // In front both flags become 0, so the next move to the rear chooses its side afresh.
  slot.phaseleft = invertleft ? 1 : 0;
  slot.phaseright = invertright ? 1 : 0;
  *left = invertleft ? -l : l;
  *right = invertright ? -r : r;
}

uint32_t sndpitchstep(int32_t pitch, int32_t samplerate, int32_t rate) {
  if (rate <= 0) return 0;
  // The step is source frames per output frame in 16.16. At a pitch ratio of 1, an 11025 Hz sound
  // on a 22050 Hz output gets 32768; the cap of 0x80000 is eight source frames per output frame.
  const double step = static_cast<double>(sndpitchratio(pitch)) * samplerate / rate * 65536.0;
  return static_cast<uint32_t>(std::min(step, static_cast<double>(0x80000)));
}

int32_t sndvoiceindex(int32_t handle) {
  if (handle < 0) return -8;
  // Handle 67 is 64 | 3, so it names voice 3. Once that voice is reused under handle 99, the full
  // comparison below rejects 67.
  const int32_t index = handle & 31;
  if (index >= kVoiceCount) return -8;
  const VoiceRecord& v = voices[static_cast<size_t>(index)];
  return (v.state != 0 && v.handle == handle) ? index : -8;
}

void sndvoicestoplocked(int32_t index) {
  if (sndchannel(index).inuse) {
    sndchannelstop(index);  // the release callback frees the voice
  } else {
    sndvoicereleased(index);
  }
}

// Chooses count voices from the mask, free ones first, and returns the first one's index or -9.
// Playing voices are taken only when free ones run out.
int32_t sndallocvoices(uint32_t mask, int32_t count, int32_t priority, int32_t* handle) {
  generation += 32;
  if (generation < 0) generation = 0;
  std::array<int32_t, kVoiceCount> chosen{};
  std::array<bool, kVoiceCount> taken{};
  int32_t n = 0;
  auto inmask = [mask](int32_t i) { return ((mask >> i) & 1u) != 0; };
  for (int32_t i = 0; i < kVoiceCount && n < count; ++i) {
    if (inmask(i) && voices[static_cast<size_t>(i)].state == 0) {
      chosen[static_cast<size_t>(n++)] = i;
      taken[static_cast<size_t>(i)] = true;
    }
  }
  while (n < count && n < kVoiceCount) {
    int32_t best = -1;
    int32_t bestpriority = kAllocPriorityBound;
    int32_t beststart = 0x7FFFFFFF;
    for (int32_t i = 0; i < kVoiceCount; ++i) {
      const VoiceRecord& v = voices[static_cast<size_t>(i)];
      if (!inmask(i) || taken[static_cast<size_t>(i)]) continue;
      // Lowest priority goes first, and among equals the one that started earliest.
      if (v.priority < bestpriority || (v.priority == bestpriority && v.start < beststart)) {
        best = i;
        bestpriority = v.priority;
        beststart = v.start;
      }
    }
    // A voice of the same priority as the request may be taken, a higher one may not.
    if (best < 0 || bestpriority > priority) break;
    chosen[static_cast<size_t>(n++)] = best;
    taken[static_cast<size_t>(best)] = true;
  }
  // Nothing has been stopped yet, so a request that fails here leaves the playing sounds alone.
  if (count <= 0 || n < count) return -9;
  // Stop what the chosen voices still play; a reserved voice goes with the
  // sound of the voice that reserved it.
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = chosen[static_cast<size_t>(k)];
    const VoiceRecord& v = voices[static_cast<size_t>(i)];
    // Stopping an earlier choice may already have freed this one as its reservation.
    if (v.state == 0) continue;
    if (v.handle == -1) {
      if (playing(voices[v.mainvoice])) sndvoicestoplocked(v.mainvoice);
      voices[static_cast<size_t>(i)].state = 0;  // an orphaned reservation
    } else {
      sndvoicestoplocked(i);
    }
    if (voices[static_cast<size_t>(i)].state != 0) {
      // A group leader kept alive by its group: the stop did not free it,
      // and it keeps its handle. The voices chosen before it go free.
      for (int32_t j = 0; j < k; ++j) voices[static_cast<size_t>(chosen[static_cast<size_t>(j)])].state = 0;
      return -9;
    }
  }
  const int32_t first = chosen[0];
  // The mask keeps the start non-negative for the age comparison.
  const int32_t start = static_cast<int32_t>(sndupdatecount() & 0x7FFFFFFF);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = chosen[static_cast<size_t>(k)];
    VoiceRecord& v = voices[static_cast<size_t>(i)];
    v = VoiceRecord{};
    slots[static_cast<size_t>(i)] = VoiceSlot{};
    v.state = 1;
    v.start = start;
    v.priority = static_cast<uint8_t>(std::clamp(priority, 0, 255));
    // Only the first voice gets a usable handle; the rest are reservations that are freed along
    // with it.
    v.handle = k == 0 ? (generation | first) : -1;
    v.mainvoice = static_cast<uint8_t>(first);
  }
  if (handle != nullptr) *handle = generation | first;
  return first;
}

void sndvoicereleased(int32_t index) {
  if (index < 0 || index >= kVoiceCount) return;
  VoiceRecord& ending = voices[static_cast<size_t>(index)];
  if (ending.group == 0) {
    freevoice(index);
    return;
  }
  // Counts the group's members that hold a handle, including the one now ending and a leader in
  // state 2.
  int32_t n = 0;
  int32_t leader = -1;
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    const VoiceRecord& v = voices[static_cast<size_t>(i)];
    if (v.group != ending.group || v.state == 0 || v.handle == -1) continue;
    ++n;
    if (v.leader != 0) leader = i;
  }
  if (n <= 1) {
    freevoice(index);
  } else if (index == leader && ending.state == 1) {
    // The leader's record stays so that its handle still reaches the group. With leader 3 and
    // members 5 and 7, voice 3 goes to state 2, the end of 5 frees only 5, and the end of 7 finds
    // n == 2 and frees both 7 and 3.
    ending.state = 2;
  } else if (leader >= 0 && voices[static_cast<size_t>(leader)].state == 2 && n == 2 && index != leader) {
    freevoice(index);
    freevoice(leader);
  } else {
    freevoice(index);
  }
}

void sndupdate() {
  // Counting comes first and the hooks run before the voices, so a voice started by a hook carries
  // the new count and is stepped in this same update.
  sndcountupdate();
  if (servehook != nullptr) servehook();
  // The pointer is loaded once, so another thread clearing it between the test and the call does
  // no harm.
  if (const SoundUpdateHook step = clipstep.load(); step != nullptr) step();
  if (const SoundUpdateHook step = crowdstep.load(); step != nullptr) step();
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    const VoiceRecord& v = voices[static_cast<size_t>(i)];
    // Leaders in state 2 are skipped, as their own sound is over.
    if (v.state == 1 && v.handle != -1) stepvoice(i);
  }
}

// The output rate is not reset and keeps the value last set.
void sndresetvoices() {
  voices = {};
  slots = {};
  generation = 0;
  mastervolume = 127;
  servehook = nullptr;
  clipstep = nullptr;
  crowdstep = nullptr;
  sndresetchannels();
  sndresetvoiceops();
  sndresetlock();
}
