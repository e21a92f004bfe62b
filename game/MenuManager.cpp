/*
 * Builds the menu's sprites once, then shows, hides and recolours them according to the current
 * page. UpdateMenu reads the mouse, hit-tests the page's boxes and passes presses to ActivateItem,
 * which changes settings, starts or quits the game, or switches page through GoToPage. Moves
 * between pages run through the main page, whose Highlight call clears the groups of the other
 * pages. The members page, highlighted and clickTimer are shared by all these steps: clickTimer
 * grows only while the left button is up, so one held press does not activate twice. BuildMenu
 * must run before the sprites are used, and text is drawn separately by DrawMenuText.
 */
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

constexpr uint32_t kScoreTextColour = 0xFFE6E6E6;
constexpr uint32_t kNameEntryTextColour = 0xFFEBEBEB;

// How long, in seconds, the left button must have been up in total since
// the last activation before another one counts (the Escape key and the
// difficulty arrows have their own gates).
constexpr float kActivationGate = 0.3f;
// Compared with the same clickTimer as the mouse presses, so an activation also delays Escape.
constexpr float kEscapeGate = 0.5f;
constexpr float kDifficultyGate = 0.01f;
// Holding a level arrow steps every kRepeatStep / repeatRate seconds, and the
// rate grows by the time held. Hovering primes the accumulator so that the
// first press steps at once.
constexpr float kRepeatStep = 0.2f;
constexpr float kRepeatPrimed = 0.4f;
// Alpha per second of the how-to-play pictures: opaque within half a second.
constexpr float kHelpFadeRate = 510.0f;
// The five main buttons sit this far right of their rectangles, in the
// overlay's device units (-1 to 1 across the screen).
constexpr float kMainButtonShift = 0.01f;

// The rows that hold an item, and the five of them that are buttons (the
// maker link is not).
constexpr int kMainItemRows[] = {MenuManager::kStartRow,     MenuManager::kOptionsRow, MenuManager::kHighScoresRow,
                                MenuManager::kHowToPlayRow, MenuManager::kQuitRow,    MenuManager::kMakerLinkRow};
constexpr int kMainButtonRows[] = {MenuManager::kStartRow, MenuManager::kOptionsRow, MenuManager::kHighScoresRow,
                                  MenuManager::kHowToPlayRow, MenuManager::kQuitRow};

// Where an item's two pictures stand and where the pointer hits it.
struct ItemPlace {
    Box normal;
    Box lit;
    Box hit;
};

// Boxes are left, top, right, bottom in fractions of the screen, y downwards. The picture and the
// panel overlap between 0.25 and 0.46 and reach slightly past the screen's edges.
constexpr Box kPictureBox{0.25f, 0.0f, 1.01f, 1.0f};
constexpr Box kPanelBox{-0.01f, -0.01f, 0.46f, 1.1f};
constexpr Box kLogoBox{0.0f, 0.0f, 0.36f, 0.25f};

// Main page: row r spans 0.3 + 0.1 r to 0.4 + 0.1 r down the panel.
float MainRowTop(int row) { return 0.3f + 0.1f * float(row); }
// Row 2, for example, is hit from 0.5 to 0.6 down the screen. Rows touch each other, so UpdateMenu
// stops at the first one that contains the pointer.
Box MainRowHitBox(int row) { return {0.01f, 0.3f + 0.1f * float(row), 0.3f, 0.4f + 0.1f * float(row)}; }
Box MainButtonBox(int row) { return {0.0f, MainRowTop(row), 0.29f, MainRowTop(row) + 0.1f}; }
// The lit picture is 0.01 wider on each side and 0.005 taller at top and bottom than the normal
// one, so a button grows when the pointer is on it.
Box MainButtonLitBox(int row) { return {-0.01f, MainRowTop(row) - 0.005f, 0.3f, MainRowTop(row) + 0.105f}; }
// These boxes only place the pictures; the pointer is tested against the row's MainRowHitBox like
// the other main items.
constexpr Box kMakerLinkBox{0.01f, 0.91f, 0.26f, 0.97f};
constexpr Box kMakerLinkLitBox{0.0f, 0.905f, 0.27f, 0.975f};

