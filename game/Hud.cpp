/*
 * Keeps the 2D elements over a level as overlay sprites and number displays, and animates them
 * from Update. The Show and Set methods create, replace or hide the pieces; Update then runs three
 * independent parts: the loading fade, the hand pointer and the level-start banner. The banner
 * slides in, pulses until a mouse button is down, slides out and removes itself, all steered by
 * bannerTimer and bannerDismissed. The constructor reads the mouse and creates sprites through the
 * game manager, so the manager and its overlay must exist before GetHud is first called.
 */
#include "game/Hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/level/GameLevel.h"
#include "game/GameManager.h"
#include "scene/SceneObject.h"

namespace {

OverlayManager* Overlay() { return GetGameManager()->Overlay(); }

// The top byte of the colour is alpha and the rest is white in every call here, so 0x96FFFFFF
// means alpha 150 of 255. An id without a sprite is skipped.
void SetSpriteColour(int id, uint32_t colour) {
    if (SceneObject* sprite = Overlay()->GetSprite(id)) sprite->SetColour(colour);
}

// Moves a sprite by a distance in screen fractions (y downwards); overlay
// units span -1..1 with y upwards.
void MoveSprite(int id, float dx, float dy) {
    if (SceneObject* sprite = Overlay()->GetSprite(id)) sprite->Translate(Vector3(dx * 2.0f, -dy * 2.0f, 0.0f));
}

const char* LoadingPicture(int sceneKind) {
    switch (sceneKind) {
        case 2: return "Data\\antloading3.png";
        case 3: return "Data\\antloading2.png";
        case 4: return "Data\\antloading4.png";
        case 5: return "Data\\antloading5.png";
        default: return "Data\\antloading1.png";
    }
}

}  // namespace

Hud::Hud() {
    // -1 marks an empty slot; MoveBanner and RemoveLevelStart act only on ids above 0.
    std::fill(std::begin(bannerSprites), std::end(bannerSprites), -1);
    int left = 0;
    int right = 0;
    // The hand sprite is later moved by differences, so cursorX and cursorY must hold the position
    // it is created at.
    GetGameManager()->GetMouse(cursorX, cursorY, left, right);
    OverlayManager* overlay = Overlay();
    handSprite = overlay->CreateSprite(cursorX - 0.02f, cursorY, cursorX + 0.08f, cursorY + 0.12f, "Data\\hand.bmp");
    overlay->HideSprite(handSprite);

    heartSprite = overlay->CreateSprite(0.01f, 0.01f, 0.08f, 0.11f, "Data\\heart.bmp");
    SetSpriteColour(heartSprite, 0x96FFFFFF);
    overlay->HideSprite(heartSprite);
    scoreSprite = overlay->CreateSprite(0.9f, 0.0f, 0.99f, 0.13f, "Data\\score.bmp");
    overlay->HideSprite(scoreSprite);
    foodSprite = overlay->CreateSprite(0.435f, 0.01f, 0.475f, 0.07f, "Data\\food.bmp");
    SetSpriteColour(foodSprite, 0xDCFFFFFF);
    overlay->HideSprite(foodSprite);
}

void Hud::ShowCounters(bool on) {
    OverlayManager* overlay = Overlay();
    countersVisible = on;
    // The old displays go in both cases. Showing builds new ones from the game manager's current
    // values, because changes sent while the counters were hidden were dropped.
    scoreNumber.reset();
    livesNumber.reset();
    foodNumber.reset();
    if (!on) {
        overlay->HideSprite(heartSprite);
        overlay->HideSprite(scoreSprite);
        overlay->HideSprite(foodSprite);
        return;
    }
    GameManager* game = GetGameManager();
    scoreNumber = std::make_unique<NumberDisplay>(game->Score(), 0.94f, 0.01f, 0.99f, 0.11f, true);
    livesNumber = std::make_unique<NumberDisplay>(game->Lives(), 0.01f, 0.01f, 0.06f, 0.11f, false);
    foodNumber = std::make_unique<NumberDisplay>(game->FoodLeft(), 0.49f, 0.02f, 0.515f, 0.07f, false);
    overlay->ShowSprite(heartSprite);
    overlay->ShowSprite(scoreSprite);
    overlay->ShowSprite(foodSprite);
}

