// Player photos, the photo frame and the history file (see photo_writer.h).
#include "mkdata/photo_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mkdata/archive_writer.h"
#include "mkdata/pack.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kType16 = 0x78;

// Clamping comes first because callers add shading offsets that can leave 0..255, and an
// overflowing channel would spill into its neighbour's bits.
uint32_t rgb565(int32_t r, int32_t g, int32_t b) {
  r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
  const auto v = static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
  // Very dark colours lose all their bits in the shifts, such as (7, 3, 7), which gives 0. 0x0821
  // is the lowest step of each channel, so the pixel stays opaque and nearly black.
  return v == 0 ? 0x0821 : v;  // never the transparent black
}

uint32_t rgbof(uint32_t rgb, int32_t by = 0) {
  return rgb565(static_cast<int32_t>(rgb >> 16 & 0xFF) + by, static_cast<int32_t>(rgb >> 8 & 0xFF) + by,
                static_cast<int32_t>(rgb & 0xFF) + by);
}

// Inside the ellipse of centre (cx, cy) and radii (rx, ry), in the
// picture's 0..1000 units.
bool inside(int32_t u, int32_t v, int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
  // The ellipse equation is multiplied out to avoid division. The products need 64 bits: for the
  // shoulders, 470 * 470 * 300 * 300 is about 19.9 billion.
  const int64_t dx = u - cx, dy = v - cy;
  return dx * dx * ry * ry + dy * dy * rx * rx <= static_cast<int64_t>(rx) * rx * ry * ry;
}

// The features of photo n, chosen by a small hash of the number.
struct Face {
  uint32_t skin, hair, background;
  int32_t hairstyle;  // 0 short, 1 long at the sides, 2 bald on top
  int32_t width;      // head half-width in units
};

Face faceof(int32_t n) {
  constexpr uint32_t kSkins[5] = {0xF1C7A5, 0xE0AC84, 0xC68A64, 0x9C6644, 0x6E4630};
  constexpr uint32_t kHair[6] = {0x2A1E16, 0x5A3A22, 0x8C6A3A, 0xC9A45C, 0x1A1A1A, 0x9A4A2A};
  constexpr uint32_t kBacks[4] = {0x5C7088, 0x6C7C6C, 0x7C6C84, 0x4C6478};
  // Unsigned arithmetic wraps by rule, so the hash is the same on each run. The shift then folds
  // high bits into the low ones, which the remainders below depend on most.
  uint32_t h = static_cast<uint32_t>(n) * 2654435761u;
  h ^= h >> 15;
  // The hash is read as digits of mixed radix 5, 6, 4, 3, 5, so one feature does not fix another.
  // A hash of 1000 gives skin 0, hair 2, background 1, hairstyle 2 and width 200 + 2 * 12 = 224. A
  // new table size has to change the later divisors too.
  return Face{kSkins[h % 5], kHair[h / 5 % 6], kBacks[h / 30 % 4], static_cast<int32_t>(h / 120 % 3),
              200 + static_cast<int32_t>(h / 360 % 5) * 12};
}

