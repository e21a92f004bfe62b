// The sound manager with SDL's disk audio driver (what is played is read back
// from the output file), the dummy driver (a device that plays nowhere) and
// no driver at all.
#include "audio/SoundManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/MusicPlayer.h"
#include "platform/SoundDevice.h"
#include "tests/support/AudioFixture.h"
#include "tests/support/TempDir.h"

namespace {

// The expected values follow effects - (effects + 10000) * (1 - loudness)^2. For -2527 at 0.5 that
// is -2527 - 7473 * 0.25 = -4395.25, cut to -4395. Full loudness leaves the effects volume as it
// is, and zero loudness gives -10000 whatever the effects volume.
TEST(SoundManagerVolume, QuadraticCurveFromEffectsVolumeToSilence) {
    struct {
        int effects;
        float loudness;
        int volume;
    } cases[] = {
        {-2527, 0.5f, -4395}, {-2527, 1.0f, -2527}, {-2527, 0.0f, -10000},
        {0, 1.0f, 0}, {0, 0.5f, -2500}, {0, 0.0f, -10000},
        {-600, 0.75f, -1187},  // -1187.5 truncated toward zero
        {-7109, 0.9f, -7137},  // -7137.91
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SoundManager::PlayVolume(c.effects, c.loudness), c.volume) << c.effects << " at " << c.loudness;
    }
}

// Gives each test its own directory with a Sounds folder, but no open manager: a test picks the
// audio driver itself, through OpenDisk, OpenDummy or UseNoAudio. The disk tests play something,
// wait with Listen or WaitUntil, and then judge the samples that reached the output file.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        std::filesystem::create_directory("Sounds");
    }
    void TearDown() override { sound.reset(); }

    // Opens the manager on the disk driver; output goes to out.raw.
    void OpenDisk() {
        output = dir.Path() + "/out.raw";
        // The driver has to be chosen before Initialise opens the device.
        UseDiskAudio(output);
        sound = std::make_unique<SoundManager>();
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(sound->Initialise(nullptr)) << SDL_GetError();
    }
    void OpenDummy() {
        UseDummyAudio();
        sound = std::make_unique<SoundManager>();
        ASSERT_TRUE(sound->Initialise(nullptr)) << SDL_GetError();
    }
    // Closes the output and counts its frames by value.
    std::map<int, int> Finish() {
        // Destroying the manager first ends the output, so the file no longer grows while it is
        // counted.
        sound.reset();
        return Histogram(ReadDiskOutput(output));
    }
    // Lets the disk driver write seconds more output.
    void Listen(double seconds) {
        // Measured from what is already written, so the wait covers new output only: Listen(0.2)
        // asks for 8820 more entries.
        std::size_t already = ReadDiskOutput(output).size();
        std::size_t wanted = already + static_cast<std::size_t>(seconds * 44100);
        ASSERT_TRUE(WaitUntil([&] { return ReadDiskOutput(output).size() >= wanted; }));
    }

    TempDir dir;
    std::string output;
    std::unique_ptr<SoundManager> sound;
};

TEST_F(SoundManagerTest, EffectIsHeardAtTheComputedVolume) {
    WaveFixture::Constant(8000, 2205).Write("Sounds/hit.wav");
    OpenDisk();
    int id = sound->LoadSound("Sounds\\hit.wav", false);
    ASSERT_EQ(id, 1);
    sound->SetEffectsVolume(-600);
    sound->PlaySound(id, 0.75f);
    Listen(0.3);
    // The effects volume of -600 at loudness 0.75 comes to -1187 on the curve tested above. The
    // mixer's scale has 128 as full volume, so the sample value 8000 shrinks by that share.
    int level = 8000 * platform::MixerVolume(-1187) / 128;
    std::map<int, int> counts = Finish();
    // The count equals the file's length, so the effect was heard once and in full.
    EXPECT_EQ(CountNear(counts, level), 2205);
    for (auto [value, count] : Unexpected(counts, {level})) ADD_FAILURE() << count << " frames of " << value;
}

TEST_F(SoundManagerTest, IdsOutsideTheLoadedOnesPlayNothing) {
    WaveFixture::Constant(8000, 2205).Write("Sounds/hit.wav");
    OpenDisk();
    ASSERT_EQ(sound->LoadSound("Sounds\\hit.wav", false), 1);
    // Only id 1 is loaded. The others try zero, negative values, the next free id and one beyond
    // the limit of 100 effects.
    for (int id : {0, -1, 2, 101, -100000}) sound->PlaySound(id, 1.0f);
    Listen(0.2);
    EXPECT_TRUE(Unexpected(Finish(), {}).empty()) << "only silence";
}

