// The player sees what a person sees: the walking ants and beetles, where
// each is heading and how fast. It leads its throws by the flight time and
// aims through the camera exactly as the level turns a pointer position
// into a throw.
#include "tools/player/ScriptedPlayer.h"

#include <algorithm>
#include <cmath>

#include "core/Settings.h"
#include "game/GameManager.h"
#include "game/GameModel.h"
#include "game/Hud.h"
#include "game/MenuManager.h"
#include "game/actors/Ant.h"
#include "game/actors/Enemy.h"
#include "game/actors/Projectile.h"
#include "game/level/GameLevel.h"
#include "game/rules/AntPath.h"
#include "platform/RecordingDevice.h"
#include "tools/player/CpuClock.h"
#include "tools/player/HeadlessGame.h"
#include "tools/player/ManualClock.h"

namespace {

// A little past the game's own wait between two throws of a kind.
constexpr float kThrowWait = GameLevel::kThrowCooldown + 0.02f;
// Seconds the player waits before it throws at the same ant or beetle again.
constexpr float kFoodPatience = 1.6f;
constexpr float kRockPatience = 1.0f;
constexpr float kFoodMargin = 6.0f;

}  // namespace

ScriptedPlayer::ScriptedPlayer(int w, int h, float tickStep, const HeadlessDevice& device)
    : width(w), height(h), step(tickStep) {
    GetSettings()->SetShadows(false);
    headless = std::make_unique<HeadlessGame>(input, width, height, device);
    game = headless->Game();
    game->SetLevelFactory(MakeGameLevel);
    game->SetDrawing(false);
    headless->Start();
}

ScriptedPlayer::~ScriptedPlayer() = default;

void ScriptedPlayer::SetDrawing(bool on) { game->SetDrawing(on); }

void ScriptedPlayer::SetShadows(bool on) { GetSettings()->SetShadows(on); }

GameLevel* ScriptedPlayer::Level() const { return dynamic_cast<GameLevel*>(game->CurrentLevel()); }

void ScriptedPlayer::Tick() {
    ManualClock::Advance(double(step));
    game->OnMouse(pointerX * float(width), pointerY * float(height), input.left ? 1 : 0, input.right ? 1 : 0);
    // The recording device keeps every call; a long game would fill memory.
    // What the last tick drew stays there to be looked at.
    if (platform::RecordingDevice* device = headless->Device()) device->ClearCalls();
    const int64_t before = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
    game->Tick();
    tickCpuNanoseconds.push_back(CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - before);
    clock += step;
}

void ScriptedPlayer::Run(float seconds) {
    for (float done = 0.0f; done < seconds - 1e-6f; done += step) Tick();
}

void ScriptedPlayer::PointAt(float x, float y) {
    pointerX = x;
    pointerY = y;
}

void ScriptedPlayer::Press(bool left, bool right) {
    input.left = left;
    input.right = right;
}

void ScriptedPlayer::Click(float x, float y) {
    PointAt(x, y);
    Press(true, false);
    Tick();
    Tick();
    Press(false, false);
    Tick();
}

void ScriptedPlayer::HoldKey(int index, bool down) {
    if (down)
        input.keys.insert(index);
    else
        input.keys.erase(index);
}

bool ScriptedPlayer::StartGame(int level, int difficulty) {
    Settings* settings = GetSettings();
    settings->RaiseHighestLevel(level);
    settings->SetLastStartLevel(level);
    settings->SetDifficulty(difficulty);
    // The main page's first item opens the new-game page; its first item starts.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Run(0.4f);
        Click(0.15f, 0.35f);
    }
    for (float waited = 0.0f; waited < 10.0f; waited += step) {
        if (game->State() == GM_PLAYING && Level()) break;
        Tick();
    }
    if (game->State() != GM_PLAYING || !Level() || game->LevelNumber() != level) return false;
    return true;
}

bool ScriptedPlayer::WaitForLevel(int n, float maxSeconds) {
    for (float waited = 0.0f; waited < maxSeconds; waited += step) {
        if (game->State() == GM_PLAYING && Level() && Level()->LevelNumber() == n) return true;
        Tick();
    }
    return false;
}

bool ScriptedPlayer::AimFor(const Vector3& p, float& x, float& y) const {
    GameLevel* level = Level();
    if (!level) return false;
    const Camera& camera = level->GetCamera();
    const Vector3 d = p - camera.Position();
    const float forward = Dot(d, camera.Look());
    if (forward <= 1.0f) return false;
    // The level throws along camera → C + D F + h a (2x − 1) R + h (1 − 2y) U
    // (D the aim distance, h the aim half height).
    const float k = GameLevel::kAimDistance / forward;
    const float aspect = float(width) / float(height);
    x = (k * Dot(d, camera.Right()) / (GameLevel::kAimHalfHeight * aspect) + 1.0f) * 0.5f;
    y = (1.0f - k * Dot(d, camera.Up()) / GameLevel::kAimHalfHeight) * 0.5f;
    return x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f;
}

bool ScriptedPlayer::ThrowAt(const Vector3& ground, bool food) {
    float x = 0.0f;
    float y = 0.0f;
    if (!AimFor(ground, x, y)) return false;
    PointAt(x, y);
    Press(food, !food);
    return true;
}

