// The sound driver: the library binding, format choice, opening and
// closing on the window thread with scripted devices, the shutdown order,
// format changes and activation.
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace {

using sndtest::scripted;
using sndtest::scriptdevice;
using sndtest::SoundDriver;
using Calls = std::vector<std::string>;

// ---------------------------------------------------------------- library

TEST_F(SoundDriver, TheLibraryLoadsOnceAndAnswersTheDeviceCapsWithBitSixteen) {
  // The second call finds the library loaded and takes no second reference, so the single free
  // below brings the count to zero.
  EXPECT_EQ(loadsounddll(), 0);
  EXPECT_EQ(loadsounddll(), 0);
  EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 1);
  // The capture device: every layout, 8000 to 44100 Hz.
  EXPECT_EQ(sndcaps(-1), 0x13F0F);
  EXPECT_EQ(freesounddll(), 0);
  EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 0);
}

TEST_F(SoundDriver, AMissingLibraryGivesNoDeviceAndASilentGame) {
  plat::module_remove(plat::kSoundLibName);
  EXPECT_EQ(loadsounddll(), -1);
  EXPECT_EQ(sndcaps(-1), 0);
  EXPECT_EQ(sndinit(-1, -1), -10);
  EXPECT_FALSE(sndisopen());
  EXPECT_FALSE(plat::audio_is_open());
}

int32_t wrongversion() { return 0x20000; }

TEST_F(SoundDriver, AWrongVersionIsRefusedAndNothingElseIsCalled) {
  // The scripted devices have formats to offer, so the empty call list at the end shows that none
  // of them was reached past the version check.
  scriptdevice(0x808, 0x808);
  plat::module_set_entry(plat::kSoundLibName, "vAUDdllversion_", plat::module_fn(wrongversion));
  EXPECT_EQ(loadsounddll(), -11);
  EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 1);  // stays loaded, unused
  EXPECT_EQ(sndcaps(-1), 0);
  EXPECT_EQ(sndinit(-1, -1), -10);
  EXPECT_TRUE(scripted.calls.empty());
  EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 0);  // the failed init gave it back
}

TEST_F(SoundDriver, ALibraryWithoutOneOfItsEntryPointsIsNotKept) {
  // One missing entry fails the whole load and, unlike a wrong version, gives the library back at
  // once.
  plat::module_set_entry(plat::kSoundLibName, "vAUDwaveoutserve_", nullptr);
  EXPECT_EQ(loadsounddll(), -1);
  EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 0);
  EXPECT_EQ(sndcaps(-1), 0);
}

TEST_F(SoundDriver, CapsAskTheDevicesInTheirOrder) {
  struct Case {
    const char* name;
    int32_t directcaps, waveoutcaps, device;
    int32_t answer;
    Calls calls;
  };
  // Device 128 asks DirectSound alone and 129 waveOut alone; with -1 or 7 waveOut is asked only
  // after DirectSound answers 0. An answer gets bit 16 added, 0x808 becoming 0x10808, but 0 stays
  // 0. In -5 that bit is set already, so the error comes through unchanged.
  const Case cases[] = {
      {"direct only", 0x808, 0x202, 128, 0x10808, {"dcaps"}},
      {"waveout only", 0x808, 0x202, 129, 0x10202, {"wcaps"}},
      {"direct first", 0x808, 0x202, -1, 0x10808, {"dcaps"}},
      {"waveout when direct has none", 0, 0x202, -1, 0x10202, {"dcaps", "wcaps"}},
      {"neither", 0, 0, -1, 0, {"dcaps", "wcaps"}},
      {"an error stays negative", 0, -5, 7, -5 | 0x10000, {"dcaps", "wcaps"}},
  };
  for (const Case& c : cases) {
    scriptdevice(c.directcaps, c.waveoutcaps);
    EXPECT_EQ(sndcaps(c.device), c.answer) << c.name;
    EXPECT_EQ(scripted.calls, c.calls) << c.name;
  }
}

