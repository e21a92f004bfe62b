/*
 * Keeps wave files as device buffers that are played by id, next to one looping piece of music.
 * Initialise has to succeed first, because loading and music both test for the device it creates.
 * LoadSound fills the buffers and names arrays in step with count, and PlaySound turns the id back
 * into an index. The effects volume is read at each play, while the music volume is pushed to the
 * player when it changes and around each start.
 */
#include "audio/SoundManager.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/FileStream.h"
#include "core/TraceLog.h"
#include "platform/MusicPlayer.h"
#include "platform/SoundDevice.h"

namespace {

constexpr int kHeaderSize = 44;
constexpr int kFormatOffset = 20;
constexpr int kDataSizeOffset = 40;

// Joins the bytes low first, so neither alignment nor host byte order matters: 0x44, 0xAC gives
// 0xAC44, which is 44100.
std::uint16_t Le16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not fit
// when moved up 24 bits.
std::uint32_t Le32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

}  // namespace

// Defined here because the unique_ptr members need the complete platform types, which the header
// only declares.
SoundManager::SoundManager() = default;

SoundManager::~SoundManager() {
    // The music and the buffers play through the device: they go first.
    music.reset();
    for (auto& buffer : buffers) buffer.reset();
    device.reset();
}

bool SoundManager::Initialise(platform::WindowHandle mainWindow) {
    window = mainWindow;
    if (!device) device = platform::SoundDevice::Create();
    return device != nullptr;
}

int SoundManager::LoadSound(const char* fileName, bool forceNew) {
    if (!device || count >= kMaxEffects || !fileName) return -1;
    if (!forceNew) {
        // Only successful loads are listed, so a name that failed is tried from disk again. After
        // forced duplicates the lowest id wins.
        for (int i = 0; i < count; ++i) {
            if (strcasecmp(names[i].c_str(), fileName) == 0) return i + 1;
        }
    }

    FileStream* file = OpenFileStream(fileName, 1);
    if (!file) {
        Trace(0, "Sound: %s cannot be opened; not loaded", fileName);
        return -1;
    }
    unsigned char header[kHeaderSize];
    std::vector<unsigned char> samples;
    bool headerRead = file->Read(header, kHeaderSize) == kHeaderSize;
    if (headerRead) {
        // The header's size is believed only as far as the file goes.
        std::int64_t held = static_cast<std::int64_t>(file->Size()) - kHeaderSize;
        std::int64_t claimed = Le32(header + kDataSizeOffset);
        // A 544-byte file has room for 500 sample bytes, so a claim of 1000 is cut to 500.
        std::int64_t size = std::min(claimed, std::max<std::int64_t>(held, 0));
        if (claimed > held)
            Trace(0, "Sound: %s claims %lld bytes of samples but holds %lld; cut", fileName,
                  static_cast<long long>(claimed), static_cast<long long>(std::max<std::int64_t>(held, 0)));
        samples.resize(static_cast<std::size_t>(size));
        if (size > 0) {
            file->Seek(kHeaderSize, 0);
            int got = file->Read(samples.data(), static_cast<int>(size));
            // A short read keeps what arrived; a failed one leaves the vector empty, which is
            // rejected below.
            samples.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        }
    }
    delete file;
    if (!headerRead) {
        Trace(0, "Sound: %s is shorter than its %d-byte header; not loaded", fileName, kHeaderSize);
        return -1;
    }
    if (samples.empty()) {
        Trace(0, "Sound: %s holds no samples; not loaded", fileName);
        return -1;
    }

    const unsigned char* block = header + kFormatOffset;
    platform::WaveFormat format;
    format.formatTag = Le16(block);
    format.channels = Le16(block + 2);
    format.samplesPerSecond = Le32(block + 4);
    format.averageBytesPerSecond = Le32(block + 8);
    format.blockAlign = Le16(block + 12);
    format.bitsPerSample = Le16(block + 14);

    std::unique_ptr<platform::SoundBuffer> buffer = device->CreateBuffer(format, samples.data(), samples.size());
    if (!buffer) {
        Trace(0, "Sound: %s has a format the sound output cannot play; not loaded", fileName);
        return -1;
    }
    // The slot is taken only once the buffer exists, so a failed load uses up no id. Ids are the
    // index plus one.
    buffers[count] = std::move(buffer);
    names[count] = fileName;
    ++count;
    return count;
}

int SoundManager::PlayVolume(int effects, float loudness) {
    // Squaring makes the drop gentle near full loudness: with effects at -2000, loudness 0.5 gives
    // -2000 + 0.25 x -8000 = -4000. Loudness 1 gives effects itself, 0 gives -10000.
    double quiet = 1.0 - loudness;
    return static_cast<int>(std::trunc(effects + quiet * quiet * (-10000.0 - effects)));
}

void SoundManager::PlaySound(int id, float loudness) {
    if (id < 1 || id > count || !buffers[id - 1]) return;
    platform::SoundBuffer& buffer = *buffers[id - 1];
    buffer.SetVolume(PlayVolume(effectsVolume, loudness));
    buffer.Play();
}

// Effects already playing keep their level until PlaySound is next called for them.
void SoundManager::SetEffectsVolume(int volume) { effectsVolume = volume; }

void SoundManager::SetMusicVolume(int volume) {
    musicVolume = volume;
    ApplyMusicVolume();
}

void SoundManager::ApplyMusicVolume() {
    if (music && music->IsOpen()) music->SetVolume(musicVolume);
}

bool SoundManager::PlayMusic(const char* fileName) {
    // Closing comes before the checks, so a null name still stops the current music.
    if (music) music->Close();
    if (!fileName || !device) return false;
    if (!music) music = std::make_unique<platform::MusicPlayer>();
    if (!music->Open(fileName)) return false;
    ApplyMusicVolume();
    bool running = music->Run();
    ApplyMusicVolume();
    return running;
}

void SoundManager::OnMusicEvent() {
    if (!music || !music->IsOpen()) return;
    // Takes every waiting completion. If rewinding fails, a stop and a new run are tried instead,
    // and a failure there ends the loop.
    while (music->TakeCompletion()) {
        if (!music->SetPositionToStart()) {
            if (!music->Stop()) return;
            ApplyMusicVolume();
            if (!music->Run()) return;
            ApplyMusicVolume();
        }
        ApplyMusicVolume();
    }
}

bool SoundManager::IsMusicPlaying() const { return music && music->IsPlaying(); }

SoundManager* GetSoundManager() {
    // Never deleted, so the destructor does not run for this instance at program exit.
    static SoundManager* sound = new SoundManager;
    return sound;
}
