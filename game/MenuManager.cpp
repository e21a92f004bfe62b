#include "game/MenuManager.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "audio/SoundManager.h"
#include "audio/Volume.h"
#include "core/Settings.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "input/InputManager.h"
#include "platform/OpenUrl.h"
#include "render/Font.h"
#include "render/VorelDXRenderer.h"
#include "scene/SceneObject.h"

namespace {

using Box = MenuManager::Box;
using Pair = MenuManager::Pair;

constexpr uint32_t ScoreTextColour = 0xFFE6E6E6;
constexpr uint32_t NameEntryTextColour = 0xFFEBEBEB;

// How long, in seconds, the left button must have been up in total since
// the last activation before another one counts (the Escape key and the
// difficulty arrows have their own gates).
constexpr float ActivationGate = 0.3f;
constexpr float EscapeGate = 0.5f;
constexpr float DifficultyGate = 0.01f;
// Holding a level arrow steps every RepeatStep / repeatRate seconds, and the
// rate grows by the time held. Hovering primes the accumulator so that the
// first press steps at once.
constexpr float RepeatStep = 0.2f;
constexpr float RepeatPrimed = 0.4f;
// Alpha per second of the how-to-play pictures: opaque within half a second.
constexpr float HelpFadeRate = 510.0f;
// The five main buttons sit this far right of their rectangles, in the
// overlay's device units (-1 to 1 across the screen).
constexpr float MainButtonShift = 0.01f;

// The rows that hold an item, and the five of them that are buttons (the
// maker link is not).
constexpr int MainItemRows[] = {MenuManager::StartRow,     MenuManager::OptionsRow, MenuManager::HighScoresRow,
                                MenuManager::HowToPlayRow, MenuManager::QuitRow,    MenuManager::MakerLinkRow};
constexpr int MainButtonRows[] = {MenuManager::StartRow, MenuManager::OptionsRow, MenuManager::HighScoresRow,
                                  MenuManager::HowToPlayRow, MenuManager::QuitRow};

// Where an item's two pictures stand and where the pointer hits it.
struct ItemPlace {
    Box normal;
    Box lit;
    Box hit;
};

constexpr Box PictureBox{0.25f, 0.0f, 1.01f, 1.0f};
constexpr Box PanelBox{-0.01f, -0.01f, 0.46f, 1.1f};
constexpr Box LogoBox{0.0f, 0.0f, 0.36f, 0.25f};

// Main page: row r spans 0.3 + 0.1 r to 0.4 + 0.1 r down the panel.
float MainRowTop(int row) { return 0.3f + 0.1f * float(row); }
Box MainRowHitBox(int row) { return {0.01f, 0.3f + 0.1f * float(row), 0.3f, 0.4f + 0.1f * float(row)}; }
Box MainButtonBox(int row) { return {0.0f, MainRowTop(row), 0.29f, MainRowTop(row) + 0.1f}; }
Box MainButtonLitBox(int row) { return {-0.01f, MainRowTop(row) - 0.005f, 0.3f, MainRowTop(row) + 0.105f}; }
constexpr Box MakerLinkBox{0.01f, 0.91f, 0.26f, 0.97f};
constexpr Box MakerLinkLitBox{0.0f, 0.905f, 0.27f, 0.975f};

// Options page.
constexpr Box SoundCaptionBox{0.01f, 0.3f, 0.3f, 0.4f};
constexpr Box MusicCaptionBox{0.01f, 0.5f, 0.3f, 0.6f};
constexpr ItemPlace OptionsBackPlace{
    {0.09f, 0.72f, 0.25f, 0.82f}, {0.08f, 0.715f, 0.26f, 0.825f}, {0.09f, 0.715f, 0.23f, 0.825f}};
struct VolumeRow {
    float top, bottom;
};
constexpr VolumeRow SoundRow{0.42f, 0.48f};
constexpr VolumeRow MusicRow{0.62f, 0.68f};
Box VolumeMinBox(const VolumeRow& row) { return {0.01f, row.top, 0.08f, row.bottom}; }
Box VolumeMaxBox(const VolumeRow& row) { return {0.21f, row.top, 0.28f, row.bottom}; }
// A volume row has six targets: k = 0 is the right end of the min picture,
// k = 1..5 are the pips (pip i is target i + 1, and its picture fills the
// target's box). Target k sets the volume to VolumeStepsPerPip * k; the max
// picture is no target.
constexpr int VolumeTargets = 6;
constexpr int VolumeStepsPerPip = 2;
Box VolumeTargetBox(const VolumeRow& row, int k) {
    return {0.055f + 0.025f * float(k), row.top, 0.08f + 0.025f * float(k), row.bottom};
}
// The targets' item values are <= 0, so they never meet the back item: -k
// on the sound row, -VolumeTargets - k on the music row.
int SoundTargetItem(int k) { return -k; }
int MusicTargetItem(int k) { return -VolumeTargets - k; }
bool IsVolumeTarget(int item) { return item <= 0; }
bool IsSoundTarget(int item) { return item > -VolumeTargets; }

// High-score page and name entry.
constexpr Box ScoresTitleBox{0.0f, 0.3f, 0.29f, 0.4f};
constexpr ItemPlace ScoresBackPlace{
    {0.08f, 0.85f, 0.24f, 0.95f}, {0.07f, 0.845f, 0.25f, 0.955f}, {0.09f, 0.85f, 0.23f, 0.95f}};
constexpr Box NamePanelBox{0.1f, 0.25f, 0.9f, 0.75f};
constexpr uint32_t NamePanelColour = 0x32FFFFFF;

// New-game page. The arrows' pictures are their hit boxes.
constexpr Box DifficultyCaptionBox{0.0f, 0.65f, 0.29f, 0.75f};
constexpr Box DifficultyPictureBox{0.06f, 0.75f, 0.24f, 0.85f};
constexpr ItemPlace NewGameBackPlace{
    {0.08f, 0.87f, 0.24f, 0.97f}, {0.07f, 0.865f, 0.25f, 0.975f}, {0.09f, 0.87f, 0.23f, 0.97f}};
constexpr ItemPlace NewGameStartPlace{
    {0.02f, 0.3f, 0.31f, 0.4f}, {0.01f, 0.295f, 0.3f, 0.405f}, {0.01f, 0.3f, 0.3f, 0.4f}};
constexpr Box DifficultyLeftBox{0.01f, 0.75f, 0.07f, 0.85f};
constexpr Box DifficultyRightBox{0.23f, 0.75f, 0.29f, 0.85f};
constexpr Box LevelLeftBox{0.01f, 0.5f, 0.07f, 0.6f};
constexpr Box LevelRightBox{0.23f, 0.5f, 0.29f, 0.6f};
// One digit's box of the start level: two digits start further left.
constexpr Box OneDigitLevelBox{0.105f, 0.47f, 0.195f, 0.63f};
constexpr Box TwoDigitLevelBox{0.06f, 0.47f, 0.15f, 0.63f};

OverlayManager* Overlay() { return GetGameManager()->Overlay(); }

int Sprite(const Box& box, const char* file) { return Overlay()->CreateSprite(box.x1, box.y1, box.x2, box.y2, file); }

Pair SpritePair(const Box& normal, const char* normalFile, const Box& lit, const char* litFile) {
    Pair pair;
    pair.normal = Sprite(normal, normalFile);
    pair.lit = Sprite(lit, litFile);
    return pair;
}

void Show(int id) { Overlay()->ShowSprite(id); }
void Hide(int id) { Overlay()->HideSprite(id); }

}  // namespace