// Options page.
constexpr Box kSoundCaptionBox{0.01f, 0.3f, 0.3f, 0.4f};
constexpr Box kMusicCaptionBox{0.01f, 0.5f, 0.3f, 0.6f};
constexpr ItemPlace kOptionsBackPlace{
    {0.09f, 0.72f, 0.25f, 0.82f}, {0.08f, 0.715f, 0.26f, 0.825f}, {0.09f, 0.715f, 0.23f, 0.825f}};
struct VolumeRow {
    float top, bottom;
};
constexpr VolumeRow kSoundRow{0.42f, 0.48f};
constexpr VolumeRow kMusicRow{0.62f, 0.68f};
Box VolumeMinBox(const VolumeRow& row) { return {0.01f, row.top, 0.08f, row.bottom}; }
Box VolumeMaxBox(const VolumeRow& row) { return {0.21f, row.top, 0.28f, row.bottom}; }
// A volume row has six targets: k = 0 is the right end of the min picture,
// k = 1..5 are the pips (pip i is target i + 1, and its picture fills the
// target's box). Target k sets the volume to kVolumeStepsPerPip * k; the max
// picture is no target.
constexpr int kVolumeTargets = 6;
constexpr int kVolumeStepsPerPip = 2;
// Target 0 spans 0.055 to 0.08, inside the min picture, and target 5 spans 0.18 to 0.205, just
// short of the max picture at 0.21.
Box VolumeTargetBox(const VolumeRow& row, int k) {
    return {0.055f + 0.025f * float(k), row.top, 0.08f + 0.025f * float(k), row.bottom};
}
// The targets' item values are <= 0, so they never meet the back item: -k
// on the sound row, -kVolumeTargets - k on the music row.
int SoundTargetItem(int k) { return -k; }
// With six targets per row, sound uses 0 to -5 and music -6 to -11. Music target 3 is item -9, and
// ActivateItem turns it back into 9 - 6 = 3. IsSoundTarget relies on this split.
int MusicTargetItem(int k) { return -kVolumeTargets - k; }
bool IsVolumeTarget(int item) { return item <= 0; }
bool IsSoundTarget(int item) { return item > -kVolumeTargets; }

// High-score page and name entry.
constexpr Box kScoresTitleBox{0.0f, 0.3f, 0.29f, 0.4f};
constexpr ItemPlace kScoresBackPlace{
    {0.08f, 0.85f, 0.24f, 0.95f}, {0.07f, 0.845f, 0.25f, 0.955f}, {0.09f, 0.85f, 0.23f, 0.95f}};
constexpr Box kNamePanelBox{0.1f, 0.25f, 0.9f, 0.75f};
// Alpha 0x32 is 50 of 255, so the panel only tints what lies behind it.
constexpr uint32_t kNamePanelColour = 0x32FFFFFF;

// New-game page. The arrows' pictures are their hit boxes.
constexpr Box kDifficultyCaptionBox{0.0f, 0.65f, 0.29f, 0.75f};
constexpr Box kDifficultyPictureBox{0.06f, 0.75f, 0.24f, 0.85f};
constexpr ItemPlace kNewGameBackPlace{
    {0.08f, 0.87f, 0.24f, 0.97f}, {0.07f, 0.865f, 0.25f, 0.975f}, {0.09f, 0.87f, 0.23f, 0.97f}};
constexpr ItemPlace kNewGameStartPlace{
    {0.02f, 0.3f, 0.31f, 0.4f}, {0.01f, 0.295f, 0.3f, 0.405f}, {0.01f, 0.3f, 0.3f, 0.4f}};
constexpr Box kDifficultyLeftBox{0.01f, 0.75f, 0.07f, 0.85f};
constexpr Box kDifficultyRightBox{0.23f, 0.75f, 0.29f, 0.85f};
constexpr Box kLevelLeftBox{0.01f, 0.5f, 0.07f, 0.6f};
constexpr Box kLevelRightBox{0.23f, 0.5f, 0.29f, 0.6f};
// One digit's box of the start level: two digits start further left.
constexpr Box kOneDigitLevelBox{0.105f, 0.47f, 0.195f, 0.63f};
// The start moves left by 0.045, half of one digit's width of 0.09. A single digit is centred on
// 0.15, midway between the two level arrows.
constexpr Box kTwoDigitLevelBox{0.06f, 0.47f, 0.15f, 0.63f};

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

