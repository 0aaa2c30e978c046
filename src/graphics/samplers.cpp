/*
 * Builds a table of 128 small blending functions at compile time, one for each of the 64 weight
 * entries and each of the two texel formats. A caller picks one with texelsamplerindex, adding 64
 * for palette texels, and calls it through the table. The sampler scales the texel it was given,
 * then fetches and adds each neighbour that has a weight. All scaling is done on four bytes at
 * once with shifts and masks, which works only because the weights of an entry sum to 8, so no
 * byte total can pass 255. Nothing here changes at run time.
 */
#include "graphics/samplers.h"

#include <array>
#include <utility>

#include "graphics/pixelio.h"

// Rows fy = 0..7, columns fx = 0..7: T/R/D/DR in eighths. The weights sum
// to 8 in every entry; the bilinear weights are rounded so that each
// neighbour keeps a share that the eighths can express.
constexpr TexelWeights texelweights[64] = {
    {8, 0, 0, 0}, {7, 1, 0, 0}, {6, 2, 0, 0}, {5, 3, 0, 0}, {4, 4, 0, 0}, {3, 5, 0, 0}, {2, 6, 0, 0}, {1, 7, 0, 0},
    {7, 0, 1, 0}, {6, 1, 1, 0}, {5, 2, 1, 0}, {4, 3, 1, 0}, {4, 4, 0, 0}, {3, 4, 0, 1}, {2, 5, 0, 1}, {1, 6, 0, 1},
    {6, 0, 2, 0}, {5, 1, 2, 0}, {4, 2, 2, 0}, {4, 2, 1, 1}, {3, 3, 1, 1}, {2, 4, 1, 1}, {2, 4, 0, 2}, {1, 5, 0, 2},
    {5, 0, 3, 0}, {4, 1, 3, 0}, {4, 1, 2, 1}, {3, 2, 2, 1}, {2, 2, 2, 2}, {2, 3, 1, 2}, {1, 4, 1, 2}, {1, 4, 0, 3},
    {4, 0, 4, 0}, {4, 0, 4, 0}, {3, 1, 3, 1}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {1, 3, 1, 3}, {0, 4, 0, 4},
    {3, 0, 5, 0}, {3, 0, 4, 1}, {2, 1, 4, 1}, {2, 1, 3, 2}, {2, 2, 2, 2}, {1, 2, 2, 3}, {1, 2, 1, 4}, {0, 3, 1, 4},
    {2, 0, 6, 0}, {2, 0, 5, 1}, {2, 0, 4, 2}, {1, 1, 4, 2}, {1, 1, 3, 3}, {1, 1, 2, 4}, {0, 2, 2, 4}, {0, 2, 1, 5},
    {1, 0, 7, 0}, {1, 0, 6, 1}, {1, 0, 5, 2}, {1, 0, 4, 3}, {0, 0, 4, 4}, {0, 1, 3, 4}, {0, 1, 2, 5}, {0, 1, 1, 6},
};