MenuManager::MenuManager() = default;
MenuManager::~MenuManager() = default;

void MenuManager::BuildMenu() {
    int width = 0;
    int height = 0;
    GetRenderer()->GetSize(width, height);
    font = std::make_unique<Font>("Arial", width * 18 / 800, 1);
    font->CreateDeviceObjects(static_cast<VorelDXRenderer*>(GetRenderer())->GetDevice());
    font->RestoreDeviceObjects();
    fontReleased = false;

    picture = Sprite(PictureBox, "Data\\intro1.jpg");
    panel = Sprite(PanelBox, "Data\\menuback1.png");
    struct MainButtonFiles {
        int row;
        const char* normal;
        const char* lit;
    };
    const MainButtonFiles buttons[] = {
        {StartRow, "Data\\menu-start.bmp", "Data\\menu-start2.bmp"},
        {OptionsRow, "Data\\menu-options.bmp", "Data\\menu-options2.bmp"},
        {HighScoresRow, "Data\\menu-high.bmp", "Data\\menu-high2.png"},
        {HowToPlayRow, "Data\\menu-how.bmp", "Data\\menu-how2.bmp"},
        {QuitRow, "Data\\menu-quit.bmp", "Data\\menu-quit2.bmp"},
    };
    for (const MainButtonFiles& button : buttons)
        mainItems[button.row] =
            SpritePair(MainButtonBox(button.row), button.normal, MainButtonLitBox(button.row), button.lit);
    logo = Sprite(LogoBox, "Data\\logo1.png");
    mainItems[MakerLinkRow] =
        SpritePair(MakerLinkBox, "Data\\menu-quillbrook.bmp", MakerLinkLitBox, "Data\\menu-quillbrook2.bmp");

    soundCaption = Sprite(SoundCaptionBox, "Data\\menu-sound.bmp");
    musicCaption = Sprite(MusicCaptionBox, "Data\\menu-music.bmp");
    optionsBack =
        SpritePair(OptionsBackPlace.normal, "Data\\menu-back.bmp", OptionsBackPlace.lit, "Data\\menu-back2.bmp");
    soundMin = Sprite(VolumeMinBox(SoundRow), "Data\\menu-min.bmp");
    soundMax = Sprite(VolumeMaxBox(SoundRow), "Data\\menu-max.bmp");
    musicMin = Sprite(VolumeMinBox(MusicRow), "Data\\menu-min.bmp");
    musicMax = Sprite(VolumeMaxBox(MusicRow), "Data\\menu-max.bmp");
    for (int i = 0; i < Pips; ++i) {
        soundPipsOn[i] = Sprite(VolumeTargetBox(SoundRow, i + 1), "Data\\menu-one.bmp");
        soundPipsOff[i] = Sprite(VolumeTargetBox(SoundRow, i + 1), "Data\\menu-one2.bmp");
    }
    for (int i = 0; i < Pips; ++i) {
        musicPipsOn[i] = Sprite(VolumeTargetBox(MusicRow, i + 1), "Data\\menu-one.bmp");
        musicPipsOff[i] = Sprite(VolumeTargetBox(MusicRow, i + 1), "Data\\menu-one2.bmp");
    }
    scoresTitle = Sprite(ScoresTitleBox, "Data\\menu-high.bmp");
    scoresBack = SpritePair(ScoresBackPlace.normal, "Data\\menu-back.bmp", ScoresBackPlace.lit, "Data\\menu-back2.bmp");
    namePanel = Sprite(NamePanelBox, "Data\\black.bmp");
    if (SceneObject* sprite = Overlay()->GetSprite(namePanel)) sprite->SetColour(NamePanelColour);

    struct HelpFile {
        const char* file;
        Box box;
    };
    const HelpFile help[HelpPictures] = {
        {"Data\\clickleft.bmp", {0.42f, 0.1f, 0.67f, 0.35f}},   {"Data\\clickright.bmp", {0.72f, 0.05f, 0.97f, 0.28f}},
        {"Data\\help1.bmp", {0.35f, 0.32f, 0.75f, 0.43f}},      {"Data\\help2.bmp", {0.6f, 0.0f, 0.99f, 0.11f}},
        {"Data\\help3-1.bmp", {0.33f, 0.45f, 0.68f, 0.65f}},    {"Data\\help3-2.bmp", {0.68f, 0.45f, 1.03f, 0.65f}},
        {"Data\\powerups.png", {0.7f, 0.7f, 0.9f, 0.95f}},      {"Data\\powerupshelp.png", {0.6f, 0.8f, 0.99f, 0.86f}},
    };
    for (int i = 0; i < HelpPictures; ++i) helpPictures[i] = Sprite(help[i].box, help[i].file);

    difficultyCaption = Sprite(DifficultyCaptionBox, "Data\\menu-difficulty.bmp");
    for (int d = 0; d < Difficulties; ++d) {
        char file[32];
        std::snprintf(file, sizeof file, "Data\\menu-diff%d.bmp", d);
        difficultyPictures[d] = Sprite(DifficultyPictureBox, file);
    }
    newGameBack =
        SpritePair(NewGameBackPlace.normal, "Data\\menu-back.bmp", NewGameBackPlace.lit, "Data\\menu-back2.bmp");
    newGameStart =
        SpritePair(NewGameStartPlace.normal, "Data\\menu-start.bmp", NewGameStartPlace.lit, "Data\\menu-start2.bmp");
    difficultyLeft =
        SpritePair(DifficultyLeftBox, "Data\\menu-diffleft.bmp", DifficultyLeftBox, "Data\\menu-diffleft2.bmp");
    difficultyRight =
        SpritePair(DifficultyRightBox, "Data\\menu-diffright.bmp", DifficultyRightBox, "Data\\menu-diffright2.bmp");
    levelLeft = SpritePair(LevelLeftBox, "Data\\menu-diffleft.bmp", LevelLeftBox, "Data\\menu-diffleft2.bmp");
    levelRight = SpritePair(LevelRightBox, "Data\\menu-diffright.bmp", LevelRightBox, "Data\\menu-diffright2.bmp");

    for (int row : MainButtonRows) {
        for (int id : {mainItems[row].normal, mainItems[row].lit})
            if (SceneObject* sprite = Overlay()->GetSprite(id)) sprite->Translate(Vector3(MainButtonShift, 0.0f, 0.0f));
    }

    HideAll();
    for (int row : MainItemRows) Show(mainItems[row].normal);
    Show(picture);
    Show(panel);
    Show(logo);
    page = MainPage;
    highlighted = NoItem;
    clickSound = GetSoundManager()->LoadSound("Sounds\\menu1.wav", false);
}