// Makes no sprites, font or sound: those need the overlay, the renderer and the sound manager, and
// are left to BuildMenu.
MenuManager::MenuManager() = default;
MenuManager::~MenuManager() = default;

void MenuManager::BuildMenu() {
    int width = 0;
    int height = 0;
    GetRenderer()->GetSize(width, height);
    // Multiplying before dividing keeps the integer result useful: a width of 800 gives size 18
    // and 1024 gives 23.
    font = std::make_unique<Font>("Arial", width * 18 / 800, 1);
    // The cast needs the active renderer to be a VorelDXRenderer; there is no check.
    font->CreateDeviceObjects(static_cast<VorelDXRenderer*>(GetRenderer())->GetDevice());
    font->RestoreDeviceObjects();
    fontReleased = false;
    // The pictures are the overlay's and outlive a device (their textures
    // come back with the next one): a later build, on a new device, makes
    // only the font again, so the overlay does not fill with copies.
    if (picture != 0) return;

    picture = Sprite(kPictureBox, "Data\\intro1.jpg");
    panel = Sprite(kPanelBox, "Data\\menuback1.png");
    struct MainButtonFiles {
        int row;
        const char* normal;
        const char* lit;
    };
    const MainButtonFiles buttons[] = {
        {kStartRow, "Data\\menu-start.bmp", "Data\\menu-start2.bmp"},
        {kOptionsRow, "Data\\menu-options.bmp", "Data\\menu-options2.bmp"},
        {kHighScoresRow, "Data\\menu-high.bmp", "Data\\menu-high2.png"},
        {kHowToPlayRow, "Data\\menu-how.bmp", "Data\\menu-how2.bmp"},
        {kQuitRow, "Data\\menu-quit.bmp", "Data\\menu-quit2.bmp"},
    };
    for (const MainButtonFiles& button : buttons)
        mainItems[button.row] =
            SpritePair(MainButtonBox(button.row), button.normal, MainButtonLitBox(button.row), button.lit);
    logo = Sprite(kLogoBox, "Data\\logo1.png");
    mainItems[kMakerLinkRow] =
        SpritePair(kMakerLinkBox, "Data\\menu-quillbrook.bmp", kMakerLinkLitBox, "Data\\menu-quillbrook2.bmp");

    soundCaption = Sprite(kSoundCaptionBox, "Data\\menu-sound.bmp");
    musicCaption = Sprite(kMusicCaptionBox, "Data\\menu-music.bmp");
    optionsBack =
        SpritePair(kOptionsBackPlace.normal, "Data\\menu-back.bmp", kOptionsBackPlace.lit, "Data\\menu-back2.bmp");
    soundMin = Sprite(VolumeMinBox(kSoundRow), "Data\\menu-min.bmp");
    soundMax = Sprite(VolumeMaxBox(kSoundRow), "Data\\menu-max.bmp");
    musicMin = Sprite(VolumeMinBox(kMusicRow), "Data\\menu-min.bmp");
    musicMax = Sprite(VolumeMaxBox(kMusicRow), "Data\\menu-max.bmp");
    for (int i = 0; i < kPips; ++i) {
        soundPipsOn[i] = Sprite(VolumeTargetBox(kSoundRow, i + 1), "Data\\menu-one.bmp");
        soundPipsOff[i] = Sprite(VolumeTargetBox(kSoundRow, i + 1), "Data\\menu-one2.bmp");
    }
    for (int i = 0; i < kPips; ++i) {
        musicPipsOn[i] = Sprite(VolumeTargetBox(kMusicRow, i + 1), "Data\\menu-one.bmp");
        musicPipsOff[i] = Sprite(VolumeTargetBox(kMusicRow, i + 1), "Data\\menu-one2.bmp");
    }
    scoresTitle = Sprite(kScoresTitleBox, "Data\\menu-high.bmp");
    scoresBack = SpritePair(kScoresBackPlace.normal, "Data\\menu-back.bmp", kScoresBackPlace.lit, "Data\\menu-back2.bmp");
    namePanel = Sprite(kNamePanelBox, "Data\\black.bmp");
    if (SceneObject* sprite = Overlay()->GetSprite(namePanel)) sprite->SetColour(kNamePanelColour);

    struct HelpFile {
        const char* file;
        Box box;
    };
    const HelpFile help[kHelpPictures] = {
        {"Data\\clickleft.bmp", {0.42f, 0.1f, 0.67f, 0.35f}},   {"Data\\clickright.bmp", {0.72f, 0.05f, 0.97f, 0.28f}},
        {"Data\\help1.bmp", {0.35f, 0.32f, 0.75f, 0.43f}},      {"Data\\help2.bmp", {0.6f, 0.0f, 0.99f, 0.11f}},
        {"Data\\help3-1.bmp", {0.33f, 0.45f, 0.68f, 0.65f}},    {"Data\\help3-2.bmp", {0.68f, 0.45f, 1.03f, 0.65f}},
        {"Data\\powerups.png", {0.7f, 0.7f, 0.9f, 0.95f}},      {"Data\\powerupshelp.png", {0.6f, 0.8f, 0.99f, 0.86f}},
    };
    for (int i = 0; i < kHelpPictures; ++i) helpPictures[i] = Sprite(help[i].box, help[i].file);

    difficultyCaption = Sprite(kDifficultyCaptionBox, "Data\\menu-difficulty.bmp");
    // The index in the file name is the difficulty value itself, so difficultyPictures can be
    // indexed directly by the setting.
    for (int d = 0; d < kDifficulties; ++d) {
        char file[32];
        std::snprintf(file, sizeof file, "Data\\menu-diff%d.bmp", d);
        difficultyPictures[d] = Sprite(kDifficultyPictureBox, file);
    }
    newGameBack =
        SpritePair(kNewGameBackPlace.normal, "Data\\menu-back.bmp", kNewGameBackPlace.lit, "Data\\menu-back2.bmp");
    newGameStart =
        SpritePair(kNewGameStartPlace.normal, "Data\\menu-start.bmp", kNewGameStartPlace.lit, "Data\\menu-start2.bmp");
    difficultyLeft =
        SpritePair(kDifficultyLeftBox, "Data\\menu-diffleft.bmp", kDifficultyLeftBox, "Data\\menu-diffleft2.bmp");
    difficultyRight =
        SpritePair(kDifficultyRightBox, "Data\\menu-diffright.bmp", kDifficultyRightBox, "Data\\menu-diffright2.bmp");
    levelLeft = SpritePair(kLevelLeftBox, "Data\\menu-diffleft.bmp", kLevelLeftBox, "Data\\menu-diffleft2.bmp");
    levelRight = SpritePair(kLevelRightBox, "Data\\menu-diffright.bmp", kLevelRightBox, "Data\\menu-diffright2.bmp");

    for (int row : kMainButtonRows) {
        for (int id : {mainItems[row].normal, mainItems[row].lit})
            if (SceneObject* sprite = Overlay()->GetSprite(id)) sprite->Translate(Vector3(kMainButtonShift, 0.0f, 0.0f));
    }

    // Everything is hidden first, so that just the main page's own pictures are switched on below,
    // whatever state the new sprites start in.
    HideAll();
    for (int row : kMainItemRows) Show(mainItems[row].normal);
    Show(picture);
    Show(panel);
    Show(logo);
    page = kMainPage;
    highlighted = kNoItem;
    clickSound = GetSoundManager()->LoadSound("Sounds\\menu1.wav", false);
}

