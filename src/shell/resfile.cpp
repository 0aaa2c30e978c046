#include "shell/resfile.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/archive.h"
#include "platform/files.h"
#include "shell/config.h"

namespace {

std::array<DirEntry, kRFDirCount> make_dirs() {
  std::array<DirEntry, kRFDirCount> dirs{};
  for (size_t i = 0; i < dirs.size(); ++i) {
    std::string_view n = kRFDirNames[i];
    std::memcpy(dirs[i].name, n.data(), n.size());
    dirs[i].index = static_cast<int16_t>(i);
    dirs[i].on_hard_disk = RFAlwaysOnHardDisk(static_cast<int32_t>(i)) ? 1 : 0;
  }
  return dirs;
}

}  // namespace

std::array<DirEntry, kRFDirCount> gRFDirs = make_dirs();

const std::array<BigEntry, kRFBigCount> kRFBigs = {{
    {"", 0},
    {"FELOGOS.VIV", RFDIR_REQUIRED},
    {"BACKGND.VIV", RFDIR_GUI},
    {"HELPFILE.VIV", RFDIR_GUI},
    {"VREQ.VIV", RFDIR_REQUIRED},
    {"VGUI.VIV", RFDIR_GUI},
    {"VUGI.VIV", RFDIR_UGI},
    {"VFLUFF.VIV", RFDIR_FEFLUFF},
}};