TEST_F(SoundDriver, TheFormatIsChosenByPreference) {
  struct Case {
    const char* name;
    int32_t caps, request, format;
  };
  // Bits 0 to 3 are 8-bit mono, 8-bit stereo, 16-bit mono and 16-bit stereo; bits 8 to 13 are
  // 8000, 11025, 16000, 22050, 32000 and 44100 Hz. Caps 0x2808 offer 16-bit stereo at 22050 and
  // 44100, and the preferred 22050 gives 0x808. Without a common rate or layout the answer is 0. A
  // request of -1 has bit 17 set too, yet does not count as asking for it.
  const Case cases[] = {
      {"16-bit stereo at 22050 of any", 0x2808, -1, 0x808},
      {"8-bit stereo before 16-bit mono", 0x0806, -1, 0x802},
      {"16-bit mono before 8-bit mono", 0x0805, -1, 0x804},
      {"8-bit mono last", 0x0801, -1, 0x801},
      {"32000 after 22050", 0x3008, -1, 0x1008},
      {"16000 after 32000", 0x2408, -1, 0x408},
      {"44100 after 16000", 0x2208, -1, 0x2008},
      {"11025 after 44100", 0x0308, -1, 0x208},
      {"8000 last", 0x0108, -1, 0x108},
      {"the request narrows", 0x3F0F, 0x202, 0x202},
      {"no common layout", 0x0808, 0x202, 0},
      {"no common rate", 0x0208, 0x808, 0},
      {"bit 17 when both have it", 0x20808, 0x20808, 0x20808},
      {"no bit 17 for any format", 0x20808, -1, 0x808},
      {"no bit 17 the device lacks", 0x0808, 0x20808, 0x808},
  };
  for (const Case& c : cases) {
    scriptdevice(c.caps, 0);
    EXPECT_EQ(sndchooseformat(c.request, -1), c.format) << c.name;
  }
}

// ---------------------------------------------------------------- open

struct OpenCase {
  const char* name;
  // startanswer is what the scripted start returns: 0 lets the device open, a negative value
  // refuses it.
  int32_t directcaps, waveoutcaps, request, device, startanswer;
  // state is 128 for DirectSound, 129 for waveOut and 0 for none. format is compared only after a
  // successful open.
  int32_t result, state, format;
  Calls calls;  // scripted calls during the open (caps answered by sndinit's choice included)
};

class SoundDriverOpen : public SoundDriver, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(SoundDriverOpen, CapabilitiesRequestAndDeviceGiveTheDeviceAndFormat) {
  const OpenCase& c = GetParam();
  scriptdevice(c.directcaps, c.waveoutcaps, c.startanswer);
  EXPECT_EQ(sndinit(c.request, c.device), c.result);
  EXPECT_EQ(sndisopen(), c.result == 0);
  EXPECT_EQ(snddevicestate(), c.state);
  if (c.result == 0) {
    EXPECT_EQ(sndformat(), c.format);
  }
  // The caps are asked for twice, first to choose the format and again during the open, so most
  // lists begin with the same questions repeated.
  EXPECT_EQ(scripted.calls, c.calls);
  // A failed open gives the library back.
  if (c.result != 0) {
    EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 0);
  }
}

