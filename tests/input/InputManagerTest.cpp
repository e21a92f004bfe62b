// The input manager's snapshot, driven by posted SDL events under SDL's
// dummy video driver.
#include "input/DirectInputManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "../support/SdlEvents.h"
#include "../support/VirtualPad.h"

#include <cstdlib>
#include <set>

namespace {

using namespace sdl_events;

// Any non-null handle: the manager only needs a window to cooperate with.
int windowStandIn;
// The address of a namespace-scope int, so the handle is non-null and stays valid for the whole
// run.
platform::WindowHandle FakeWindow() { return reinterpret_cast<platform::WindowHandle>(&windowStandIn); }

// Gives each test a running SDL and a manager that is in front with keyboard and mouse both
// acquired. A test then pushes events, calls Update() to take them into the snapshot, and queries
// that snapshot.
class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before SDL_Init, which reads the variable to choose its video driver. The
        // last argument replaces a value already in the environment, so a developer's own setting
        // cannot open a real display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        input = std::make_unique<DirectInputManager>();
        // This also brings SDL's controller support up, which virtual pads need.
        ASSERT_TRUE(input->Initialise(nullptr, FakeWindow()));
        // The dummy driver gives no window the focus. In front, the first
        // update re-acquires the keyboard, the second the mouse.
        PushFocus(true);
        // Two updates are needed: after them, the first Update() a test makes is already one that
        // reads both devices. With a single one, motion and buttons pushed at the start of a test
        // would be lost.
        input->Update();
        input->Update();
    }
    void TearDown() override {
        // The manager is destroyed while SDL is still up; SDL_Quit() first would pull the library
        // from under its destructor.
        input.reset();
        SDL_Quit();
    }

    // Collects the indices that read as down. It also asks for five indices below zero and five
    // from kKeyCount on, so comparing the whole set proves that out-of-range indices read as up.
    std::set<int> KeysDown() {
        std::set<int> down;
        for (int index = -5; index < InputManager::kKeyCount + 5; ++index) {
            if (input->IsKeyDown(index)) down.insert(index);
        }
        return down;
    }

    std::unique_ptr<DirectInputManager> input;
};

// Which physical key each of the game's key indices answers to. Index 50
// (":", a key of Japanese layouts) has no SDL scancode and is never down.
struct KeyCase {
    int index;
    SDL_Scancode scancode;
};

