// Decoders of plain 8-bit and 16-bit samples: once, looped and streamed, for
// the four layouts, in the integer set (which hands the samples on in their
// own layout, pointing into the sound's data where it may) and in the float
// set (which converts them to 32-bit floats in 16-bit units).
//
// The template argument is the layout flag (1, 2, 4, 8); the registration
// puts one instance per layout and kind into the stage table.
#pragma once

#include <array>
#include <cstdint>

#include "sound/stages.h"

// ---------------------------------------------------------------- the stream supplier

// Hands a streamed decoder its next buffer: on return *data points at the
// frames and *frames holds their count; 0 when it gave one. A non-zero
// answer or a null *data means nothing came: the decoder fills the rest of
// the request with silence, and once *data is null it has ended.
using StreamSupplierFn = int32_t (*)(const void** data, int32_t* frames);

// The supplier streamed decoders take their buffers from; a decoder keeps
// the one in place when it was constructed. Until the stream service plugs
// itself in, a supplier that has nothing answers (the stream is over).
void sndsetstreamsupplier(StreamSupplierFn supplier);
StreamSupplierFn sndstreamsupplier();

// ---------------------------------------------------------------- conversions

// Entry b = 256 x b read as a signed byte (0x80 -> -32768.0, 0x7F -> 32512.0).
extern const std::array<float, 256> cvt8table;
// Each signed 16-bit sample to a float of the same value.
void cvt16f(int32_t samples, const void* source, float* destination);
// Each signed byte through cvt8table.
void cvt8f(int32_t samples, const void* source, float* destination);

// ---------------------------------------------------------------- constructors

template <int32_t Layout> int32_t pcmoncemmx(void*, const void*, int32_t, int32_t, int32_t,
                                             DecodeReadFn*, DecodePositionFn*);
template <int32_t Layout> int32_t pcmloopmmx(void*, const void*, int32_t, int32_t, int32_t,
                                             DecodeReadFn*, DecodePositionFn*);
template <int32_t Layout> int32_t pcmstreammmx(void*, const void*, int32_t, int32_t, int32_t,
                                               DecodeReadFn*, DecodePositionFn*);
template <int32_t Layout> int32_t pcmoncef(void*, const void*, int32_t, int32_t, int32_t,
                                           DecodeReadFn*, DecodePositionFn*);
template <int32_t Layout> int32_t pcmloopf(void*, const void*, int32_t, int32_t, int32_t,
                                           DecodeReadFn*, DecodePositionFn*);
template <int32_t Layout> int32_t pcmstreamf(void*, const void*, int32_t, int32_t, int32_t,
                                             DecodeReadFn*, DecodePositionFn*);