void MenuManager::HideAll() {
    for (int id : {picture, panel, logo, soundCaption, musicCaption, soundMin, soundMax, musicMin, musicMax,
                   scoresTitle, namePanel, difficultyCaption})
        Hide(id);
    for (const Pair& pair : mainItems) HidePair(pair);
    for (const Pair* pair : {&optionsBack, &scoresBack, &newGameBack, &newGameStart, &difficultyLeft,
                             &difficultyRight, &levelLeft, &levelRight})
        HidePair(*pair);
    for (int i = 0; i < Pips; ++i) {
        Hide(soundPipsOn[i]);
        Hide(soundPipsOff[i]);
        Hide(musicPipsOn[i]);
        Hide(musicPipsOff[i]);
    }
    for (int id : helpPictures) Hide(id);
    for (int id : difficultyPictures) Hide(id);
    helpShown = false;
    levelDisplay.reset();
}

void MenuManager::ShowMainMenu() {
    page = MainPage;
    highlighted = NoItem;
    HideHelpGroup();
    helpTimer = 0.0f;
    for (int row : MainItemRows) {
        Show(mainItems[row].normal);
        Hide(mainItems[row].lit);
    }
    Show(panel);
    Show(picture);
    Show(logo);
    GetSoundManager()->PlayMusic("Sounds\\music1.wav");
}

