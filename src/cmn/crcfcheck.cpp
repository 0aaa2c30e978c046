// The post-load hook and the "CRCF" trailer check on loaded blocks.
#include <atomic>
#include <span>

#include "cmn/crc.h"
#include "cmn/wholefile.h"

namespace {

// Never null: setpostloadhook turns a null hook into postloadnone, so the stored hook can be
// called without a test.
std::atomic<PostLoadHook> gPostLoadHook{postloadnone};

std::span<const uint8_t> blockbytes(const MemBlock* block) {
  return {static_cast<const uint8_t*>(blockaddress(block)), static_cast<size_t>(blocknodesize(block))};
}

}  // namespace

MemBlock* postloadnone(MemBlock* block, const char*, uint32_t, int32_t) { return block; }

void setpostloadhook(PostLoadHook hook) { gPostLoadHook.store(hook ? hook : postloadnone); }
PostLoadHook getpostloadhook() { return gPostLoadHook.load(); }
void installcrcfcheck() { setpostloadhook(crcfcheck); }

int32_t crcfpresent(const MemBlock* block) { return block ? crcfpresentbytes(blockbytes(block)) : 0; }
// A null block counts as valid although crcfpresent denies it a trailer.
int32_t crcfvalid(const MemBlock* block) { return block ? crcfvalidbytes(blockbytes(block)) : 1; }

MemBlock* crcfcheck(MemBlock* block, const char* /*name*/, uint32_t /*flags*/, int32_t /*report*/) {
  if (!block) return nullptr;
  if (!crcfpresent(block)) return block;
  // A valid trailer is cut off, so the caller sees only the data before it.
  if (crcfvalid(block)) {
    // Shrinking always succeeds in place.
    resizeblock(block, blocknodesize(block) - static_cast<int32_t>(CRCFSIZE));
    return block;
  }
  // The block is gone after a null result, so the caller must not use or free its old pointer.
  freeblocknode(block);
  return nullptr;
}
