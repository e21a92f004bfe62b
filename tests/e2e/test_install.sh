#!/usr/bin/env bash
# Installed like a Linux game: `cmake --install` into a DESTDIR, then the
# installed program is run as a player would, from another folder with a home
# of its own: OK in the dialog, the intro, the main menu, quit. Its files
# (data.cfg and the logs) end up in the XDG data folder and nothing is written
# into the prefix or the working folder. A user folder that cannot be made
# gives a message, and the game still runs and keeps nothing. The desktop
# entry and the metainfo validate, and `cpack -G DEB` makes a package whose
# files and dependencies are checked with dpkg-deb (it is not installed).
source "$(dirname "$0")/menulib.sh"

for tool in desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps cpack assimp identify; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/packages.txt)"
done

dest="$E2E_TMP/dest"
prefix="$dest/usr"
pack="$prefix/share/games/hollowmarch"
DESTDIR="$dest" cmake --install "$HM_BUILD_DIR" --prefix /usr >"$E2E_TMP/install.log" 2>&1 ||
  { cat "$E2E_TMP/install.log" >&2; fail "cmake --install failed"; }

for f in games/hollowmarch games/hollowmarch-launcher share/games/hollowmarch/launch.dat \
  share/games/hollowmarch/Data/levels.dat share/games/hollowmarch/Sounds/music1.wav \
  share/applications/hollowmarch.desktop share/metainfo/example.quillbrook.Hollowmarch.metainfo.xml \
  share/man/man6/hollowmarch.6.gz share/icons/hicolor/64x64/apps/hollowmarch.png \
  share/icons/hicolor/256x256/apps/hollowmarch.png; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/games/hollowmarch" ] || fail "the game is not executable"
[ "$(cat "$pack/launch.dat")" = /usr/games/hollowmarch ] || fail "launch.dat names $(cat "$pack/launch.dat")"
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/64x64/apps/hollowmarch.png")" = 64x64 ] || fail "64 icon size"
[ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/256x256/apps/hollowmarch.png")" = 256x256 ] || fail "256 icon size"
desktop-file-validate "$prefix/share/applications/hollowmarch.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/example.quillbrook.Hollowmarch.metainfo.xml" >"$E2E_TMP/as.log" 2>&1 ||
  { cat "$E2E_TMP/as.log" >&2; fail "the metainfo does not validate"; }
