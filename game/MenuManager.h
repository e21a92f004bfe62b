// MenuManager: the front-end menu pages and the high-score name entry.
//
// Contract (the shell's share): ReleaseFont() gives up the menu font's device
// objects; they are re-created before the menu's next text.
#pragma once

class MenuManager {
public:
    void ReleaseFont();
};

MenuManager* GetMenuManager();