// A device asked for by number is not replaced by the other: 128 without caps gives -10 although
// waveOut has some. No common format gives -8 and a stop without a start. A refused start gives
// -1, not the device's own -3, and is followed by a stop, while an error in the caps, -5, is
// passed on.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundDriverOpen,
    ::testing::Values(
        OpenCase{"AnyFormatOnDirectSound", 0x2808, 0, -1, -1, 0, 0, 128, 0x808,
                 {"dcaps", "dcaps", "dstart 808 first"}},
        OpenCase{"WaveOutWhenDirectSoundHasNone", 0, 0x3F0F, -1, -1, 0, 0, 129, 0x808,
                 {"dcaps", "wcaps", "dcaps", "wcaps", "wstart 808 first"}},
        OpenCase{"WaveOutAsked", 0x808, 0x202, 0x202, 129, 0, 0, 129, 0x202, {"wcaps", "wcaps", "wstart 202 first"}},
        OpenCase{"DirectSoundAskedButAbsent", 0, 0x808, -1, 128, 0, -10, 0, 0, {"dcaps", "dcaps"}},
        OpenCase{"EightBitStereoOnADeviceWithout", 0x808, 0, 0x202, -1, 0, -8, 0, 0,
                 {"dcaps", "dcaps", "dstop"}},
        OpenCase{"AnErrorFromWaveOutIsTheResult", 0, -5, -1, -1, 0, -5, 0, 0,
                 {"dcaps", "wcaps", "dcaps", "wcaps"}},
        OpenCase{"NoDeviceAtAll", 0, 0, -1, -1, 0, -10, 0, 0, {"dcaps", "wcaps", "dcaps", "wcaps"}},
        OpenCase{"AStartRefused", 0x808, 0, -1, -1, -3, -1, 0, 0, {"dcaps", "dcaps", "dstart 808 first", "dstop"}}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(SoundDriver, ASecondInitLeavesTheDeviceAlone) {
  scriptdevice(0x808, 0);
  ASSERT_EQ(sndinit(-1, -1), 0);
  scripted.calls.clear();
  // An init while open answers 0 and ignores its arguments: neither the other format nor the other
  // device takes effect.
  EXPECT_EQ(sndinit(0x202, 129), 0);
  EXPECT_TRUE(scripted.calls.empty());
  EXPECT_EQ(sndformat(), 0x808);
}

TEST_F(SoundDriver, NoTimerOrNoWindowGivesMinusSixteenWithoutAsking) {
  scriptdevice(0x808, 0);
  stoptimer();
  EXPECT_EQ(sndinit(-1, -1), -16);
  EXPECT_EQ(scripted.calls, (Calls{"dcaps"}));  // only the format choice asked
  // The timer is back before the window goes, so the second half tests the missing window alone.
  inittimer(120);
  closemainwindow();
  scripted.calls.clear();
  EXPECT_EQ(sndinit(-1, -1), -16);
  EXPECT_EQ(scripted.calls, (Calls{"dcaps"}));
  EXPECT_FALSE(sndisopen());
  EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 0);
}

TEST_F(SoundDriver, ASilentWindowThreadGivesMinusSixteenAndTheLateMessageOpensNothing) {
  // A first open installs the window thread's handler.
  ASSERT_EQ(sndinit(-1, -1), 0);
  ASSERT_EQ(sndexit(), 0);
  // Set before the thread is blocked, as the init has to give up by itself: no answer can come
  // until releasewindow.
  sndsetwindowtimeout(12);
  silencewindow();
  EXPECT_EQ(sndinit(-1, -1), -16);
  EXPECT_FALSE(sndisopen());
  // Returns only when the window thread is idle again, so the checks below see what the late
  // message did.
  releasewindow();
  // The open message was handled late, after the request was given up.
  EXPECT_EQ(snddevicestate(), kSoundDeviceNone);
  EXPECT_FALSE(plat::audio_is_open());
  EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 0);
  // The window thread answers again: the next init opens.
  EXPECT_EQ(sndinit(-1, -1), 0);
  EXPECT_TRUE(plat::audio_is_open());
}

// ---------------------------------------------------------------- exit

std::vector<std::string> hookorder;
void clipend() { hookorder.push_back("clip"); }
void crowdend() { hookorder.push_back("crowd"); }
// Notes its argument as well, so that the test sees the -1 which sndexit passes.
int32_t banks(int32_t bank) {
  hookorder.push_back("banks " + std::to_string(bank));
  return 0;
}
void streamdetach() { hookorder.push_back("stream"); }

TEST_F(SoundDriver, ExitRunsTheHooksInOrderAndClosesEverything) {
  // -10 is the answer of a system that is not open: here before the first init, and below after
  // the exit, where the old voice handle gets it too.
  EXPECT_EQ(sndexit(), -10);
  ASSERT_EQ(sndinit(-1, -1), 0);
  EXPECT_TRUE(plat::audio_is_open());
  hookorder.clear();
  sndexithooks() = SoundExitHooks{clipend, crowdend, banks, streamdetach};
  int32_t handle = 0;
  lockaudio();
  const int32_t voice = sndallocvoices(1, 1, 50, &handle);
  unlockaudio();
  ASSERT_EQ(voice, 0);
  EXPECT_EQ(sndexit(), 0);
  EXPECT_EQ(hookorder, (std::vector<std::string>{"clip", "crowd", "banks -1", "stream"}));
  EXPECT_EQ(sndvoice(0).state, 0);  // every voice stopped
  EXPECT_FALSE(sndisopen());
  EXPECT_EQ(snddevicestate(), kSoundDeviceNone);
  EXPECT_FALSE(plat::audio_is_open());
  EXPECT_EQ(plat::module_loads(plat::kSoundLibName), 0);
  EXPECT_EQ(sndexit(), -10);
  EXPECT_EQ(sndstop(handle), -10);
}

