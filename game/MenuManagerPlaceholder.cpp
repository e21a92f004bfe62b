// Stand-in until the menu lands.
#include "game/MenuManager.h"

void MenuManager::ReleaseFont() {}
MenuManager* GetMenuManager() {
    static MenuManager menu;
    return &menu;
}
