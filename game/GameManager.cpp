#include "game/GameManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/SoundManager.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/rules/AntPath.h"
#include "game/Hud.h"
#include "game/MenuManager.h"
#include "input/InputManager.h"
#include "platform/Cursor.h"
#include "platform/KeyNames.h"
#include "platform/Timing.h"
#include "render/RenderView.h"
#include "render/Renderer.h"

namespace {

constexpr int kVirtualKeyBack = 0x08;
constexpr int kVirtualKeyReturn = 0x0D;
constexpr int kVirtualKeyEscape = 0x1B;
constexpr int kVirtualKeyDelete = 0x2E;

constexpr const char* kDefaultPlayerName = "Pim Arlo";

uint64_t PerformanceCounter() { return platform::PerformanceCounter(); }
uint64_t PerformanceFrequency() { return platform::PerformanceFrequency(); }

}  // namespace

GameManager::GameManager() : readCounter(PerformanceCounter), readFrequency(PerformanceFrequency) {}

GameManager::~GameManager() = default;

void GameManager::SetClock(CounterReader counter, CounterReader frequency) {
    readCounter = counter;
    readFrequency = frequency;
    lastClock = readCounter();
}

bool GameManager::Initialise(platform::WindowHandle mainWindow) {
    Trace(0, "Initialising Game Manager ...");
    // A level left from a game brought up before (on a device that has gone
    // since) goes with its sprites; this game starts at the menu.
    level.reset();
    int width = 0;
    int height = 0;
    GetRenderer()->GetSize(width, height);
    overlay.SetScreenSize(width, height);
    window = mainWindow;
    fieldExtents = Vector3(47.0f, 0.0f, 40.0f);
    BuildAntPaths(-47.0f, 47.0f, -40.0f, 40.0f);
    MenuManager* menu = GetMenuManager();
    menu->BuildMenu();
    menu->HideAll();
    lastClock = readCounter();
    state = GM_MENU;
    Trace(0, "Game Manager Initialisation status: successful.");
    return true;
}

void GameManager::OnIntroFinished() {
    GetMenuManager()->ShowMainMenu();
    GetHud()->SetHandVisible(true);
}

void GameManager::Tick() {
    uint64_t now = readCounter();
    double frequency = double(readFrequency());
    float dt = now < lastClock ? float(double(now) / frequency) : float(double(now - lastClock) / frequency);
    if (dt < 0.01f) return;
    lastClock = now;
    if (dt > 0.5f) return;
    const float realStep = dt;
    if (GetInputManager()->IsKeyDown(KeyIndex::kT)) dt *= 5.0f;
    ProcessInput(realStep);
    Advance(dt);
    if (drawing) Draw();
}

void GameManager::ProcessInput(float realStep) {
    InputManager* input = GetInputManager();
    input->Update();
    PadSnapshot pad;
    input->GetPad(pad);
    // The controller's A confirms a name as Enter does.
    if (pad.enter && IsNameEntryActive()) OnKey(kVirtualKeyReturn);
    if (state == GM_MENU) GetMenuManager()->HandleEscape();

    // Full screen covers the desktop at its own mode, so the pointer comes
    // from the window's mouse messages in both modes.
    TakeWindowButtons();
    if (pad.left) leftButton = 1;
    if (pad.right) rightButton = 1;
    MovePointerByStick(pad, realStep);

    if (state == GM_PLAYING && level) level->HandleInput();

    bool actionsOpen = actionTimer > 1.0f && (state & GM_PLAYING) && !(state & (GM_TRANSITION | GM_ENDING));
    if (!actionsOpen || !level) return;

    bool buttonDown = leftButton != 0 || rightButton != 0;
    Hud* hud = GetHud();
    if (!level->OutcomeReady()) {
        if (input->IsKeyDown(KeyIndex::kEscape)) {
            if (state & GM_PAUSED) {
                Resume();
                EndGame();
            } else {
                Pause();
            }
            actionTimer = 0.0f;
        } else if (buttonDown && (state & GM_PAUSED)) {
            Resume();
        }
        return;
    }

    if ((state & GM_NEXT_LEVEL) || !buttonDown) return;
    if (level->Won()) {
        ++levelNumber;
        if (levelNumber > kLastLevel) {
            EndGame();
        } else {
            state = GM_PLAYING | GM_NEXT_LEVEL;
            hud->SetHandVisible(false);
            hud->SetLoadingLevel(levelNumber);
            hud->ShowLoading(true, 0);
            GetSoundManager()->PlayMusic(nullptr);
        }
    } else {
        --lives;
        hud->SetLives(lives);
        if (lives == 0) {
            EndGame();
        } else {
            level->Restart();
            hud->RemoveLevelStart();
            hud->ShowLevelStart(levelNumber);
            hud->SetHandVisible(true);
            state = GM_PLAYING;
        }
    }
    actionTimer = 0.0f;
}

