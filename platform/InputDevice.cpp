// The devices keep little state of their own: a watcher on SDL's event queue
// keeps the current key and button state (and the focus) as events are
// posted, so a read is a copy of what is held down at that moment, whatever
// the message loop has or has not removed yet. Each device also keeps the
// presses it has not reported yet, so that a key or button that went down
// and up again between two reads still shows in the second one.
#include "platform/InputDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/SdlKeys.h"

namespace platform {

namespace {

// One row of the key table. DikFromScancode spreads the rows into an array indexed by scancode, so
// their order here does not matter.
struct ScancodeToDik {
    SDL_Scancode scancode;
    std::uint8_t dik;
};

// DirectInput codes are the PC keyboard's set-1 scancodes, with 0x80 added
// for the extended (E0-prefixed) keys.
constexpr ScancodeToDik kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},   // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},   // abnt c1 / ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},   // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},   // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},   // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90}, {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
};

// The slot is the index into the hub's buttons, a mouse device's pressed array and MouseState's
// buttons alike. Any other button gives -1, which WatchEvent drops.
int MouseButtonSlot(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// DirectInput reports one wheel notch as 120 counts.
constexpr int kWheelCountsPerNotch = 120;

class SdlInputDevice;

// What the event watcher keeps; guarded by mutex because events may be
// posted from other threads (the mixer's, for instance).
struct InputHub {
    std::mutex mutex;
    // Not owned: CreateInputDevice adds a device and its destructor takes it out. An empty list
    // also means that the event watcher is to be installed or removed.
    std::vector<SdlInputDevice*> devices;
    // Acquire succeeds only while this is true.
    bool focused = false;
    // Indexed by DirectInput code, not by SDL scancode; 0x80 is down and 0 is up.
    std::uint8_t keys[256] = {};
    std::uint8_t buttons[4] = {};
};

InputHub& Hub() {
    // Never destroyed: devices may outlive static destruction order.
    static InputHub* hub = new InputHub;
    return *hub;
}

// Declared ahead because the destructor must hand SDL_DelEventWatch the same function that
// CreateInputDevice installed.
int SDLCALL WatchEvent(void*, SDL_Event* event);

// A device is acquired, lost or neither, never both. Acquire leads to acquired, losing the focus
// turns acquired into lost, and the first failed read or Unacquire ends lost. Presses and motion
// are gathered only while acquired. The hub's mutex guards all of this except kind, which does not
// change after construction.
class SdlInputDevice final : public InputDevice {
public:
    explicit SdlInputDevice(InputDeviceKind kind) : kind(kind) {}
    ~SdlInputDevice() override;

    bool Acquire() override;
    void Unacquire() override;
    InputStatus ReadKeyboard(std::uint8_t keys[256]) override;
    InputStatus ReadMouse(MouseState& state) override;

    // Called with the hub's mutex held.
    void OnFocusLost() {
        // Only a device that was acquired has something to lose; one that was not keeps answering
        // NotAcquired. A loss not yet reported stays set if the focus goes again.
        if (acquired) lost = true;
        acquired = false;
        std::memset(pressed, 0, sizeof pressed);
    }
    // The slot is a DirectInput code for a keyboard and a button slot for a mouse. Releases are
    // not passed on, so a press stays noted until a read, Acquire, Unacquire or focus loss clears
    // it.
    void OnPress(int slot) {
        if (acquired && slot >= 0 && slot < 256) pressed[slot] = 0x80;
    }
    void AddMotion(int dx, int dy, int dz) {
        if (!acquired) return;
        motionX += dx;
        motionY += dy;
        motionZ += dz;
    }

    InputDeviceKind Kind() const { return kind; }

private:
    InputStatus FailedRead();

    InputDeviceKind kind;
    bool acquired = false;
    bool lost = false;
    // Totals since the last read or Acquire, kept in 64 bits so that a long time without reads
    // does not overflow them; ReadMouse narrows them.
    std::int64_t motionX = 0;
    std::int64_t motionY = 0;
    std::int64_t motionZ = 0;
    // Key codes (keyboard) or button slots (mouse) that went down since the
    // last read; 0x80 each.
    std::uint8_t pressed[256] = {};
};

// Limits a total to the 32-bit range instead of letting it wrap: 3,000,000,000 becomes
// 2,147,483,647, where a plain cast would turn the movement negative.
std::int32_t ClampCounts(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

SdlInputDevice::~SdlInputDevice() {
    bool last = false;
    {
        InputHub& hub = Hub();
        std::lock_guard<std::mutex> lock(hub.mutex);
        hub.devices.erase(std::remove(hub.devices.begin(), hub.devices.end(), this), hub.devices.end());
        // Decided under the lock but acted on after it. SDL may hold a lock of its own while it
        // runs the watcher, which then waits for the hub's mutex; calling SDL with that mutex held
        // would take the two locks in the opposite order and could deadlock.
        last = hub.devices.empty();
    }
    if (last) SDL_DelEventWatch(WatchEvent, nullptr);
}

bool SdlInputDevice::Acquire() {
    InputHub& hub = Hub();
    {
        std::lock_guard<std::mutex> lock(hub.mutex);
        // Returns before touching any flag, so a loss that has not been reported yet still reaches
        // the next read.
        if (!hub.focused) return false;
        acquired = true;
        lost = false;
        // Motion left over from an earlier acquisition would otherwise show up as a jump in the
        // first read. Keys and buttons already held do show, since they come from the hub.
        motionX = motionY = motionZ = 0;
        std::memset(pressed, 0, sizeof pressed);
    }
    return true;
}

void SdlInputDevice::Unacquire() {
    std::lock_guard<std::mutex> lock(Hub().mutex);
    acquired = false;
    // Giving the device up on purpose also drops an unreported loss, so the next read says
    // NotAcquired and not InputLost.
    lost = false;
    std::memset(pressed, 0, sizeof pressed);
}

// Called with the hub's mutex held.
InputStatus SdlInputDevice::FailedRead() {
    // A loss is reported once: the first read after it gets InputLost, later ones NotAcquired
    // until Acquire succeeds again.
    if (lost) {
        lost = false;
        return InputStatus::InputLost;
    }
    return InputStatus::NotAcquired;
}

InputStatus SdlInputDevice::ReadKeyboard(std::uint8_t keys[256]) {
    if (kind != InputDeviceKind::Keyboard) return InputStatus::NotAcquired;
    InputHub& hub = Hub();
    std::lock_guard<std::mutex> lock(hub.mutex);
    if (!acquired) return FailedRead();
    // Held keys come from the hub, short taps from pressed. If A (0x1E) goes down and up between
    // two reads, the hub holds 0 but pressed holds 0x80, so this read shows it down and the next
    // one shows it up.
    for (int code = 0; code < 256; ++code) keys[code] = hub.keys[code] | pressed[code];
    std::memset(pressed, 0, sizeof pressed);
    return InputStatus::Ok;
}

InputStatus SdlInputDevice::ReadMouse(MouseState& state) {
    if (kind != InputDeviceKind::Mouse) return InputStatus::NotAcquired;
    InputHub& hub = Hub();
    std::lock_guard<std::mutex> lock(hub.mutex);
    if (!acquired) return FailedRead();
    // Movement is relative: the counts since the previous read, which is why the totals are zeroed
    // below. Two wheel notches in one direction give an lZ of 240 or -240.
    state.lX = ClampCounts(motionX);
    state.lY = ClampCounts(motionY);
    state.lZ = ClampCounts(motionZ);
    for (int slot = 0; slot < 4; ++slot) state.buttons[slot] = hub.buttons[slot] | pressed[slot];
    std::memset(pressed, 0, sizeof pressed);
    motionX = motionY = motionZ = 0;
    return InputStatus::Ok;
}

// Called with the hub's mutex held. The hub's state is updated even when no device is acquired, so
// a key held down before Acquire is still seen afterwards.
void SetKey(InputHub& hub, SDL_Scancode scancode, bool down) {
    int dik = DikFromScancode(scancode);
    // 0 means the key has no DirectInput code; without this check all such keys would share entry
    // 0.
    if (dik == 0) return;
    hub.keys[dik] = down ? 0x80 : 0;
    if (!down) return;
    for (SdlInputDevice* device : hub.devices) {
        if (device->Kind() == InputDeviceKind::Keyboard) device->OnPress(dik);
    }
}

// SDL runs this as an event is posted, on the posting thread. The mutex is held throughout and is
// not recursive, so nothing called from here may lock the hub again.
int SDLCALL WatchEvent(void*, SDL_Event* event) {
    InputHub& hub = Hub();
    std::lock_guard<std::mutex> lock(hub.mutex);
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        SetKey(hub, event->key.keysym.scancode, event->type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int slot = MouseButtonSlot(event->button.button);
        if (slot < 0) break;
        bool down = event->type == SDL_MOUSEBUTTONDOWN;
        hub.buttons[slot] = down ? 0x80 : 0;
        if (!down) break;
        for (SdlInputDevice* device : hub.devices) {
            if (device->Kind() == InputDeviceKind::Mouse) device->OnPress(slot);
        }
        break;
    }
    case SDL_MOUSEMOTION:
        // Goes to keyboards too, which is harmless: ReadMouse refuses them before it looks at the
        // totals.
        for (SdlInputDevice* device : hub.devices) device->AddMotion(event->motion.xrel, event->motion.yrel, 0);
        break;
    case SDL_MOUSEWHEEL: {
        // With flipped scrolling SDL reports the wheel with its sign reversed, so it is turned
        // back: a flipped y of -1 counts as one notch, 120.
        int notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
        for (SdlInputDevice* device : hub.devices) device->AddMotion(0, 0, notches * kWheelCountsPerNotch);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            // Regaining the focus does not acquire anything again; each device needs a new Acquire
            // call.
            hub.focused = true;
        } else if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            hub.focused = false;
            // Releases made while another window has the focus may not arrive here, so everything
            // is taken as up; otherwise a key could seem held after the return.
            std::memset(hub.keys, 0, sizeof hub.keys);
            std::memset(hub.buttons, 0, sizeof hub.buttons);
            for (SdlInputDevice* device : hub.devices) device->OnFocusLost();
        }
        break;
    default:
        break;
    }
    // SDL ignores the result of an event watcher; the event stays in the queue for the message
    // loop either way.
    return 1;
}

}  // namespace