// 85 rows cover indices 0 to 85 without 50. Three keys appear twice, so one press answers to two
// indices: keypad minus is 11 and 79, keypad multiply 12 and 80, keypad divide 13 and 81.
const KeyCase kKeyCases[] = {
    {0, SDL_SCANCODE_0}, {1, SDL_SCANCODE_1}, {2, SDL_SCANCODE_2}, {3, SDL_SCANCODE_3},
    {4, SDL_SCANCODE_4}, {5, SDL_SCANCODE_5}, {6, SDL_SCANCODE_6}, {7, SDL_SCANCODE_7},
    {8, SDL_SCANCODE_8}, {9, SDL_SCANCODE_9}, {10, SDL_SCANCODE_EQUALS},
    {11, SDL_SCANCODE_KP_MINUS}, {12, SDL_SCANCODE_KP_MULTIPLY}, {13, SDL_SCANCODE_KP_DIVIDE},
    {14, SDL_SCANCODE_UP}, {15, SDL_SCANCODE_DOWN}, {16, SDL_SCANCODE_LEFT}, {17, SDL_SCANCODE_RIGHT},
    {18, SDL_SCANCODE_SPACE}, {19, SDL_SCANCODE_TAB},
    {20, SDL_SCANCODE_Q}, {21, SDL_SCANCODE_W}, {22, SDL_SCANCODE_E}, {23, SDL_SCANCODE_R},
    {24, SDL_SCANCODE_T}, {25, SDL_SCANCODE_Y}, {26, SDL_SCANCODE_U}, {27, SDL_SCANCODE_I},
    {28, SDL_SCANCODE_O}, {29, SDL_SCANCODE_P},
    {30, SDL_SCANCODE_A}, {31, SDL_SCANCODE_S}, {32, SDL_SCANCODE_D}, {33, SDL_SCANCODE_F},
    {34, SDL_SCANCODE_G}, {35, SDL_SCANCODE_H}, {36, SDL_SCANCODE_J}, {37, SDL_SCANCODE_K},
    {38, SDL_SCANCODE_L},
    {39, SDL_SCANCODE_Z}, {40, SDL_SCANCODE_X}, {41, SDL_SCANCODE_C}, {42, SDL_SCANCODE_V},
    {43, SDL_SCANCODE_B}, {44, SDL_SCANCODE_N}, {45, SDL_SCANCODE_M},
    {46, SDL_SCANCODE_ESCAPE}, {47, SDL_SCANCODE_RETURN}, {48, SDL_SCANCODE_APOSTROPHE},
    {49, SDL_SCANCODE_COMMA}, {51, SDL_SCANCODE_GRAVE}, {52, SDL_SCANCODE_BACKSLASH},
    {53, SDL_SCANCODE_BACKSPACE}, {54, SDL_SCANCODE_LCTRL}, {55, SDL_SCANCODE_RCTRL},
    {56, SDL_SCANCODE_LSHIFT}, {57, SDL_SCANCODE_RSHIFT},
    {58, SDL_SCANCODE_INSERT}, {59, SDL_SCANCODE_DELETE}, {60, SDL_SCANCODE_HOME},
    {61, SDL_SCANCODE_END}, {62, SDL_SCANCODE_PAGEUP}, {63, SDL_SCANCODE_PAGEDOWN},
    {64, SDL_SCANCODE_PERIOD}, {65, SDL_SCANCODE_LEFTBRACKET}, {66, SDL_SCANCODE_RIGHTBRACKET},
    {67, SDL_SCANCODE_SEMICOLON}, {68, SDL_SCANCODE_SLASH},
    {69, SDL_SCANCODE_KP_0}, {70, SDL_SCANCODE_KP_1}, {71, SDL_SCANCODE_KP_2},
    {72, SDL_SCANCODE_KP_3}, {73, SDL_SCANCODE_KP_4}, {74, SDL_SCANCODE_KP_5},
    {75, SDL_SCANCODE_KP_6}, {76, SDL_SCANCODE_KP_7}, {77, SDL_SCANCODE_KP_8},
    {78, SDL_SCANCODE_KP_9}, {79, SDL_SCANCODE_KP_MINUS}, {80, SDL_SCANCODE_KP_MULTIPLY},
    {81, SDL_SCANCODE_KP_DIVIDE}, {82, SDL_SCANCODE_KP_PERIOD}, {83, SDL_SCANCODE_KP_PLUS},
    {84, SDL_SCANCODE_MINUS}, {85, SDL_SCANCODE_KP_ENTER},
};

// Presses one key at a time and compares the full set of indices that are down, so a key that also
// sets a wrong index fails just as one that sets none.
TEST_F(InputManagerTest, EveryKeyIndexAnswersToItsKey) {
    // Catches a row lost from or added to the table, which the loop below could not notice.
    ASSERT_EQ(std::size(kKeyCases), 85u);
    for (const KeyCase& key : kKeyCases) {
        std::set<int> expected;
        // Gathers the indices that share this scancode. For index 11 the result is {11, 79}, and
        // for index 79 it is the same set.
        for (const KeyCase& other : kKeyCases) {
            if (other.scancode == key.scancode) expected.insert(other.index);
        }
        PushKey(key.scancode, true);
        input->Update();
        EXPECT_EQ(KeysDown(), expected) << "index " << key.index;
        EXPECT_TRUE(input->AnyKeyDown());
        // With the window in front, the raw query has to agree with the ordinary one.
        EXPECT_EQ(input->IsKeyDownRaw(key.index), input->IsKeyDown(key.index));
        // Let go before the next row, or that row's set would still hold this key's index.
        PushKey(key.scancode, false);
        input->Update();
        EXPECT_TRUE(KeysDown().empty()) << "index " << key.index;
        EXPECT_FALSE(input->AnyKeyDown());
    }
}

// F5 has no row in the table, so AnyKeyDown() has to look at the keyboard itself and cannot be
// built from the indices alone.
TEST_F(InputManagerTest, KeyOutsideTheTableCountsForAnyKeyOnly) {
    PushKey(SDL_SCANCODE_F5, true);
    input->Update();
    EXPECT_TRUE(input->AnyKeyDown());
    EXPECT_TRUE(KeysDown().empty());
}