// Pixel (u, v) of a face in 0..1000 units: backdrop, jersey and collar,
// neck, ears, head, hair, brows, eyes, nose and mouth.
uint32_t facepixel(const Face& f, int32_t u, int32_t v, uint32_t jersey, uint32_t trim) {
  // The tests run from front to back and the first hit wins, so their order is the layering: the
  // collar covers the lower neck, and the neck covers the chin. Moving a test changes what hides
  // what.
  const int32_t du = std::abs(u - 500);
  // Shoulders: a wide rounded block from 760 down.
  if (v >= 760 && inside(u, v, 500, 1060, 470, 300)) {
    if (v < 800 && du < 120) return rgbof(trim);  // the collar
    return rgbof(jersey, du > 330 ? -30 : 0);
  }
  if (du < 95 && v >= 600 && v < 800) return rgbof(f.skin, -30);  // neck
  if ((inside(u, v, 500 - f.width, 450, 40, 70) || inside(u, v, 500 + f.width, 450, 40, 70)))
    return rgbof(f.skin, -20);  // ears
  const bool head = inside(u, v, 500, 420, f.width, 270);
  // Long hair is a larger ellipse behind the head, seen where the head does not cover it and cut
  // off at 560, above the shoulders.
  if (f.hairstyle == 1 && !head && inside(u, v, 500, 380, f.width + 30, 300) && v < 560) return rgbof(f.hair);
  if (!head) return rgbof(f.background);
  const int32_t hairline = f.hairstyle == 2 ? 230 : 290;
  // The hairline curves upward away from the middle: for styles 0 and 1 it lies at 310 in the
  // centre and at 290 - 20 + 20 = 290 where du is 200. Style 2 keeps a band from 200 to at most
  // 230, leaving the crown above it to the next test.
  if (v < hairline - (du * du) / 2000 + (f.hairstyle == 2 ? 0 : 20) && !(f.hairstyle == 2 && v < 200))
    return rgbof(f.hair);
  if (f.hairstyle == 2 && v < 200) return rgbof(f.skin, 12);  // the bald crown
  if (v >= 355 && v < 372 && du > 45 && du < 140) return rgbof(f.hair);  // brows
  if (inside(u, v, 410, 410, 38, 22) || inside(u, v, 590, 410, 38, 22)) {
    if (inside(u, v, 410, 410, 14, 14) || inside(u, v, 590, 410, 14, 14)) return rgb565(30, 30, 40);
    return rgb565(240, 240, 240);
  }
  if (du < 18 && v >= 420 && v < 510) return rgbof(f.skin, -28);  // nose
  // The mouth widens downward, from a half width of 55 at row 560 to 79 at row 584.
  if (v >= 560 && v < 585 && du < 80 - (585 - v)) return rgb565(150, 60, 60);  // mouth
  return rgbof(f.skin);
}

// Photo 2000: a grey silhouette of head and shoulders on a plain backdrop.
uint32_t nophotopixel(int32_t u, int32_t v) {
  // Shoulders and neck use the same numbers as facepixel, so the silhouette lines up with the
  // faces; the head has a fixed half width of 220.
  if ((v >= 760 && inside(u, v, 500, 1060, 470, 300)) || inside(u, v, 500, 420, 220, 270) ||
      (std::abs(u - 500) < 95 && v >= 600 && v < 800))
    return rgb565(120, 120, 128);
  return rgb565(70, 74, 86);
}

// The widths in the formats are minimums, so photo 2000 becomes "s2000.fsh". Text beyond 23
// characters would be cut off.
std::string numbered(const char* format, int32_t n) {
  char tag[24];
  std::snprintf(tag, sizeof tag, format, static_cast<int>(n));
  return tag;
}

// Low byte first, at a place that must already exist, since the vector is not grown here. Negative
// values keep their two's complement bits: -1 is stored as FF FF.
void put16(std::vector<uint8_t>& out, size_t at, int32_t v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>(v >> 8 & 0xFF);
}