TEST_F(SoundManagerTest, ANameDifferingInCaseGivesTheSameEffect) {
    WaveFixture::Constant(100, 50).Write("Sounds/Hit.wav");
    OpenDummy();
    int id = sound->LoadSound("Sounds\\Hit.wav", false);
    EXPECT_EQ(id, 1);
    // Both the folder and the file name differ in case, yet no second copy is loaded.
    EXPECT_EQ(sound->LoadSound("SOUNDS\\hit.WAV", false), id);
    EXPECT_EQ(sound->LoadSound("Sounds\\Hit.wav", true), 2) << "forceNew loads a second copy";
    EXPECT_EQ(sound->LoadSound("Sounds\\missing.wav", false), -1);
    // After the forced copy took id 2, a plain request still finds the first one.
    EXPECT_EQ(sound->LoadSound("Sounds\\hit.wav", false), id);
}

// Ids run from 1 to 100. The 101st file is written as well, so that its refusal can only come from
// the limit and not from a missing file.
TEST_F(SoundManagerTest, TheHundredAndFirstEffectIsRefused) {
    OpenDummy();
    for (int i = 1; i <= 101; ++i) {
        WaveFixture::Constant(static_cast<std::int16_t>(i), 10).Write("Sounds/e" + std::to_string(i) + ".wav");
    }
    for (int i = 1; i <= 100; ++i) {
        ASSERT_EQ(sound->LoadSound(("Sounds\\e" + std::to_string(i) + ".wav").c_str(), false), i);
    }
    EXPECT_EQ(sound->LoadSound("Sounds\\e101.wav", false), -1);
}

TEST_F(SoundManagerTest, DamagedWaveFiles) {
    OpenDummy();
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    };
    WaveFixture good = WaveFixture::Constant(1000, 100);
    // Changes a copy of the good file, so each case carries just its own damage.
    auto with = [&](auto change) {
        WaveFixture wave = good;
        change(wave);
        return wave.Bytes();
    };
    // The header is 44 bytes long: 43 bytes cut it short, and 44 leave it whole but without
    // samples. Wrong chunk names still load, so the names must not decide whether a file is
    // accepted. Sizes larger than the file load too, while a size of zero does not.
    std::vector<Case> cases = {
        {"empty file", "", false},
        {"shorter than the header", good.Bytes().substr(0, 43), false},
        {"header without samples", good.Bytes().substr(0, 44), false},
        {"data size zero", with([](WaveFixture& w) { w.claimedDataSize = 0; }), false},
        {"zero channels", with([](WaveFixture& w) { w.channels = 0; }), false},
        {"zero sample rate", with([](WaveFixture& w) { w.sampleRate = 0; }), false},
        {"zero block alignment", with([](WaveFixture& w) { w.blockAlign = 0; }), false},
        {"unknown format tag", with([](WaveFixture& w) { w.formatTag = 0x1234; }), false},
        {"wrong chunk names", with([](WaveFixture& w) { w.riff = "RIFX"; w.wave = "AVI "; w.fmt = "junk"; w.data = "LIST"; }), true},
        {"data size beyond the file", with([](WaveFixture& w) { w.claimedDataSize = 0x7FFFFFF0; }), true},
        {"data size of 4 GB", with([](WaveFixture& w) { w.claimedDataSize = 0xFFFFFFFFll; }), true},
        {"half a sample at the end", good.Bytes() + "x", true},
    };
    // Advances only for files that load, which also checks that a refused file uses up no id.
    int next = 1;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string name = "Sounds/d" + std::to_string(i) + ".wav";
        TempDir::WriteAll(name, cases[i].bytes);
        int id = sound->LoadSound(name.c_str(), false);
        if (cases[i].loads) {
            EXPECT_EQ(id, next++) << cases[i].what;
        } else {
            EXPECT_EQ(id, -1) << cases[i].what;
        }
    }
}

// The header claims 100000 bytes for a file of only 300 samples. Exactly 300 frames at the file's
// value must be heard, and no other sound after them.
TEST_F(SoundManagerTest, ADataSizeBeyondTheFilePlaysWhatTheFileHolds) {
    WaveFixture wave = WaveFixture::Constant(7000, 300);
    wave.claimedDataSize = 100000;
    wave.Write("Sounds/short.wav");
    OpenDisk();
    int id = sound->LoadSound("Sounds\\short.wav", false);
    ASSERT_GT(id, 0);
    sound->PlaySound(id, 1.0f);
    Listen(0.2);
    std::map<int, int> counts = Finish();
    EXPECT_EQ(CountNear(counts, 7000), 300);
    EXPECT_TRUE(Unexpected(counts, {7000}).empty()) << "nothing from beyond the file";
}

// The game has to run on a machine without sound, so each call must return normally here. Loading
// and playing music report failure, while the volumes are still stored and can be read back.
TEST_F(SoundManagerTest, WithoutAnAudioDeviceEverythingFailsQuietly) {
    WaveFixture::Constant(8000, 100).Write("Sounds/hit.wav");
    WaveFixture::Constant(8000, 100).Write("Sounds/music1.wav");
    UseNoAudio();
    sound = std::make_unique<SoundManager>();
    EXPECT_FALSE(sound->Initialise(nullptr));
    EXPECT_EQ(sound->LoadSound("Sounds\\hit.wav", false), -1);
    // Id 1 was never handed out, since the load failed; playing it must do nothing.
    sound->PlaySound(1, 1.0f);
    sound->PlaySound(-1, 1.0f);
    sound->SetEffectsVolume(-2527);
    sound->SetMusicVolume(-2527);
    EXPECT_EQ(sound->EffectsVolume(), -2527);
    EXPECT_EQ(sound->MusicVolume(), -2527);
    EXPECT_FALSE(sound->PlayMusic("Sounds\\music1.wav"));
    EXPECT_FALSE(sound->IsMusicPlaying());
    sound->OnMusicEvent();
    EXPECT_FALSE(sound->PlayMusic(nullptr));
}

