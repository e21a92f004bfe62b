// Hud: the 2D elements over a level: the lives, food and score counters with
// their icons, the hand pointer, the level-start banner and the full-screen
// loading picture that fades between screens.
//
// Contract:
// - GetHud() creates the one Hud on first use (after the game manager).
// - Update(dt) runs every frame in every state.
// - ShowLoading(fadeIn, picture): picture 0 is the loading picture of the
//   level given to SetLoadingLevel, -1 plain black. LoadingDone() turns true
//   1.37 s after the fade started (timer 1.7) and stays true until
//   HideLoading().
// - SetScore/SetLives/SetFood are ignored while the counters are hidden.
// - While IsBannerActive() the level is frozen; a click during the banner's
//   pulse dismisses it.
#pragma once

#include <memory>

#include "game/NumberDisplay.h"

class Hud {
public:
    static constexpr int kBannerSlots = 20;

    Hud();

    void Update(float dt);
    void ShowCounters(bool on);
    void SetScore(int n);
    void SetLives(int n);
    void SetFood(int n);
    void SetHandVisible(bool on);
    void DrawHand();
    void ShowLevelStart(int levelNumber);
    void RemoveLevelStart();
    bool IsBannerActive() const { return bannerActive; }
    void SetLoadingLevel(int n) { loadingLevel = n; }
    void ShowLoading(bool fadeIn, int picture);
    bool LoadingDone() const { return loadingActive && loadingTimer > 1.7f; }
    void HideLoading();

    // For tests and the menu.
    bool CountersVisible() const { return countersVisible; }
    bool HandVisible() const { return handVisible; }
    int HandSprite() const { return handSprite; }
    int LoadingSprite() const { return loadingActive ? loadingSprite : 0; }
    int BannerSprite(int slot) const { return (slot >= 0 && slot < kBannerSlots) ? bannerSprites[slot] : -1; }
    float BannerScale() const { return bannerScale; }
    const NumberDisplay* ScoreNumber() const { return scoreNumber.get(); }

private:
    void MoveBanner(float screenWidths);

    int bannerSprites[kBannerSlots];
    float bannerTimer = 0.0f;
    float totalTime = 0.0f;
    float bannerScale = 1.0f;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    int handSprite = 0;
    bool handVisible = false;
    bool bannerActive = false;
    bool bannerDismissed = false;
    int loadingSprite = 0;
    bool loadingActive = false;
    float loadingTimer = 0.0f;
    bool loadingFadeIn = false;
    int loadingLevel = 1;
    bool countersVisible = false;
    std::unique_ptr<NumberDisplay> scoreNumber;
    std::unique_ptr<NumberDisplay> livesNumber;
    std::unique_ptr<NumberDisplay> foodNumber;
    std::unique_ptr<NumberDisplay> bannerAntCount;
    std::unique_ptr<NumberDisplay> bannerRequiredFed;
    std::unique_ptr<NumberDisplay> bannerRequiredHits;
    int heartSprite = 0;
    int scoreSprite = 0;
    int foodSprite = 0;
};

Hud* GetHud();
