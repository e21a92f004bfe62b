// Each buffer is an SDL_mixer chunk, converted to the output's format when
// it is made, on a channel reserved for it.
#include "platform/SoundDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkFrames = 1024;
constexpr Uint32 kSubsystems = SDL_INIT_AUDIO | SDL_INIT_EVENTS;

bool deviceOpen = false;
// One entry per mixer channel, true while a SoundBuffer owns it. Its size must match the mixer's
// channel count.
std::vector<bool> channelInUse;

// Takes the lowest free channel, or grows the mixer when all are taken: first to 16, then 32, 64
// and so on. When growing, the old size is the index of the first new channel. Returns -1, with
// the list unchanged, if the mixer allocates too few.
int ReserveChannel() {
    for (std::size_t i = 0; i < channelInUse.size(); ++i) {
        if (!channelInUse[i]) {
            channelInUse[i] = true;
            return static_cast<int>(i);
        }
    }
    int channel = static_cast<int>(channelInUse.size());
    int wanted = channel == 0 ? 16 : channel * 2;
    if (Mix_AllocateChannels(wanted) < wanted) return -1;
    channelInUse.resize(wanted, false);
    channelInUse[channel] = true;
    return channel;
}

void PutLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

int MixerVolume(int hundredthsOfDecibel) {
    if (hundredthsOfDecibel >= 0) return MIX_MAX_VOLUME;
    // 2000 hundredths are 20 dB, a factor of ten in amplitude. So -600 gives 10^-0.3 x 128, about
    // 64, and -10000 gives 0.001, which rounds to 0.
    double gain = std::pow(10.0, hundredthsOfDecibel / 2000.0);
    return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
}

SoundBuffer::~SoundBuffer() {
    // The channel stops before its chunk is freed, and is offered for reuse last.
    Mix_HaltChannel(channel);
    Mix_FreeChunk(chunk);
    if (channel >= 0 && static_cast<std::size_t>(channel) < channelInUse.size()) channelInUse[channel] = false;
}

void SoundBuffer::SetVolume(int hundredthsOfDecibel) {
    volume = hundredthsOfDecibel;
    Mix_Volume(channel, MixerVolume(volume));
}

bool SoundBuffer::Play() {
    // Volume belongs to the mixer channel, not to the chunk, so it is set again before each start.
    Mix_Volume(channel, MixerVolume(volume));
    if (IsPlaying()) return true;
    return Mix_PlayChannel(channel, chunk, 0) == channel;
}

bool SoundBuffer::IsPlaying() const {
    // The chunk is compared too, so another sound on this channel does not count as this buffer.
    return Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == chunk;
}

std::unique_ptr<SoundDevice> SoundDevice::Create() {
    if (deviceOpen) return nullptr;
    if (SDL_InitSubSystem(kSubsystems) != 0) return nullptr;
    if (Mix_OpenAudio(kOutputRate, MIX_DEFAULT_FORMAT, kOutputChannels, kChunkFrames) != 0) {
        SDL_QuitSubSystem(kSubsystems);
        return nullptr;
    }
    // Channels are reserved one by one as buffers are made.
    Mix_AllocateChannels(0);
    channelInUse.clear();
    deviceOpen = true;
    return std::unique_ptr<SoundDevice>(new SoundDevice);
}

SoundDevice::~SoundDevice() {
    Mix_HaltChannel(-1);
    // Dropping the mixer's channels and the list together keeps their sizes equal for the next
    // Create.
    Mix_AllocateChannels(0);
    channelInUse.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(kSubsystems);
    deviceOpen = false;
}

std::unique_ptr<SoundBuffer> SoundDevice::CreateBuffer(const WaveFormat& format, const void* samples, std::size_t bytes) {
    if (format.channels == 0 || format.blockAlign == 0 || format.samplesPerSecond == 0) return nullptr;
    // Cuts off a trailing partial frame: 10 bytes with a blockAlign of 4 become 8. The upper limit
    // below keeps the 44 header bytes plus samples within the int that SDL_RWFromConstMem takes.
    std::size_t whole = bytes - bytes % format.blockAlign;
    if (whole == 0 || whole > 0x7FFFFFFF - 44) return nullptr;

    // SDL's wave reader does the format checks and the conversion to the
    // output's format, so the samples are handed to it as a canonical file.
    std::vector<std::uint8_t> file(44 + whole);
    std::uint8_t* header = file.data();
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes of tag and length, hence 36 and not 44.
    PutLe32(header + 4, static_cast<std::uint32_t>(36 + whole));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe32(header + 16, 16);
    PutLe16(header + 20, format.formatTag);
    PutLe16(header + 22, format.channels);
    PutLe32(header + 24, format.samplesPerSecond);
    PutLe32(header + 28, format.averageBytesPerSecond);
    PutLe16(header + 32, format.blockAlign);
    PutLe16(header + 34, format.bitsPerSample);
    std::memcpy(header + 36, "data", 4);
    PutLe32(header + 40, static_cast<std::uint32_t>(whole));
    std::memcpy(header + 44, samples, whole);

    SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (!stream) return nullptr;
    // The 1 makes SDL_mixer close the stream, also on failure. The chunk holds converted samples
    // of its own, so file may go when this method returns.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
    if (!chunk) return nullptr;
    int channel = ReserveChannel();
    if (channel < 0) {
        Mix_FreeChunk(chunk);
        return nullptr;
    }
    std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(chunk, channel));
    buffer->SetVolume(0);
    return buffer;
}

}  // namespace platform
