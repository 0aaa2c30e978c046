// Resamplers: turn the decoder's frames at the sound's rate and pitch into
// frames at the output rate. The step is 16.16 source frames per output
// frame; output frame k of a sound lies at source position k x step / 65536
// for as long as the step stays the same, however the sound is cut into
// blocks: frames carried from one block (put just before the next block's
// source) give every output its neighbours.
//
// Float set: nearest-sample (low quality) and interpolating (high quality),
// mono and stereo. Integer set: one interpolating resampler per layout, used
// for both qualities, with floor((a x (65535 - f) + b x f) / 65536).
//
// Set step picks the variant for steps below, at or above 1.0; a step that
// crosses 1.0 (or lands on it, or leaves it) restarts the position with
// nothing carried. At exactly 1.0 nothing is copied: the result is the source.
#pragma once

#include <cstdint>

#include "sound/stages.h"

int32_t rsnearmono(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded, ResampleFn* resample);
int32_t rsnearstereo(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded, ResampleFn* resample);
int32_t rslinmono(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded, ResampleFn* resample);
int32_t rslinstereo(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded, ResampleFn* resample);
int32_t rsmmx8m(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded, ResampleFn* resample);
int32_t rsmmx8s(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded, ResampleFn* resample);
int32_t rsmmx16m(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded, ResampleFn* resample);
int32_t rsmmx16s(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded, ResampleFn* resample);

// The weight of the float interpolation: w = fraction x 1.5258e-05 (a little
// below 1/65536).
inline constexpr double kInterpWeight = 1.5258e-05;