void Hud::SetScore(int n) {
    if (!countersVisible) return;
    // Destroys the old display before the new one is built; the assignment alone would build the
    // new one first.
    scoreNumber.reset();
    scoreNumber = std::make_unique<NumberDisplay>(n, 0.94f, 0.01f, 0.99f, 0.11f, true);
}

void Hud::SetLives(int n) {
    if (!countersVisible) return;
    livesNumber.reset();
    livesNumber = std::make_unique<NumberDisplay>(n, 0.01f, 0.01f, 0.06f, 0.11f, false);
}

void Hud::SetFood(int n) {
    if (!countersVisible) return;
    foodNumber.reset();
    foodNumber = std::make_unique<NumberDisplay>(n, 0.49f, 0.02f, 0.515f, 0.07f, false);
}

void Hud::SetHandVisible(bool on) {
    handVisible = on;
    if (on) Overlay()->ShowSprite(handSprite);
    else Overlay()->HideSprite(handSprite);
}

void Hud::DrawHand() {
    if (handVisible) Overlay()->DrawSprites(handSprite);
}

void Hud::Update(float dt) {
    totalTime += dt;

    if (loadingActive) {
        if (loadingTimer >= 1.0f) {
            loadingTimer += dt;
        } else {
            // The fade runs at 1.5 times real time and stops at exactly 1, so its last step sets
            // full or zero alpha. At 0.5 the alpha byte is 127 fading in and 128 fading out.
            loadingTimer = std::min(loadingTimer + dt * 1.5f, 1.0f);
            uint32_t a = uint32_t(std::clamp(loadingTimer * 255.0f, 0.0f, 255.0f));
            SetSpriteColour(loadingSprite, ((loadingFadeIn ? a : 255 - a) << 24) | 0xFFFFFFu);
        }
    }

    if (handVisible) {
        float x = 0.0f;
        float y = 0.0f;
        int left = 0;
        int right = 0;
        GetGameManager()->GetMouse(x, y, left, right);
        // While the hand is hidden cursorX and cursorY stay put with the sprite, so the first
        // update after showing it covers the whole missed distance.
        MoveSprite(handSprite, x - cursorX, y - cursorY);
        cursorX = x;
        cursorY = y;
    }

    if (!bannerActive) return;
    // Ten small steps per frame keep the slide distance close to its target in a long frame, and
    // let one frame pass from one phase to the next.
    float h = dt / 10.0f;
    for (int step = 0; step < 10 && bannerActive; ++step) {
        bannerTimer += h;
        if (!bannerDismissed && bannerTimer < 0.3f) {
            MoveBanner(2.0f * h);
        } else if (!bannerDismissed) {
            // A triangle wave with a period of 0.5 s: the scale climbs from 1 to 1.2 and falls
            // back. At 0.425 s, u and f are 0.25 and s is 1.1.
            float u = (bannerTimer - 0.3f) * 2.0f;
            float f = u - std::floor(u);
            float s = (f > 0.5f ? 1.0f - f : f) * 0.4f + 1.0f;
            // Scale is applied on top of the size reached so far, so only the ratio to the last
            // scale is passed on.
            float factor = s / bannerScale;
            for (int slot = 0; slot < 10; ++slot)
                if (SceneObject* sprite = Overlay()->GetSprite(bannerSprites[slot]))
                    sprite->Scale(Vector3(factor, factor, factor));
            bannerScale = s;
            float mx = 0.0f;
            float my = 0.0f;
            int left = 0;
            int right = 0;
            GetGameManager()->GetMouse(mx, my, left, right);
            if (left || right) {
                bannerDismissed = true;
                bannerTimer = 0.0f;
            }
        } else {
            // Half a second at two screen widths per second carries the word and digits about one
            // full width to the right before removal.
            MoveBanner(2.0f * h);
            if (bannerTimer > 0.5f) RemoveLevelStart();
        }
    }
}

