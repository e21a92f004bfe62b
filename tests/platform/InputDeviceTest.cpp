// The platform keyboard and mouse devices under SDL's dummy video driver,
// fed with posted events.
#include "platform/InputDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "../support/SdlEvents.h"
#include "platform/SdlKeys.h"

#include <cstdlib>

namespace {

using namespace sdl_events;

// Gives each test a fresh SDL video start with a keyboard and a mouse that have the focus and are
// acquired, so a test begins with readable devices and no input from the one before.
class InputDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL chooses its video driver during SDL_Init, so the variable has to be set first. The
        // dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        keyboard = platform::CreateInputDevice(platform::InputDeviceKind::Keyboard);
        mouse = platform::CreateInputDevice(platform::InputDeviceKind::Mouse);
        ASSERT_TRUE(keyboard && mouse);
        // Acquire is refused while the focus is away, so the focus event has to be queued before
        // the two calls below.
        PushFocus(true);
        ASSERT_TRUE(keyboard->Acquire());
        ASSERT_TRUE(mouse->Acquire());
    }
    void TearDown() override {
        // The devices are created after SDL starts and go before it quits.
        keyboard.reset();
        mouse.reset();
        SDL_Quit();
    }

    std::unique_ptr<platform::InputDevice> keyboard;
    std::unique_ptr<platform::InputDevice> mouse;
};

TEST(InputDeviceNoVideo, NoDeviceWithoutVideo) {
    // This test does not use the fixture, so nothing here starts SDL. The fixture quits SDL after
    // each of its tests, which keeps this true in whatever order they run.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(platform::CreateInputDevice(platform::InputDeviceKind::Keyboard), nullptr);
    EXPECT_EQ(platform::CreateInputDevice(platform::InputDeviceKind::Mouse), nullptr);
}

TEST(InputDeviceKeyCodes, ScancodesGiveDirectInputCodes) {
    // Return and keypad Enter must stay apart: 0x1C against 0x9C, the same code with bit 7 set.
    // Keys without a code give 0.
    struct Case {
        SDL_Scancode scancode;
        int dik;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_T, 0x14},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_UNKNOWN, 0}, {SDL_SCANCODE_F24, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::DikFromScancode(c.scancode), c.dik) << SDL_GetScancodeName(c.scancode);
    }
    // Values just outside the scancode range, on either side, must give 0 and not index past a
    // table.
    EXPECT_EQ(platform::DikFromScancode(-1), 0);
    EXPECT_EQ(platform::DikFromScancode(SDL_NUM_SCANCODES), 0);
}

TEST_F(InputDeviceTest, KeyByteHasBit7WhileDownOnly) {
    PushKey(SDL_SCANCODE_T, true);
    PushKey(SDL_SCANCODE_RIGHT, true);
    std::uint8_t keys[256];
    ASSERT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::Ok);
    for (int code = 0; code < 256; ++code) {
        // The codes are those of T and the right arrow. All 256 bytes are compared, so the read
        // must also clear entries that were never pressed, as the array starts uninitialised.
        int expected = (code == 0x14 || code == 0xCD) ? 0x80 : 0;
        EXPECT_EQ(keys[code], expected) << "code " << code;
    }
    // Only T is let go; the arrow has no new event and must still read as down.
    PushKey(SDL_SCANCODE_T, false);
    ASSERT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::Ok);
    EXPECT_EQ(keys[0x14], 0);
    EXPECT_EQ(keys[0xCD], 0x80);
}

// What the reads report for scripted events between them: a press that is
// over before a read still shows in that read, once; a held key or button
// shows in every read until it is let go.
struct PressCase {
    const char* what;
    // Events before each of three reads: 'd' down, 'u' up.
    const char* before[3];
    bool seen[3];
};

// A read shows a key if it is down at that moment or went down since the last read. In the last
// case the second read follows "ud", so the key is down again and stays so for the third. In the
// fourth the press was already reported by the first read, so the release leaves nothing to show.
// Two taps before one read merge into one.
const PressCase kPressCases[] = {
    {"tap between two reads", {"du", "", ""}, {true, false, false}},
    {"two taps between two reads", {"dudu", "", ""}, {true, false, false}},
    {"held across reads", {"d", "", "u"}, {true, true, false}},
    {"released just before the second read", {"d", "u", ""}, {true, false, false}},
    {"tap, then a tap again", {"du", "du", ""}, {true, true, false}},
    {"let go and pressed again before a read", {"d", "ud", ""}, {true, true, true}},
};

TEST_F(InputDeviceTest, KeyPressesAreKeptUntilOneReadReportsThem) {
    for (const PressCase& c : kPressCases) {
        std::uint8_t keys[256];
        for (int read = 0; read < 3; ++read) {
            for (const char* e = c.before[read]; *e; ++e) PushKey(SDL_SCANCODE_ESCAPE, *e == 'd');
            ASSERT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::Ok);
            EXPECT_EQ(keys[0x01], c.seen[read] ? 0x80 : 0) << c.what << ", read " << read;
            EXPECT_EQ(keys[0x14], 0) << c.what << ": only the key pressed shows";
        }
        // The last case ends with the key still down. The release and the extra read clear both
        // the held state and any kept press before the next case.
        PushKey(SDL_SCANCODE_ESCAPE, false);
        keyboard->ReadKeyboard(keys);
    }
}