void put32(std::vector<uint8_t>& out, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

int16_t clip16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// One season record of the history file.
struct SeasonLine {
  // One position's arrays get filled and the other's stay zero. Playoff arrays left at zero mean
  // that no playoffs were played.
  int year = 0;
  std::string team;
  int16_t season[12] = {};   // skaters: games, then the table's columns 3..13
  int16_t playoffs[12] = {};
  int16_t gseason[14] = {};  // goalies: games, then +22 .. +46
  int16_t gplayoffs[14] = {};
};

void skaterFields(const db::SkaterStatBlock b, int16_t out[12]) {  // a copy: the records are packed
  // Goals per thousand shots: 20 goals on 160 shots give 125. Without shots it is 0, which avoids
  // the division.
  const int pct = b.shots > 0 ? b.goals * 1000 / b.shots : 0;
  // The order here is the column order in the file. Two columns are worked out from other counts:
  // 10 ppGoals and 30 assists give 5 + 5 = 10. Computed values go through clip16 because braces
  // refuse to narrow an int.
  const int16_t v[12] = {b.games,  b.goals,   b.assists, b.points, b.plusMinus, b.ppGoals,
                         clip16(b.ppGoals / 2 + b.assists / 6), b.shGoals, clip16(b.shGoals / 2),
                         b.pim,    b.shots,   clip16(pct)};
  std::copy(v, v + 12, out);
}

void goalieFields(const db::GoalieStatBlock b, int16_t out[14]) {  // a copy: the records are packed
  const int16_t v[14] = {b.games,  b.wins, b.losses,       b.ties,  b.minutes, b.goalsAgainst, b.gaa100,
                         b.saveRate, b.shutouts, b.shotsAgainst, b.goals, b.assists, b.points, b.pim};
  std::copy(v, v + 14, out);
}

// An earlier season of a skater, in line with his quality.
db::SkaterStatBlock drawSkater(LeagueRng& rng, const Player& p, bool playoffs) {
  db::SkaterStatBlock b{};
  const int games = playoffs ? rng.range(4, 20) : rng.range(30, 82);
  // A forward of quality 10 gets a rate of 40, so 82 games give 32 goals plus 0 to 3; a defender
  // of the same quality gets half the rate. The floor of 2 keeps the weakest from a rate of zero.
  const int rate = std::max(2, p.quality * (p.pos == db::kPosDefence ? 2 : 4));  // goals per 100 games
  b.games = static_cast<int16_t>(games);
  b.goals = static_cast<int16_t>(games * rate / 100 + rng.range(0, 3));
  b.assists = static_cast<int16_t>(b.goals * rng.range(90, 190) / 100 + rng.range(0, 4));
  b.points = static_cast<int16_t>(b.goals + b.assists);
  b.plusMinus = static_cast<int16_t>(rng.range(-15, 18));
  b.ppGoals = static_cast<int16_t>(b.goals * rng.range(10, 35) / 100);
  // ppGoals take at most 35 percent of the goals, so the remainder is not negative, and this cap
  // keeps both special kinds together within the total.
  b.shGoals = static_cast<int16_t>(std::min<int>(b.goals - b.ppGoals, rng.range(0, 2)));
  // At least six shots for each goal plus eight, so the shooting rate stays believable and its
  // divisor is above zero.
  b.shots = static_cast<int16_t>(b.goals * rng.range(6, 11) + rng.range(8, 40));
  b.pim = static_cast<int16_t>(2 * rng.range(2, 45));
  return b;
}

db::GoalieStatBlock drawGoalie(LeagueRng& rng, bool playoffs) {
  db::GoalieStatBlock b{};
  const int games = playoffs ? rng.range(3, 18) : rng.range(12, 60);
  b.games = static_cast<int16_t>(games);
  b.minutes = static_cast<int16_t>(games * 59);
  // The average is in hundredths of a goal per 60 minutes, hence the 6000. With 40 games, 2360
  // minutes and a draw of 250, goals against are 98. The stored average is then recomputed from
  // those whole goals as 249, so the record agrees with itself.
  const int gaa = rng.range(190, 360);
  b.goalsAgainst = static_cast<int16_t>(b.minutes * gaa / 6000);
  b.gaa100 = static_cast<int16_t>(b.minutes > 0 ? b.goalsAgainst * 6000 / b.minutes : 0);
  b.shotsAgainst = static_cast<int16_t>(b.goalsAgainst * rng.range(9, 12));
  b.saveRate = static_cast<int16_t>(b.shotsAgainst > 0 ? (b.shotsAgainst - b.goalsAgainst) * 1000 / b.shotsAgainst : 0);
  b.wins = static_cast<int16_t>(games * rng.range(30, 60) / 100);
  b.ties = static_cast<int16_t>(playoffs ? 0 : games * rng.range(5, 15) / 100);
  // Losses are the remainder, so the three add up to the games. Wins take at most 60 percent and
  // ties 15, which keeps this from going negative.
  b.losses = static_cast<int16_t>(games - b.wins - b.ties);
  b.shutouts = static_cast<int16_t>(std::min<int>(b.wins, rng.range(0, 5)));
  b.assists = static_cast<int16_t>(rng.range(0, 3));
  b.points = b.assists;
  b.pim = static_cast<int16_t>(2 * rng.range(0, 6));
  return b;
}

// An unknown club gives an empty name. The cut at 15 characters leaves room for a closing zero in
// the record's 16-byte field.
std::string teamText(const LeagueSources& sources, int club) {
  if (club < 0 || static_cast<size_t>(club) >= sources.teams.size()) return "";
  std::string s = sources.teams[static_cast<size_t>(club)].textName;
  if (s.size() > 15) s.resize(15);
  return s;
}

// Player p's seasons, oldest first: the earlier ones drawn, the last one
// the season the statistics hold (when he played in it).
std::vector<SeasonLine> seasonsOf(const Player& p, const LeagueSources& sources) {
  std::vector<SeasonLine> out;
  const bool goalie = p.pos == db::kPosGoalie;
  // A player of 21 or younger has no earlier seasons, one of 25 has four (1992 to 1995), and from
  // 28 on the count stays at seven.
  const int earlier = std::clamp(p.age - 21, 0, 7);
  // Seeding by player number gives each number its own stream, so adding a player does not alter
  // the others' past. Within a stream, an added or moved draw changes what follows it.
  LeagueRng rng(0x9A57'0000ull + static_cast<uint64_t>(p.number));
  int club = p.club >= 0 && p.club < kClubs ? p.club : rng.range(0, kClubs - 1);
  for (int k = earlier; k >= 1; --k) {
    SeasonLine s;
    s.year = kHistoryLastSeason - k;
    // A drawn club carries over into the following seasons until another move is drawn.
    if (rng.chance(250)) club = rng.range(0, kClubs - 1);  // an earlier move
    s.team = teamText(sources, club);
    const bool played = rng.chance(450);
    if (goalie) {
      goalieFields(drawGoalie(rng, false), s.gseason);
      if (played) goalieFields(drawGoalie(rng, true), s.gplayoffs);
    } else {
      skaterFields(drawSkater(rng, p, false), s.season);
      if (played) skaterFields(drawSkater(rng, p, true), s.playoffs);
    }
    out.push_back(s);
  }
  const int lastGames = goalie ? p.season.goalie.season.games : p.season.skater.season.games;
  if (lastGames > 0) {
    SeasonLine s;
    s.year = kHistoryLastSeason;
    // The newest season shows the player's real club. One without a club keeps the last club from
    // the loop above.
    s.team = teamText(sources, p.club >= 0 && p.club < kClubs ? p.club : club);
    if (goalie) {
      goalieFields(p.season.goalie.season, s.gseason);
      goalieFields(p.season.goalie.playoffs, s.gplayoffs);
    } else {
      skaterFields(p.season.skater.season, s.season);
      skaterFields(p.season.skater.playoffs, s.playoffs);
    }
    out.push_back(s);
  }
  return out;
}

// Writes into a record that the caller has already zeroed. Bytes 0 and 1 and the end of the team
// name rely on that. Goalies fill the record exactly, 48 + 28 = 76 bytes; skaters end at 44 + 24 =
// 68 and leave the last eight bytes zero.
void putRecord(std::vector<uint8_t>& out, size_t at, const SeasonLine& s, bool goalie) {
  put16(out, at + 2, s.year);
  std::memcpy(out.data() + at + 4, s.team.data(), std::min<size_t>(s.team.size(), 15));
  if (goalie) {
    for (int i = 0; i < 14; ++i) put16(out, at + 20 + 2 * static_cast<size_t>(i), s.gseason[i]);
    for (int i = 0; i < 14; ++i) put16(out, at + 48 + 2 * static_cast<size_t>(i), s.gplayoffs[i]);
  } else {
    for (int i = 0; i < 12; ++i) put16(out, at + 20 + 2 * static_cast<size_t>(i), s.season[i]);
    for (int i = 0; i < 12; ++i) put16(out, at + 44 + 2 * static_cast<size_t>(i), s.playoffs[i]);
  }
}

std::vector<uint8_t> packedShape(const MkShape& shape) {
  return mk_pack(mk_shape_file(std::span<const MkShape>(&shape, 1)), MkPack::skwosh, false);
}

bool writeArchive(const MkContext& ctx, int32_t row, const std::vector<ArchiveEntry>& entries) {
  const FileEntry& file = kRFFiles[static_cast<size_t>(row)];
  const fs::path archive = mk_dir_path(ctx, file.location) / file.name;
  std::error_code ec;
  // The error code keeps a failure here from throwing; success is judged by write_archive below.
  fs::create_directories(archive.parent_path(), ec);
  std::string error;
  if (!write_archive(archive.string(), ArchiveForm::form2, entries, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", archive.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

MkShape mk_photo(int32_t n, bool large, uint32_t jersey, uint32_t trim) {
  MkShape s;
  // Tags repeat, since photos 0 and 1500 are both "PH00"; the file name in the archive is what
  // tells them apart.
  s.tag = numbered("PH%02d", n % 100);
  s.type = kType16;
  s.width = large ? kLargePhotoWidth : kSmallPhotoWidth;
  s.height = large ? kLargePhotoHeight : kSmallPhotoHeight;
  const Face f = faceof(n);
  const int32_t w = s.width, h = s.height;
  s.rows = mk_shape_rows(kType16, w, h, [&](int32_t x, int32_t y) -> uint32_t {
    // Takes the pixel's centre and scales it to 0..1000, so both sizes show the same face. At
    // width 52, x = 0 gives 9 and x = 51 gives 990.
    const int32_t u = (2 * x + 1) * 500 / w, v = (2 * y + 1) * 500 / h;
    return n == kNoPhoto ? nophotopixel(u, v) : facepixel(f, u, v, jersey, trim);
  });
  return s;
}

MkShape mk_photo_frame() {
  MkShape s;
  s.tag = "EDFR";
  s.type = kType16;
  s.width = kPhotoFrameWidth;
  s.height = kPhotoFrameHeight;
  s.rows = mk_shape_rows(kType16, s.width, s.height, [&](int32_t x, int32_t y) -> uint32_t {
    // Distance to the nearest edge: 0 is the dark outer line, 1 the light one. Two pixels on each
    // side of 56 x 58 leave a 52 x 54 opening, exactly a small photo.
    const int32_t edge = std::min({x, y, s.width - 1 - x, s.height - 1 - y});
    if (edge >= 2) return 0u;  // the photo shows through
    return edge == 0 ? rgb565(40, 40, 48) : rgb565(200, 204, 214);
  });
  return s;
}

// A skater in a grey practice jersey striding: the legs and the stick's
// blade swing with the frame's phase (a 12-step table, no floating point).
std::vector<MkShape> mk_preview_frames() {
  // One full cycle: the second half mirrors the first, and the last step leads back to 0, so the
  // frames loop without a jump.
  constexpr int32_t kSwing[kPreviewFrames] = {0, 5, 9, 10, 9, 5, 0, -5, -9, -10, -9, -5};
  std::vector<MkShape> out;
  for (int32_t f = 0; f < kPreviewFrames; ++f) {
    MkShape s;
    s.tag = numbered("CP%02d", f);
    s.type = kType16;
    s.width = kPreviewWidth;
    s.height = kPreviewHeight;
    const int32_t swing = kSwing[f];
    s.rows = mk_shape_rows(kType16, s.width, s.height, [&](int32_t x, int32_t y) -> uint32_t {
      const int32_t dx = x - 60;
      if (y < 34) {  // helmet and face
        const int32_t dy = y - 18, d2 = dx * dx + dy * dy;
        if (d2 > 14 * 14) return 0u;
        return y > 20 && std::abs(dx) < 8 ? rgb565(226, 182, 150) : rgb565(40, 44, 56);
      }
      if (y < 96) {  // jersey and arms
        // The shoulders slope out from a half width of 14 at row 34 to 32 at row 43, then the body
        // stays at 34.
        const int32_t half = y < 44 ? 14 + (y - 34) * 2 : 34;
        if (std::abs(dx) > half) return 0u;
        if (y >= 70 && y < 76) return rgb565(200, 40, 40);
        return std::abs(dx) > 24 ? rgb565(150, 154, 164) : rgb565(184, 188, 196);
      }
      // Two legs, each leaning by the swing, then the skates.
      const int32_t t = y - 96;  // 0..93
      for (int32_t side = -1; side <= 1; side += 2) {
        // The hips stay at 48 and 72 while the feet move in opposite directions, growing with t.
        // With a swing of 10, the legs are at 39 and 81 in the bottom row. Where the legs cross,
        // side -1 is tested first and lies in front.
        const int32_t cx = 60 + side * 12 + side * swing * t / 94;
        if (std::abs(x - cx) <= 8 && y < 180) return t < 40 ? rgb565(30, 32, 40) : rgb565(200, 40, 40);
        if (y >= 180 && y < 186 && x >= cx - 10 && x <= cx + 12) return rgb565(220, 220, 228);
      }
      // The stick: a shaft from the right glove down to a blade that swings.
      const int32_t sx = 90 + swing, sy = 186;
      if (y >= sy && y < sy + 4 && x >= sx - 18 && x <= sx) return rgb565(160, 120, 60);
      // The top of the shaft is fixed at 94 and its foot follows sx, so it meets the swinging
      // blade.
      const int32_t shaftx = 94 + (sx - 94) * t / 94;
      if (std::abs(x - shaftx) <= 1 && y < sy) return rgb565(160, 120, 60);
      return 0u;
    });
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<int32_t> mk_photo_numbers(const League& league) {
  std::vector<int32_t> out;
  // The remainder keeps players' photos below 1500, clear of the created faces. Numbers 12 and
  // 1512 would share photo 12.
  for (const Player& p : league.players) out.push_back(p.number % 1500);
  for (int32_t i = 0; i < kCreatedPhotos; ++i) out.push_back(kFirstCreatedPhoto + i);
  out.push_back(kNoPhoto);
  // std::unique drops neighbouring repeats alone, so sorting has to come first. A repeat left in
  // would put two entries of one name into the archives.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<uint8_t> mk_history_file(const League& league, const LeagueSources& sources) {
  // The index takes 1294 * 8 = 10352 bytes, and the first record starts right after it. Slots that
  // stay zero mean no history.
  std::vector<uint8_t> out(static_cast<size_t>(kHistoryEntries) * 8, 0);
  for (const Player& p : league.players) {
    if (p.number < 0 || p.number >= kHistoryPlayers) continue;
    const std::vector<SeasonLine> seasons = seasonsOf(p, sources);
    if (seasons.empty()) continue;
    // The offset is taken before the vector grows, and counts from the start of the file. Five
    // seasons take 380 bytes, so a player after the first would start at 10732.
    const size_t at = out.size();
    put32(out, static_cast<size_t>(p.number) * 8, static_cast<int32_t>(seasons.size()));
    put32(out, static_cast<size_t>(p.number) * 8 + 4, static_cast<int32_t>(at));
    out.resize(at + seasons.size() * kHistoryRecordSize, 0);
    for (size_t i = 0; i < seasons.size(); ++i)
      putRecord(out, at + i * kHistoryRecordSize, seasons[i], p.pos == db::kPosGoalie);
  }
  return out;
}

// The league is generated once and serves both the history and the photos, so the two agree. The
// first failure ends the run, and files written before it stay in place.
bool write_photos(const MkContext& ctx) {
  std::string error;
  LeagueSources sources;
  if (!readLeagueSources(mk_content_dir(), &sources, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
    return false;
  }
  const League league = generateLeague(sources);

  const FileEntry& history = kRFFiles[static_cast<size_t>(kHistoryRow)];
  if (!mk_write_file(mk_dir_path(ctx, history.location) / history.name, mk_history_file(league, sources))) return false;

  const FileEntry& preview = kRFFiles[static_cast<size_t>(kPreviewRow)];
  const int32_t big = RFRowArchive(kPreviewRow);
  // A nonzero archive row sends the preview to that archive's staging directory, otherwise it goes
  // to its own location.
  const fs::path previewPath =
      big != 0 ? mk_archive_staging(ctx, big) / preview.name : mk_dir_path(ctx, preview.location) / preview.name;
  std::error_code ec;
  fs::create_directories(previewPath.parent_path(), ec);
  if (!mk_write_shape_file(previewPath, mk_preview_frames(), MkPack::none)) return false;

  std::vector<ArchiveEntry> small, large;
  small.push_back(ArchiveEntry{"EDITFRAM.FSH", packedShape(mk_photo_frame())});
  for (int32_t n : mk_photo_numbers(league)) {
    uint32_t jersey = 0x3A4658, trim = 0xE8E8E8;  // created players and the silhouette: plain grey
    // The photo number is used as an index into the players, so the jersey colours are right as
    // long as a player's number equals his position in the list.
    if (n < static_cast<int32_t>(league.players.size())) {
      const int club = league.players[static_cast<size_t>(n)].club;
      if (club >= 0 && static_cast<size_t>(club) < sources.teams.size()) {
        jersey = sources.teams[static_cast<size_t>(club)].colours[0];
        trim = sources.teams[static_cast<size_t>(club)].colours[1];
      }
    }
    small.push_back(ArchiveEntry{numbered("s%03d.fsh", n), packedShape(mk_photo(n, false, jersey, trim))});
    large.push_back(ArchiveEntry{numbered("l%03d.fsh", n), packedShape(mk_photo(n, true, jersey, trim))});
  }
  return writeArchive(ctx, kSmallPhotoRow, small) && writeArchive(ctx, kLargePhotoRow, large);
}

}  // namespace mkdata