// Waits for the next music event on SDL's queue and checks its code.
bool NextMusicEvent() {
    SDL_Event event;
    bool got = WaitUntil([&] {
        // SDL_PeepEvents does not gather events by itself, so the queue is pumped on each try.
        // Using the same type as lower and upper bound takes out music events only and leaves
        // others queued.
        SDL_PumpEvents();
        return SDL_PeepEvents(&event, 1, SDL_GETEVENT, platform::MusicEventType(), platform::MusicEventType()) == 1;
    });
    return got && event.user.code == 0x040A;
}

int PendingMusicEvents() {
    SDL_PumpEvents();
    // With a null buffer and SDL_PEEKEVENT the call only counts the matching events; they stay in
    // the queue.
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, platform::MusicEventType(), platform::MusicEventType());
}

// Looping depends on a round trip: the end of the music queues an event, and OnMusicEvent starts
// the music again. The test passes the event on by hand, as the window procedure does for
// WM_MUSIC_EVENT.
TEST_F(SoundManagerTest, MusicLoopsThroughTheMusicEvent) {
    WaveFixture::Constant(5000, 4410).Write("Sounds/music1.wav");
    OpenDisk();
    sound->SetMusicVolume(-600);
    ASSERT_TRUE(sound->PlayMusic("Sounds\\music1.wav"));
    EXPECT_TRUE(sound->IsMusicPlaying());

    ASSERT_TRUE(NextMusicEvent());
    EXPECT_FALSE(sound->IsMusicPlaying()) << "at its end the music waits for the event";
    sound->OnMusicEvent();
    EXPECT_TRUE(sound->IsMusicPlaying());
    ASSERT_TRUE(NextMusicEvent()) << "the music played to its end a second time";
    sound->OnMusicEvent();
    EXPECT_TRUE(sound->IsMusicPlaying());

    // A null name stops the music and returns false, as nothing is playing afterwards.
    EXPECT_FALSE(sound->PlayMusic(nullptr));
    EXPECT_FALSE(sound->IsMusicPlaying());
    EXPECT_EQ(PendingMusicEvents(), 0) << "stopping is no end of the music";
    // An event handled after the stop must not bring the music back.
    sound->OnMusicEvent();
    EXPECT_FALSE(sound->IsMusicPlaying());

    int level = 5000 * platform::MixerVolume(-600) / 128;
    std::map<int, int> counts = Finish();
    // Two complete plays give at least 8820 frames. The third was stopped before its end, so the
    // total stays below 13230.
    EXPECT_GE(CountNear(counts, level), 2 * 4410);
    EXPECT_LT(CountNear(counts, level), 3 * 4410);
    EXPECT_TRUE(Unexpected(counts, {level}).empty());
}

TEST_F(SoundManagerTest, MusicVolumeAppliesWhilePlaying) {
    // Long enough that the music is still playing when the volume changes and the quieter level is
    // heard.
    WaveFixture::Constant(6000, 44100 * 5).Write("Sounds/level1.wav");
    OpenDisk();
    ASSERT_TRUE(sound->PlayMusic("Sounds\\level1.wav"));
    // Hearing 6000 first proves that playback began at full volume, so the later level must come
    // from the change.
    ASSERT_TRUE(WaitUntil([&] { return CountNear(Histogram(ReadDiskOutput(output)), 6000) > 0; }));
    sound->SetMusicVolume(-1200);
    int quieter = 6000 * platform::MixerVolume(-1200) / 128;
    ASSERT_TRUE(WaitUntil([&] { return CountNear(Histogram(ReadDiskOutput(output)), quieter) > 0; }));
    EXPECT_TRUE(sound->IsMusicPlaying());
}

// A failed request still ends the music that was playing, and a later music event finds nothing to
// restart.
TEST_F(SoundManagerTest, MissingMusicLeavesNoMusic) {
    WaveFixture::Constant(5000, 44100).Write("Sounds/music1.wav");
    OpenDummy();
    ASSERT_TRUE(sound->PlayMusic("Sounds\\music1.wav"));
    EXPECT_FALSE(sound->PlayMusic("Sounds\\nothing.wav"));
    EXPECT_FALSE(sound->IsMusicPlaying());
    sound->OnMusicEvent();
    EXPECT_FALSE(sound->IsMusicPlaying());
}

TEST(SoundManagerAccessor, GivesOneManager) {
    EXPECT_NE(GetSoundManager(), nullptr);
    // Two separate calls must return the same pointer, because callers fetch the manager anew each
    // time and rely on shared volumes and sounds.
    EXPECT_EQ(GetSoundManager(), GetSoundManager());
}

}  // namespace
