// Configuration values of the game that are not settings of the player.
#pragma once

// The game's page on the maker's web site, opened by the menu's maker link.
constexpr const char* kMakerWebPage = "https://quillbrook.example/hollowmarch/";