void MenuManager::ShowPair(const Pair& pair, bool lit) {
    Show(pair.normal);
    if (lit) Show(pair.lit);
    else Hide(pair.lit);
}

void MenuManager::HidePair(const Pair& pair) {
    Hide(pair.normal);
    Hide(pair.lit);
}

void MenuManager::HideMainItems() {
    for (const Pair& pair : mainItems) HidePair(pair);
}

void MenuManager::HideOptionsGroup() {
    for (int id : {soundCaption, musicCaption, soundMin, soundMax, musicMin, musicMax}) Hide(id);
    HidePair(optionsBack);
    for (int i = 0; i < Pips; ++i) {
        Hide(soundPipsOn[i]);
        Hide(soundPipsOff[i]);
        Hide(musicPipsOn[i]);
        Hide(musicPipsOff[i]);
    }
}

void MenuManager::HideScoresGroup() {
    Hide(scoresTitle);
    HidePair(scoresBack);
}

void MenuManager::HideHelpGroup() {
    for (int id : helpPictures) Hide(id);
    helpShown = false;
}

void MenuManager::HideNewGameGroup() {
    Hide(difficultyCaption);
    for (int id : difficultyPictures) Hide(id);
    for (const Pair* pair : {&newGameBack, &newGameStart, &difficultyLeft, &difficultyRight, &levelLeft, &levelRight})
        HidePair(*pair);
    levelDisplay.reset();
}