TEST_F(SoundDriver, AFailedCloseLeavesTheSystemOpenAndUsable) {
  ASSERT_EQ(sndinit(-1, -1), 0);
  sndsetwindowtimeout(12);
  silencewindow();
  // The close is given up and nothing is undone. The late message must then leave the device
  // alone, or the system would count as open with no device behind it.
  EXPECT_EQ(sndexit(), -16);
  EXPECT_TRUE(sndisopen());
  releasewindow();
  // The late close message did nothing; the lock and the voices still work.
  EXPECT_TRUE(plat::audio_is_open());
  EXPECT_EQ(snddevicestate(), kSoundDeviceDirect);
  EXPECT_EQ(sndsetmastervolume(100), 0);
  EXPECT_EQ(sndexit(), 0);
  EXPECT_FALSE(plat::audio_is_open());
}

TEST_F(SoundDriver, WithoutAWindowTheCloseRunsOnTheCallingThread) {
  ASSERT_EQ(sndinit(-1, -1), 0);
  closemainwindow();
  // The init refuses with -16 when there is no window, but the exit must work without one, or the
  // device would stay open once the window is gone.
  EXPECT_EQ(sndexit(), 0);
  EXPECT_FALSE(sndisopen());
  EXPECT_FALSE(plat::audio_is_open());
}

// ---------------------------------------------------------------- while open

TEST_F(SoundDriver, ARefusedFormatChangesNothing) {
  scriptdevice(0x3F0F, 0x3F0F);
  ASSERT_EQ(sndinit(0x808, -1), 0);
  scripted.calls.clear();
  EXPECT_EQ(sndsetformat(0x0008, -1), -8);  // no rate
  EXPECT_EQ(sndsetformat(0x0800, -1), -8);  // no sample bits
  EXPECT_EQ(sndsetformat(0x0808, 5), -8);   // no such device
  // Rate, sample bits and device number are checked before the device is touched.
  EXPECT_TRUE(scripted.calls.empty());
  EXPECT_EQ(sndformat(), 0x808);
  EXPECT_EQ(sndoutputrate(), 22050);
  // 0x0010 has neither a rate bit nor a layout bit. sndreopen matches the request against the
  // caps, so here the device is asked before the refusal.
  EXPECT_EQ(sndreopen(0x0010, -1), -8);
  EXPECT_EQ(scripted.calls, (Calls{"dcaps"}));  // asked, but neither stopped nor started
}

TEST_F(SoundDriver, AFormatChangeRestartsTheDeviceAndRetunesThePlayingVoices) {
  scriptdevice(0x3F0F, 0x3F0F);
  ASSERT_EQ(sndinit(0x808, -1), 0);
  int32_t handle = 0;
  lockaudio();
  const int32_t voice = sndallocvoices(1, 1, 50, &handle);
  // The step is the source rate over the output rate with 16 fraction bits: 22050 over 22050 is
  // 0x10000, at 44100 it is 0x8000 and at 11025 it is 0x20000. Each format change must work it out
  // again for playing voices, or their pitch would shift.
  sndchannel(voice).sourcerate = 22050;
  sndvoiceapplypitch(voice);
  unlockaudio();
  EXPECT_EQ(sndchannel(voice).ratestep, 0x10000u);
  scripted.calls.clear();
  EXPECT_EQ(sndsetformat(0x2004, 129), 0);
  // No caps are asked, as format and device are given outright, and the start lacks the 'first'
  // mark that the start in an init carries.
  EXPECT_EQ(scripted.calls, (Calls{"dstop", "wstart 2004"}));
  EXPECT_EQ(snddevicestate(), kSoundDeviceWaveOut);
  EXPECT_EQ(sndoutputrate(), 44100);
  // 0x2004 is 16-bit mono and 0x0202 below is 8-bit stereo, both two bytes a frame, so 512 bytes
  // are 256 frames either way.
  EXPECT_EQ(sndmixerpiecebytes(), 512);
  EXPECT_EQ(sndchannel(voice).ratestep, 0x8000u);
  scripted.calls.clear();
  EXPECT_EQ(sndreopen(0x0202, -1), 0);  // DirectSound answers, so it is taken
  EXPECT_EQ(scripted.calls, (Calls{"dcaps", "wstop", "dcaps", "dstart 202"}));
  EXPECT_EQ(sndmixerpiecebytes(), 512);
  EXPECT_EQ(sndchannel(voice).ratestep, 0x20000u);
}

