// Resources: the shell's string table and the names of its pictures.
#pragma once

constexpr int IDS_TITLE = 103;
constexpr int IDS_CLASS_NAME = 109;

// The text of a string-table entry, null for an unknown id.
inline const char* LoadResourceString(int id) {
    switch (id) {
    case IDS_TITLE: return "Hollowmarch";
    case IDS_CLASS_NAME: return "HOLLOWMARCH";
    default: return nullptr;
    }
}

constexpr const char* kIntroPicture1 = "Data\\introscreen1.png";
constexpr const char* kIntroPicture2 = "Data\\introscreen2.png";
constexpr const char* kVideoDialogPicture = "Data\\videodialog.bmp";
