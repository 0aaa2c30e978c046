// The pause menu's sub-screens (pausesub.cpp): the coach screen, the graphic
// details menu and the rules menu. The screens themselves (processes) are
// declared in ingame/ingame.h; here are their closing processes and the
// value rules the tests pin.
#pragma once

#include <vector>

#include "gui/ugi.h"

// Coach settings in the order their team commands are queued on closing.
enum PauseCoachSetting : int {
  kCoachShooting,     // bits 11-13, slot 5, code 50 + level
  kCoachChecking,     // bits 8-10, slot 4, code 45 + level
  kCoachOffence,      // bits 0-1, slot 0, code 23 + choice
  kCoachPowerPlay,    // bits 4-5, slot 2, code 27 + choice
  kCoachDefence,      // bits 2-3, slot 1, code 19 + choice
  kCoachPenaltyKill,  // bits 6-7, slot 3, code 31 + choice
  kCoachSettings
};

int PAUSECoachClose(intptr_t argument);
int PAUSEDetailsClose(intptr_t argument);
int PAUSERulesClose(intptr_t argument);

// Coach: a side's setting in its strategy word, written (and marked
// changed) and read; the level bar for a stored level (0-5); the changed
// flags cleared for a new screen of that side; the requests queued.
void PAUSECoachStore(int side, int setting, int value);
int PAUSECoachValue(int side, int setting);
int PAUSECoachLevelBar(int stored);
void PAUSECoachBegin(int side);
void PAUSECoachQueueChanges();
int32_t PAUSEPressureSelector(GUIObject* object, int32_t x, int32_t y, int32_t value, GUIHandler callback);
int32_t PAUSECoachSelector(GUIObject* object, int32_t x, int32_t y, const char* const* choices, int32_t count,
                           int32_t current, GUIHandler callback);
int32_t PAUSEDetailBars(GUIObject* object, const char* label, const char* const* choices, int32_t count,
                        int32_t current, int32_t x, int32_t labelwidth, int32_t y, int32_t width, int32_t height,
                        GUIHandler callback);

// Details rows 1-11: the choice stored into its detail word or setting.
void PAUSEDetailStore(int row, int choice);
int PAUSEDetailValue(int row);
// The rows reachable (with a 3-D accelerator only 8 and 9).
void PAUSEDetailLinks(bool accelerator, std::vector<int>* rows);

// Rules rows 1-9: the choice written into the rules word.
void PAUSERulesStore(int row, int choice);
int PAUSERulesValue(int row);
void PAUSERulesLinks(bool network, bool league, bool started, std::vector<int>* rows);
