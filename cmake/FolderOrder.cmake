# The one-way order of the game's folders, from the top:
#   shell -> game -> render -> scene -> core, input, audio -> platform
# (audio also uses core, which never uses audio). A folder may use itself
# and the folders listed below it, nothing else. Read by the build (link
# lists, link checks) and by CheckIncludes.cmake (#include lines).
set(HM_FOLDERS shell game render scene audio input core platform)

set(HM_BELOW_shell game render scene audio input core platform)
set(HM_BELOW_game render scene audio input core platform)
set(HM_BELOW_render scene audio input core platform)
set(HM_BELOW_scene audio input core platform)
set(HM_BELOW_audio core platform)
set(HM_BELOW_input platform)
set(HM_BELOW_core platform)
set(HM_BELOW_platform "")

# The static libraries each folder builds.
set(HM_LIBRARIES_shell hm_shell)
set(HM_LIBRARIES_game hm_game hm_rules)
set(HM_LIBRARIES_render hm_render)
set(HM_LIBRARIES_scene hm_scene hm_geometry)
set(HM_LIBRARIES_audio hm_audio)
set(HM_LIBRARIES_input hm_input)
set(HM_LIBRARIES_core hm_core)
set(HM_LIBRARIES_platform hm_platform)

# What only platform/ may include or link: the system libraries it wraps.
set(HM_PLATFORM_ONLY_INCLUDES "SDL" "GL/" "gtk/" "gdk/" "glib" "ft2build.h" "freetype" "fontconfig/")