void MenuManager::GoToPage(MenuPage p) {
    page = p;
    highlighted = NoItem;
    Settings* settings = GetSettings();
    switch (p) {
        case MainPage:
            Highlight(NoItem);
            break;
        case OptionsPage:
            HideMainItems();
            Show(soundCaption);
            Show(musicCaption);
            ShowPair(optionsBack, false);
            for (int id : {soundMin, soundMax, musicMin, musicMax}) Show(id);
            ShowPips();
            break;
        case HighScoresPage:
            HideMainItems();
            Show(scoresTitle);
            ShowPair(scoresBack, false);
            break;
        case NewGamePage:
            HideMainItems();
            HideNewGameGroup();
            Show(difficultyCaption);
            ShowPair(newGameBack, false);
            ShowPair(newGameStart, false);
            Show(difficultyPictures[std::clamp(settings->Difficulty(), 0, Difficulties - 1)]);
            for (const Pair* pair : {&difficultyLeft, &difficultyRight, &levelLeft, &levelRight})
                ShowPair(*pair, false);
            repeatRate = RepeatRateAtRest;
            repeatAccumulator = 0.0f;
            selectedLevel = settings->LastStartLevel();
            RebuildLevelDisplay();
            break;
    }
}

void MenuManager::Highlight(int row) {
    HideOptionsGroup();
    HideScoresGroup();
    HideHelpGroup();
    HideNewGameGroup();
    for (int itemRow : MainItemRows) ShowPair(mainItems[itemRow], false);
    if (std::find(std::begin(MainItemRows), std::end(MainItemRows), row) == std::end(MainItemRows)) return;
    Hide(mainItems[row].normal);
    Show(mainItems[row].lit);
    if (row == HowToPlayRow) {
        for (int id : helpPictures) Show(id);
        helpShown = true;
    }
}

void MenuManager::ShowPips() {
    Settings* settings = GetSettings();
    for (int i = 0; i < Pips; ++i) {
        bool soundOn = i < settings->SoundVolume() / VolumeStepsPerPip;
        bool musicOn = i < settings->MusicVolume() / VolumeStepsPerPip;
        if (soundOn) { Show(soundPipsOn[i]); Hide(soundPipsOff[i]); }
        else { Hide(soundPipsOn[i]); Show(soundPipsOff[i]); }
        if (musicOn) { Show(musicPipsOn[i]); Hide(musicPipsOff[i]); }
        else { Hide(musicPipsOn[i]); Show(musicPipsOff[i]); }
    }
}

void MenuManager::PlayClick() { GetSoundManager()->PlaySound(clickSound, 1.0f); }

void MenuManager::RebuildLevelDisplay() {
    levelDisplay.reset();
    const Box& digit = selectedLevel > 9 ? TwoDigitLevelBox : OneDigitLevelBox;
    levelDisplay = std::make_unique<NumberDisplay>(selectedLevel, digit.x1, digit.y1, digit.x2, digit.y2, false);
}

void MenuManager::UpdateBackItem(const Pair& back, const Box& hitBox, float x, float y, bool left) {
    Show(back.normal);
    int item = NoItem;
    if (hitBox.Contains(x, y)) {
        Show(back.lit);
        if (left) ActivateItem(BackItem);
        item = BackItem;
    } else {
        Hide(back.lit);
    }
    if (item != highlighted) PlayClick();
    highlighted = item;
}

