// MenuManager: the front end between games: the main page, options (sound
// and music volume), high scores, the new-game page (difficulty, start
// level), the how-to-play pictures and the high-score name panel.
//
// Contract:
// - BuildMenu() creates every picture once (as overlay sprites, in drawing
//   order) and the menu font; ShowMainMenu() shows the main page and plays
//   the menu music; HideAll() hides every menu picture.
// - UpdateMenu(dt) and HandleEscape() run only in the plain menu state; they
//   read the game manager's pointer and the input snapshot.
// - An activation needs the left button to have been up for 0.3 s in total
//   since the last one (clickTimer); Escape needs 0.5 s.
// - ReleaseFont() gives up the menu font's device objects; they are
//   re-created before the menu's next text.
#pragma once

#include <memory>

#include "game/NumberDisplay.h"

class Font;

class MenuManager {
public:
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

    // For tests: the current page (0 main, 1 options, 2 high scores, 3 new
    // game), the highlighted item, the help group and the level display.
    int Page() const { return page; }
    int Highlighted() const { return highlighted; }
    bool HelpShown() const { return helpShown; }
    bool NameEntryOpen() const { return nameEntryOpen; }
    float ClickTimer() const { return clickTimer; }
    const NumberDisplay* LevelDisplay() const { return levelDisplay.get(); }
    // The sprite ids of one kind of picture, for tests that check what is shown.
    struct Pair {
        int normal = 0;
        int lit = 0;
    };
    Pair MainItem(int row) const { return mainItems[row]; }
    int DifficultyPicture(int d) const { return difficultyPictures[d]; }
    int SoundPip(int i, bool on) const { return on ? soundPipsOn[i] : soundPipsOff[i]; }
    int MusicPip(int i, bool on) const { return on ? musicPipsOn[i] : musicPipsOff[i]; }
    int HelpPicture(int i) const { return helpPictures[i]; }

private:
    static constexpr int MainRows = 7;  // row 4 holds no item
    static constexpr int HelpPictures = 8;

    void GoToPage(int p);
    void Highlight(int item);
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
    void UpdateBackItem(const Pair& back, float x1, float x2, float y1, float y2, float x, float y, bool left);

    float clickTimer = 0.0f;
    int page = 0;
    int highlighted = -1;
    int clickSound = -1;
    std::unique_ptr<Font> font;
    bool fontReleased = false;
    bool nameEntryOpen = false;
    float helpTimer = 0.0f;
    bool helpShown = false;
    int selectedLevel = 1;
    float repeatRate = 0.5f;
    float repeatAccumulator = 0.0f;
    std::unique_ptr<NumberDisplay> levelDisplay;

    int picture = 0;
    int panel = 0;
    int logo = 0;
    Pair mainItems[MainRows];  // rows 0..3, 5, 6 (6 = maker link)
    int soundCaption = 0;
    int musicCaption = 0;
    Pair optionsBack;
    int soundMin = 0, soundMax = 0, musicMin = 0, musicMax = 0;
    int soundPipsOn[5] = {}, soundPipsOff[5] = {};
    int musicPipsOn[5] = {}, musicPipsOff[5] = {};
    int scoresTitle = 0;
    Pair scoresBack;
    int namePanel = 0;
    int helpPictures[HelpPictures] = {};
    int difficultyCaption = 0;
    int difficultyPictures[3] = {};
    Pair newGameBack;
    Pair newGameStart;
    Pair difficultyLeft, difficultyRight;
    Pair levelLeft, levelRight;
};

MenuManager* GetMenuManager();