namespace {

// The mask clears the bits that the shift brings in from the byte above: 0x0100 shifted by one is
// 0x80, which would otherwise leak into the lower byte. quarter and eighth do the same for two and
// three bits.
constexpr uint32_t half(uint32_t x) { return x >> 1 & 0x7F7F7F7Fu; }
constexpr uint32_t quarter(uint32_t x) { return x >> 2 & 0x3F3F3F3Fu; }
constexpr uint32_t eighth(uint32_t x) { return x >> 3 & 0x1F1F1F1Fu; }

// Truncating each part loses a little: a byte of 255 at weight 3 gives 63 + 31 = 94. Weight 7
// subtracts instead and gives 255 - 31 = 224, where adding the three parts would give 221. The
// subtraction cannot borrow, since an eighth of a byte is never more than the byte.
constexpr uint32_t weigh(uint32_t x, int w) {
  switch (w) {
    case 1: return eighth(x);
    case 2: return quarter(x);
    case 3: return quarter(x) + eighth(x);
    case 4: return half(x);
    case 5: return half(x) + eighth(x);
    case 6: return half(x) + quarter(x);
    case 7: return x - eighth(x);
    case 8: return x;
    default: return 0;
  }
}

// The neighbours by source width: 4 bytes (32-bit texels) or 1 byte looked
// up in the palette.
template <bool Indexed>
uint32_t fetch(const uint8_t* p, const uint32_t* palette) {
  if constexpr (Indexed) {
    return palette[*p];
  } else {
    return ld32(p);
  }
}

template <int Index, bool Indexed>
uint32_t sample(uint32_t t, const uint8_t* p, int32_t rowbytes, const uint32_t* palette) {
  // The weights are compile-time constants, so each instance contains only the reads and shifts it
  // needs and tests nothing while drawing.
  constexpr TexelWeights w = texelweights[Index];
  // Distance in bytes to the texel on the right; rowbytes is in bytes too, so both add directly to
  // the address.
  constexpr int32_t step = Indexed ? 1 : 4;
  // Entry 19 has weights 4, 2, 1, 1: four white texels give 127 + 63 + 31 + 31 = 252 per byte, so
  // a flat area can come out slightly darker.
  uint32_t out = weigh(t, w.t);
  if constexpr (w.r != 0) out += weigh(fetch<Indexed>(p + step, palette), w.r);
  if constexpr (w.d != 0) out += weigh(fetch<Indexed>(p + rowbytes, palette), w.d);
  if constexpr (w.dr != 0) out += weigh(fetch<Indexed>(p + rowbytes + step, palette), w.dr);
  return out;
}

template <size_t... I>
constexpr std::array<TexelSampler, 128> maketable(std::index_sequence<I...>) {
  // The two expansions set the layout: the 32-bit samplers first, then the palette ones in the
  // same order, so fy = 2 and fx = 3 are at 19 and 83.
  return {sample<static_cast<int>(I), false>..., sample<static_cast<int>(I), true>...};
}

constexpr std::array<TexelSampler, 128> kSamplers = maketable(std::make_index_sequence<64>{});

}  // namespace

// The list must stay in index order, because callers compute the position. Its values are
// constants, so the table is ready before any start-up code runs.
const TexelSampler texelsamplers[128] = {
#define S(i) kSamplers[i]
    S(0),   S(1),   S(2),   S(3),   S(4),   S(5),   S(6),   S(7),   S(8),   S(9),   S(10),  S(11),  S(12),
    S(13),  S(14),  S(15),  S(16),  S(17),  S(18),  S(19),  S(20),  S(21),  S(22),  S(23),  S(24),  S(25),
    S(26),  S(27),  S(28),  S(29),  S(30),  S(31),  S(32),  S(33),  S(34),  S(35),  S(36),  S(37),  S(38),
    S(39),  S(40),  S(41),  S(42),  S(43),  S(44),  S(45),  S(46),  S(47),  S(48),  S(49),  S(50),  S(51),
    S(52),  S(53),  S(54),  S(55),  S(56),  S(57),  S(58),  S(59),  S(60),  S(61),  S(62),  S(63),  S(64),
    S(65),  S(66),  S(67),  S(68),  S(69),  S(70),  S(71),  S(72),  S(73),  S(74),  S(75),  S(76),  S(77),
    S(78),  S(79),  S(80),  S(81),  S(82),  S(83),  S(84),  S(85),  S(86),  S(87),  S(88),  S(89),  S(90),
    S(91),  S(92),  S(93),  S(94),  S(95),  S(96),  S(97),  S(98),  S(99),  S(100), S(101), S(102), S(103),
    S(104), S(105), S(106), S(107), S(108), S(109), S(110), S(111), S(112), S(113), S(114), S(115), S(116),
    S(117), S(118), S(119), S(120), S(121), S(122), S(123), S(124), S(125), S(126), S(127),
#undef S
};

// Gives the samplers' exact arithmetic for a weight known only at run time: 0xFFFFFFFF at weight 3
// gives 0x5E5E5E5E. A weight outside 1 to 8 gives 0.
uint32_t texelweigh(uint32_t x, int32_t w) { return weigh(x, w); }