void MenuManager::UpdateMenu(float dt) {
    float x = 0.0f;
    float y = 0.0f;
    int leftButton = 0;
    int rightButton = 0;
    GetGameManager()->GetMouse(x, y, leftButton, rightButton);
    bool left = leftButton != 0;
    if (!left) clickTimer += dt;

    if (page == MainPage) {
        int previous = highlighted;
        int hit = NoItem;
        Highlight(NoItem);
        // The empty row is hit-tested too: it lights nothing, but a press
        // there still counts as an activation (click sound, gate closed).
        for (int row = 0; row < MainRows; ++row) {
            if (!MainRowHitBox(row).Contains(x, y)) continue;
            Highlight(row);
            if (left) ActivateItem(row);
            if (row != previous) {
                helpTimer = 0.0f;
                PlayClick();
            }
            hit = row;
            break;
        }
        highlighted = hit != NoItem ? hit : NoMainRowHit;
        if (helpShown) {
            helpTimer += dt;
            int alpha = std::min(255, std::max(0, int(helpTimer * HelpFadeRate)));
            uint32_t colour = (uint32_t(alpha) << 24) + 0xFFFFFFu;
            for (int id : helpPictures)
                if (SceneObject* sprite = Overlay()->GetSprite(id)) sprite->SetColour(colour);
        }
        return;
    }

    if (page == OptionsPage) {
        UpdateBackItem(optionsBack, OptionsBackPlace.hit, x, y, left);
        if (left && page == OptionsPage) {
            for (int k = 0; k < VolumeTargets; ++k) {
                if (VolumeTargetBox(SoundRow, k).Contains(x, y)) ActivateItem(SoundTargetItem(k));
                if (VolumeTargetBox(MusicRow, k).Contains(x, y)) ActivateItem(MusicTargetItem(k));
            }
        }
        return;
    }

    if (page == HighScoresPage) {
        UpdateBackItem(scoresBack, ScoresBackPlace.hit, x, y, left);
        return;
    }

    if (page != NewGamePage) return;
    int item = NoItem;
    auto litWhile = [](const Pair& pair, bool hit) { hit ? Show(pair.lit) : Hide(pair.lit); };

    bool backHit = NewGameBackPlace.hit.Contains(x, y);
    litWhile(newGameBack, backHit);
    if (backHit) {
        item = BackItem;
        if (left) ActivateItem(BackItem);
    }
    if (page != NewGamePage) return;

    bool startHit = NewGameStartPlace.hit.Contains(x, y);
    litWhile(newGameStart, startHit);
    if (startHit) {
        item = NewGameStartItem;
        if (left) ActivateItem(NewGameStartItem);
    }
    if (page != NewGamePage) return;

    Settings* settings = GetSettings();
    for (int direction : {-1, 1}) {
        const Pair& arrow = direction < 0 ? difficultyLeft : difficultyRight;
        bool hit = (direction < 0 ? DifficultyLeftBox : DifficultyRightBox).Contains(x, y);
        litWhile(arrow, hit);
        if (!hit || !left || clickTimer <= DifficultyGate) continue;
        clickTimer = 0.0f;
        int difficulty = std::clamp(settings->Difficulty(), 0, Difficulties - 1);
        Hide(difficultyPictures[difficulty]);
        difficulty += direction;
        if (difficulty < 0) difficulty = Difficulties - 1;
        if (difficulty > Difficulties - 1) difficulty = 0;
        settings->SetDifficulty(difficulty);
        settings->Save();
        Show(difficultyPictures[difficulty]);
        PlayClick();
    }

    for (int arrowItem : {LevelDownItem, LevelUpItem}) {
        const Pair& arrow = arrowItem == LevelDownItem ? levelLeft : levelRight;
        bool hit = (arrowItem == LevelDownItem ? LevelLeftBox : LevelRightBox).Contains(x, y);
        litWhile(arrow, hit);
        if (!hit) continue;
        item = arrowItem;
        repeatAccumulator += dt;
        repeatRate += dt;
        if (left) {
            clickTimer = 1.0f;  // past the gate: the repeat paces the steps
            ActivateItem(arrowItem);
        } else {
            repeatRate = RepeatRateAtRest;
            repeatAccumulator = RepeatPrimed;
        }
    }

    if (item != highlighted) PlayClick();
    highlighted = item;
}

void MenuManager::ActivateItem(int item) {
    if (clickTimer < ActivationGate) return;
    clickTimer = 0.0f;
    bool volumeTarget = page == OptionsPage && IsVolumeTarget(item);
    bool levelArrow = page == NewGamePage && (item == LevelDownItem || item == LevelUpItem);
    if (!volumeTarget && !levelArrow) PlayClick();

    Settings* settings = GetSettings();
    if (levelArrow) {
        while (repeatAccumulator >= RepeatStep / repeatRate) {
            repeatAccumulator -= RepeatStep / repeatRate;
            int before = selectedLevel;
            selectedLevel += item == LevelDownItem ? -1 : 1;
            selectedLevel = std::clamp(selectedLevel, 1, std::max(1, settings->HighestLevel()));
            settings->SetLastStartLevel(selectedLevel);
            RebuildLevelDisplay();
            if (selectedLevel != before) PlayClick();
        }
        return;
    }

    switch (page) {
        case MainPage:
            if (item == StartRow) GoToPage(NewGamePage);
            else if (item == OptionsRow) GoToPage(OptionsPage);
            else if (item == HighScoresRow) GoToPage(HighScoresPage);
            else if (item == QuitRow) GetGameManager()->Quit();
            else if (item == MakerLinkRow) {
                platform::OpenUrl(MakerWebPage);
                GetGameManager()->Quit();
            }
            break;
        case OptionsPage:
            if (item == BackItem) {
                settings->Save();
                GoToPage(MainPage);
            } else if (IsVolumeTarget(item)) {
                if (IsSoundTarget(item)) settings->SetSoundVolume(VolumeStepsPerPip * -item);
                else settings->SetMusicVolume(VolumeStepsPerPip * (-item - VolumeTargets));
                GetSoundManager()->SetEffectsVolume(VolumeFromSetting(settings->SoundVolume()));
                GetSoundManager()->SetMusicVolume(VolumeFromSetting(settings->MusicVolume()));
                ShowPips();
                PlayClick();
            }
            break;
        case HighScoresPage:
            if (item == BackItem) GoToPage(MainPage);
            break;
        case NewGamePage:
            if (item == NewGameStartItem) {
                GetGameManager()->StartNewGame();
                levelDisplay.reset();
                page = MainPage;  // the pictures stay until the game manager hides them
            } else if (item == BackItem) {
                settings->Save();
                GoToPage(MainPage);
            }
            break;
    }
}