// The array is built once, on the first call. Scancodes missing from the key table keep 0, the
// same answer as for values out of range, so callers need to test only for 0. SDL_SCANCODE_A gives
// 0x1E.
int DikFromScancode(int scancode) {
    static const auto kTable = [] {
        std::vector<std::uint8_t> dik(SDL_NUM_SCANCODES, 0);
        for (const ScancodeToDik& entry : kKeyTable) dik[entry.scancode] = entry.dik;
        return dik;
    }();
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return kTable[scancode];
}

std::unique_ptr<InputDevice> CreateInputDevice(InputDeviceKind kind) {
    // Focus, keyboard and mouse state all come from SDL's video subsystem, so there is no device
    // without it.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
    auto device = std::make_unique<SdlInputDevice>(kind);
    InputHub& hub = Hub();
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(hub.mutex);
        // With no devices there was no watcher, so the hub's state may be out of date and is read
        // afresh. Later devices share the state the watcher has kept since.
        first = hub.devices.empty();
        if (first) {
            // Start from what SDL already knows; the watcher follows changes.
            hub.focused = SDL_GetKeyboardFocus() != nullptr;
            // Cleared first because the loop below only sets keys that are down.
            std::memset(hub.keys, 0, sizeof hub.keys);
            int count = 0;
            const Uint8* state = SDL_GetKeyboardState(&count);
            for (int scancode = 0; scancode < count; ++scancode) {
                int dik = DikFromScancode(scancode);
                if (dik != 0 && state[scancode]) hub.keys[dik] = 0x80;
            }
            Uint32 mask = SDL_GetMouseState(nullptr, nullptr);
            // The same slot order as MouseButtonSlot: left, right, middle, X1.
            hub.buttons[0] = (mask & SDL_BUTTON_LMASK) ? 0x80 : 0;
            hub.buttons[1] = (mask & SDL_BUTTON_RMASK) ? 0x80 : 0;
            hub.buttons[2] = (mask & SDL_BUTTON_MMASK) ? 0x80 : 0;
            hub.buttons[3] = (mask & SDL_BUTTON_X1MASK) ? 0x80 : 0;
        }
        // Added under the same lock that found the list empty, so two threads creating devices
        // cannot both count as first. The destructor removes this raw pointer.
        hub.devices.push_back(device.get());
    }
    // One watcher serves all devices. It is installed after the mutex is released, for the same
    // lock order as in the destructor.
    if (first) SDL_AddEventWatch(WatchEvent, nullptr);
    return device;
}

}  // namespace platform