grep -q '^Icon=hollowmarch$' "$prefix/share/applications/hollowmarch.desktop" || fail "the desktop entry names another icon"
zcat "$prefix/share/man/man6/hollowmarch.6.gz" | grep -q '^\.SH NAME' || fail "the man page is not a man page"
# Every scene and model must load in an independent reader (it rejects
# repeated object names, among other things).
for model in "$pack"/Data/*.3ds; do
  assimp info "$model" >"$E2E_TMP/assimp.log" 2>&1 || { tail -n 3 "$E2E_TMP/assimp.log" >&2; fail "assimp rejects $(basename "$model")"; }
done

# The command line needs no display.
"$prefix/games/hollowmarch" --version >"$E2E_TMP/version.txt" || fail "--version failed"
grep -qx 'hollowmarch [0-9][0-9.]*' "$E2E_TMP/version.txt" || fail "--version printed $(cat "$E2E_TMP/version.txt")"

# The prefix before any run, to compare with afterwards.
snapshot() { (cd "$dest" && find . -printf '%p %s %m %T@\n' | sort); }
snapshot >"$E2E_TMP/prefix-before.txt"

start_display
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME
user="$HOME/.local/share/hollowmarch"
elsewhere="$E2E_TMP/elsewhere"
mkdir -p "$elsewhere"
DATA_DIR="$pack/Data"

# run_installed: starts the installed game in $elsewhere; GAME_PID.
run_installed() {
  (cd "$elsewhere" && exec "$prefix/games/hollowmarch") >>"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  track "$GAME_PID"
}
window_centred() {
  local x y
  read_client_size
  x="$(xwininfo -id "$GAME_WINDOW" | awk '/Absolute upper-left X/ {print $4}')"
  y="$(xwininfo -id "$GAME_WINDOW" | awk '/Absolute upper-left Y/ {print $4}')"
  awk -v x="$x" -v y="$y" -v w="$CLIENT_W" -v h="$CLIENT_H" 'BEGIN {
    dx = x - (1280 - w) / 2; dy = y - (1024 - h) / 2
    exit !(w > 0 && dx * dx < 40 * 40 && dy * dy < 40 * 40) }'
}
# to_menu_and_quit: OK in the dialog, the intro, the main menu, the close box.
to_menu_and_quit() {
  wait_window "Hollowmarch Video Settings" 60
  press_keys "$WINDOW_ID" Return
  wait_game_window 60
  GAME_WINDOW="$WINDOW_ID"
  read_client_size
  # Windowed, the game centres itself on the 1280 x 1024 screen (give or take
  # the decorations), wherever the window manager first put it.
  wait_until "the window is centred" 'window_centred' 20
  point_at 0.40 0.05
  poll_until "the main menu's picture is on screen" menu_picture_shown 90
  wmctrl -ic "$GAME_WINDOW"
  wait_exit "$GAME_PID" 60
  [ "$EXIT_CODE" = 0 ] || fail "the game exited with $EXIT_CODE"
}

run_installed
to_menu_and_quit
[ -f "$user/data.cfg" ] || fail "no data.cfg in $user"
[ "$(stat -c %s "$user/data.cfg")" = 213 ] || fail "data.cfg has $(stat -c %s "$user/data.cfg") bytes"
[ "$(stat -c %a "$HOME/.local/share/hollowmarch")" = 700 ] || fail "the user folder is not private"
for log in trace.txt tracegame.txt trace-textures.txt; do
  [ -f "$user/$log" ] || fail "no $log in the user folder"
done
grep -qx '\* Creating Texture from file: Data\\introscreen1.png -> OK.' "$user/trace-textures.txt" ||
  fail "the intro picture did not load from the installed pack"
[ -z "$(ls -A "$elsewhere")" ] || fail "the game wrote into its working folder: $(ls -A "$elsewhere")"
snapshot >"$E2E_TMP/prefix-after.txt"
diff "$E2E_TMP/prefix-before.txt" "$E2E_TMP/prefix-after.txt" >&2 || fail "the run changed the prefix"

# Another player (another XDG data folder) starts from the defaults and
# leaves the first player's settings alone.
before="$(md5sum <"$user/data.cfg")"
export XDG_DATA_HOME="$E2E_TMP/other-player"
# A data folder that cannot be made: a plain file stands where it should be
# (root may write anywhere, so permissions alone would not stop it).
: >"$XDG_DATA_HOME"
run_installed
# The message box's name is UTF-8 only, which xdotool's name search misses.
box=""
wait_until "the message box is shown" \
  'box="$(wmctrl -l | awk '"'"'{ t = $0; sub(/^[^ ]+ +[^ ]+ +[^ ]+ /, "", t); if (t == "Hollowmarch") print $1 }'"'"' | head -n 1)"; [ -n "$box" ]' 60
press_keys "$(printf '%d' "$box")" Return
to_menu_and_quit
grep -q "cannot keep your settings and high scores in" "$E2E_TMP/game.log" || fail "no message about the user folder"
grep -q "$XDG_DATA_HOME/hollowmarch" "$E2E_TMP/game.log" || fail "the message does not name the folder"
[ -f "$XDG_DATA_HOME" ] && [ ! -s "$XDG_DATA_HOME" ] || fail "the blocked data folder was touched"
[ -z "$(ls -A "$elsewhere")" ] || fail "without a user folder the game wrote into its working folder"
[ "$(md5sum <"$user/data.cfg")" = "$before" ] || fail "the other player's run changed the first player's data.cfg"
snapshot >"$E2E_TMP/prefix-after.txt"
diff "$E2E_TMP/prefix-before.txt" "$E2E_TMP/prefix-after.txt" >&2 || fail "the second run changed the prefix"
unset XDG_DATA_HOME

# The Debian package, built into a folder of its own.
cpack -G DEB --config "$HM_BUILD_DIR/CPackConfig.cmake" -B "$E2E_TMP/deb" >"$E2E_TMP/cpack.log" 2>&1 ||
  { tail -n 20 "$E2E_TMP/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$E2E_TMP"/deb/hollowmarch_*.deb 2>/dev/null | head -n 1)"
[ -n "$deb" ] || fail "no hollowmarch_*.deb"
dpkg-deb -c "$deb" | awk '{print $6}' >"$E2E_TMP/deb-files.txt"
for f in ./usr/games/hollowmarch ./usr/games/hollowmarch-launcher ./usr/share/games/hollowmarch/launch.dat \
  ./usr/share/games/hollowmarch/Data/levels.dat ./usr/share/games/hollowmarch/Data/lev05dusk.3ds \
  ./usr/share/games/hollowmarch/Sounds/music1.wav ./usr/share/applications/hollowmarch.desktop \
  ./usr/share/metainfo/example.quillbrook.Hollowmarch.metainfo.xml ./usr/share/man/man6/hollowmarch.6.gz \
  ./usr/share/icons/hicolor/64x64/apps/hollowmarch.png ./usr/share/icons/hicolor/256x256/apps/hollowmarch.png; do
  grep -qxF "$f" "$E2E_TMP/deb-files.txt" || fail "the package lacks $f"
done
grep -E 'data\.cfg|trace.*\.txt|assets\.txt|contact-sheet|/bin/test_' "$E2E_TMP/deb-files.txt" && fail "the package holds build leftovers"
grep -v '^\./usr/' "$E2E_TMP/deb-files.txt" | grep -qv '^\./$' && fail "the package installs outside /usr"
[ "$(dpkg-deb -f "$deb" Package)" = hollowmarch ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$(sed 's/^hollowmarch //' "$E2E_TMP/version.txt")" ] || fail "package version differs from --version"
depends="$(dpkg-deb -f "$deb" Depends)"
# Computed from the binaries: the libraries the game links, with versions;
# and what it opens by name (libGL) or finds through fontconfig.
for lib in 'libsdl2-2\.0-0 (>= ' 'libsdl2-mixer-2\.0-0 (>= ' 'libsdl2-image-2\.0-0 (>= ' 'libgtk-3-0 (>= ' \
  'libfreetype6 (>= ' 'libfontconfig1 (>= ' 'libc6 (>= ' 'libstdc++6 (>= ' 'libgl1' 'fonts-liberation'; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
dpkg-deb -e "$deb" "$E2E_TMP/control"
extra="$(ls "$E2E_TMP/control" | grep -vx 'control\|md5sums\|shlibs\|triggers')"
[ -z "$extra" ] || fail "the package has maintainer scripts it does not need: $extra"
[ "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/games/hollowmarch/launch.dat)" = /usr/games/hollowmarch ] ||
  fail "the package's launch.dat does not name /usr/games/hollowmarch"
echo "PASS"
