// The PowerVR back end's context and state table (see pvrstate.h).
#include "graphics/powervr/pvrstate.h"

#include <cstring>

#include "cmn/monomem.h"

namespace {

// Keeps one state object for the back end and turns numbered state requests into changes to it.
// POWERVR_setstate stores a value, sets or clears a bit in the context's flag word, or hands a
// texture to PVRsettexture; pvrstate gives other code the same object by reference. A result of 1
// means the request was accepted, 0 that it was refused or not offered.
PVRState g_state;

void setbit(uint32_t bit, bool on) {
  if (on) {
    g_state.context.flags |= bit;
  } else {
    g_state.context.flags &= ~bit;
  }
}

}  // namespace

PVRState& pvrstate() { return g_state; }

// Assigns over the object in place, so references obtained from pvrstate() stay valid and see the
// defaults.
void PVRResetState() { g_state = PVRState{}; }

void PVRmessage(const char* text) {
  if (g_state.hosttable && g_state.host.message != nullptr) {
    g_state.host.message(0, text);
  } else {
    // Passing the text as an argument keeps any percent sign in it from being read as a format.
    monoprint("%s", text);
  }
}

int32_t PVRsettexture(HWTexture texture) {
  const auto* node = static_cast<const PVRTextureNode*>(texture);
  if (node != nullptr) {
    g_state.context.texture = node->name;
    setbit(PVR_TEXTURED, true);
  } else {
    // Null only clears the bit; the last texture name stays in the context.
    setbit(PVR_TEXTURED, false);
  }
  return 1;
}

int32_t POWERVR_setstate(int32_t id, uintptr_t value) {
  PVRContext& c = g_state.context;
  // Cases that take a pointer read value itself, since v keeps only the low 32 bits.
  const auto v = static_cast<uint32_t>(value);
  switch (id) {
    case 0: return 1;
    case HWSTATE_TEXTURE: return PVRsettexture(reinterpret_cast<HWTexture>(value));
    case HWSTATE_CULL:
      if (v == 0 || v == 1) {
        c.cull = static_cast<int32_t>(v);
        return 1;
      }
      if (v == 2) c.cull = 0;  // the second facing sense is not offered: culling off
      return 0;
    case HWSTATE_FILTER:
      if (v > 1) return 0;
      setbit(PVR_FILTER, v == 1);
      return 1;
    case HWSTATE_CLEARCOLOUR:
      // Bytes are red, green, blue from bit 16 down: 0xFF8000 gives 1.0, about 0.502, 0.0.
      c.background[0] = static_cast<float>((v >> 16) & 0xFF) / 255.0f;
      c.background[1] = static_cast<float>((v >> 8) & 0xFF) / 255.0f;
      c.background[2] = static_cast<float>(v & 0xFF) / 255.0f;
      return 1;
    // Nothing is stored; only a request for 1 is accepted.
    case HWSTATE_DITHER: return v == 1 ? 1 : 0;
    case HWSTATE_BLEND: {
      static constexpr uint32_t bits[3] = {0x08, 0x01, 0x05};
      if (v > 2) return 0;
      // Without clearing first, going from mode 0 to mode 1 would leave 0x09 instead of 0x01.
      c.flags = (c.flags & ~PVR_BLENDBITS) | bits[v];
      return 1;
    }
    case HWSTATE_COLOURKEY:
      if (v == 1) {
        PVRmessage("POWERVR_setstate - POWERVR DOES NOT SUPPORT CHROMAKEYING.\n");
        return 0;
      }
      if (v == 0) setbit(PVR_NOKEY, true);
      if (v == 2) setbit(PVR_NOKEY, false);
      return 1;
    case HWSTATE_PVRFLAG:
      if (v > 1) return 0;
      setbit(PVR_FLAG9, v == 1);
      return 1;
    // The bit has the inverse sense: zero sets it.
    case HWSTATE_DEPTH: setbit(PVR_DEPTHOFF, v == 0); return 1;
    case 16: g_state.state16 = static_cast<int32_t>(v); return 1;
    case 17: g_state.fanmode = static_cast<int32_t>(v); return 1;
    case 19: {
      // The table is copied from the address given; a null address would
      // be read from, so it is refused and the table stays as it was.
      const auto* table = reinterpret_cast<const PVRHostServices*>(value);
      if (table == nullptr) return 0;
      // Copied by value, so the caller's table need not outlive this call.
      g_state.host = *table;
      g_state.hosttable = true;
      return 1;
    }
    case 201: g_state.state201 = static_cast<int32_t>(v); return 1;
    case 202: c.word202 = v != 0 ? 1 : 0; return 1;
    case 203: g_state.shadowmode = static_cast<int32_t>(v); return 1;
    case 204: {
      const auto* p = reinterpret_cast<const uint8_t*>(value);
      if (p == nullptr) return 0;
      // The caller must supply at least sizeof g_state.shadow readable bytes.
      std::memcpy(g_state.shadow, p, sizeof g_state.shadow);
      return 1;
    }
    case 205: setbit(PVR_STATE205, v != 0); return 1;
    case 206: setbit(PVR_STATE206, v != 0); return 1;
    default: return 0;
  }
}
