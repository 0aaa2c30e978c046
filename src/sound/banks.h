// Sound banks: up to 10 registered "BNKl" images, each a table of patches
// (patches.h), and effects played from them by an EffectParams request.
//
// "BNKl" image (little-endian): magic, uint8 version, reserved byte, uint16
// entry count (version 0 always has 128 entries), from version 2 a uint32
// total size; then the entries (from offset 8 before version 2, from 12
// from version 2 on): 0 for an empty place, else the offset of a patch
// measured from the entry itself.
//
// The slot table keeps, per entry, where the patch lies (its image, bounds
// and sample-data block): the stored entries keep their offsets, which a
// 64-bit address does not fit. Registration checks every offset the image
// holds against the image's size and refuses (-7) anything outside it. An
// entry whose patch lies outside the image (added or moved there) reads -1
// in the image while it is registered. Releasing a bank writes 0 into every
// entry, so a released image registered again has no patches.
//
// Every call answers -10 while the sound system is not open, except the
// two that only compute (sndnewbanksize, sndinitfxparams).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/patches.h"

inline constexpr int32_t kBankSlots = 10;

// Registers an image of size bytes whose patches take their sample data
// from a separate block (null: each offset is measured from its own field).
// 8 (7 for a bank without patches) and the handle in *handle; -7 no "BNKl"
// magic or an offset outside the image or its data; -9 all slots taken; a
// preparation's failure. A failed registration leaves the slot empty and
// the entries it handled cleared.
int32_t sndregisterbank(int32_t* handle, void* image, size_t size, const void* data, size_t datasize);
// The same with the image as its own sample-data block.
int32_t sndregisterbankself(int32_t* handle, void* image, size_t size);
// Stops the bank's voices, un-prepares and clears every entry, empties the
// slot: 0; -1 releases every slot; -8 an empty or out-of-range slot.
int32_t sndreleasebank(int32_t handle);
// The total size of a version-2 image; -11 older versions, -8 bad handle.
int32_t sndbanksize(int32_t handle);
// The stored size of a "PT" patch: -11 versions below 2, -8 an index not
// below the count, -7 not a "PT" patch, -15 no size in its flags.
int32_t sndpatchsize(int32_t handle, int32_t index);
// Copies the whole image (its total size) to newaddress, which must hold
// it, and plays from the copy; the old memory may then be freed, so the
// bank's playing voices (which read it) are stopped first. The failures of
// sndbanksize, -8 a null address.
int32_t sndmovebank(void* newaddress, int32_t handle);
// Copies one "PT" patch (its stored size) to newaddress and plays it from
// there (its playing voices are stopped first); the failures of
// sndpatchsize, -8 a null address.
int32_t sndmovepatch(void* newaddress, int32_t handle, int32_t index);
// An empty version-2 bank of count entries built in memory (which must hold
// sndnewbanksize(count) bytes) and registered: the handle; -8 a count
// outside 1..65535 or null memory, -9 no free slot.
int32_t sndnewbank(int32_t count, void* memory);
int32_t sndnewbanksize(int32_t count);
// Puts a patch of size bytes at the first empty entry (-9 none), prepared
// against its data block; the index goes to *index (-1 when the
// preparation failed, whose failure is returned). 0.
int32_t sndaddpatch(int32_t handle, int32_t* index, void* patch, size_t size, const void* data, size_t datasize);
int32_t sndaddpatchself(int32_t handle, int32_t* index, void* patch, size_t size);
// Stops the patch's voices, un-prepares it and clears its entry: 0; -8 a
// bad handle or index.
int32_t sndremovepatch(int32_t handle, int32_t index);

// Fills the request defaults: patch -1, bank 255, key 60, velocity 127, pan
// 64, volume 127, bend 64, send 127, no surround. -8 for null, else 0.
int32_t sndinitfxparams(EffectParams* params);
// Starts the patch of the request's bank and index: the voice handle or
// the start's failure; -8 null, a bad bank, an index outside the bank or an
// empty entry.
int32_t sndplayfx(const EffectParams* params);
// Starts a patch given by its address: a registered patch (its voices carry
// its bank and index whatever the request says), or a "PT" patch that
// carries its own size (with no sample-data block; the caller vouches
// that the size is the memory it holds). -8 null, -7 any other patch.
int32_t sndstartpatch(const void* patch, const EffectParams* request);
// The audio header info of a patch given as for sndstartpatch.
int32_t sndpatchinfo(const void* patch, AudioHeaderInfo* out);

// Tests: the slot's image (null when empty) and entry count, and the
// place of entry index (image null when the entry is empty).
void* sndbankimage(int32_t handle);
int32_t sndbankentries(int32_t handle);
PatchSpan sndbankpatch(int32_t handle, int32_t index);
// Forgets every slot without touching the images (tests, between cases).
void sndresetbanks();
