// The pad is SDL's game controller layer: it knows the button layout of
// common controllers, so "A" is the bottom face button on each of them.
// Held buttons and sticks are read from SDL's state at each Read; presses
// are caught by a watcher on SDL's event queue as the controller's events
// are posted, so that a button that went down and up between two reads is
// still reported once.
#include "platform/GamePad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// A trigger counts as pulled beyond half of its travel.
constexpr Sint16 kTriggerThreshold = 16384;

struct OpenController {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    bool leftTriggerPulled = false;   // as the watcher last saw it
    bool rightTriggerPulled = false;
};

class SdlGamePad;

// What the watcher shares with the pads; guarded by mutex because events
// may be posted from other threads.
struct PadHub {
    std::mutex mutex;
    std::vector<SdlGamePad*> pads;
};

PadHub& Hub() {
    // Never destroyed: a pad may outlive static destruction order.
    static PadHub* hub = new PadHub;
    return *hub;
}

int SDLCALL WatchPadEvent(void*, SDL_Event* event);

unsigned ButtonBit(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadA;
    case SDL_CONTROLLER_BUTTON_B: return PadB;
    case SDL_CONTROLLER_BUTTON_START: return PadStart;
    default: return 0;
    }
}

class SdlGamePad final : public GamePad {
public:
    SdlGamePad() = default;
    ~SdlGamePad() override;
    void Read(PadState& state) override;

    // Called with the hub's mutex held.
    void OnButtonDown(SDL_JoystickID id, Uint8 button) {
        OpenController* open = Find(id);
        if (open) pressed |= ButtonBit(button);
    }
    void OnAxis(SDL_JoystickID id, Uint8 axis, Sint16 value) {
        OpenController* open = Find(id);
        if (!open) return;
        bool pulled = value > kTriggerThreshold;
        if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
            if (pulled && !open->leftTriggerPulled) pressed |= PadLeftTrigger;
            open->leftTriggerPulled = pulled;
        } else if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            if (pulled && !open->rightTriggerPulled) pressed |= PadRightTrigger;
            open->rightTriggerPulled = pulled;
        }
    }

private:
    OpenController* Find(SDL_JoystickID id) {
        for (OpenController& open : controllers) {
            if (open.id == id) return &open;
        }
        return nullptr;
    }
    void FollowPlugging();

    std::vector<OpenController> controllers;  // changed with the hub's mutex held
    unsigned pressed = 0;
};

SdlGamePad::~SdlGamePad() {
    bool last = false;
    {
        PadHub& hub = Hub();
        std::lock_guard<std::mutex> lock(hub.mutex);
        hub.pads.erase(std::remove(hub.pads.begin(), hub.pads.end(), this), hub.pads.end());
        last = hub.pads.empty();
        for (OpenController& open : controllers) SDL_GameControllerClose(open.controller);
        controllers.clear();
    }
    if (last) SDL_DelEventWatch(WatchPadEvent, nullptr);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Opens what was plugged in and lets go of what was pulled out.
void SdlGamePad::FollowPlugging() {
    std::vector<SDL_GameController*> gone;
    std::vector<int> fresh;
    {
        std::lock_guard<std::mutex> lock(Hub().mutex);
        for (auto it = controllers.begin(); it != controllers.end();) {
            if (SDL_GameControllerGetAttached(it->controller)) {
                ++it;
            } else {
                gone.push_back(it->controller);
                it = controllers.erase(it);
            }
        }
        const int count = SDL_NumJoysticks();
        for (int index = 0; index < count; ++index) {
            if (SDL_IsGameController(index) && !Find(SDL_JoystickGetDeviceInstanceID(index))) fresh.push_back(index);
        }
    }
    for (SDL_GameController* controller : gone) SDL_GameControllerClose(controller);
    for (int index : fresh) {
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (!controller) continue;
        OpenController open;
        open.controller = controller;
        open.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        open.leftTriggerPulled = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerThreshold;
        open.rightTriggerPulled =
            SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerThreshold;
        std::lock_guard<std::mutex> lock(Hub().mutex);
        controllers.push_back(open);
    }
}

float AxisValue(SDL_GameController* controller, SDL_GameControllerAxis axis) {
    return std::clamp(SDL_GameControllerGetAxis(controller, axis) / 32767.0f, -1.0f, 1.0f);
}

void SdlGamePad::Read(PadState& state) {
    // The message loop updates the controllers whenever it looks for events;
    // updating here as well makes the read current even on a pass where it
    // did not look.
    SDL_GameControllerUpdate();
    FollowPlugging();

    state = PadState{};
    float strongest = 0.0f;
    std::lock_guard<std::mutex> lock(Hub().mutex);
    for (const OpenController& open : controllers) {
        SDL_GameController* c = open.controller;
        if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A)) state.down |= PadA;
        if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B)) state.down |= PadB;
        if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START)) state.down |= PadStart;
        if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerThreshold)
            state.down |= PadLeftTrigger;
        if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerThreshold)
            state.down |= PadRightTrigger;

        float x = AxisValue(c, SDL_CONTROLLER_AXIS_LEFTX);
        float y = AxisValue(c, SDL_CONTROLLER_AXIS_LEFTY);
        float length = std::sqrt(x * x + y * y);
        if (length <= kPadDeadZone || length <= strongest) continue;
        strongest = length;
        // Beyond the dead zone the deflection starts again from 0, so the
        // pointer can creep; a square stick's corners reach past 1.
        float scale = std::min(1.0f, (length - kPadDeadZone) / (1.0f - kPadDeadZone)) / length;
        state.stickX = x * scale;
        state.stickY = y * scale;
    }
    state.down |= pressed;
    state.pressed = pressed;
    state.controllers = static_cast<int>(controllers.size());
    pressed = 0;
}

int SDLCALL WatchPadEvent(void*, SDL_Event* event) {
    if (event->type != SDL_CONTROLLERBUTTONDOWN && event->type != SDL_CONTROLLERAXISMOTION) return 1;
    PadHub& hub = Hub();
    std::lock_guard<std::mutex> lock(hub.mutex);
    for (SdlGamePad* pad : hub.pads) {
        if (event->type == SDL_CONTROLLERBUTTONDOWN)
            pad->OnButtonDown(event->cbutton.which, event->cbutton.button);
        else
            pad->OnAxis(event->caxis.which, event->caxis.axis, event->caxis.value);
    }
    return 1;
}

}  // namespace

std::unique_ptr<GamePad> CreateGamePad() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    auto pad = std::make_unique<SdlGamePad>();
    bool first = false;
    {
        PadHub& hub = Hub();
        std::lock_guard<std::mutex> lock(hub.mutex);
        first = hub.pads.empty();
        hub.pads.push_back(pad.get());
    }
    if (first) SDL_AddEventWatch(WatchPadEvent, nullptr);
    return pad;
}

}  // namespace platform