TEST_F(SoundDriver, StartStopAndActivationReachTheDevice) {
  EXPECT_EQ(sndstartdevice(), -10);
  EXPECT_EQ(sndstopdevice(), -10);
  scriptdevice(0x808, 0);
  ASSERT_EQ(sndinit(-1, -1), 0);
  scripted.calls.clear();
  EXPECT_EQ(sndstopdevice(), 0);
  EXPECT_EQ(sndstartdevice(), 0);
  sndactivate(0);
  sndactivate(1);
  // Stopping by call and by activation looks the same to the device, and both restarts use the
  // format kept from the init.
  EXPECT_EQ(scripted.calls, (Calls{"dstop", "dstart 808", "dstop", "dstart 808"}));
}

TEST_F(SoundDriver, TheWindowsActivationStopsAndRestartsTheCapture) {
  ASSERT_EQ(sndinit(0x808, -1), 0);
  sleepms(100);
  // No device is scripted here, so the library's own entries feed the capture, and its growing
  // size shows that the device runs.
  const size_t running = plat::audio_captured().size();
  EXPECT_GT(running, 0u);
  sndactivate(0);
  sleepms(100);
  EXPECT_EQ(plat::audio_captured().size(), running);
  sndactivate(1);
  sleepms(100);
  EXPECT_GT(plat::audio_captured().size(), running);
}

TEST_F(SoundDriver, ReverbTypesLayLinesOutUpTo22050Hz) {
  ASSERT_EQ(sndinit(0x808, -1), 0);
  EXPECT_EQ(sndsetreverbtype(10), 0);
  EXPECT_EQ(sndsetreverbtype(15), -8);
  EXPECT_EQ(sndsetreverb(1, 64, 10, -1, -1), -8);
  EXPECT_EQ(sndsetreverb(0, 64, 10, -1, -1), 0);
  EXPECT_EQ(sndreverblevel(), 64);
  // A third argument of 0 brings the level to 0 although the second still says 64.
  EXPECT_EQ(sndsetreverb(0, 64, 0, -1, -1), 0);
  EXPECT_EQ(sndreverblevel(), 0);
  ASSERT_EQ(sndsetformat(0x2008, -1), 0);
  // Type 10 was accepted at 22050 Hz; at 44100 it fails with -1, unlike the unknown type 15, which
  // gives -8.
  EXPECT_EQ(sndsetreverbtype(10), -1);
}

TEST_F(SoundDriver, TheMixerTickRunsOnlyWhileTheDeviceIsOpen) {
  ASSERT_EQ(sndinit(0x808, -1), 0);
  // The fixture's timer makes 120 ticks a second, and five updates fall on six ticks. Taking the
  // difference leaves out updates made before this point.
  const uint64_t before = sndupdatecount();
  sleepms(1000);
  // 120 ticks: 100 updates (one more may fall due at the edges).
  EXPECT_NEAR(static_cast<double>(sndupdatecount() - before), 100.0, 1.0);
  ASSERT_EQ(sndexit(), 0);
  const uint64_t closed = sndupdatecount();
  // The clock runs on after the exit, so a mixer tick left installed would raise the count.
  sleepms(1000);
  EXPECT_EQ(sndupdatecount(), closed);
}

}  // namespace
