// The contact sheet: every picture of the pack as a labelled thumbnail.
#include <algorithm>
#include <string>

#include "tools/assetbuilder/media/MediaOutput.h"
#include "tools/assetbuilder/media/Paint.h"
#include "tools/assetbuilder/media/TextRender.h"

using namespace paint;

namespace {

// A thumbnail is inset by 12 on both sides: 12 + 176 + 12 = 200. Rows are kCell + kLabel = 222
// high.
constexpr int kCell = 200;
constexpr int kThumb = 176;
constexpr int kLabel = 22;
constexpr int kColumns = 8;

// Pure blue shows as see-through, as it does in the game.
Canvas Visible(const Canvas& picture, const std::string& name) {
    // Works on a copy, so the pack's own picture keeps its blue. The comparison ignores the alpha
    // byte.
    Canvas out = picture;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp")
        for (uint32_t& px : out.Pixels())
            if ((px & 0xFFFFFF) == 0x0000FF) px = 0;
    return out;
}

}  // namespace

bool WriteContactSheet(const std::vector<const MediaOutput*>& parts, const std::string& path) {
    std::vector<MediaOutput::Entry> pictures;
    for (const MediaOutput* part : parts)
        for (const MediaOutput::Entry& entry : part->Pictures()) pictures.push_back(entry);
    // Rounds up: 9 pictures give (9 + 7) / 8 = 2 rows.
    int rows = int((pictures.size() + kColumns - 1) / kColumns);
    Canvas sheet(kColumns * kCell, std::max(1, rows) * (kCell + kLabel), 0xFF3A3026);
    for (size_t i = 0; i < pictures.size(); ++i) {
        int cx = int(i % kColumns) * kCell, cy = int(i / kColumns) * (kCell + kLabel);
        // Checkerboard behind the thumbnail so transparency reads.
        for (int y = 0; y < kThumb; ++y)
            for (int x = 0; x < kThumb; ++x)
                sheet.Set(cx + 12 + x, cy + 8 + y, ((x / 8 + y / 8) % 2) ? 0xFF8A8A8A : 0xFF6E6E6E);
        const Canvas& pic = pictures[i].picture;
        // The smaller ratio makes both sides fit, and small pictures are enlarged. A 352x88
        // picture gets k = 0.5 and becomes 176x44; the lower bound of 1 keeps very thin pictures
        // from vanishing.
        float k = std::min(float(kThumb) / float(pic.Width()), float(kThumb) / float(pic.Height()));
        int w = std::max(1, int(float(pic.Width()) * k)), h = std::max(1, int(float(pic.Height()) * k));
        Blit(sheet, Visible(pic, pictures[i].name), cx + 12 + (kThumb - w) / 2, cy + 8 + (kThumb - h) / 2, w, h);
        // Drops the folder. Without a backslash, find returns npos, and npos + 1 wraps to 0, which
        // keeps the whole name.
        std::string label = pictures[i].name.substr(pictures[i].name.find('\\') + 1);
        label += " " + std::to_string(pic.Width()) + "x" + std::to_string(pic.Height());
        // The mask covers the whole sheet because the label is placed in sheet coordinates.
        Mask text(sheet.Width(), sheet.Height());
        SetText(text, label, float(cx + kCell / 2), float(cy + kThumb + 8 + 13), float(kCell - 8), 12.0f,
                FontStyle::Regular);
        Fill(sheet, text, Hex(0xF5EBD0));
    }
    return sheet.SavePng(path);
}