// Changes visibility only: page and highlighted keep their values. The level number is not a
// sprite id held here, so its display is destroyed instead and has to be rebuilt when the new-game
// page opens.
void MenuManager::HideAll() {
    for (int id : {picture, panel, logo, soundCaption, musicCaption, soundMin, soundMax, musicMin, musicMax,
                   scoresTitle, namePanel, difficultyCaption})
        Hide(id);
    for (const Pair& pair : mainItems) HidePair(pair);
    for (const Pair* pair : {&optionsBack, &scoresBack, &newGameBack, &newGameStart, &difficultyLeft,
                             &difficultyRight, &levelLeft, &levelRight})
        HidePair(*pair);
    for (int i = 0; i < kPips; ++i) {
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
    page = kMainPage;
    highlighted = kNoItem;
    HideHelpGroup();
    // The how-to-play pictures start their fade from zero again after the menu returns.
    helpTimer = 0.0f;
    for (int row : kMainItemRows) {
        Show(mainItems[row].normal);
        Hide(mainItems[row].lit);
    }
    Show(panel);
    Show(picture);
    Show(logo);
    GetSoundManager()->PlayMusic("Sounds\\music1.wav");
}

// The normal picture stays visible under the lit one. Main items differ: Highlight swaps the two
// pictures instead.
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
    for (int i = 0; i < kPips; ++i) {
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

// Shows the page's group and resets its state. The other pages clear only the main items, because
// Highlight, run each frame on the main page, has already hidden their groups.
void MenuManager::GoToPage(MenuPage p) {
    page = p;
    highlighted = kNoItem;
    Settings* settings = GetSettings();
    switch (p) {
        case kMainPage:
            // Does the whole switch back: it hides the option, score, help and new-game groups and
            // shows the normal main items.
            Highlight(kNoItem);
            break;
        case kOptionsPage:
            HideMainItems();
            Show(soundCaption);
            Show(musicCaption);
            ShowPair(optionsBack, false);
            for (int id : {soundMin, soundMax, musicMin, musicMax}) Show(id);
            ShowPips();
            break;
        case kHighScoresPage:
            HideMainItems();
            Show(scoresTitle);
            ShowPair(scoresBack, false);
            break;
        case kNewGamePage:
            HideMainItems();
            HideNewGameGroup();
            Show(difficultyCaption);
            ShowPair(newGameBack, false);
            ShowPair(newGameStart, false);
            // The setting is clamped before it is used as an index, so a value out of range still
            // picks an existing picture.
            Show(difficultyPictures[std::clamp(settings->Difficulty(), 0, kDifficulties - 1)]);
            for (const Pair* pair : {&difficultyLeft, &difficultyRight, &levelLeft, &levelRight})
                ShowPair(*pair, false);
            repeatRate = kRepeatRateAtRest;
            // Zero and not the primed value: a button still held from the previous page has to
            // stay on an arrow for a full repeat interval before the level changes.
            repeatAccumulator = 0.0f;
            selectedLevel = settings->LastStartLevel();
            RebuildLevelDisplay();
            break;
    }
}

// Redraws the main page from scratch with at most one lit item. It does not touch the member
// highlighted; UpdateMenu compares and stores that itself.
void MenuManager::Highlight(int row) {
    HideOptionsGroup();
    HideScoresGroup();
    HideHelpGroup();
    HideNewGameGroup();
    for (int itemRow : kMainItemRows) ShowPair(mainItems[itemRow], false);
    // kNoItem and the empty row end here, since neither has pictures to light.
    if (std::find(std::begin(kMainItemRows), std::end(kMainItemRows), row) == std::end(kMainItemRows)) return;
    Hide(mainItems[row].normal);
    Show(mainItems[row].lit);
    if (row == kHowToPlayRow) {
        for (int id : helpPictures) Show(id);
        helpShown = true;
    }
}

void MenuManager::ShowPips() {
    Settings* settings = GetSettings();
    for (int i = 0; i < kPips; ++i) {
        // Integer division turns the setting into a number of lit pips: a volume of 6 or 7 lights
        // the first three, 0 or 1 lights none.
        bool soundOn = i < settings->SoundVolume() / kVolumeStepsPerPip;
        bool musicOn = i < settings->MusicVolume() / kVolumeStepsPerPip;
        if (soundOn) { Show(soundPipsOn[i]); Hide(soundPipsOff[i]); }
        else { Hide(soundPipsOn[i]); Show(soundPipsOff[i]); }
        if (musicOn) { Show(musicPipsOn[i]); Hide(musicPipsOff[i]); }
        else { Hide(musicPipsOn[i]); Show(musicPipsOff[i]); }
    }
}

void MenuManager::PlayClick() { GetSoundManager()->PlaySound(clickSound, 1.0f); }

void MenuManager::RebuildLevelDisplay() {
    levelDisplay.reset();
    const Box& digit = selectedLevel > 9 ? kTwoDigitLevelBox : kOneDigitLevelBox;
    levelDisplay = std::make_unique<NumberDisplay>(selectedLevel, digit.x1, digit.y1, digit.x2, digit.y2, false);
}

// Shared by the options and high-score pages. A click sounds whenever the pointer enters or leaves
// the item, because highlighted holds what was under it in the last frame.
void MenuManager::UpdateBackItem(const Pair& back, const Box& hitBox, float x, float y, bool left) {
    Show(back.normal);
    int item = kNoItem;
    if (hitBox.Contains(x, y)) {
        // Must come before ActivateItem: going back hides this pair, and showing it afterwards
        // would leave the lit picture on the main page.
        Show(back.lit);
        if (left) ActivateItem(kBackItem);
        item = kBackItem;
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
    // Only time with the button up counts. A held button therefore leaves the timer where the last
    // activation put it, and the gates stay closed until it is released.
    if (!left) clickTimer += dt;

    if (page == kMainPage) {
        // Saved now because ActivateItem may go through GoToPage, which clears highlighted before
        // the comparison below.
        int previous = highlighted;
        int hit = kNoItem;
        // Clears helpShown too; it is set again below if the pointer is still on the how-to-play
        // row, so the fade only advances while it is.
        Highlight(kNoItem);
        // The empty row is hit-tested too: it lights nothing, but a press
        // there still counts as an activation (click sound, gate closed).
        for (int row = 0; row < kMainRows; ++row) {
            if (!MainRowHitBox(row).Contains(x, y)) continue;
            Highlight(row);
            if (left) ActivateItem(row);
            if (row != previous) {
                // A newly entered row restarts the fade; staying on the same row lets helpTimer
                // run on.
                helpTimer = 0.0f;
                PlayClick();
            }
            hit = row;
            break;
        }
        highlighted = hit != kNoItem ? hit : kNoMainRowHit;
        if (helpShown) {
            helpTimer += dt;
            // After 0.25 s this gives 127, and from 0.5 s on the result is held at 255 so that it
            // cannot overflow the alpha byte.
            int alpha = std::min(255, std::max(0, int(helpTimer * kHelpFadeRate)));
            uint32_t colour = (uint32_t(alpha) << 24) + 0xFFFFFFu;
            for (int id : helpPictures)
                if (SceneObject* sprite = Overlay()->GetSprite(id)) sprite->SetColour(colour);
        }
        return;
    }

    if (page == kOptionsPage) {
        UpdateBackItem(optionsBack, kOptionsBackPlace.hit, x, y, left);
        // The page is tested again because the back item may just have left it. If two targets
        // claim the same point, the activation gate lets only the first one through.
        if (left && page == kOptionsPage) {
            for (int k = 0; k < kVolumeTargets; ++k) {
                if (VolumeTargetBox(kSoundRow, k).Contains(x, y)) ActivateItem(SoundTargetItem(k));
                if (VolumeTargetBox(kMusicRow, k).Contains(x, y)) ActivateItem(MusicTargetItem(k));
            }
        }
        return;
    }

    if (page == kHighScoresPage) {
        UpdateBackItem(scoresBack, kScoresBackPlace.hit, x, y, left);
        return;
    }

    if (page != kNewGamePage) return;
    int item = kNoItem;
    auto litWhile = [](const Pair& pair, bool hit) { hit ? Show(pair.lit) : Hide(pair.lit); };

    bool backHit = kNewGameBackPlace.hit.Contains(x, y);
    litWhile(newGameBack, backHit);
    if (backHit) {
        item = kBackItem;
        if (left) ActivateItem(kBackItem);
    }
    // Going back has already hidden this page's group; carrying on would show start or arrow
    // pictures on top of the main page.
    if (page != kNewGamePage) return;

    bool startHit = kNewGameStartPlace.hit.Contains(x, y);
    litWhile(newGameStart, startHit);
    if (startHit) {
        item = kNewGameStartItem;
        if (left) ActivateItem(kNewGameStartItem);
    }
    // Starting a game sets page to the main page, so the arrows are not handled after the start
    // item has acted.
    if (page != kNewGamePage) return;

    Settings* settings = GetSettings();
    for (int direction : {-1, 1}) {
        const Pair& arrow = direction < 0 ? difficultyLeft : difficultyRight;
        bool hit = (direction < 0 ? kDifficultyLeftBox : kDifficultyRightBox).Contains(x, y);
        litWhile(arrow, hit);
        // The arrows bypass ActivateItem and its longer gate. Since clickTimer stands still while
        // the button is held, one press gives one step, yet quick separate clicks all count.
        if (!hit || !left || clickTimer <= kDifficultyGate) continue;
        clickTimer = 0.0f;
        int difficulty = std::clamp(settings->Difficulty(), 0, kDifficulties - 1);
        Hide(difficultyPictures[difficulty]);
        // The choice wraps round at both ends: one step left from 0 gives the last difficulty, one
        // step right from the last gives 0.
        difficulty += direction;
        if (difficulty < 0) difficulty = kDifficulties - 1;
        if (difficulty > kDifficulties - 1) difficulty = 0;
        settings->SetDifficulty(difficulty);
        settings->Save();
        Show(difficultyPictures[difficulty]);
        PlayClick();
    }

    for (int arrowItem : {kLevelDownItem, kLevelUpItem}) {
        const Pair& arrow = arrowItem == kLevelDownItem ? levelLeft : levelRight;
        bool hit = (arrowItem == kLevelDownItem ? kLevelLeftBox : kLevelRightBox).Contains(x, y);
        litWhile(arrow, hit);
        if (!hit) continue;
        item = arrowItem;
        // Both values grow only while the pointer is on an arrow, so the repeat speeds up during a
        // hold. At a rate of 2, one step takes 0.1 s.
        repeatAccumulator += dt;
        repeatRate += dt;
        if (left) {
            clickTimer = 1.0f;  // past the gate: the repeat paces the steps
            ActivateItem(arrowItem);
        } else {
            // Releasing the button over the arrow drops the speed gained and primes the next
            // press.
            repeatRate = kRepeatRateAtRest;
            repeatAccumulator = kRepeatPrimed;
        }
    }

    if (item != highlighted) PlayClick();
    highlighted = item;
}

// The one entry for pressed items other than the difficulty arrows. The meaning of item depends on
// page, since main rows, volume targets and page items share one number range.
void MenuManager::ActivateItem(int item) {
    if (clickTimer < kActivationGate) return;
    clickTimer = 0.0f;
    bool volumeTarget = page == kOptionsPage && IsVolumeTarget(item);
    bool levelArrow = page == kNewGamePage && (item == kLevelDownItem || item == kLevelUpItem);
    // Volume targets and level arrows play their own click further down; a level arrow does so
    // only when the level really changed.
    if (!volumeTarget && !levelArrow) PlayClick();

    Settings* settings = GetSettings();
    if (levelArrow) {
        // A long frame can owe several steps, and the remainder stays in the accumulator. The rate
        // is fixed within the loop, so each pass brings it nearer its end.
        while (repeatAccumulator >= kRepeatStep / repeatRate) {
            repeatAccumulator -= kRepeatStep / repeatRate;
            int before = selectedLevel;
            selectedLevel += item == kLevelDownItem ? -1 : 1;
            // std::clamp needs its lower bound not above its upper one; the inner max guarantees
            // that even when HighestLevel is below 1.
            selectedLevel = std::clamp(selectedLevel, 1, std::max(1, settings->HighestLevel()));
            settings->SetLastStartLevel(selectedLevel);
            RebuildLevelDisplay();
            if (selectedLevel != before) PlayClick();
        }
        return;
    }

    switch (page) {
        case kMainPage:
            if (item == kStartRow) GoToPage(kNewGamePage);
            else if (item == kOptionsRow) GoToPage(kOptionsPage);
            else if (item == kHighScoresRow) GoToPage(kHighScoresPage);
            else if (item == kQuitRow) GetGameManager()->Quit();
            else if (item == kMakerLinkRow) {
                // The maker link opens the page and then ends the game as the quit row does.
                platform::OpenUrl(kMakerWebPage);
                GetGameManager()->Quit();
            }
            break;
        case kOptionsPage:
            if (item == kBackItem) {
                // Volume changes take effect at once but are written out here, when the back item
                // is pressed.
                settings->Save();
                GoToPage(kMainPage);
            } else if (IsVolumeTarget(item)) {
                // Item -4 is sound target 4 and sets the volume to 8; item -11 is music target 5
                // and sets 10.
                if (IsSoundTarget(item)) settings->SetSoundVolume(kVolumeStepsPerPip * -item);
                else settings->SetMusicVolume(kVolumeStepsPerPip * (-item - kVolumeTargets));
                GetSoundManager()->SetEffectsVolume(VolumeFromSetting(settings->SoundVolume()));
                GetSoundManager()->SetMusicVolume(VolumeFromSetting(settings->MusicVolume()));
                ShowPips();
                // Played after the new effects volume has been handed to the sound manager.
                PlayClick();
            }
            break;
        case kHighScoresPage:
            if (item == kBackItem) GoToPage(kMainPage);
            break;
        case kNewGamePage:
            if (item == kNewGameStartItem) {
                GetGameManager()->StartNewGame();
                levelDisplay.reset();
                page = kMainPage;  // the pictures stay until the game manager hides them
            } else if (item == kBackItem) {
                settings->Save();
                GoToPage(kMainPage);
            }
            break;
    }
}

// On the main page Escape quits; on the other pages it leads back to the main page.
void MenuManager::HandleEscape() {
    if (clickTimer < kEscapeGate || !GetInputManager()->IsKeyDown(KeyIndex::kEscape)) return;
    if (page == kMainPage) {
        GetGameManager()->Quit();
    } else {
        GoToPage(kMainPage);
        // Without this reset the next call, with the key still down, would find the main page and
        // quit.
        clickTimer = 0.0f;
    }
}

void MenuManager::ShowNameEntry(bool open) {
    nameEntryOpen = open;
    if (open) Show(namePanel);
    else Hide(namePanel);
}

// Marks the font so that DrawMenuText restores its device objects before drawing again. The Font
// object itself is kept.
void MenuManager::ReleaseFont() {
    if (font) font->InvalidateDeviceObjects();
    fontReleased = true;
}

// Takes x and y as screen fractions. The text is drawn six times: four outline copies, a faint
// shadow, and last the coloured text, which has to lie on top.
void MenuManager::DrawOutlinedText(float x, float y, unsigned colour, const char* text) {
    int width = 0;
    int height = 0;
    GetRenderer()->GetSize(width, height);
    float px = x * float(width);
    float py = y * float(height);
    // The outline scales with the screen: 2 pixels at a height of 600, 4 at 1200.
    float d = float(height) / 300.0f;
    // Black with the text's own alpha, so outline and text are equally transparent.
    uint32_t outline = colour & 0xFF000000u;
    const float corners[4][2] = {{-d, -d}, {d, d}, {d, -d}, {-d, d}};
    for (const auto& corner : corners) font->DrawText(px + corner[0], py + corner[1], outline, text, 4, 1.0f);
    font->DrawText(px + 2.0f * d, py + 2.0f * d, 0x32000000u, text, 4, 1.0f);
    // A device reset behind the menu's back (the window was minimised) leaves
    // the font without its vertex buffer; it is re-created before the next text.
    if (platform::Failed(font->DrawText(px, py, colour, text, 4, 1.0f))) ReleaseFont();
}

void MenuManager::DrawMenuText() {
    // There is no font until BuildMenu has run; nothing is drawn before that.
    if (!font) return;
    if (fontReleased) {
        font->RestoreDeviceObjects();
        fontReleased = false;
    }
    Settings* settings = GetSettings();
    if (page == kHighScoresPage) {
        for (int i = 0; i < Settings::kHighScoreCount; ++i) {
            float y = 0.43f + 0.07f * float(i);
            char score[16];
            std::snprintf(score, sizeof score, "%d", settings->HighScore(i));
            DrawOutlinedText(0.015f, y, kScoreTextColour, settings->HighScoreName(i));
            DrawOutlinedText(0.2f, y, kScoreTextColour, score);
        }
    }
    // Name entry depends on its own flag and not on page, so its lines can be drawn whichever page
    // is current.
    if (nameEntryOpen) {
        char line[96];
        std::snprintf(line, sizeof line, "You made a high score of: %d points.", GetGameManager()->Score());
        DrawOutlinedText(0.2f, 0.38f, kNameEntryTextColour, "Well done.");
        DrawOutlinedText(0.2f, 0.47f, kNameEntryTextColour, line);
        DrawOutlinedText(0.2f, 0.56f, kNameEntryTextColour, "Enter your name:");
        DrawOutlinedText(0.5f, 0.56f, kNameEntryTextColour, GetGameManager()->PlayerName());
    }
    // The caption stands just above the level number's digit box (which
    // starts at 0.47), so the word never covers a digit.
    if (page == kNewGamePage) DrawOutlinedText(0.11f, 0.435f, kScoreTextColour, "Level");
}

MenuManager* GetMenuManager() {
    // Never destroyed: other singletons still hold sprites and sounds of it
    // while the process ends.
    static MenuManager* menu = new MenuManager;
    return menu;
}