void GameManager::Advance(float dt) {
    RunTransitions();
    actionTimer += dt;
    GetHud()->Update(dt);
    if (state == GM_MENU) GetMenuManager()->UpdateMenu(dt);
    else if (state == GM_PLAYING && level) level->Update(dt);
}

void GameManager::RunTransitions() {
    Hud* hud = GetHud();
    if (!hud->LoadingDone()) return;
    // Without a way to make levels the loading picture stays up after "start".
    if ((state & GM_TRANSITION) && !levelFactory) return;

    if ((state & GM_MENU) && (state & GM_TRANSITION)) {
        hud->HideLoading();
        GetMenuManager()->HideAll();
        StartLevel(GetMenuManager()->SelectedLevel());
        hud->ShowCounters(true);
        hud->SetScore(score);
        hud->ShowLoading(false, 0);
        state |= GM_TRANSITION;
        return;
    }
    if ((state & GM_PLAYING) && (state & GM_NEXT_LEVEL)) {
        hud->HideLoading();
        StartLevel(levelNumber);
        hud->ShowCounters(true);
        hud->SetScore(score);
        hud->ShowLoading(false, 0);
        state |= GM_TRANSITION;
        return;
    }

    bool beatsTable = score > GetSettings()->HighScore(Settings::kHighScoreCount - 1);
    if ((state & GM_PLAYING) && (state & GM_TRANSITION)) {
        GetSoundManager()->PlayMusic("Sounds\\level1.wav");
        hud->HideLoading();
        hud->RemoveLevelStart();
        hud->ShowCounters(true);
        hud->SetScore(score);
        hud->ShowLevelStart(levelNumber);
        hud->SetHandVisible(true);
        state = GM_PLAYING;
    }
    if ((state & GM_PLAYING) && (state & GM_ENDING)) {
        hud->HideLoading();
        // The counters belong to the level; they do not stay over the menu.
        hud->ShowCounters(false);
        GetMenuManager()->ShowMainMenu();
        hud->ShowLoading(false, -1);
        state = GM_MENU | GM_ENDING;
        if (beatsTable) {
            // A new entry starts empty, not with the previous game's name.
            playerName[0] = '\0';
            GetMenuManager()->ShowNameEntry(true);
            state |= GM_NAME_ENTRY;
        }
        level.reset();
    } else if ((state & GM_MENU) && (state & GM_ENDING)) {
        hud->HideLoading();
        hud->SetHandVisible(true);
        state = GM_MENU;
        if (beatsTable) {
            GetMenuManager()->ShowNameEntry(true);
            state = GM_MENU | GM_NAME_ENTRY;
        }
    }
}

void GameManager::StartLevel(int n) {
    levelNumber = n;
    GetSettings()->RaiseHighestLevel(n);
    level.reset();
    level = levelFactory(n);
    state = GM_PLAYING;
}

void GameManager::StartNewGame() {
    GetSettings()->Save();
    score = 0;
    lives = 3;
    state |= GM_TRANSITION;
    Hud* hud = GetHud();
    hud->SetLoadingLevel(GetMenuManager()->SelectedLevel());
    hud->ShowLoading(true, 0);
    GetSoundManager()->PlayMusic(nullptr);
}

void GameManager::EndGame() {
    GetSoundManager()->PlayMusic(nullptr);
    state |= GM_ENDING;
    Hud* hud = GetHud();
    hud->RemoveLevelStart();
    hud->ShowLoading(true, -1);
}

void GameManager::Pause() {
    state |= GM_PAUSED;
    pausedSprite = overlay.CreateSprite(0.2f, 0.35f, 0.8f, 0.65f, "Data\\menu-paused.png");
}

void GameManager::Resume() {
    state &= ~GM_PAUSED;
    overlay.RemoveSprite(pausedSprite);
    pausedSprite = 0;
}

void GameManager::Quit() {
    GetSoundManager()->PlayMusic(nullptr);
    GetSettings()->Save();
    platform::DestroyWindow(window);
}

void GameManager::AddLife() {
    ++lives;
    GetHud()->SetLives(lives);
}

int GameManager::FoodLeft() const { return level ? level->FoodLeft() : 0; }

