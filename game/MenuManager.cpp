#include "game/MenuManager.h"

#include <algorithm>
#include <cstdio>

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

constexpr int KeyIndexEscape = 46;
constexpr uint32_t ScoreTextColour = 0xFFE6E6E6;
constexpr uint32_t NameEntryTextColour = 0xFFEBEBEB;

OverlayManager* Overlay() { return GetGameManager()->Overlay(); }

int Sprite(float x1, float y1, float x2, float y2, const char* file) {
    return Overlay()->CreateSprite(x1, y1, x2, y2, file);
}

void Show(int id) { Overlay()->ShowSprite(id); }
void Hide(int id) { Overlay()->HideSprite(id); }

bool Inside(float x, float y, float x1, float x2, float y1, float y2) { return x1 < x && x < x2 && y1 < y && y < y2; }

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

    picture = Sprite(0.25f, 0.0f, 1.01f, 1.0f, "Data\\intro1.jpg");
    panel = Sprite(-0.01f, -0.01f, 0.46f, 1.1f, "Data\\menuback1.png");
    struct MainItemFiles {
        int row;
        const char* normal;
        const char* lit;
    };
    const MainItemFiles items[] = {
        {0, "Data\\menu-start.bmp", "Data\\menu-start2.bmp"},
        {1, "Data\\menu-options.bmp", "Data\\menu-options2.bmp"},
        {2, "Data\\menu-high.bmp", "Data\\menu-high2.png"},
        {3, "Data\\menu-how.bmp", "Data\\menu-how2.bmp"},
        {5, "Data\\menu-quit.bmp", "Data\\menu-quit2.bmp"},
    };
    for (const MainItemFiles& item : items) {
        float top = 0.3f + 0.1f * float(item.row);
        mainItems[item.row].normal = Sprite(0.0f, top, 0.29f, top + 0.1f, item.normal);
        mainItems[item.row].lit = Sprite(-0.01f, top - 0.005f, 0.3f, top + 0.105f, item.lit);
    }
    logo = Sprite(0.0f, 0.0f, 0.36f, 0.25f, "Data\\logo1.png");
    mainItems[6].normal = Sprite(0.01f, 0.91f, 0.26f, 0.97f, "Data\\menu-quillbrook.bmp");
    mainItems[6].lit = Sprite(0.0f, 0.905f, 0.27f, 0.975f, "Data\\menu-quillbrook2.bmp");

    soundCaption = Sprite(0.01f, 0.3f, 0.3f, 0.4f, "Data\\menu-sound.bmp");
    musicCaption = Sprite(0.01f, 0.5f, 0.3f, 0.6f, "Data\\menu-music.bmp");
    optionsBack.normal = Sprite(0.09f, 0.72f, 0.25f, 0.82f, "Data\\menu-back.bmp");
    optionsBack.lit = Sprite(0.08f, 0.715f, 0.26f, 0.825f, "Data\\menu-back2.bmp");
    soundMin = Sprite(0.01f, 0.42f, 0.08f, 0.48f, "Data\\menu-min.bmp");
    soundMax = Sprite(0.21f, 0.42f, 0.28f, 0.48f, "Data\\menu-max.bmp");
    musicMin = Sprite(0.01f, 0.62f, 0.08f, 0.68f, "Data\\menu-min.bmp");
    musicMax = Sprite(0.21f, 0.62f, 0.28f, 0.68f, "Data\\menu-max.bmp");
    for (int i = 0; i < 5; ++i) {
        float x1 = 0.08f + 0.025f * float(i);
        soundPipsOn[i] = Sprite(x1, 0.42f, x1 + 0.025f, 0.48f, "Data\\menu-one.bmp");
        soundPipsOff[i] = Sprite(x1, 0.42f, x1 + 0.025f, 0.48f, "Data\\menu-one2.bmp");
    }
    for (int i = 0; i < 5; ++i) {
        float x1 = 0.08f + 0.025f * float(i);
        musicPipsOn[i] = Sprite(x1, 0.62f, x1 + 0.025f, 0.68f, "Data\\menu-one.bmp");
        musicPipsOff[i] = Sprite(x1, 0.62f, x1 + 0.025f, 0.68f, "Data\\menu-one2.bmp");
    }
    scoresTitle = Sprite(0.0f, 0.3f, 0.29f, 0.4f, "Data\\menu-high.bmp");
    scoresBack.normal = Sprite(0.08f, 0.85f, 0.24f, 0.95f, "Data\\menu-back.bmp");
    scoresBack.lit = Sprite(0.07f, 0.845f, 0.25f, 0.955f, "Data\\menu-back2.bmp");
    namePanel = Sprite(0.1f, 0.25f, 0.9f, 0.75f, "Data\\black.bmp");
    if (SceneObject* sprite = Overlay()->GetSprite(namePanel)) sprite->SetColour(0x32FFFFFF);

    struct HelpFile {
        const char* file;
        float x1, y1, x2, y2;
    };
    const HelpFile help[HelpPictures] = {
        {"Data\\clickleft.bmp", 0.42f, 0.1f, 0.67f, 0.35f},     {"Data\\clickright.bmp", 0.72f, 0.05f, 0.97f, 0.28f},
        {"Data\\help1.bmp", 0.35f, 0.32f, 0.75f, 0.43f},        {"Data\\help2.bmp", 0.6f, 0.0f, 0.99f, 0.11f},
        {"Data\\help3-1.bmp", 0.33f, 0.45f, 0.68f, 0.65f},      {"Data\\help3-2.bmp", 0.68f, 0.45f, 1.03f, 0.65f},
        {"Data\\powerups.png", 0.7f, 0.7f, 0.9f, 0.95f},        {"Data\\powerupshelp.png", 0.6f, 0.8f, 0.99f, 0.86f},
    };
    for (int i = 0; i < HelpPictures; ++i)
        helpPictures[i] = Sprite(help[i].x1, help[i].y1, help[i].x2, help[i].y2, help[i].file);

    difficultyCaption = Sprite(0.0f, 0.65f, 0.29f, 0.75f, "Data\\menu-difficulty.bmp");
    for (int d = 0; d < 3; ++d) {
        char file[32];
        std::snprintf(file, sizeof file, "Data\\menu-diff%d.bmp", d);
        difficultyPictures[d] = Sprite(0.06f, 0.75f, 0.24f, 0.85f, file);
    }
    newGameBack.normal = Sprite(0.08f, 0.87f, 0.24f, 0.97f, "Data\\menu-back.bmp");
    newGameBack.lit = Sprite(0.07f, 0.865f, 0.25f, 0.975f, "Data\\menu-back2.bmp");
    newGameStart.normal = Sprite(0.02f, 0.3f, 0.31f, 0.4f, "Data\\menu-start.bmp");
    newGameStart.lit = Sprite(0.01f, 0.295f, 0.3f, 0.405f, "Data\\menu-start2.bmp");
    difficultyLeft.normal = Sprite(0.01f, 0.75f, 0.07f, 0.85f, "Data\\menu-diffleft.bmp");
    difficultyLeft.lit = Sprite(0.01f, 0.75f, 0.07f, 0.85f, "Data\\menu-diffleft2.bmp");
    difficultyRight.normal = Sprite(0.23f, 0.75f, 0.29f, 0.85f, "Data\\menu-diffright.bmp");
    difficultyRight.lit = Sprite(0.23f, 0.75f, 0.29f, 0.85f, "Data\\menu-diffright2.bmp");
    levelLeft.normal = Sprite(0.01f, 0.5f, 0.07f, 0.6f, "Data\\menu-diffleft.bmp");
    levelLeft.lit = Sprite(0.01f, 0.5f, 0.07f, 0.6f, "Data\\menu-diffleft2.bmp");
    levelRight.normal = Sprite(0.23f, 0.5f, 0.29f, 0.6f, "Data\\menu-diffright.bmp");
    levelRight.lit = Sprite(0.23f, 0.5f, 0.29f, 0.6f, "Data\\menu-diffright2.bmp");

    // The five main items (normal and lit) sit half a percent of the width
    // further right than their rectangles say.
    for (int row : {0, 1, 2, 3, 5}) {
        for (int id : {mainItems[row].normal, mainItems[row].lit})
            if (SceneObject* sprite = Overlay()->GetSprite(id)) sprite->Translate(Vector3(0.01f, 0.0f, 0.0f));
    }

    HideAll();
    for (int row : {0, 1, 2, 3, 5, 6}) Show(mainItems[row].normal);
    Show(picture);
    Show(panel);
    Show(logo);
    page = 0;
    highlighted = -1;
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
    for (int i = 0; i < 5; ++i) {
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
    page = 0;
    highlighted = -1;
    HideHelpGroup();
    helpTimer = 0.0f;
    for (int row : {0, 1, 2, 3, 5, 6}) {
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
    for (int i = 0; i < 5; ++i) {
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

void MenuManager::GoToPage(int p) {
    page = p;
    highlighted = -1;
    Settings* settings = GetSettings();
    switch (p) {
        case 0:
            Highlight(-1);
            break;
        case 1:
            HideMainItems();
            Show(soundCaption);
            Show(musicCaption);
            ShowPair(optionsBack, false);
            for (int id : {soundMin, soundMax, musicMin, musicMax}) Show(id);
            ShowPips();
            break;
        case 2:
            HideMainItems();
            Show(scoresTitle);
            ShowPair(scoresBack, false);
            break;
        case 3:
            HideMainItems();
            HideNewGameGroup();
            Show(difficultyCaption);
            ShowPair(newGameBack, false);
            ShowPair(newGameStart, false);
            Show(difficultyPictures[std::clamp(settings->Difficulty(), 0, 2)]);
            for (const Pair* pair : {&difficultyLeft, &difficultyRight, &levelLeft, &levelRight}) ShowPair(*pair, false);
            repeatRate = 0.5f;
            repeatAccumulator = 0.0f;
            selectedLevel = settings->LastStartLevel();
            RebuildLevelDisplay();
            break;
        default:
            break;
    }
}

void MenuManager::Highlight(int item) {
    HideOptionsGroup();
    HideScoresGroup();
    HideHelpGroup();
    HideNewGameGroup();
    for (int row : {0, 1, 2, 3, 5, 6}) ShowPair(mainItems[row], false);
    if (item < 0 || item > 6) return;
    if (item == 4) return;  // row 4 holds no item
    Hide(mainItems[item].normal);
    Show(mainItems[item].lit);
    if (item == 3) {
        for (int id : helpPictures) Show(id);
        helpShown = true;
    }
}

void MenuManager::ShowPips() {
    Settings* settings = GetSettings();
    for (int i = 0; i < 5; ++i) {
        bool soundOn = i < settings->SoundVolume() / 2;
        bool musicOn = i < settings->MusicVolume() / 2;
        if (soundOn) { Show(soundPipsOn[i]); Hide(soundPipsOff[i]); }
        else { Hide(soundPipsOn[i]); Show(soundPipsOff[i]); }
        if (musicOn) { Show(musicPipsOn[i]); Hide(musicPipsOff[i]); }
        else { Hide(musicPipsOn[i]); Show(musicPipsOff[i]); }
    }
}

void MenuManager::PlayClick() { GetSoundManager()->PlaySound(clickSound, 1.0f); }

void MenuManager::RebuildLevelDisplay() {
    levelDisplay.reset();
    if (selectedLevel > 9)
        levelDisplay = std::make_unique<NumberDisplay>(selectedLevel, 0.06f, 0.47f, 0.15f, 0.63f, false);
    else
        levelDisplay = std::make_unique<NumberDisplay>(selectedLevel, 0.105f, 0.47f, 0.195f, 0.63f, false);
}

void MenuManager::UpdateBackItem(const Pair& back, float x1, float x2, float y1, float y2, float x, float y,
                                 bool left) {
    Show(back.normal);
    int item = -1;
    if (Inside(x, y, x1, x2, y1, y2)) {
        Show(back.lit);
        if (left) ActivateItem(2);
        item = 2;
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

    if (page == 0) {
        int previous = highlighted;
        int hit = -1;
        Highlight(-1);
        for (int i = 0; i < MainRows; ++i) {
            if (!Inside(x, y, 0.01f, 0.3f, 0.3f + 0.1f * float(i), 0.4f + 0.1f * float(i))) continue;
            Highlight(i);
            if (left) ActivateItem(i);
            if (i != previous) {
                helpTimer = 0.0f;
                PlayClick();
            }
            hit = i;
            break;
        }
        highlighted = hit >= 0 ? hit : 7;
        if (helpShown) {
            helpTimer += dt;
            int alpha = std::min(255, std::max(0, int(helpTimer * 510.0f)));
            uint32_t colour = (uint32_t(alpha) << 24) + 0xFFFFFFu;
            for (int id : helpPictures)
                if (SceneObject* sprite = Overlay()->GetSprite(id)) sprite->SetColour(colour);
        }
        return;
    }

    if (page == 1) {
        UpdateBackItem(optionsBack, 0.09f, 0.23f, 0.715f, 0.825f, x, y, left);
        if (left && page == 1) {
            for (int k = 0; k < 6; ++k) {
                float x1 = 0.055f + 0.025f * float(k);
                float x2 = 0.08f + 0.025f * float(k);
                if (Inside(x, y, x1, x2, 0.42f, 0.48f)) ActivateItem(-k);
                if (Inside(x, y, x1, x2, 0.62f, 0.68f)) ActivateItem(-6 - k);
            }
        }
        return;
    }

    if (page == 2) {
        UpdateBackItem(scoresBack, 0.09f, 0.23f, 0.85f, 0.95f, x, y, left);
        return;
    }

    if (page != 3) return;
    int item = -1;
    auto litWhile = [](const Pair& pair, bool hit) { hit ? Show(pair.lit) : Hide(pair.lit); };

    bool backHit = Inside(x, y, 0.09f, 0.23f, 0.87f, 0.97f);
    litWhile(newGameBack, backHit);
    if (backHit) {
        item = 2;
        if (left) ActivateItem(2);
    }
    if (page != 3) return;

    bool startHit = Inside(x, y, 0.01f, 0.3f, 0.3f, 0.4f);
    litWhile(newGameStart, startHit);
    if (startHit) {
        item = 0;
        if (left) ActivateItem(0);
    }
    if (page != 3) return;

    Settings* settings = GetSettings();
    for (int direction : {-1, 1}) {
        const Pair& arrow = direction < 0 ? difficultyLeft : difficultyRight;
        bool hit = direction < 0 ? Inside(x, y, 0.01f, 0.07f, 0.75f, 0.85f) : Inside(x, y, 0.23f, 0.29f, 0.75f, 0.85f);
        litWhile(arrow, hit);
        if (!hit || !left || clickTimer <= 0.01f) continue;
        clickTimer = 0.0f;
        int difficulty = std::clamp(settings->Difficulty(), 0, 2);
        Hide(difficultyPictures[difficulty]);
        difficulty += direction;
        if (difficulty < 0) difficulty = 2;
        if (difficulty > 2) difficulty = 0;
        settings->SetDifficulty(difficulty);
        settings->Save();
        Show(difficultyPictures[difficulty]);
        PlayClick();
    }

    for (int arrowItem : {10, 11}) {
        const Pair& arrow = arrowItem == 10 ? levelLeft : levelRight;
        bool hit = arrowItem == 10 ? Inside(x, y, 0.01f, 0.07f, 0.5f, 0.6f) : Inside(x, y, 0.23f, 0.29f, 0.5f, 0.6f);
        litWhile(arrow, hit);
        if (!hit) continue;
        item = arrowItem;
        repeatAccumulator += dt;
        repeatRate += dt;
        if (left) {
            clickTimer = 1.0f;
            ActivateItem(arrowItem);
        } else {
            repeatRate = 0.5f;
            repeatAccumulator = 0.4f;
        }
    }

    if (item != highlighted) PlayClick();
    highlighted = item;
}

void MenuManager::ActivateItem(int item) {
    if (clickTimer < 0.3f) return;
    clickTimer = 0.0f;
    bool volumeTarget = page == 1 && item <= 0;
    bool levelArrow = page == 3 && (item == 10 || item == 11);
    if (!volumeTarget && !levelArrow) PlayClick();

    Settings* settings = GetSettings();
    if (levelArrow) {
        while (repeatAccumulator >= 0.2f / repeatRate) {
            repeatAccumulator -= 0.2f / repeatRate;
            int before = selectedLevel;
            selectedLevel += item == 10 ? -1 : 1;
            selectedLevel = std::clamp(selectedLevel, 1, std::max(1, settings->HighestLevel()));
            settings->SetLastStartLevel(selectedLevel);
            RebuildLevelDisplay();
            if (selectedLevel != before) PlayClick();
        }
        return;
    }

    switch (page) {
        case 0:
            if (item == 0) GoToPage(3);
            else if (item == 1) GoToPage(1);
            else if (item == 2) GoToPage(2);
            else if (item == 5) GetGameManager()->Quit();
            else if (item == 6) {
                platform::OpenUrl(MakerWebPage);
                GetGameManager()->Quit();
            }
            break;
        case 1:
            if (item == 2) {
                settings->Save();
                GoToPage(0);
            } else if (item <= 0) {
                if (item >= -5) settings->SetSoundVolume(-2 * item);
                else settings->SetMusicVolume(-2 * item - 12);
                GetSoundManager()->SetEffectsVolume(VolumeFromSetting(settings->SoundVolume()));
                GetSoundManager()->SetMusicVolume(VolumeFromSetting(settings->MusicVolume()));
                ShowPips();
                PlayClick();
            }
            break;
        case 2:
            if (item == 2) GoToPage(0);
            break;
        case 3:
            if (item == 0) {
                GetGameManager()->StartNewGame();
                levelDisplay.reset();
                page = 0;
            } else if (item == 2) {
                settings->Save();
                GoToPage(0);
            }
            break;
        default:
            break;
    }
}

void MenuManager::HandleEscape() {
    if (clickTimer < 0.5f || !GetInputManager()->IsKeyDown(KeyIndexEscape)) return;
    if (page == 0) {
        GetGameManager()->Quit();
    } else {
        GoToPage(0);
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
    if (page == 2) {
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
    if (page == 3) DrawOutlinedText(0.11f, 0.435f, ScoreTextColour, "Level");
}

MenuManager* GetMenuManager() {
    // Never destroyed: other singletons still hold sprites and sounds of it
    // while the process ends.
    static MenuManager* menu = new MenuManager;
    return menu;
}