void ScriptedPlayer::Think(PlayResult& result, bool rocks) {
    GameLevel* level = Level();
    Press(false, false);
    if (!level || level->IsOver()) return;
    const Camera& camera = level->GetCamera();
    const float slow = level->SlowMotionOn() ? 0.5f : 1.0f;

    // Where a walker will be when a piece thrown now comes down near it.
    // margin: how far in front of the walker the piece should come down. A
    // piece that meets an ant in the air bounces off it; one that lands just
    // ahead of it is picked up as the ant walks by.
    auto lead = [&](const AntPath* path, float distance, float speed, float flightSpeed, float margin,
                    Vector3& target) {
        Vector3 here, heading;
        path->Evaluate(distance, here, heading);
        here.y = Projectile::kGroundHeight;
        // Throws start kAimDistance in front of the eye.
        auto flightTime = [&](const Vector3& p) {
            return std::max(0.0f, (p - camera.Position()).Length() - GameLevel::kAimDistance) / flightSpeed;
        };
        float flight = flightTime(here);
        for (int pass = 0; pass < 2; ++pass) {
            Vector3 ahead, dir;
            path->Evaluate(distance + speed * slow * flight + margin, ahead, dir);
            ahead.y = Projectile::kGroundHeight;
            target = ahead;
            flight = flightTime(ahead);
        }
    };

    // Rocks first: a beetle knocks over the ants it meets.
    if (rocks && clock - lastRock > kThrowWait) {
        for (int i = 0; i < GameLevel::kEnemySlots; ++i) {
            const Enemy* enemy = level->EnemySlot(i);
            if (!enemy || !enemy->IsActive() || enemy->IsStunned() || !enemy->Path()) continue;
            if (clock - rockAt[i] < kRockPatience) continue;
            Vector3 target;
            lead(enemy->Path(), enemy->Distance(), -enemy->Speed(), Projectile::kRockSpeed, 0.0f, target);
            if (ThrowAt(target, false)) {
                rockAt[i] = clock;
                lastRock = clock;
                ++result.rocksThrown;
                return;
            }
        }
    }

    if (clock - lastFood > kThrowWait && level->FoodLeft() > 0) {
        // The unfed ant with the most path ahead of it gets the next piece.
        int best = -1;
        float bestLeft = 0.0f;
        for (int i = 0; i < GameLevel::kAntSlots; ++i) {
            const Ant* ant = level->AntSlot(i);
            if (!ant || !ant->IsActive() || ant->IsFed() || ant->IsKnocked() || !ant->Path()) continue;
            if (clock - foodAt[i] < kFoodPatience) continue;
            const float left = ant->Path()->Length() - ant->Distance();
            // Past its end the ant leaves before the piece comes down.
            if (left < ant->Speed() * 0.6f) continue;
            if (best < 0 || left > bestLeft) {
                best = i;
                bestLeft = left;
            }
        }
        if (best >= 0) {
            const Ant* ant = level->AntSlot(best);
            Vector3 target;
            lead(ant->Path(), ant->Distance(), ant->Speed(), Projectile::kFoodSpeed, kFoodMargin, target);
            if (ThrowAt(target, true)) {
                foodAt[best] = clock;
                lastFood = clock;
                ++result.foodThrown;
            }
        }
    }
}

PlayResult ScriptedPlayer::PlayLevel(Style style, float maxSeconds) {
    PlayResult result;
    GameLevel* level = Level();
    if (!level) return result;
    result.level = level->LevelNumber();
    result.ants = level->AntCount();
    result.requiredFed = level->RequiredFed();
    result.requiredHits = level->RequiredHits();
    for (float& t : foodAt) t = -10.0f;
    for (float& t : rockAt) t = -10.0f;
    lastFood = lastRock = -10.0f;

    const float started = clock;
    while (clock - started < maxSeconds) {
        level = Level();
        if (!level) break;
        if (level->OutcomeReady()) {
            result.finished = true;
            break;
        }
        if (GetHud()->IsBannerActive()) {
            // The banner goes with a click once it has slid in.
            PointAt(0.5f, 0.5f);
            Press(!input.left, false);
        } else if (style != Style::Idle) {
            Think(result, style == Style::Good);
        } else {
            Press(false, false);
        }
        Tick();
    }
    Press(false, false);
    if (GameLevel* end = Level()) {
        result.fed = end->Fed();
        result.hits = end->Hits();
        result.won = end->Won();
        result.gameSeconds = end->LevelTime();
    }
    return result;
}

bool ScriptedPlayer::DismissBanner() {
    for (float waited = 0.0f; waited < 5.0f && GetHud()->IsBannerActive(); waited += 3 * step) {
        PointAt(0.5f, 0.5f);
        Click(0.5f, 0.5f);
    }
    Press(false, false);
    return !GetHud()->IsBannerActive();
}

platform::RecordingDevice* ScriptedPlayer::Device() const { return headless->Device(); }

void ScriptedPlayer::ClickOutcome() {
    Run(1.05f);  // the game ignores clicks within a second of the last action
    Click(0.5f, 0.5f);
}

void TickPercentiles(std::vector<int64_t> nanoseconds, double& median, double& p99) {
    median = p99 = 0.0;
    if (nanoseconds.empty()) return;
    std::sort(nanoseconds.begin(), nanoseconds.end());
    median = double(nanoseconds[nanoseconds.size() / 2]) / 1000.0;
    p99 = double(nanoseconds[std::min(nanoseconds.size() - 1, nanoseconds.size() * 99 / 100)]) / 1000.0;
}