void GameManager::Draw() {
    Renderer* renderer = GetRenderer();
    // The level's scene is the first thing drawn: it may draw over the
    // last frame.
    const bool drawsLevel = (state & GM_PLAYING) && level;
    renderer->AllowKeptTargets(drawsLevel);
    if (!renderer->BeginFrame()) {
        TraceTo("tracegame.txt", 0, "ERROR: Failed to begin 3d drawing");
        return;
    }
    SetViewDrawSuppressed(false);
    if (drawsLevel) level->Draw();
    overlay.DrawSprites(-1);
    if (state & GM_MENU) GetMenuManager()->DrawMenuText();
    GetHud()->DrawHand();
    renderer->EndFrame();
    // In play the next frame follows at once: its ticks and the staging of
    // its scene run while the rasteriser still draws this one.
    if (drawsLevel) renderer->PresentFrameLater();
    else renderer->PresentFrame();
}

// Full screen covers the desktop at its own mode, so the window's pointer
// is where the player sees it in full screen too: both take the position
// from the window's mouse messages, already in pixels of the picture.
void GameManager::OnMouse(float x, float y, int left, int right) {
    LatchWindowButtons(left, right);
    int width = 0;
    int height = 0;
    GetRenderer()->GetSize(width, height);
    // Before the renderer knows its size there is nothing to map onto.
    if (width <= 0 || height <= 0) return;
    mouseX = x / float(width);
    mouseY = y / float(height);
}

// The stick moves the same pointer as the mouse. The system's pointer is
// moved along with it, since the window reports the mouse's
// position, and a mouse that moves next goes on from there; pixels the stick
// has not made up yet are carried to the next frame, so a gentle push still
// creeps.
void GameManager::MovePointerByStick(const PadSnapshot& pad, float realStep) {
    int width = 0;
    int height = 0;
    GetRenderer()->GetSize(width, height);
    float aspect = width > 0 && height > 0 ? float(width) / float(height) : 4.0f / 3.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    stickPointer.Step(pad.stickX, pad.stickY, realStep, aspect, dx, dy);
    if (dx == 0.0f && dy == 0.0f) {
        stickCarryX = stickCarryY = 0.0f;
        return;
    }
    if (width <= 0 || height <= 0) {
        mouseX = std::clamp(mouseX + dx, 0.0f, 1.0f);
        mouseY = std::clamp(mouseY + dy, 0.0f, 1.0f);
        return;
    }
    float moveX = dx * float(width) + stickCarryX;
    float moveY = dy * float(height) + stickCarryY;
    float wholeX = std::trunc(moveX);
    float wholeY = std::trunc(moveY);
    stickCarryX = moveX - wholeX;
    stickCarryY = moveY - wholeY;
    float x = std::clamp(std::round(mouseX * float(width)) + wholeX, 0.0f, float(width - 1));
    float y = std::clamp(std::round(mouseY * float(height)) + wholeY, 0.0f, float(height - 1));
    mouseX = x / float(width);
    mouseY = y / float(height);
    platform::SetCursorInPicture(window, int(x), int(y));
}

// A click can begin and end between two ticks (a slow frame, or a tick
// skipped because it came too soon): the press is kept until a tick has
// taken it, so the click still counts once.
void GameManager::LatchWindowButtons(int left, int right) {
    heldLeft = left;
    heldRight = right;
    if (left) pressedLeft = true;
    if (right) pressedRight = true;
    leftButton = heldLeft || pressedLeft ? 1 : 0;
    rightButton = heldRight || pressedRight ? 1 : 0;
}

void GameManager::TakeWindowButtons() {
    leftButton = heldLeft || pressedLeft ? 1 : 0;
    rightButton = heldRight || pressedRight ? 1 : 0;
    pressedLeft = pressedRight = false;
}

void GameManager::GetMouse(float& x, float& y, int& left, int& right) const {
    x = mouseX;
    y = mouseY;
    left = leftButton;
    right = rightButton;
}

void GameManager::OnKey(int virtualKey) {
    size_t length = std::strlen(playerName);
    if ((virtualKey == kVirtualKeyBack || virtualKey == kVirtualKeyDelete)) {
        if (length > 0) playerName[length - 1] = '\0';
        return;
    }
    if (virtualKey == kVirtualKeyReturn || virtualKey == kVirtualKeyEscape) {
        if (length == 0) std::strcpy(playerName, kDefaultPlayerName);
        state = GM_MENU;
        GetMenuManager()->ShowNameEntry(false);
        GetSettings()->InsertHighScore(score, playerName);
        GetSettings()->Save();
        return;
    }
    int ch = platform::KeyToChar(virtualKey);
    if (length < kNameLength && ch != 0) {
        playerName[length] = char(ch);
        playerName[length + 1] = '\0';
    }
}

GameManager* GetGameManager() {
    // Never destroyed: other singletons still hold sprites and sounds of it
    // while the process ends.
    static GameManager* manager = new GameManager;
    return manager;
}
