/*
 * Holds two function tables for the match: a constant one that pairs the listed fields with their
 * functions, and a writable copy through which callers reach them. A call such as
 * matchparts.PBOXRemove(player) loads its pointer from the writable table at that moment, so
 * replacing the field redirects the next call. Copying the constant table back over the writable
 * one undoes every replacement.
 */
#include "match/matchparts.h"

#include "ai/ai.h"
#include "ingame/ingame.h"

// Each field from the function of the same name (see matchparts.h).
extern constexpr MatchParts matchpartsdefaults = {
    .CMAPAssignControllers = CMAPAssignControllers,
    .CMAPReadController = CMAPReadController,
    .CTRLPlayerInput = CTRLPlayerInput,
    .PCTLSetSlot = PCTLSetSlot,

    .RULPenaltyTick = RULPenaltyTick,
    .RULWhistle = RULWhistle,
    .RULPenaltyShotEnd = RULPenaltyShotEnd,
    .PBOXRemove = PBOXRemove,

    .LINEGoaliePullTick = LINEGoaliePullTick,
    .LINEBenchRecover = LINEBenchRecover,
    .LINEEnergyDrain = LINEEnergyDrain,
    .LINEToggleGoalie = LINEToggleGoalie,
    .LINERequestChange = LINERequestChange,
    .LINECoachByClock = LINECoachByClock,

    .AITeamThink = AITeamThink,
    .AIDeflectionPlayTick = AIDeflectionPlayTick,
    .AITeamPlayReact = AITeamPlayReact,
    .AIPuckGoalMouthTest = AIPuckGoalMouthTest,
    .AICreaseTest = AICreaseTest,
    .AIUpdateCreaseFlag = AIUpdateCreaseFlag,
    .AIUpdateZoneBits = AIUpdateZoneBits,
    .AIRunObjective = AIRunObjective,
    .AIPushObjective = AIPushObjective,
    .AIPuckContacts = AIPuckContacts,
    .PUCKMakeLoose = PUCKMakeLoose,

    .COLDepthSort = COLDepthSort,
    .COLBoardProximity = COLBoardProximity,
    .COLNetProximity = COLNetProximity,
    .COLCornerZone = COLCornerZone,
    .COLNetSlide = COLNetSlide,
    .COLBoards = COLBoards,
    .COLPlayers = COLPlayers,
    .PKAttachToStick = PKAttachToStick,
    .PKUpdate = PKUpdate,

    .LUStartPeriod = LUStartPeriod,
    .LUShootoutPositions = LUShootoutPositions,
    .LUAssignRosterPlayer = LUAssignRosterPlayer,
    .LUSetPeriodProgress = LUSetPeriodProgress,

    .EVZoneCue = EVZoneCue,
    .EVPeriodEnd = EVPeriodEnd,
    .EVIntermission = EVIntermission,
    .EVGameEnd = EVGameEnd,
    .EVClockCommentary = EVClockCommentary,
    .EVTimeLeftCall = EVTimeLeftCall,
    .EVSetAnnouncementHold = EVSetAnnouncementHold,
    .EVPenaltyAnnounce = EVPenaltyAnnounce,

    .GFInitGame = GFInitGame,
    .GFStartPresentation = GFStartPresentation,
    .GFUpdate = GFUpdate,
    .GFFreeMatch = GFFreeMatch,
    .GFIsPlayLive = GFIsPlayLive,

    .KEYCameraKey = KEYCameraKey,

    .SRECEndOfGame = SRECEndOfGame,
    .SRECPenaltyMinutes = SRECPenaltyMinutes,
    .SRECPowerPlay = SRECPowerPlay,
    .SRECShortHanded = SRECShortHanded,
    .SRECSetupPlay = SRECSetupPlay,
    .SRECHit = SRECHit,

    .STEmitPenaltySummary = STEmitPenaltySummary,
};

// The copy is made at compile time: constinit rejects an initialiser that would need code to run
// at start-up, and the constexpr table above meets that demand. Constructors of static objects in
// other source files therefore find these pointers already in place, whatever order the files are
// initialised in. Writing to a field here leaves matchpartsdefaults as it was, because this is a
// separate object.
constinit MatchParts matchparts = matchpartsdefaults;