void Hud::MoveBanner(float screenWidths) {
    for (int slot = 0; slot < 10; ++slot)
        if (bannerSprites[slot] > 0) MoveSprite(bannerSprites[slot], screenWidths, 0.0f);
}

void Hud::ShowLevelStart(int n) {
    OverlayManager* overlay = Overlay();
    bannerSprites[0] = overlay->CreateSprite(0.4f, 0.41f, 0.6f, 0.51f, "Data\\text-level.bmp");
    // The slide-in lasts 0.3 s at 2 widths per second, which is 0.6, so everything that slides
    // starts 0.6 to the left.
    MoveSprite(bannerSprites[0], -0.6f, 0.0f);

    int digits = 0;
    int value = std::max(n, 0);
    // Digits come lowest first, each 0.06 further left, into slots 1 to 9. For 12 the 2 goes to
    // slot 1 and the 1 to slot 2; 0 still gives one digit.
    do {
        char file[32];
        std::snprintf(file, sizeof file, "Data\\text-digit%d.bmp", value % 10);
        float shift = 0.06f * float(digits);
        bannerSprites[1 + digits] = overlay->CreateSprite(0.55f - shift, 0.4f, 0.61f - shift, 0.515f, file);
        ++digits;
        value /= 10;
    } while (value > 0 && digits < 9);

    float digitMove = 0.03f * float(digits) - 0.6f;
    for (int k = 0; k < digits; ++k) MoveSprite(bannerSprites[1 + k], digitMove, 0.0f);
    // The word already starts 0.6 to the left; this centres word and number.
    MoveSprite(bannerSprites[0], -0.03f * float(digits) - 0.025f, 0.0f);

    // Slot 10 lies outside the ten slots that MoveBanner and the pulse loop visit, so this picture
    // stands still.
    bannerSprites[10] = overlay->CreateSprite(0.2f, 0.6f, 0.6f, 0.95f, "Data\\menu-level-start.png");

    Level* level = GetGameManager()->CurrentLevel();
    int ants = level ? level->AntCount() : 0;
    int fed = level ? level->RequiredFed() : 0;
    int hits = level ? level->RequiredHits() : 0;
    bannerAntCount = std::make_unique<NumberDisplay>(ants, 0.61f, 0.617f, 0.66f, 0.689f, false);
    bannerRequiredFed = std::make_unique<NumberDisplay>(fed, 0.61f, 0.76f, 0.66f, 0.85f, false);
    bannerRequiredHits = std::make_unique<NumberDisplay>(hits, 0.61f, 0.86f, 0.66f, 0.95f, false);

    bannerScale = 1.0f;
    bannerTimer = 0.0f;
    bannerActive = true;
    bannerDismissed = false;
}

void Hud::RemoveLevelStart() {
    for (int& id : bannerSprites) {
        if (id > 0) Overlay()->RemoveSprite(id);
        id = -1;
    }
    bannerAntCount.reset();
    bannerRequiredFed.reset();
    bannerRequiredHits.reset();
    bannerActive = false;
}

void Hud::ShowLoading(bool fadeIn, int picture) {
    // A fade that starts while another is still up replaces it.
    if (loadingActive) Overlay()->RemoveSprite(loadingSprite);
    loadingFadeIn = fadeIn;
    loadingActive = true;
    loadingTimer = 0.0f;
    // Any picture value other than -1 selects the loading picture of loadingLevel, so
    // SetLoadingLevel has to come first.
    const char* file = picture == -1 ? "Data\\black.bmp" : LoadingPicture(GameLevel::SceneKind(loadingLevel));
    loadingSprite = Overlay()->CreateSprite(0.0f, 0.0f, 1.0f, 1.0f, file);
    SetSpriteColour(loadingSprite, fadeIn ? 0x00FFFFFFu : 0xFFFFFFFFu);
}

void Hud::HideLoading() {
    // loadingSprite keeps its old id after removal; loadingActive alone tells whether that id is
    // still in use.
    if (loadingActive) Overlay()->RemoveSprite(loadingSprite);
    loadingActive = false;
}

Hud* GetHud() {
    // Never destroyed: other singletons still hold sprites and sounds of it
    // while the process ends.
    static Hud* hud = new Hud;
    return hud;
}