TEST_F(InputManagerTest, KeyNames) {
    struct {
        int index;
        const char* name;
    } names[] = {
        {0, "0"}, {13, "/"}, {17, "Right"}, {24, "T"}, {46, "Escape"}, {50, ":"},
        {52, "\\"}, {55, "Right Ctrl"}, {62, "Pg Up"}, {69, "0"}, {83, "+"}, {85, "Enter"},
        {86, ""}, {-1, ""},
    };
    // Names belong to indices, not to keys: 0 and 69 are different keys but both read "0", and 50
    // has a name though no key sets it. Outside the table (86 and -1) the answer must be an empty
    // string; EXPECT_STREQ would not accept a null pointer in its place.
    for (const auto& entry : names) EXPECT_STREQ(input->KeyName(entry.index), entry.name) << entry.index;
}

// Down and up are both queued before Update() runs, so the key is already up by then. The press
// must still show in exactly one snapshot, or a quick tap within a slow frame would be lost.
TEST_F(InputManagerTest, APressBetweenTwoUpdatesIsSeenOnce) {
    PushKey(SDL_SCANCODE_ESCAPE, true);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_LEFT, false);
    EXPECT_FALSE(input->IsKeyDown(KeyIndex::kEscape)) << "queries answer from the last update";
    input->Update();
    // Neither 0 nor 128, so a result that was never written fails the check.
    int b0 = -1;
    EXPECT_TRUE(input->IsKeyDown(KeyIndex::kEscape));
    EXPECT_TRUE(input->AnyKeyDown());
    input->GetButtons(&b0, nullptr, nullptr);
    EXPECT_EQ(b0, 128);
    EXPECT_TRUE(input->IsKeyDown(KeyIndex::kEscape)) << "the snapshot holds until the next update";

    // Nothing new was pushed; this update has to drop the remembered press.
    input->Update();
    EXPECT_FALSE(input->IsKeyDown(KeyIndex::kEscape));
    EXPECT_FALSE(input->AnyKeyDown());
    input->GetButtons(&b0, nullptr, nullptr);
    EXPECT_EQ(b0, 0);
}

TEST_F(InputManagerTest, AHeldKeyIsSeenInEverySnapshotUntilLetGo) {
    // T (fast forward) and O act for as long as they are held.
    PushKey(SDL_SCANCODE_T, true);
    // Only one down event was pushed, so the later updates must carry the key over from the state
    // before them.
    for (int update = 0; update < 4; ++update) {
        input->Update();
        EXPECT_TRUE(input->IsKeyDown(KeyIndex::kT)) << "update " << update;
    }
    PushKey(SDL_SCANCODE_T, false);
    // The release is queued but no update has taken it in, so the old snapshot still stands.
    EXPECT_TRUE(input->IsKeyDown(KeyIndex::kT));
    input->Update();
    EXPECT_FALSE(input->IsKeyDown(KeyIndex::kT));
}

// The motion in a snapshot is the sum of the events since the update before it: 5 + 10 = 15 across
// and -3 + 1 = -2 down.
TEST_F(InputManagerTest, MotionAccumulatesAndResetsEachUpdate) {
    PushMotion(5, -3);
    PushMotion(10, 1);
    input->Update();
    float dx = -1, dy = -1;
    input->GetMotion(dx, dy);
    EXPECT_FLOAT_EQ(dx, 15.0f);
    EXPECT_FLOAT_EQ(dy, -2.0f);

    // With no motion since, the sum is back at zero instead of repeating 15 and -2.
    input->Update();
    input->GetMotion(dx, dy);
    EXPECT_FLOAT_EQ(dx, 0.0f);
    EXPECT_FLOAT_EQ(dy, 0.0f);

    PushMotion(-4, 6);
    input->Update();
    // Drops the -4, 6 that the snapshot already holds, without waiting for another update.
    input->ClearMotion();
    input->GetMotion(dx, dy);
    EXPECT_FLOAT_EQ(dx, 0.0f);
    EXPECT_FLOAT_EQ(dy, 0.0f);
}

