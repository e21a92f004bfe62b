// FilePath: the game's file names on a case-sensitive file system, and the
// folders those names lead to.
//
// Contract:
// - NativePath(name) turns '\' into '/'. When that path does not exist, each
//   component is looked up case-insensitively; a unique match is used. When
//   nothing matches (or the match is ambiguous) the translated name is
//   returned as it is, so creating a new file still works.
// - Absolute names are only translated. Relative names are relative to the
//   working directory, unless the game runs installed (GameFolders):
//   then names of the pack ("Data/...", "Sounds/...", "launch.dat") lead to
//   the player's own copy in the user folder when there is one, else to the
//   installed pack; every other name (data.cfg, the trace files) leads into
//   the user folder, and to "" (which never opens) when there is none. So
//   nothing is ever created in the installed pack.
// - SetUpGameFolders() decides once, at start-up, before any file is opened:
//   the game runs installed exactly when <its own folder>/../share/games/
//   hollowmarch holds a "Data" folder; the build tree's game folder never
//   does, so it keeps working from the working directory.
#pragma once

#include <string>

namespace platform {

std::string NativePath(const char* name);

struct GameFolders {
    bool installed = false;  // false: every relative name is in the working directory
    std::string pack;        // the read-only pack: Data, Sounds, launch.dat
    std::string user;        // the player's files; empty when no home folder is known
};

void SetGameFolders(const GameFolders& folders);
const GameFolders& CurrentGameFolders();

// The installed pack that belongs to an executable at `executable` (an
// absolute path): <its folder>/../share/games/hollowmarch, cleaned, when that
// holds a "Data" folder; empty otherwise.
std::string InstalledPackFor(const std::string& executable);
// The user folder by the XDG Base Directory rules: $XDG_DATA_HOME/hollowmarch,
// or $HOME/.local/share/hollowmarch when XDG_DATA_HOME is unset, empty or
// relative (the rules say to ignore a relative one). Empty when neither gives
// an absolute folder.
std::string UserDataFolder(const char* xdgDataHome, const char* home);
// Creates folder and its missing parents (0700, as the XDG rules ask) and
// checks that a file can be created in it. Empty when it can be used;
// otherwise why not, in a few words ("Permission denied").
std::string PrepareUserFolder(const std::string& folder);
// The player's pictures folder by the XDG user-dirs rules: XDG_PICTURES_DIR
// from the environment when it is absolute, else from the user-dirs.dirs
// text (the line XDG_PICTURES_DIR="$HOME/..." or an absolute path; a
// folder that is just $HOME does not count, as xdg-user-dirs means "unset"
// by it), else $HOME/Pictures. Empty when no absolute folder results.
std::string PicturesFolder(const char* xdgPicturesDir, const std::string& userDirsText, const char* home);
// Where screenshots go: run from the build tree, "screenshots" in the
// working directory (the game's folder), as an absolute path; installed,
// <pictures folder>/Hollowmarch, the user-dirs file read from
// $XDG_CONFIG_HOME or ~/.config. Empty when no folder is known.
std::string ScreenshotFolder();
// Creates folder and its missing parents (0755). Empty when the folder is
// there afterwards; otherwise why not, in a few words.
std::string MakeFolders(const std::string& folder);
// Start-up: reads /proc/self/exe, XDG_DATA_HOME and HOME (falling back to
// the password database), sets the folders and prepares the user folder.
// Returns "" when all is well (or the game runs from its build tree),
// otherwise a message for the player that names the folder and says the game
// goes on with its defaults and keeps nothing.
std::string SetUpGameFolders();

}  // namespace platform

#include <cstdio>

namespace platform {

// Pushes an open file's written data to the disk (fsync); false on failure.
bool SyncFile(std::FILE* file);
// Renames from over to (both game names, see NativePath) in one step, so a
// reader sees either the old or the new file, never a partial one.
bool ReplaceFile(const char* from, const char* to);

}  // namespace platform