// Rows 307 to 345 are the goal movies of the installation's teams and
// players, named GOAL00 to GOAL38.
const std::array<FileEntry, kRFRowCount> kRFFiles = {{
    {0, "x", RFLOC_NONE},  // none
    {1, "M7.FFN", 14},  // REQUIRED
    {2, "GAMEFNT1.FFN", 14},  // REQUIRED
    {3, "GAMEFNT2.FFN", 14},  // REQUIRED
    {4, "BACKGND.VIV", 5},  // GUI
    {5, "CLG2.FSH", RFLOC_BIG + 2},  // in BACKGND.VIV
    {6, "MENUIO.FSH", RFLOC_BIG + 4},  // in VREQ.VIV
    {7, "FRONT.ENG", 5},  // GUI
    {8, "FRONT.FIN", 5},  // GUI
    {9, "FRONT.GER", 5},  // GUI
    {10, "FRONT.SWE", 5},  // GUI
    {11, "GAMETEXT.ENG", 6},  // UGI
    {12, "GAMETEXT.FIN", 6},  // UGI
    {13, "GAMETEXT.GER", 6},  // UGI
    {14, "GAMETEXT.SWE", 6},  // UGI
    {15, "ALPHA26.FSH", RFLOC_BIG + 4},  // in VREQ.VIV
    {16, "A__Z.FSH", RFLOC_BIG + 4},  // in VREQ.VIV
    {17, "MOUSE.FSH", RFLOC_BIG + 4},  // in VREQ.VIV
    {18, "BANNER.FSH", RFLOC_BIG + 2},  // in BACKGND.VIV
    {19, "ICETEXT.FSH", RFLOC_BIG + 4},  // in VREQ.VIV
    {20, "GAMEDATA.TMP", 0},  // .
    {21, "LOGO00.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {22, "LOGO01.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {23, "LOGO02.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {24, "LOGO03.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {25, "LOGO04.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {26, "LOGO05.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {27, "LOGO06.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {28, "LOGO07.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {29, "LOGO08.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {30, "LOGO09.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {31, "LOGO10.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {32, "LOGO11.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {33, "LOGO12.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {34, "LOGO13.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {35, "LOGO14.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {36, "LOGO15.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {37, "LOGO16.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {38, "LOGO17.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {39, "LOGO18.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {40, "LOGO19.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {41, "LOGO20.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {42, "LOGO21.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {43, "LOGO22.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {44, "LOGO23.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {45, "LOGO24.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {46, "LOGO25.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {47, "LOGO26.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {48, "LOGO27.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {49, "LOGO28.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {50, "LOGO29.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {51, "LOGO30.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {52, "LOGO31.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {53, "LOGO32.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {54, "LOGO33.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {55, "LOGO34.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {56, "LOGO35.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {57, "LOGO36.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {58, "LOGO37.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {59, "LOGO38.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {60, "LOGO39.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {61, "LOGO40.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {62, "LOGO41.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {63, "LOGO42.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {64, "LOGO43.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {65, "LOGO44.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {66, "LOGO45.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {67, "LOGO46.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {68, "LOGO47.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {69, "LOGO48.QFS", RFLOC_BIG + 1},  // in FELOGOS.VIV
    {70, "FESPCH$.VIV", 7},  // FESPEECH
    {71, "RSPCHE.VIV", 8},  // RINKSPCH
    {72, "RSPCHE.VIV", 8},  // RINKSPCH
    {73, "RSPCHG.VIV", 8},  // RINKSPCH
    {74, "RSPCHE.VIV", 8},  // RINKSPCH
    {75, "MENU1.ASF", 9},  // FEAUDIO
    {76, "MENU2.ASF", 9},  // FEAUDIO
    {77, "MENU3.ASF", 9},  // FEAUDIO
    {78, "MENU4.ASF", 9},  // FEAUDIO
    {79, "LEGAL.ASF", 9},  // FEAUDIO
    {80, "KVLOGO.ASF", 9},  // FEAUDIO
    {81, "AWARDS.ASF", 9},  // FEAUDIO
    {82, "CREDITS.ASF", 9},  // FEAUDIO
    {83, "CREATPLR.FSH", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {84, "AUDPBPE.BIG", 11},  // PBP
    {85, "AUDPBPG.BIG", 11},  // PBP
    {86, "AUDCOLOR.BIG", 12},  // COLOUR
    {87, "SPHOTO.VIV", 13},  // PHOTOS
    {88, "BPHOTO.VIV", 13},  // PHOTOS
    {89, "EDLN$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {90, "PLAYOFF$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {91, "CONSET$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {92, "MCONSET$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {93, "LCOMM$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {94, "CREATE$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {95, "FRAGENT$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {96, "TRADE$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {97, "TMSEL$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {98, "EXHIB$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {99, "SHOUT$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {100, "CAL$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {101, "COACH$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {102, "KEYCON$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {103, "JOYCON$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {104, "ROSSTAT$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {105, "TMSTAT$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {106, "USTAT$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {107, "OLYTREE$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {108, "CUSTTM$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {109, "TEAMNAME.VIV", 5},  // GUI
    {110, "CFIGSTUF.FSH", RFLOC_BIG + 5},  // in VGUI.VIV
    {111, "COACHSTR.VIV", 5},  // GUI
    {112, "ICELOGOS.FSH", RFLOC_BIG + 5},  // in VGUI.VIV
    {113, "DIAGRAMS.FSH", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {114, "REPLAY.???", 2},  // USER
    {115, "POFFLOGO.FSH", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {116, "PCCROWDD.", 14},  // REQUIRED
    {117, "PCCCORE.BNK", 14},  // REQUIRED
    {118, "XCAUXIA1.BNK", 14},  // REQUIRED
    {119, "XCAUXIA2.BNK", 14},  // REQUIRED
    {120, "XCAUXIB1.BNK", 14},  // REQUIRED
    {121, "XCAUXIB2.BNK", 14},  // REQUIRED
    {122, "XCAUXIC1.BNK", 14},  // REQUIRED
    {123, "XCAUXIC2.BNK", 14},  // REQUIRED
    {124, "XCAUXID1.BNK", 14},  // REQUIRED
    {125, "XCAUXID2.BNK", 14},  // REQUIRED
    {126, "PCFXCORE.BNK", 14},  // REQUIRED
    {127, "XFXAUXIA.BNK", 14},  // REQUIRED
    {128, "XFXAUXIB.BNK", 14},  // REQUIRED
    {129, "XFXAUXIC.BNK", 14},  // REQUIRED
    {130, "MUTTERS.BNK", 14},  // REQUIRED
    {131, "PERIODHO.BNK", 14},  // REQUIRED
    {132, "LCCCORE.BNK", 14},  // REQUIRED
    {133, "LCAUXIA1.BNK", 14},  // REQUIRED
    {134, "LCAUXIA2.BNK", 14},  // REQUIRED
    {135, "LCAUXIB1.BNK", 14},  // REQUIRED
    {136, "LCAUXIB2.BNK", 14},  // REQUIRED
    {137, "LCAUXIC1.BNK", 14},  // REQUIRED
    {138, "LCAUXIC2.BNK", 14},  // REQUIRED
    {139, "LCAUXID1.BNK", 14},  // REQUIRED
    {140, "LCAUXID2.BNK", 14},  // REQUIRED
    {141, "LCFXCORE.BNK", 14},  // REQUIRED
    {142, "LFXAUXIA.BNK", 14},  // REQUIRED
    {143, "LFXAUXIB.BNK", 14},  // REQUIRED
    {144, "LFXAUXIC.BNK", 14},  // REQUIRED
    {145, "DITTIES.VIV", 15},  // DITTIES
    {146, "PCFRONT.BNK", 14},  // REQUIRED
    {147, "LCFRONT.BNK", 14},  // REQUIRED
    {148, "INGAMECU.BNK", 14},  // REQUIRED
    {149, "LIT.FSH", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {150, "BG63.FSH", RFLOC_BIG + 2},  // in BACKGND.VIV
    {151, "INTRO.FSH", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {152, "AWARDS.FSH", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {153, "ZEBINT.DCT", 4},  // VIDEO
    {154, "DOLBY08.DCT", 4},  // VIDEO
    {155, "VOLTARO.DCT", 4},  // VIDEO
    {156, "SMALL.FFN", 14},  // REQUIRED
    {157, "FONT.FFN", 14},  // REQUIRED
    {158, "ANIMS.VIV", 3},  // GAMEDATA
    {159, "ARENA.VIV", 3},  // GAMEDATA
    {160, "AICONS.VIV", 3},  // GAMEDATA
    {161, "FACES.VIV", 14},  // REQUIRED
    {162, "MASKS.VIV", 3},  // GAMEDATA
    {163, "PLYRCOMN.VIV", 3},  // GAMEDATA
    {164, "UNI0000.VIV", 3},  // GAMEDATA
    {165, "UNI0001.VIV", 3},  // GAMEDATA
    {166, "UNI0002.VIV", 3},  // GAMEDATA
    {167, "UNI0003.VIV", 3},  // GAMEDATA
    {168, "UNI0004.VIV", 3},  // GAMEDATA
    {169, "UNI0005.VIV", 3},  // GAMEDATA
    {170, "UNI0006.VIV", 3},  // GAMEDATA
    {171, "UNI0007.VIV", 3},  // GAMEDATA
    {172, "UNI0008.VIV", 3},  // GAMEDATA
    {173, "UNI0009.VIV", 3},  // GAMEDATA
    {174, "UNI0010.VIV", 3},  // GAMEDATA
    {175, "UNI0011.VIV", 3},  // GAMEDATA
    {176, "UNI0012.VIV", 3},  // GAMEDATA
    {177, "UNI0013.VIV", 3},  // GAMEDATA
    {178, "UNI0014.VIV", 3},  // GAMEDATA
    {179, "UNI0015.VIV", 3},  // GAMEDATA
    {180, "UNI0016.VIV", 3},  // GAMEDATA
    {181, "UNI0017.VIV", 3},  // GAMEDATA
    {182, "UNI0018.VIV", 3},  // GAMEDATA
    {183, "UNI0019.VIV", 3},  // GAMEDATA
    {184, "UNI0020.VIV", 3},  // GAMEDATA
    {185, "UNI0021.VIV", 3},  // GAMEDATA
    {186, "UNI0022.VIV", 3},  // GAMEDATA
    {187, "UNI0023.VIV", 3},  // GAMEDATA
    {188, "UNI0024.VIV", 3},  // GAMEDATA
    {189, "UNI0025.VIV", 3},  // GAMEDATA
    {190, "UNI0026.VIV", 3},  // GAMEDATA
    {191, "UNI0027.VIV", 3},  // GAMEDATA
    {192, "UNI0028.VIV", 3},  // GAMEDATA
    {193, "UNI0029.VIV", 3},  // GAMEDATA
    {194, "UNI0030.VIV", 3},  // GAMEDATA
    {195, "UNI0031.VIV", 3},  // GAMEDATA
    {196, "UNI0032.VIV", 3},  // GAMEDATA
    {197, "UNI0033.VIV", 3},  // GAMEDATA
    {198, "UNI0034.VIV", 3},  // GAMEDATA
    {199, "UNI0035.VIV", 3},  // GAMEDATA
    {200, "UNI0036.VIV", 3},  // GAMEDATA
    {201, "UNI0037.VIV", 3},  // GAMEDATA
    {202, "UNI0038.VIV", 3},  // GAMEDATA
    {203, "UNI0039.VIV", 3},  // GAMEDATA
    {204, "UNI0040.VIV", 3},  // GAMEDATA
    {205, "UNI0041.VIV", 3},  // GAMEDATA
    {206, "UNI0042.VIV", 3},  // GAMEDATA
    {207, "UNI0043.VIV", 3},  // GAMEDATA
    {208, "UNI0044.VIV", 3},  // GAMEDATA
    {209, "UNI0045.VIV", 3},  // GAMEDATA
    {210, "UNI0046.VIV", 3},  // GAMEDATA
    {211, "UNI0047.VIV", 3},  // GAMEDATA
    {212, "UNI0048.VIV", 3},  // GAMEDATA
    {213, "UNI0049.VIV", 3},  // GAMEDATA
    {214, "UNI0050.VIV", 3},  // GAMEDATA
    {215, "UNI0051.VIV", 3},  // GAMEDATA
    {216, "UNI0052.VIV", 3},  // GAMEDATA
    {217, "UNI0053.VIV", 3},  // GAMEDATA
    {218, "UNI0054.VIV", 3},  // GAMEDATA
    {219, "UNI0055.VIV", 3},  // GAMEDATA
    {220, "UNI0056.VIV", 3},  // GAMEDATA
    {221, "UNI0057.VIV", 3},  // GAMEDATA
    {222, "UNI0058.VIV", 3},  // GAMEDATA
    {223, "UNI0059.VIV", 3},  // GAMEDATA
    {224, "UNI0060.VIV", 3},  // GAMEDATA
    {225, "UNI0061.VIV", 3},  // GAMEDATA
    {226, "UNI0062.VIV", 3},  // GAMEDATA
    {227, "UNI0063.VIV", 3},  // GAMEDATA
    {228, "UNI0064.VIV", 3},  // GAMEDATA
    {229, "UNI0065.VIV", 3},  // GAMEDATA
    {230, "UNI0066.VIV", 3},  // GAMEDATA
    {231, "UNI0067.VIV", 3},  // GAMEDATA
    {232, "UNI0068.VIV", 3},  // GAMEDATA
    {233, "UNI0069.VIV", 3},  // GAMEDATA
    {234, "UNI0070.VIV", 3},  // GAMEDATA
    {235, "UNI0071.VIV", 3},  // GAMEDATA
    {236, "UNI0072.VIV", 3},  // GAMEDATA
    {237, "UNI0073.VIV", 3},  // GAMEDATA
    {238, "UNI0074.VIV", 3},  // GAMEDATA
    {239, "UNI0075.VIV", 3},  // GAMEDATA
    {240, "UNI0076.VIV", 3},  // GAMEDATA
    {241, "UNI0077.VIV", 3},  // GAMEDATA
    {242, "UNI0078.VIV", 3},  // GAMEDATA
    {243, "UNI0079.VIV", 3},  // GAMEDATA
    {244, "UNI0080.VIV", 3},  // GAMEDATA
    {245, "UNI0081.VIV", 3},  // GAMEDATA
    {246, "UNI0082.VIV", 3},  // GAMEDATA
    {247, "UNI0083.VIV", 3},  // GAMEDATA
    {248, "UNI0084.VIV", 3},  // GAMEDATA
    {249, "UNI0085.VIV", 3},  // GAMEDATA
    {250, "UNI0086.VIV", 3},  // GAMEDATA
    {251, "UNI0087.VIV", 3},  // GAMEDATA
    {252, "UNI0088.VIV", 3},  // GAMEDATA
    {253, "UNI0089.VIV", 3},  // GAMEDATA
    {254, "UNI0090.VIV", 3},  // GAMEDATA
    {255, "UNI0091.VIV", 3},  // GAMEDATA
    {256, "UNI0092.VIV", 3},  // GAMEDATA
    {257, "UNI0093.VIV", 3},  // GAMEDATA
    {258, "UNI0094.VIV", 3},  // GAMEDATA
    {259, "UNI0095.VIV", 3},  // GAMEDATA
    {260, "UNI0096.VIV", 3},  // GAMEDATA
    {261, "UNI0097.VIV", 3},  // GAMEDATA
    {262, "UNI0098.VIV", 3},  // GAMEDATA
    {263, "UNI0099.VIV", 3},  // GAMEDATA
    {264, "UNI0100.VIV", 3},  // GAMEDATA
    {265, "UNI0101.VIV", 3},  // GAMEDATA
    {266, "UNI0102.VIV", 3},  // GAMEDATA
    {267, "UNI0103.VIV", 3},  // GAMEDATA
    {268, "UNI0104.VIV", 3},  // GAMEDATA
    {269, "UNI0105.VIV", 3},  // GAMEDATA
    {270, "UNI0106.VIV", 3},  // GAMEDATA
    {271, "HUGENUMS.FFN", 14},  // REQUIRED
    {272, "EURO10BI.FFN", 14},  // REQUIRED
    {273, "CITYSHOT.VIV", 10},  // FEFLUFF
    {274, "OVERLAYS.VIV", 5},  // GUI
    {275, "BGPHOTO.VIV", 10},  // FEFLUFF
    {276, "BIGBNR.VIV", 10},  // FEFLUFF
    {277, "OV.FSH", RFLOC_BIG + 6},  // in VUGI.VIV
    {278, "REPLAY.FSH", RFLOC_BIG + 4},  // in VREQ.VIV
    {279, "REPLAYH.FSH", RFLOC_BIG + 4},  // in VREQ.VIV
    {280, "PSTATS.PST", 10},  // FEFLUFF
    {281, "USER.LOG", 2},  // USER
    {282, "DITTIES.IDX", 14},  // REQUIRED
    {283, "RSPCHE.IDX", 14},  // REQUIRED
    {284, "RSPCHE.SIZ", 14},  // REQUIRED
    {285, "RSPCHE.IDX", 14},  // REQUIRED
    {286, "RSPCHE.SIZ", 14},  // REQUIRED
    {287, "RSPCHG.IDX", 14},  // REQUIRED
    {288, "RSPCHG.SIZ", 14},  // REQUIRED
    {289, "RSPCHE.IDX", 14},  // REQUIRED
    {290, "RSPCHE.SIZ", 14},  // REQUIRED
    {291, "PBPCOLOR.IDX", 14},  // REQUIRED
    {292, "ZEBORE.IDX", 14},  // REQUIRED
    {293, "ZEBORG.IDX", 14},  // REQUIRED
    {294, "EVENTE.DAT", 14},  // REQUIRED
    {295, "EVENTG.DAT", 14},  // REQUIRED
    {296, "EVENTC.DAT", 14},  // REQUIRED
    {297, "H_OLY$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {298, "H_EUC$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {299, "H_WAIT$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {300, "H_LINK$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {301, "H_SBS$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {302, "H_PBS$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {303, "H_TBS$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {304, "H_PTS$.TXT", RFLOC_BIG + 3},  // in HELPFILE.VIV
    {305, "GOLYFACE.VIV", 6},  // UGI
    {306, "A__ZF.FSH", RFLOC_BIG + 4},  // in VREQ.VIV
    {307, "GOAL00.DCT", 4},  // VIDEO
    {308, "GOAL01.DCT", 4},  // VIDEO
    {309, "GOAL02.DCT", 4},  // VIDEO
    {310, "GOAL03.DCT", 4},  // VIDEO
    {311, "GOAL04.DCT", 4},  // VIDEO
    {312, "GOAL05.DCT", 4},  // VIDEO
    {313, "GOAL06.DCT", 4},  // VIDEO
    {314, "GOAL07.DCT", 4},  // VIDEO
    {315, "GOAL08.DCT", 4},  // VIDEO
    {316, "GOAL09.DCT", 4},  // VIDEO
    {317, "GOAL10.DCT", 4},  // VIDEO
    {318, "GOAL11.DCT", 4},  // VIDEO
    {319, "GOAL12.DCT", 4},  // VIDEO
    {320, "GOAL13.DCT", 4},  // VIDEO
    {321, "GOAL14.DCT", 4},  // VIDEO
    {322, "GOAL15.DCT", 4},  // VIDEO
    {323, "GOAL16.DCT", 4},  // VIDEO
    {324, "GOAL17.DCT", 4},  // VIDEO
    {325, "GOAL18.DCT", 4},  // VIDEO
    {326, "GOAL19.DCT", 4},  // VIDEO
    {327, "GOAL20.DCT", 4},  // VIDEO
    {328, "GOAL21.DCT", 4},  // VIDEO
    {329, "GOAL22.DCT", 4},  // VIDEO
    {330, "GOAL23.DCT", 4},  // VIDEO
    {331, "GOAL24.DCT", 4},  // VIDEO
    {332, "GOAL25.DCT", 4},  // VIDEO
    {333, "GOAL26.DCT", 4},  // VIDEO
    {334, "GOAL27.DCT", 4},  // VIDEO
    {335, "GOAL28.DCT", 4},  // VIDEO
    {336, "GOAL29.DCT", 4},  // VIDEO
    {337, "GOAL30.DCT", 4},  // VIDEO
    {338, "GOAL31.DCT", 4},  // VIDEO
    {339, "GOAL32.DCT", 4},  // VIDEO
    {340, "GOAL33.DCT", 4},  // VIDEO
    {341, "GOAL34.DCT", 4},  // VIDEO
    {342, "GOAL35.DCT", 4},  // VIDEO
    {343, "GOAL36.DCT", 4},  // VIDEO
    {344, "GOAL37.DCT", 4},  // VIDEO
    {345, "GOAL38.DCT", 4},  // VIDEO
    {346, "VOLTAROS.DCT", 4},  // VIDEO
    {347, "BG59.FSH", RFLOC_BIG + 2},  // in BACKGND.VIV
    {348, "BG60.FSH", RFLOC_BIG + 2},  // in BACKGND.VIV
    {349, "PCCRED.CRD", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {350, "POINTERS.FSH", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {351, "BG61.FSH", RFLOC_BIG + 2},  // in BACKGND.VIV
    {352, "CREDLONG.TXT", RFLOC_BIG + 7},  // in VFLUFF.VIV
    {353, "TROPHEL.DCT", 4},  // VIDEO

}};

namespace {

// Appends text to out (kRFPathSize bytes, holding a terminated string);
// false when it does not fit.
bool append(char* out, std::string_view text) {
  size_t n = std::strlen(out);
  if (n + text.size() >= kRFPathSize) return false;
  std::memcpy(out + n, text.data(), text.size());
  out[n + text.size()] = 0;
  return true;
}

// Makes path the current archive of the engine's file layer unless it
// already is (case ignored).
void make_current(const char* path) {
  if (strcasecmp(getbigfilename(), path) == 0) return;
  setbigfile(path);
}

void clear_current() { setbigfile(nullptr); }

// Base directory of a file in directory dir: the CD directory when the
// installation left that directory on the CD.
bool use_cd(int32_t dir) {
  if (gSettings.install_type == 0) return false;
  return dir >= 0 && dir < kRFDirCount && gRFDirs[static_cast<size_t>(dir)].on_hard_disk == 0;
}

bool build_dir(char* out, int32_t dir, bool cd) {
  out[0] = 0;
  const char* base = cd ? gSettings.cd_directory : gSettings.game_directory;
  if (!append(out, std::string_view(base, strnlen(base, kCfgDirectorySize)))) return false;
  if (dir >= 1 && dir < kRFDirCount) {
    if (!append(out, gRFDirs[static_cast<size_t>(dir)].name) || !append(out, "\\")) return false;
  }
  return true;
}

bool read_host_file(const std::string& host, std::vector<uint8_t>& out, uint64_t offset, int64_t length) {
  int fd = plat::file_open(host, true, false, plat::FileDisposition::open_existing);
  if (fd < 0) return false;
  uint64_t size = 0;
  bool ok = plat::file_size(fd, size);
  if (ok && length < 0) {
    if (size > (1u << 30)) ok = false;
    length = static_cast<int64_t>(size) - static_cast<int64_t>(offset);
  }
  if (ok && (offset > size || static_cast<uint64_t>(length) > size - offset)) ok = false;
  if (ok) {
    out.assign(static_cast<size_t>(length), 0);
    ok = plat::file_pread(fd, out.data(), out.size(), offset) == length;
  }
  plat::file_close(fd);
  return ok;
}

}  // namespace

int32_t RFRowArchive(int32_t row) {
  if (row < 0 || row >= kRFRowCount) return 0;
  int32_t loc = kRFFiles[static_cast<size_t>(row)].location;
  return loc > RFLOC_BIG && loc < RFLOC_BIG + kRFBigCount ? loc - RFLOC_BIG : 0;
}

int32_t RFRowDirectory(int32_t row) {
  if (row <= 0 || row >= kRFRowCount) return -1;
  int32_t big = RFRowArchive(row);
  if (big) return kRFBigs[static_cast<size_t>(big)].dir;
  int32_t loc = kRFFiles[static_cast<size_t>(row)].location;
  return loc < kRFDirCount ? loc : -1;
}

char RFLangLetter() {
  static constexpr char kLetters[4] = {'E', 'S', 'G', 'F'};
  int32_t lang = gSettings.language;
  return lang >= 0 && lang < 4 ? kLetters[lang] : 'E';
}

char* RFLangName(char* name) {
  char letter = RFLangLetter();
  for (char* p = name; *p; ++p) {
    if (*p == '$') *p = letter;
  }
  return name;
}

int32_t RFBuildDirPath(char* out, int32_t dir, int32_t cd) {
  out[0] = 0;
  if (dir < 0 || dir >= kRFDirCount) return -1;
  bool on_cd = cd != 0 && gSettings.install_type != 0;
  if (build_dir(out, dir, on_cd)) return 0;
  out[0] = 0;
  return -1;
}

std::string RFUserFilePath(int32_t number, const char* extension) {
  if (number < 0 || number > 999 || !extension || std::strlen(extension) > 3) return {};
  char dir[kRFPathSize] = "";
  if (RFBuildDirPath(dir, RFDIR_USER, 0) != 0) return {};
  char name[16];
  std::snprintf(name, sizeof name, "ZEBOR%03d.%s", static_cast<int>(number), extension);
  return std::string(dir) + name;
}

int32_t RFArchivePath(char* out, int32_t big) {
  out[0] = 0;
  if (big < 1 || big >= kRFBigCount) return -1;
  const BigEntry& b = kRFBigs[static_cast<size_t>(big)];
  if (!build_dir(out, b.dir, use_cd(b.dir)) || !append(out, b.name)) {
    out[0] = 0;
    return -1;
  }
  RFLangName(out);
  return 0;
}

int32_t RFResolveA(char* out, int32_t row, char* archive_path) {
  out[0] = 0;
  if (row < 0 || row >= kRFRowCount) return -1;
  const FileEntry& f = kRFFiles[static_cast<size_t>(row)];
  int32_t big = RFRowArchive(row);
  if (big == 0) {
    int32_t dir = f.location < kRFDirCount ? f.location : -1;
    if (!build_dir(out, dir, use_cd(dir)) || (row != 0 && !append(out, f.name))) {
      out[0] = 0;
      return -1;
    }
    RFLangName(out);
    return 0;
  }
  char path[kRFPathSize];
  if (RFArchivePath(path, big) != 0) return -1;
  make_current(path);
  if (archive_path) std::memcpy(archive_path, path, kRFPathSize);
  std::snprintf(out, kRFPathSize, "%s", f.name);
  RFLangName(out);
  return 1;
}

const char* RFCurrentBig() { return getbigfilename(); }

const char* RFSetBigById(int32_t big) {
  if (big == RFBIG_NONE || big == 16) {
    clear_current();
    return nullptr;
  }
  char path[kRFPathSize];
  if (RFArchivePath(path, big) != 0) return nullptr;
  make_current(path);
  return RFCurrentBig();
}

const char* RFSetBigByRow(int32_t row) {
  char path[kRFPathSize];
  if (RFResolve(path, row) != 0) return nullptr;
  make_current(path);
  return RFCurrentBig();
}

const char* RFSetBigByName(const char* name) {
  if (!name) {
    clear_current();
    return nullptr;
  }
  for (const FileEntry& f : kRFFiles) {
    if (strcasecmp(f.name, name) == 0) return RFSetBigByRow(f.id);
  }
  return nullptr;
}

const char* RFSetBigByNameChecked(const char* name) {
  if (!name) {
    clear_current();
    return nullptr;
  }
  for (const FileEntry& f : kRFFiles) {
    if (strcasecmp(f.name, name) != 0) continue;
    char path[kRFPathSize];
    std::string host;
    if (RFResolve(path, f.id) != 0 || !plat::translate_path(path, host)) return nullptr;
    int fd = plat::file_open(host, true, false, plat::FileDisposition::open_existing);
    if (fd < 0) return nullptr;
    plat::file_close(fd);
    return RFSetBigByRow(f.id);
  }
  return nullptr;
}

bool RFSetupRoots() {
  auto host_dir = [](const char* dir) {
    std::string d(dir, strnlen(dir, kCfgDirectorySize));
    // A trailing separator of either kind names the directory itself.
    while (d.size() > 1 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    return d;
  };
  std::string game = host_dir(gSettings.game_directory);
  std::string cd = host_dir(gSettings.cd_directory);
  bool any = false;
  if (!game.empty() && game[0] == '/') any = plat::files_set_default_root(game) || any;
  if (!cd.empty() && cd[0] == '/') any = plat::files_add_root(cd) || any;
  return any;
}

void RFReadInstallDirs() {
  for (DirEntry& d : gRFDirs) {
    int32_t flag = 0;
    if (REGReadDword(&flag, d.name) == 0) d.on_hard_disk = flag;
    if (RFAlwaysOnHardDisk(d.index)) d.on_hard_disk = 1;
  }
}

bool RFReadRow(int32_t row, std::vector<uint8_t>& out) {
  char name[kRFPathSize];
  char archive[kRFPathSize];
  int32_t kind = RFResolveA(name, row, archive);
  if (kind < 0 || row == 0) return false;
  std::string host;
  if (kind == 0) return plat::translate_path(name, host) && read_host_file(host, out, 0, -1);
  if (!plat::translate_path(archive, host)) return false;
  std::vector<uint8_t> image;
  if (!read_host_file(host, image, 0, -1)) return false;
  uint32_t offset = 0, size = 0;
  if (!bigdirectoryvalid(image, image.size())) return false;
  if (!locatebigentrya(image, name, 0, &offset, &size, 0)) return false;
  out.assign(image.begin() + offset, image.begin() + offset + size);
  return true;
}