void MenuManager::HandleEscape() {
    if (clickTimer < EscapeGate || !GetInputManager()->IsKeyDown(KeyIndex::Escape)) return;
    if (page == MainPage) {
        GetGameManager()->Quit();
    } else {
        GoToPage(MainPage);
        clickTimer = 0.0f;
    }
}

void MenuManager::ShowNameEntry(bool open) {
    nameEntryOpen = open;
    if (open) Show(namePanel);
    else Hide(namePanel);
}

void MenuManager::ReleaseFont() {
    if (font) font->InvalidateDeviceObjects();
    fontReleased = true;
}

void MenuManager::DrawOutlinedText(float x, float y, unsigned colour, const char* text) {
    int width = 0;
    int height = 0;
    GetRenderer()->GetSize(width, height);
    float px = x * float(width);
    float py = y * float(height);
    float d = float(height) / 300.0f;
    uint32_t outline = colour & 0xFF000000u;
    const float corners[4][2] = {{-d, -d}, {d, d}, {d, -d}, {-d, d}};
    for (const auto& corner : corners) font->DrawText(px + corner[0], py + corner[1], outline, text, 4, 1.0f);
    font->DrawText(px + 2.0f * d, py + 2.0f * d, 0x32000000u, text, 4, 1.0f);
    // A device reset behind the menu's back (the window was minimised) leaves
    // the font without its vertex buffer; it is re-created before the next text.
    if (platform::Failed(font->DrawText(px, py, colour, text, 4, 1.0f))) ReleaseFont();
}

void MenuManager::DrawMenuText() {
    if (!font) return;
    if (fontReleased) {
        font->RestoreDeviceObjects();
        fontReleased = false;
    }
    Settings* settings = GetSettings();
    if (page == HighScoresPage) {
        for (int i = 0; i < Settings::HighScoreCount; ++i) {
            float y = 0.43f + 0.07f * float(i);
            char score[16];
            std::snprintf(score, sizeof score, "%d", settings->HighScore(i));
            DrawOutlinedText(0.015f, y, ScoreTextColour, settings->HighScoreName(i));
            DrawOutlinedText(0.2f, y, ScoreTextColour, score);
        }
    }
    if (nameEntryOpen) {
        char line[96];
        std::snprintf(line, sizeof line, "You made a high score of: %d points.", GetGameManager()->Score());
        DrawOutlinedText(0.2f, 0.38f, NameEntryTextColour, "Well done.");
        DrawOutlinedText(0.2f, 0.47f, NameEntryTextColour, line);
        DrawOutlinedText(0.2f, 0.56f, NameEntryTextColour, "Enter your name:");
        DrawOutlinedText(0.5f, 0.56f, NameEntryTextColour, GetGameManager()->PlayerName());
    }
    // The caption stands just above the level number's digit box (which
    // starts at 0.47), so the word never covers a digit.
    if (page == NewGamePage) DrawOutlinedText(0.11f, 0.435f, ScoreTextColour, "Level");
}

MenuManager* GetMenuManager() {
    // Never destroyed: other singletons still hold sprites and sounds of it
    // while the process ends.
    static MenuManager* menu = new MenuManager;
    return menu;
}
