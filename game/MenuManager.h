// MenuManager: the front end between games: the main page, options (sound
// and music volume), high scores, the new-game page (difficulty, start
// level), the how-to-play pictures and the high-score name panel.
//
// Contract:
// - BuildMenu() creates every picture once (as overlay sprites, in drawing
//   order) and the menu font; called again (the game brought up on a new
//   device) it makes the font again on the current device and keeps the
//   pictures; ShowMainMenu() shows the main page and plays
//   the menu music; HideAll() hides every menu picture.
// - UpdateMenu(dt) and HandleEscape() run only in the plain menu state; they
//   read the game manager's pointer and the input snapshot.
// - An activation needs the left button to have been up for 0.3 s in total
//   since the last one (clickTimer); Escape needs 0.5 s.
// - Page() is one of MenuPage. Highlighted() is the item under the pointer
//   on the current page: on the main page its MainRow (kNoMainRowHit after a
//   pass that found none), elsewhere one of the items below; kNoItem when the
//   page has just opened or nothing is under the pointer.
// - Every page but the main one goes back to the main page with its back
//   item or Escape; Escape on the main page quits.
// - ReleaseFont() gives up the menu font's device objects; they are
//   re-created before the menu's next text.
#pragma once

#include <memory>

#include "game/NumberDisplay.h"

class Font;

class MenuManager {
public:
    enum MenuPage : int { kMainPage = 0, kOptionsPage = 1, kHighScoresPage = 2, kNewGamePage = 3 };
    // The main page's rows from the top; a row is also its item. Row 4 is an
    // empty gap between how-to-play and quit.
    enum MainRow : int {
        kStartRow = 0,
        kOptionsRow = 1,
        kHighScoresRow = 2,
        kHowToPlayRow = 3,
        kQuitRow = 5,
        kMakerLinkRow = 6,
        kMainRows = 7,
    };
    static constexpr int kNoItem = -1;
    static constexpr int kNoMainRowHit = kMainRows;
    // Items of the other pages.
    static constexpr int kBackItem = 2;  // options, high scores and new game
    static constexpr int kNewGameStartItem = 0;
    static constexpr int kLevelDownItem = 10;
    static constexpr int kLevelUpItem = 11;

    // A rectangle in screen fractions: (x1, y1) top left, (x2, y2) bottom
    // right; a point is inside only strictly between the edges.
    struct Box {
        float x1, y1, x2, y2;
        bool Contains(float x, float y) const { return x1 < x && x < x2 && y1 < y && y < y2; }
    };
    // The sprite ids of an item's two pictures: the lit one is shown over
    // the normal one while the pointer is on the item.
    struct Pair {
        int normal = 0;
        int lit = 0;
    };

    MenuManager();
    ~MenuManager();

    void BuildMenu();
    void HideAll();
    void ShowMainMenu();
    void UpdateMenu(float dt);
    void HandleEscape();
    void DrawMenuText();
    void ShowNameEntry(bool open);
    int SelectedLevel() const { return selectedLevel; }
    void ReleaseFont();

    // For tests: the current page, the highlighted item, the help group, the
    // level display and the sprite ids of the pictures whose showing they check.
    MenuPage Page() const { return page; }
    int Highlighted() const { return highlighted; }
    bool HelpShown() const { return helpShown; }
    bool NameEntryOpen() const { return nameEntryOpen; }
    float ClickTimer() const { return clickTimer; }
    const NumberDisplay* LevelDisplay() const { return levelDisplay.get(); }
    Pair MainItem(int row) const { return mainItems[row]; }
    int DifficultyPicture(int d) const { return difficultyPictures[d]; }
    int SoundPip(int i, bool on) const { return on ? soundPipsOn[i] : soundPipsOff[i]; }
    int MusicPip(int i, bool on) const { return on ? musicPipsOn[i] : musicPipsOff[i]; }
    int HelpPicture(int i) const { return helpPictures[i]; }
    const Font* MenuFont() const { return font.get(); }

private:
    static constexpr int kHelpPictures = 8;
    static constexpr int kPips = 5;
    static constexpr int kDifficulties = 3;
    static constexpr float kRepeatRateAtRest = 0.5f;

    void GoToPage(MenuPage p);
    void Highlight(int row);
    void ShowPips();
    void ActivateItem(int item);
    void PlayClick();
    void ShowPair(const Pair& pair, bool lit);
    void HidePair(const Pair& pair);
    void HideMainItems();
    void HideOptionsGroup();
    void HideScoresGroup();
    void HideHelpGroup();
    void HideNewGameGroup();
    void RebuildLevelDisplay();
    void DrawOutlinedText(float x, float y, unsigned colour, const char* text);
    // The back item of the options or high-score page.
    void UpdateBackItem(const Pair& back, const Box& hitBox, float x, float y, bool left);

    float clickTimer = 0.0f;
    MenuPage page = kMainPage;
    int highlighted = kNoItem;
    int clickSound = -1;
    std::unique_ptr<Font> font;
    bool fontReleased = false;
    bool nameEntryOpen = false;
    float helpTimer = 0.0f;
    bool helpShown = false;
    int selectedLevel = 1;
    float repeatRate = kRepeatRateAtRest;
    float repeatAccumulator = 0.0f;
    std::unique_ptr<NumberDisplay> levelDisplay;

    int picture = 0;
    int panel = 0;
    int logo = 0;
    Pair mainItems[kMainRows];  // by MainRow; the empty row's pair stays 0
    int soundCaption = 0;
    int musicCaption = 0;
    Pair optionsBack;
    int soundMin = 0, soundMax = 0, musicMin = 0, musicMax = 0;
    int soundPipsOn[kPips] = {}, soundPipsOff[kPips] = {};
    int musicPipsOn[kPips] = {}, musicPipsOff[kPips] = {};
    int scoresTitle = 0;
    Pair scoresBack;
    int namePanel = 0;
    int helpPictures[kHelpPictures] = {};
    int difficultyCaption = 0;
    int difficultyPictures[kDifficulties] = {};
    Pair newGameBack;
    Pair newGameStart;
    Pair difficultyLeft, difficultyRight;
    Pair levelLeft, levelRight;
};

MenuManager* GetMenuManager();