// The results come in the order left, right, middle. That is not SDL's numbering, where middle is
// 2 and right is 3, so the buttons are pressed in steps that would show a swap.
TEST_F(InputManagerTest, ButtonsAre128WhileDown) {
    PushButton(SDL_BUTTON_RIGHT, true);
    input->Update();
    int b0 = -1, b1 = -1, b2 = -1;
    input->GetButtons(&b0, &b1, &b2);
    EXPECT_EQ(b0, 0);
    EXPECT_EQ(b1, 128);
    EXPECT_EQ(b2, 0);

    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_MIDDLE, true);
    input->Update();
    input->GetButtons(&b0, &b1, &b2);
    EXPECT_EQ(b0, 128);
    EXPECT_EQ(b1, 128);
    EXPECT_EQ(b2, 128);

    PushButton(SDL_BUTTON_RIGHT, false);
    input->Update();
    int untouched = 77;
    // A null pointer skips that button and the others are still written.
    input->GetButtons(&b0, &b1, nullptr);
    EXPECT_EQ(b0, 128);
    EXPECT_EQ(b1, 0);
    // The middle button is still held, so the third result alone is filled in and 77 gives way to
    // 128.
    input->GetButtons(nullptr, nullptr, &untouched);
    EXPECT_EQ(untouched, 128);
    // Asking for nothing at all is allowed and must simply return.
    input->GetButtons(nullptr, nullptr, nullptr);
}

// Follows a held key and a held button through losing and regaining the focus. The keyboard comes
// back one update before the mouse, so events pushed in between count for one and not for the
// other.
TEST_F(InputManagerTest, BackgroundGivesNothingAndTheFirstUpdateInFrontReacquires) {
    PushKey(SDL_SCANCODE_O, true);
    PushButton(SDL_BUTTON_LEFT, true);
    input->Update();
    ASSERT_TRUE(input->IsKeyDown(KeyIndex::kO));

    // No release is pushed for O or the left button; losing the focus alone must empty the
    // snapshot.
    PushFocus(false);
    input->Update();
    EXPECT_FALSE(input->AnyKeyDown());
    input->Update();
    EXPECT_FALSE(input->AnyKeyDown());

    PushFocus(true);
    // Queued together with the focus, so it arrives during the update that only re-acquires. O
    // therefore shows from the next update on, as a key that is still held.
    PushKey(SDL_SCANCODE_O, true);
    input->Update();
    EXPECT_FALSE(input->IsKeyDown(KeyIndex::kO)) << "the first update in front only re-acquires";
    // Arrives before the mouse is read again, so it must vanish: the motion checked at the end is
    // 2, 1 and not the sum 5, 5.
    PushMotion(3, 4);
    input->Update();
    EXPECT_TRUE(input->IsKeyDown(KeyIndex::kO));

    // The mouse is read again from the update after the keyboard's.
    PushMotion(2, 1);
    // The third update in front, and the first whose snapshot has mouse data again.
    input->Update();
    EXPECT_TRUE(input->IsKeyDown(KeyIndex::kO));
    int b0 = -1;
    float dx = 0, dy = 0;
    input->GetButtons(&b0, nullptr, nullptr);
    input->GetMotion(dx, dy);
    EXPECT_EQ(b0, 0) << "the button held when the focus went is up";
    EXPECT_FLOAT_EQ(dx, 2.0f);
    EXPECT_FLOAT_EQ(dy, 1.0f);
}

// What each control of a game controller is in the snapshot.
struct PadCase {
    // Names the control in failure messages.
    const char* what;
    // Each row uses either a button or a trigger and sets the other to its INVALID value, which
    // tells the test how to work the control.
    SDL_GameControllerButton button;  // or SDL_CONTROLLER_BUTTON_INVALID
    SDL_GameControllerAxis trigger;   // or SDL_CONTROLLER_AXIS_INVALID
    // What the snapshot must show while the control is held. Left, right and enter are read
    // through GetPad(), but escape through IsKeyDown(), as if the key itself were pressed.
    bool left, right, escape, enter;
};

// A stands for two things at once, left and enter, while the right trigger gives left alone. X is
// there to show that a control without a role sets none of the four.
const PadCase kPadCases[] = {
    {"A", SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_AXIS_INVALID, true, false, false, true},
    {"B", SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_AXIS_INVALID, false, true, false, false},
    {"Start", SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_AXIS_INVALID, false, false, true, false},
    {"X", SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_AXIS_INVALID, false, false, false, false},
    {"right trigger", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true, false, false, false},
    {"left trigger", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERLEFT, false, true, false, false},
};

