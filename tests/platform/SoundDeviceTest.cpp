// Sound buffers played through SDL's disk audio driver: what a buffer plays
// is read back from the output file.
#include "platform/SoundDevice.h"

#include <gtest/gtest.h>

#include "tests/support/AudioFixture.h"
#include "tests/support/TempDir.h"

namespace {

platform::WaveFormat MonoPcm16() {
    platform::WaveFormat format;
    format.formatTag = 1;
    format.channels = 1;
    format.samplesPerSecond = 44100;
    format.averageBytesPerSecond = 88200;
    // One channel of 16 bits takes 2 bytes per frame, and 44100 frames of 2 bytes give the 88200
    // above.
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    return format;
}

// The expected gains follow 128 * 10^(volume / 2000), rounded to nearest: -600 gives 64.15, so 64,
// and -2000 gives 12.8, so 13. Positive volumes stay at 128, and -6000 gives 0.128, so silence.
TEST(MixerVolume, HundredthsOfDecibelToMixerGain) {
    struct {
        int volume;
        int mixer;
    } cases[] = {
        {0, 128}, {250, 128}, {-600, 64}, {-1200, 32}, {-2000, 13}, {-4395, 1}, {-6000, 0}, {-10000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MixerVolume(c.volume), c.mixer) << c.volume;
}

TEST(SoundDevice, NoDeviceWithoutAnAudioDriver) {
    UseNoAudio();
    EXPECT_EQ(platform::SoundDevice::Create(), nullptr);
}

class SoundDeviceDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        output = dir.Path() + "/out.raw";
        // The driver has to be chosen before Create opens the device.
        UseDiskAudio(output);
        device = platform::SoundDevice::Create();
        ASSERT_NE(device, nullptr) << SDL_GetError();
    }

    std::unique_ptr<platform::SoundBuffer> Buffer(std::int16_t value, int frames) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames), value);
        // The size is in bytes, 2 per sample. The vector ends with this call, so the tests depend
        // on the buffer not needing it afterwards.
        return device->CreateBuffer(MonoPcm16(), samples.data(), samples.size() * 2);
    }

    // Closes the output and counts its frames by value.
    std::map<int, int> Finish() {
        // The device goes first so that the output is complete when it is read; tests release
        // their buffers before calling this.
        device.reset();
        return Histogram(ReadDiskOutput(output));
    }

    // Members are destroyed in reverse order, so a device still open is closed before the
    // directory object goes.
    TempDir dir;
    std::string output;
    std::unique_ptr<platform::SoundDevice> device;
};

TEST_F(SoundDeviceDiskTest, PlayedSamplesReachTheOutputAtTheBuffersVolume) {
    auto loud = Buffer(8000, 2205);
    auto quiet = Buffer(6000, 1000);
    ASSERT_TRUE(loud && quiet);
    quiet->SetVolume(-600);
    EXPECT_EQ(quiet->Volume(), -600);
    ASSERT_TRUE(loud->Play());
    // The buffers play one after the other, because overlapping samples would be summed and match
    // neither expected value.
    ASSERT_TRUE(WaitUntil([&] { return !loud->IsPlaying(); }));
    ASSERT_TRUE(quiet->Play());
    ASSERT_TRUE(WaitUntil([&] { return !quiet->IsPlaying(); }));
    loud.reset();
    quiet.reset();
    std::map<int, int> counts = Finish();
    EXPECT_EQ(CountNear(counts, 8000), 2205);
    // -600 halves the amplitude: 6000 * 64 / 128 = 3000.
    EXPECT_EQ(CountNear(counts, 3000), 1000);
    for (auto [value, count] : Unexpected(counts, {8000, 3000})) ADD_FAILURE() << count << " frames of " << value;
}

TEST_F(SoundDeviceDiskTest, PlayingAStillPlayingBufferDoesNotStartItTwice) {
    // 44100 frames last one second, which leaves time to call Play again while the buffer is still
    // sounding.
    auto effect = Buffer(5000, 44100);
    ASSERT_TRUE(effect);
    ASSERT_TRUE(effect->Play());
    // Waits until samples have reached the file, so the second Play comes after playback has
    // really begun.
    ASSERT_TRUE(WaitUntil([&] { return Histogram(ReadDiskOutput(output))[5000] > 0; }));
    ASSERT_TRUE(effect->IsPlaying());
    ASSERT_TRUE(effect->Play());
    ASSERT_TRUE(WaitUntil([&] { return !effect->IsPlaying(); }));
    effect.reset();
    std::map<int, int> counts = Finish();
    // A restart would give more than 44100 frames and a cut fewer; two overlapping copies would
    // add up to 5000 + 5000 = 10000.
    EXPECT_EQ(CountNear(counts, 5000), 44100) << "played on, neither restarted nor cut";
    EXPECT_EQ(CountNear(counts, 10000), 0) << "no second copy on top";
}

TEST_F(SoundDeviceDiskTest, AFinishedBufferPlaysAgainFromItsStart) {
    auto effect = Buffer(4000, 1500);
    ASSERT_TRUE(effect);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(effect->Play());
        ASSERT_TRUE(WaitUntil([&] { return !effect->IsPlaying(); }));
    }
    effect.reset();
    // Two full rounds of 1500 frames make 3000; a second Play that resumed at the end would leave
    // only 1500.
    EXPECT_EQ(CountNear(Finish(), 4000), 3000);
}

TEST_F(SoundDeviceDiskTest, UnplayableFormatsGiveNoBuffer) {
    std::vector<std::int16_t> samples(100, 1000);
    struct Case {
        const char* what;
        platform::WaveFormat format;
        std::size_t bytes;
    } cases[] = {
        {"zero channels", MonoPcm16(), 200},
        {"zero rate", MonoPcm16(), 200},
        {"zero block", MonoPcm16(), 200},
        {"no whole frame", MonoPcm16(), 1},
        {"unknown tag", MonoPcm16(), 200},
    };
    // Each change spoils one field of a valid format, so a refusal can be traced to that field.
    // The case at index 3 keeps its format and fails on size: 1 byte is less than a 2-byte frame.
    cases[0].format.channels = 0;
    cases[1].format.samplesPerSecond = 0;
    cases[2].format.blockAlign = 0;
    cases[4].format.formatTag = 0x1234;
    for (const Case& c : cases) EXPECT_EQ(device->CreateBuffer(c.format, samples.data(), c.bytes), nullptr) << c.what;
    EXPECT_NE(device->CreateBuffer(MonoPcm16(), samples.data(), 201), nullptr) << "a partial last frame is dropped";
}

TEST_F(SoundDeviceDiskTest, OneDeviceAtATime) {
    // The fixture's device from SetUp is still open here, so a second Create must return null.
    EXPECT_EQ(platform::SoundDevice::Create(), nullptr);
}

}  // namespace