TEST_F(InputDeviceTest, ButtonPressesAreKeptUntilOneReadReportsThem) {
    // The same table drives the mouse, so keys and buttons are held to one rule.
    for (const PressCase& c : kPressCases) {
        platform::MouseState state;
        for (int read = 0; read < 3; ++read) {
            for (const char* e = c.before[read]; *e; ++e) PushButton(SDL_BUTTON_LEFT, *e == 'd');
            ASSERT_EQ(mouse->ReadMouse(state), platform::InputStatus::Ok);
            EXPECT_EQ(state.buttons[0], c.seen[read] ? 0x80 : 0) << c.what << ", read " << read;
            EXPECT_EQ(state.buttons[1], 0) << c.what << ": only the button pressed shows";
        }
        PushButton(SDL_BUTTON_LEFT, false);
        mouse->ReadMouse(state);
    }
}

TEST_F(InputDeviceTest, PressBeforeAFocusLossIsNotReportedAfterIt) {
    PushKey(SDL_SCANCODE_ESCAPE, true);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    PushButton(SDL_BUTTON_RIGHT, true);
    PushButton(SDL_BUTTON_RIGHT, false);
    // The tap is complete but unread when the focus goes. It must be forgotten, or the first read
    // after the return would report a press from before the switch.
    PushFocus(false);
    PushFocus(true);
    ASSERT_TRUE(keyboard->Acquire());
    ASSERT_TRUE(mouse->Acquire());
    std::uint8_t keys[256];
    platform::MouseState state;
    ASSERT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::Ok);
    ASSERT_EQ(mouse->ReadMouse(state), platform::InputStatus::Ok);
    EXPECT_EQ(keys[0x01], 0);
    EXPECT_EQ(state.buttons[1], 0);
}

TEST_F(InputDeviceTest, MouseMotionIsSinceTheLastRead) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 7;
    motion.motion.yrel = -2;
    Push(motion);
    motion.motion.xrel = -3;
    motion.motion.yrel = 5;
    Push(motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    Push(wheel);

    platform::MouseState state;
    ASSERT_EQ(mouse->ReadMouse(state), platform::InputStatus::Ok);
    // Motion adds up between reads: 7 - 3 = 4 across and -2 + 5 = 3 down. One wheel step counts as
    // 120.
    EXPECT_EQ(state.lX, 4);
    EXPECT_EQ(state.lY, 3);
    EXPECT_EQ(state.lZ, 120);
    // Reading uses up the motion, so a second read with no new events gives zeros.
    ASSERT_EQ(mouse->ReadMouse(state), platform::InputStatus::Ok);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.lZ, 0);
}

TEST_F(InputDeviceTest, WrongKindOfReadFails) {
    std::uint8_t keys[256];
    platform::MouseState state;
    // Both devices are acquired here, yet asking one for the other's kind of data gives
    // NotAcquired.
    EXPECT_EQ(mouse->ReadKeyboard(keys), platform::InputStatus::NotAcquired);
    EXPECT_EQ(keyboard->ReadMouse(state), platform::InputStatus::NotAcquired);
}

TEST_F(InputDeviceTest, FocusLossUnacquiresUntilFocusReturns) {
    PushKey(SDL_SCANCODE_A, true);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 9;
    Push(motion);
    PushFocus(false);

    std::uint8_t keys[256];
    platform::MouseState state;
    // The loss is reported once as InputLost, and later reads give NotAcquired. Each device keeps
    // its own count of this: the mouse still reports its loss after the keyboard has done so.
    EXPECT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::InputLost);
    EXPECT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::NotAcquired);
    EXPECT_EQ(mouse->ReadMouse(state), platform::InputStatus::InputLost);
    EXPECT_FALSE(keyboard->Acquire());

    Push(motion);  // in the background: not counted
    PushFocus(true);
    ASSERT_TRUE(keyboard->Acquire());
    ASSERT_TRUE(mouse->Acquire());
    ASSERT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::Ok);
    EXPECT_EQ(keys[0x1E], 0) << "a key held when the focus went is up";
    ASSERT_EQ(mouse->ReadMouse(state), platform::InputStatus::Ok);
    // Neither the 9 from before the loss nor the 9 from the background may show up.
    EXPECT_EQ(state.lX, 0);
}

TEST_F(InputDeviceTest, UnacquiredDeviceDoesNotRead) {
    // Giving the device up on purpose reads as NotAcquired at once, without InputLost in between.
    // The focus never left, so Acquire works again directly.
    keyboard->Unacquire();
    std::uint8_t keys[256];
    EXPECT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::NotAcquired);
    EXPECT_TRUE(keyboard->Acquire());
    EXPECT_EQ(keyboard->ReadKeyboard(keys), platform::InputStatus::Ok);
}

}  // namespace