TEST_F(InputManagerTest, AGameControllerPlaysBesideTheKeyboardAndMouse) {
    sdl_events::VirtualPad pad;
    // Takes in the newly plugged controller before any of its controls move.
    input->Update();
    for (const PadCase& c : kPadCases) {
        // Works the row's control. For a trigger, 32767 is fully pulled and -32768 fully let go; 0
        // would leave it half way.
        auto set = [&](bool down) {
            if (c.button != SDL_CONTROLLER_BUTTON_INVALID) pad.Button(c.button, down);
            else pad.Axis(c.trigger, down ? 32767 : -32768);
            sdl_events::VirtualPad::Update();
        };
        set(true);
        // The control stays held over both updates. Left, right and escape must last, but enter is
        // true in the first only: for A it reads true, then false.
        for (int update = 0; update < 2; ++update) {
            input->Update();
            PadSnapshot snapshot;
            // Starts as the opposite of what the first update must give, so a GetPad() that left
            // the field alone would fail.
            snapshot.enter = !c.enter;
            input->GetPad(snapshot);
            EXPECT_EQ(snapshot.left, c.left) << c.what << ", update " << update;
            EXPECT_EQ(snapshot.right, c.right) << c.what << ", update " << update;
            EXPECT_EQ(input->IsKeyDown(KeyIndex::kEscape), c.escape) << c.what << ", update " << update;
            EXPECT_EQ(snapshot.enter, c.enter && update == 0) << c.what << ": a press, not a hold";
        }
        set(false);
        input->Update();
        PadSnapshot snapshot;
        input->GetPad(snapshot);
        EXPECT_FALSE(snapshot.left || snapshot.right || snapshot.enter) << c.what;
        EXPECT_FALSE(input->IsKeyDown(KeyIndex::kEscape)) << c.what;
    }

    // A quick Start between two updates still counts as Escape, once.
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    // Passing on each change by itself lets down and up arrive as two events. With one call at the
    // end only the final state, up, would be seen.
    sdl_events::VirtualPad::Update();
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    sdl_events::VirtualPad::Update();
    input->Update();
    EXPECT_TRUE(input->IsKeyDown(KeyIndex::kEscape));
    input->Update();
    EXPECT_FALSE(input->IsKeyDown(KeyIndex::kEscape));

    // Full tilt to the left must give exactly -1, and the untouched vertical axis exactly 0.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
    sdl_events::VirtualPad::Update();
    input->Update();
    PadSnapshot snapshot;
    input->GetPad(snapshot);
    EXPECT_FLOAT_EQ(snapshot.stickX, -1.0f);
    EXPECT_FLOAT_EQ(snapshot.stickY, 0.0f);
}

TEST_F(InputManagerTest, TheControllerGivesNothingWhileTheWindowIsNotInFront) {
    sdl_events::VirtualPad pad;
    input->Update();
    // Queued before the pad moves, so the single update below has both the lost focus and the
    // controls to deal with.
    PushFocus(false);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    sdl_events::VirtualPad::Update();
    input->Update();
    PadSnapshot snapshot;
    input->GetPad(snapshot);
    // In front, A would set both left and enter.
    EXPECT_FALSE(snapshot.left || snapshot.enter);
    EXPECT_FLOAT_EQ(snapshot.stickY, 0.0f);
}

// A failed Initialise() must leave a manager that can still be updated and queried, with nothing
// down and no motion.
TEST(InputManagerSetup, WithoutVideoOrWindowNothingIsEverDown) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    DirectInputManager noVideo;
    // SDL's video is not up here: this test has not started it, and the fixture's TearDown() shuts
    // it down after each of its tests.
    EXPECT_FALSE(noVideo.Initialise(nullptr, FakeWindow()));
    noVideo.Update();
    EXPECT_FALSE(noVideo.AnyKeyDown());

    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        // The inner block ends this manager's life before SDL_Quit() below.
        DirectInputManager noWindow;
        EXPECT_FALSE(noWindow.Initialise(nullptr, nullptr));
        PushKey(SDL_SCANCODE_T, true);
        noWindow.Update();
        EXPECT_FALSE(noWindow.IsKeyDown(KeyIndex::kT));
        // Starts at 1, so the 0 checked below must really have been written.
        float dx = 1, dy = 1;
        noWindow.GetMotion(dx, dy);
        EXPECT_EQ(dx, 0.0f);
    }
    SDL_Quit();
}

TEST(InputManagerSetup, AccessorGivesOneManager) {
    EXPECT_NE(GetInputManager(), nullptr);
    // Two calls must give the same pointer, since callers share one snapshot.
    EXPECT_EQ(GetInputManager(), GetInputManager());
}

}  // namespace
