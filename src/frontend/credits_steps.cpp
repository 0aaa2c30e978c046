// The credits show's parsers, input rules and state steps.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "frontend/credits.h"

namespace {

// Copies the full field, then overwrites its last byte, so text that fills the field loses its
// final character but stays terminated.
void copyfield(char* field, size_t size, const uint8_t* from) {
  std::memcpy(field, from, size);
  field[size - 1] = 0;
}

}  // namespace

bool CREDParsePhotoFile(const uint8_t* data, size_t size, CREDPhotoCredits* out) {
  *out = CREDPhotoCredits{};
  if (data == nullptr || size < CRED_HEADER_SIZE) return false;
  // Builds the value byte by byte, low byte first, so neither alignment nor host byte order
  // matters; a count of 0x8000 or more comes out negative and is clamped to 0 below.
  auto i16 = [](const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); };
  // Integer division drops an incomplete last entry: 250 bytes after the header hold 2 entries.
  const int32_t held = static_cast<int32_t>((size - CRED_HEADER_SIZE) / sizeof(CREDPhotoEntry));
  const int32_t bank1 = std::clamp<int32_t>(i16(data), 0, held);
  // Bank 1 is served first and bank 2 gets what remains: with 50 entries held, counts of 40 and 30
  // become 40 and 10. The sum never exceeds held, which keeps the loop below inside data.
  const int32_t bank2 = std::clamp<int32_t>(i16(data + 2), 0, held - bank1);
  out->bank1 = bank1;
  out->bank2 = bank2;
  out->entries.resize(static_cast<size_t>(bank1 + bank2));
  for (size_t k = 0; k < out->entries.size(); ++k) {
    const uint8_t* p = data + CRED_HEADER_SIZE + k * sizeof(CREDPhotoEntry);
    CREDPhotoEntry& e = out->entries[k];
    e.unused = i16(p);
    e.shape = std::clamp<int16_t>(i16(p + 2), 0, 2);
    e.x = i16(p + 4);
    e.y = i16(p + 6);
    copyfield(e.first, sizeof e.first, p + 8);
    copyfield(e.second, sizeof e.second, p + 40);
  }
  return true;
}

std::vector<std::string> CREDParseText(const char* text, size_t size) {
  std::vector<std::string> lines;
  if (text == nullptr) return lines;
  size_t end = std::min(size, CRED_TEXT_LIMIT);
  // Testing k + 1 against end keeps the look-ahead inside the text, also for size 0 or 1.
  for (size_t k = 0; k + 1 < end; ++k)
    if (text[k] == '@' && text[k + 1] == '@') {
      end = k;
      break;
    }
  std::string line;
  bool open = false;  // characters seen since the last line end
  for (size_t k = 0; k < end; ++k) {
    const char c = text[k];
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    open = true;
    if (c == '\r') continue;
    line.push_back(c == '\t' ? ' ' : c);
  }
  // A last line without a line end still counts, but text ending in LF adds no extra empty line.
  if (open) lines.push_back(line);
  return lines;
}

int32_t CREDPoll(CREDInput* input, int32_t buttons, int32_t key, CREDPhotoCredits* credits) {
  // A button already down when the show starts is ignored until it has been seen up once.
  if (buttons == 0) {
    input->released = true;
  } else if (input->released) {
    return 0;
  }
  if (key == 0) return 1;
  const int32_t letter = std::toupper(key & 0xFF);
  const auto at = static_cast<size_t>(input->sequence);
  // The bound is tested before the index, so once all four letters are in, the next key of
  // whatever kind ends the show.
  if (at >= CRED_SEQUENCE.size() || letter != CRED_SEQUENCE[at]) return 0;
  ++input->sequence;
  if (input->sequence == static_cast<int32_t>(CRED_SEQUENCE.size()) && credits != nullptr &&
      credits->entries.size() > static_cast<size_t>(CRED_RENAMED_ENTRY)) {
    CREDPhotoEntry& e = credits->entries[static_cast<size_t>(CRED_RENAMED_ENTRY)];
    std::memset(e.first, 0, sizeof e.first);
    std::strncpy(e.first, CRED_NICKNAME, sizeof e.first - 1);
  }
  return 1;
}

// Fade climbs to 17, then falls to 0, where the entry changes. An entry starting at fade 1 takes
// 33 steps (1 to 17, then 16 to 1); one that follows another starts at 0 and takes 34.
void CREDPhotoAdvance(CREDShow* show, const CREDPhotoCredits& credits) {
  const int32_t last = show->mode == 0 ? credits.bank1 : credits.bank1 + credits.bank2;
  if (show->entry < last) {
    if (show->rising) {
      if (++show->fade >= 17) show->rising = false;
      return;
    }
    if (--show->fade > 0) return;
    ++show->entry;
    show->rising = true;
    if (show->entry < last) return;
  }
  show->mode = show->mode == 0 ? 1 : 3;
}

void CREDCrossfaded(CREDShow* show, const CREDPhotoCredits& credits) {
  switch (show->mode) {
    case 1:
      show->mode = 2;
      // Fade was left at 0 by the last entry of bank 1, so it is set again along with the entry.
      show->entry = credits.bank1;
      show->fade = 1;
      show->rising = true;
      break;
    case 3:
      show->mode = 4;
      show->base = 330;
      show->first = 0;
      show->visible = 1;
      break;
    case 5:
      show->mode = 0;
      show->entry = 0;
      show->fade = 1;
      show->rising = true;
      break;
    default:
      break;
  }
}

// The text rises one pixel per 8 ticks, so a full step of 144 ticks is 18 pixels, exactly the line
// spacing.
int32_t CREDScrollLineY(const CREDShow& show, int32_t i, uint32_t e) {
  return show.base - static_cast<int32_t>(e >> 3) + 18 * i;
}

// While lines are being added, base drops 18 per step, from 330 to 78 at 15 lines. After that base
// stays and first moves on instead, which gives the same positions. With 20 lines, first reaches 5
// with the last line in view; then visible shrinks by one per step down to 0.
void CREDScrollAdvance(CREDShow* show, int32_t lines, uint32_t e) {
  if (show->first > lines - 16) {
    ++show->first;
    if (--show->visible <= 0) {
      show->visible = 0;
      show->mode = 5;
    }
  } else if (show->visible >= 15) {
    ++show->first;
  } else {
    ++show->visible;
    show->base -= static_cast<int32_t>(e >> 3);
  }
}
