// FoldedSceneRenderer: the scene renderer's passes folded into one shading
// pass per object, on a device with shader programs.
//
// Contract:
// - Draw(marks, shadows) draws every object whose mark is not
//   SceneRenderer::kNotVisible as the reference passes of SceneRenderer
//   leave it on the screen, and returns true. It returns false, having
//   drawn nothing, when it cannot, and the caller then runs the reference
//   passes: a device without shader programs or with fewer than seven
//   texture stages, more than kMaxLights enabled lights, or a visible object
//   it cannot read (a lit object without its solid view 0, a static one
//   without a built ambient view 30).
// - What a pixel gets is what the passes leave there: the ambient term,
//   plus for every enabled light that no shadow volume of that light covers
//   at the pixel its vertex colour (view 0 lit by that light alone for lit
//   objects, view 31 + i for static objects without a lightmap view 6 + i)
//   and its lightmap texel (view 6 + i); each term rounded to 8 bits as a
//   blended pass rounds it, the sum clamped; then, where view 2 carries a
//   texture, twice the texture times that sum, clamped (the texture pass).
// - Without shadows that is one draw per visible object. With shadows (and
//   a stencil buffer): a depth pass; per enabled light its volumes into the
//   stencil (both faces in one draw where the device counts them apart,
//   else SceneRenderer::DrawShadowVolumes) and the unlit pixels kept out
//   of one colour channel of a screen-size mask, copied into a mask texture
//   (three lights a texture); the back buffer cleared back to the clear
//   colour; then the shading pass, which reads the masks. It must then be
//   the first thing drawn in the frame, as the scene is.
// - The volumes it draws itself (both faces in one draw) end where they
//   leave the box of all the scene's objects, grown by 1 % of the scene's
//   size (at least 0.05): every corner farther from its light along its ray
//   is moved back onto the box, the rest stay as built. Nothing outside
//   that box can be darkened, so the mask is the same, and the fill of the
//   long volumes under the ground is saved. Where the way from a light to
//   the camera (grown by twice the near plane's distance and 1 % of the
//   scene's size) meets no object's box, the camera's near rectangle lies
//   in none of that light's volumes: they are then counted in front of the
//   scene without their caps (capTriangles), else behind it with them. The
//   reference's volumes are drawn as built.
// - Static objects are copied once from their views' slices into one
//   buffer of this renderer that stays in the device (corners equal in
//   every attribute made one vertex, drawn through indices), grouped by kind (the
//   same program and textures), and drawn a run of neighbouring visible
//   objects of a kind at a time; the copy is made again when a static view
//   changes (StaticRenderView::Generation) or the enabled lights do. Lit
//   objects are lit on the processor each frame into another buffer, each
//   light's colour apart (a smooth mesh once per vertex, drawn through
//   indices), grouped by texture, and drawn a texture at a time. Opaque
//   surfaces under a depth test do not depend on the order they are drawn
//   in, except where two lie at the same depth.
// - Without shadows, what the static objects leave on the screen is kept
//   in two screen-size pictures: their depth, drawn once as colour codes
//   of the 24-bit depth values on white (the cleared depth), and their
//   colours on the clear colour, each copied. While the camera's
//   transforms, the viewport, the clear colour, the texture filters, the
//   static copy and the set of visible static objects stay the same and
//   the device was not reset, each frame shows the colours and writes the
//   depths back in one pass before the lit objects are shaded. Not where
//   the device's fragments are not its back buffer's pixels
//   (FragmentsAreBackBufferPixels). The scene must be the first thing
//   drawn in the frame here too: the pictures are made on a cleared back
//   buffer.
// - Without shadows, where the device still holds the last frame
//   (BackBufferKept) and the renderer left it uncleared (Draw's
//   targetsKept), a frame whose picture holds and that follows a frame
//   that showed it is drawn over that frame: the picture is shown again
//   only inside the rectangles the last frame drew over it, the screen
//   rectangles of its lit objects not kept and what the device tracked
//   after its scene (TrackDrawnRects), each pixel once (RectCover);
//   everywhere else the back buffer holds the picture already. With
//   shadows the same holds for a frame through the same shadowed picture
//   after one drawn through it: the picture is shown again inside the last
//   frame's regions and what the device tracked after its scene, less this
//   frame's regions, which are drawn whole as below. Any other frame given
//   targetsKept clears the back buffer first. The picture is always shown
//   with its depth, opaque, whatever states what followed the last scene
//   left, and the device is flushed once it is shown (GraphicsDevice::
//   Flush), and with shadows again once the regions are drawn: a rasteriser
//   on the processor draws what came before while the rest of the frame is
//   handed over.
// - With shadows (where the device counts both faces of a volume in one
//   draw) the kept pictures are made the same way through the shadow
//   passes: the kept objects' depth, the volumes the kept objects own into
//   the masks, the kept objects shaded with them. The key then also holds
//   the lights (positions, ranges, colours, the ambient) and the number of
//   masks. A frame shows the pictures, then draws the shadow passes again
//   only inside regions: the screen rectangles of the lit objects not kept
//   and of what of each kept object's box lies inside a volume not kept
//   (the volume's faces within the box and the box's corners inside it; a
//   pixel's margin round each), merged where they overlap or their union
//   adds fewer than kRegionMergePixels, at most kMaxRegions (the pair whose
//   union adds least area merged first). Under the scissor of each region
//   the depth and stencil are cleared and every object and every volume
//   whose rectangle meets it is drawn through the passes as a whole frame
//   would draw it, so the pixels there are what a whole frame leaves;
//   outside them nothing that is not kept reaches a pixel. The rectangle of
//   something partly behind the camera is the whole viewport.
// - Lit objects that have stood still kStillFrames frames, with shadows
//   kStillFramesShadowed (the same world vertices, normals, texture
//   coordinates, colour and texture under the same lights as in the frame
//   before), are drawn into the kept pictures
//   when they are made, and shown from them while they stand so; the
//   pictures are made again when one of them changes or leaves sight, or
//   when lit objects with kStillVerticesToRemake vertices have stood still
//   outside them (with shadows: when any has, at most once in kStillFrames
//   frames). A lit object standing as it stood is not lit again: its
//   vertices of the frame before are used.
// - States it sets on the device directly (program, streams, colour write
//   mask, filters of stages 1-6, textures of stages 5 and 6) are put back
//   before it returns; everything else goes through the renderer's switches
//   and ends as the reference passes leave it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scene/Vector3.h"

namespace platform {
class DeviceTexture;
class GraphicsDevice;
class VertexBuffer;
}  // namespace platform

class DrawableScene;
class RenderMesh;
class SceneRenderer;
class ShadowVolume;
class StaticRenderView;
class Texture;
class TextureLayer;

class FoldedSceneRenderer {
public:
    static constexpr int kMaxLights = 4;
    // A lit object that has stood still this many frames is drawn into the
    // kept picture when the picture is made; the picture is made again for
    // such objects once kStillVerticesToRemake of their vertices wait
    // outside it.
    static constexpr int kStillFrames = 120;
    // With shadows sooner: one left outside costs the shadow passes over
    // its region every frame. The picture is still made again for such
    // objects at most once in kStillFrames frames.
    static constexpr int kStillFramesShadowed = 30;
    // When a receiver leaves the box the kept volumes were cut to, the box
    // grows past it by this fraction of the scene's size: a receiver that
    // leaves it a little more every frame (an ant walking off the field)
    // would otherwise have every kept volume cut again every frame.
    static constexpr float kKeptBoxRoom = 0.05f;
    static constexpr size_t kMaxRegions = 8;
    // Two regions whose union adds fewer pixels than this are drawn as one:
    // a region's draws cost about as much as filling that many pixels.
    static constexpr long long kRegionMergePixels = 8192;
    // A frame drawn over the last shows the picture again inside the
    // rectangles the last frame drew over it, all in one draw, as
    // rectangles that do not overlap; more than this many show it in the
    // whole viewport instead (less what is drawn again anyway).
    static constexpr size_t kMaxOverdrawnRects = 256;

    // Back-buffer pixels [left, right) x [top, bottom).
    struct ScreenRect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool Empty() const { return right <= left || bottom <= top; }
        bool Meets(const ScreenRect& o) const {
            return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
        }
        long long Area() const { return Empty() ? 0 : (long long)(right - left) * (bottom - top); }
        ScreenRect Union(const ScreenRect& o) const;
    };
    // Merges rectangles that overlap, or whose union adds fewer than
    // `cheap` pixels to theirs, until none do; then, while more than `most`
    // are left, the two whose union adds least. Empty rectangles are
    // dropped.
    static void MergeRegions(std::vector<ScreenRect>& rects, size_t most, long long cheap = 0);
    // The pixels of some rectangles less those of others, as rectangles
    // that do not overlap, so that each pixel is drawn once: the rows
    // between the rectangles' edges are cut into runs of columns, and a run
    // joins the one above it where both have the same columns. Where more
    // than kMaxOverdrawnRects would come out (or more than four times as
    // many go in), it is `whole` less the holes instead. Its scratch is
    // kept, so steady frames ask for no memory.
    class RectCover {
    public:
        RectCover();
        void Make(const std::vector<ScreenRect>& cover, const std::vector<ScreenRect>& holes, const ScreenRect& whole,
                  std::vector<ScreenRect>& out);

    private:
        void MakeFrom(const std::vector<ScreenRect>& cover, const std::vector<ScreenRect>& holes,
                      std::vector<ScreenRect>& out);
        std::vector<int> xs, ys;
        std::vector<uint8_t> cells;
        std::vector<size_t> open, next;
        std::vector<ScreenRect> wholeOnly;
    };
    // The regions the last shadowed frame drew through the kept picture
    // (none when it showed only the picture or drew the whole frame).
    const std::vector<ScreenRect>& Regions() const { return regions; }
    long long RegionPixels() const;
    // Frames drawn with shadows through the kept picture.
    int ShadowedPictureFrames() const { return shadowedPictureFrames; }
    // The frames drawn over the last one, with shadows or without, and the
    // pixels they showed the picture in again (for tests and benchmarks).
    int FramesOverLast() const { return framesOverLast; }
    long long PixelsOverLast() const { return pixelsOverLast; }
    // Off: every frame is drawn whole, without the kept pictures (a
    // reference for them).
    void SetKeptPictures(bool on) { keptPicturesOn = on; }

    FoldedSceneRenderer(DrawableScene* scene, SceneRenderer* reference);
    ~FoldedSceneRenderer();
    FoldedSceneRenderer(const FoldedSceneRenderer&) = delete;
    FoldedSceneRenderer& operator=(const FoldedSceneRenderer&) = delete;

    // targetsKept: the back buffer still holds the last frame (the
    // renderer left it uncleared, see Renderer::TakeKeptTargets); unless
    // this frame is drawn over it, it is cleared first.
    bool Draw(const std::vector<uint8_t>& marks, bool shadows, bool targetsKept = false);

    // The vertex lit objects are lit into: position, ambient term, one
    // colour per light, texture coordinates.
    struct LitVertex {
        float x, y, z;
        uint32_t ambient;
        uint32_t light[kMaxLights];
        float u, v;
    };
    // The vertex static objects are copied into: the ambient view's
    // position and colour, each slot's single-light colour, the texture
    // view's and each slot's lightmap view's coordinates (zero for a view
    // the object's kind does not draw).
    struct StaticVertex {
        float x, y, z;
        uint32_t ambient;
        uint32_t light[kMaxLights];
        float u, v;
        float map[kMaxLights][2];
    };
    // How many times the static copy and the static picture were made (for
    // tests and benchmarks).
    int StaticCopies() const { return staticCopies; }
    int StaticPictures() const { return staticPictures; }
    // How many lit objects the kept picture holds.
    int KeptLitObjects() const { return pictureMade ? static_cast<int>(pictureLit.size()) : 0; }
    // The lit vertices the last frame handed to the device.
    int LitVerticesStaged() const { return static_cast<int>(staging.size()); }
    // The program that writes the static objects' depth as colours when the
    // kept picture is made (0 before it exists), for tests to tell its
    // draws apart.
    uint32_t DepthCodeProgram() const { return depthCodeProgram; }
    // The program that writes a light's channel of a shadow mask.
    uint32_t MaskProgram() const { return maskProgram; }
    // The program that shows the kept picture with its depth.
    uint32_t PictureProgram() const { return pictureProgram; }

private:
    // A device buffer refilled from memory, made anew and larger when what
    // it is to hold outgrows it.
    struct FilledBuffer {
        platform::VertexBuffer* buffer = nullptr;
        uint32_t capacity = 0;  // bytes
        void Release();
    };
    // Writes `bytes` bytes of `data` at the start of `target`, first making
    // it anew when it is smaller: `least` bytes, doubled until they fit.
    bool Fill(FilledBuffer& target, const void* data, uint32_t bytes, uint32_t least, uint32_t usage);
    bool Ready(platform::GraphicsDevice* device);
    void ReleaseDeviceObjects();
    // keepStill: objects standing still may go into the kept picture;
    // pictureStands: the kept picture holds for the static objects;
    // shadowed: the frame has shadows. Then any object that has stood
    // still kStillFramesShadowed frames outside the picture is worth making it again
    // for, at most once in kStillFrames frames (one outside costs the shadow
    // passes over its region every frame), and the kept objects' vertices
    // are staged for the regions; without shadows they are staged only
    // when the picture is made.
    bool StageLitObjects(const std::vector<uint8_t>& marks, bool keepStill, bool pictureStands, bool shadowed);
    // Whether the static copy matches the views and the light slots.
    bool StaticCopyCurrent() const;
    // Copies every static object whose ambient view is built into the
    // static buffer, grouped by kind; false when the buffer cannot be made.
    bool CopyStaticObjects();
    // Marks the members to draw this frame; false when a visible static
    // object is not in the copy even after copying again.
    bool MarkStaticMembers(const std::vector<uint8_t>& marks);
    // What one static object is drawn with, from its views as they are.
    struct StaticKind;
    bool KindOf(RenderMesh& object, StaticKind& kind, StaticRenderView* slices[2 + 2 * kMaxLights]) const;
    bool EnsureMasks();
    // Every light slot's shadow volumes into one buffer; false when the
    // device cannot count both faces in one draw (the reference's volume
    // drawing is used then).
    enum VolumeSelection { kAllVolumes, kKeptVolumes, kRegionVolumes };
    // kKeptVolumes: only the kept objects' volumes; kRegionVolumes: the
    // others, then (the regions made from them and the lit objects not
    // kept) the kept ones that meet a region.
    bool StageVolumes(VolumeSelection selection = kAllVolumes);
    // Stages one volume's triangles of slot s; its screen rectangle. With
    // touch: also the rectangle of its part within the kept objects' box,
    // all it can darken of them.
    // stage false: the rectangle alone.
    ScreenRect StageVolume(const ShadowVolume& volume, int s, bool cut, const Vector3& low, const Vector3& high,
                           ScreenRect* touch = nullptr, bool stage = true);
    // Adds to `clipped` the part of the near faces (nearFaces) within the
    // box [low, high]; false when none of them meets it.
    bool ClipWithinBox(const Vector3& low, const Vector3& high);
    // The pixels of the part of the shell (corners three by three, its
    // sides' triangles from firstSide on) within any kept object's box, and
    // of the boxes it holds inside.
    ScreenRect RectWithinKept(const std::vector<Vector3>& triangles, int firstSide);
    // The box of every object of the scene, grown by a small margin: all a
    // shadow volume can fall on. A lit object drawn outside the kept
    // picture that lies outside the box of the others and that no other
    // caster's volume can reach is left out; the volumes of all such
    // objects (ownBoxVolumes) end past the box with them in, ownBoxLow to
    // ownBoxHigh. False for a scene without faces.
    bool ReceiverBox(Vector3& low, Vector3& high);
    std::vector<const ShadowVolume*> ownBoxVolumes;
    Vector3 ownBoxLow, ownBoxHigh;
    std::vector<uint8_t> receiverMoving;  // ReceiverBox's, by object
    // Grows a box by the room left past the receivers.
    void GrowByMargin(Vector3& low, Vector3& high) const;
    // Whether the segment a-b meets the box of any object grown by `grow`.
    bool SegmentMeetsObjects(const Vector3& a, const Vector3& b, float grow) const;

public:
    // The corner of a volume of the light at `light`, moved back along its
    // ray from the light to where the ray leaves the box [low, high] when
    // it lies beyond that; any other corner unchanged.
    static Vector3 Shortened(const Vector3& corner, const Vector3& light, const Vector3& low, const Vector3& high);
    // Whether the point may lie inside the closed shell of the triangles
    // (corners three by three): false only where it surely lies outside.
    static bool MaybeInside(const std::vector<Vector3>& triangles, const Vector3& point);

private:
    // What the ray from the point along +x does with one triangle (three
    // corners): passes it, crosses it, or passes too close to tell.
    enum RayMeets { kRayMisses, kRayCrosses, kRayGrazes };
    static RayMeets RayAlongXMeets(const Vector3* corners, const Vector3& point);
    // MaybeInside for the shell RectWithinKept is working on, whose
    // triangles' boxes are in triangleBoxes.
    bool MaybeInsideShell(const std::vector<Vector3>& triangles, const Vector3& point) const;
    void DrawVolumes(int slot);
    void MakeMasks(int maskCount);
    // The shading program of one kind of object (made at its first use): key
    // bit 0 texture, bits 1-4 lightmap of each slot, bit 5 masks.
    uint32_t ShadeProgram(uint32_t key, int lightSlots);
    enum Parts : uint32_t { kStaticPart = 1, kLitPart = 2, kAllParts = 3 };
    // Which lit objects a draw of the lit part takes: all, those drawn into
    // the kept picture, or the others.
    enum LitSelection { kAllLit, kKeptLit, kMovingLit };
    void DrawObjects(uint32_t parts, bool depthOnly, bool masks, LitSelection selection = kAllLit);
    // While set, object and volume draws take only what meets it.
    const ScreenRect* region = nullptr;
    std::vector<ScreenRect> regions;
    int shadowedPictureFrames = 0;
    bool keptPicturesOn = true;
    // Drawing over the last frame: whether the last frame showed the kept
    // picture and had the device track what followed, what it drew of its
    // own over the picture, and this frame's rectangles to show the picture
    // in again.
    bool overdrawTracked = false;
    // The moving lit objects' rectangles without shadows, the regions with
    // them: what the last frame drew of its own over the picture.
    std::vector<ScreenRect> movingRects;
    std::vector<ScreenRect> overdrawn;
    // What of `overdrawn` is shown again: with shadows, less this frame's
    // regions, which are drawn whole.
    std::vector<ScreenRect> shownAgain;
    RectCover overdrawnCover;
    int framesOverLast = 0;
    long long pixelsOverLast = 0;
    // The world-to-pixel transform of this frame.
    float screenMatrix[16] = {};
    float viewportRect[4] = {};  // x, y, width, height
    bool screenKnown = false;
    // This frame's lit objects as staged: their runs, indices, rectangles.
    struct LitPiece {
        int run;
        int firstIndex;
        int indexCount;
        ScreenRect rect;
    };
    std::vector<LitPiece> litPieces;
    struct VolumePiece {
        const ShadowVolume* volume;
        int slot;
        int first;  // vertex
        int triangles;
        ScreenRect rect;
        ScreenRect touch;  // not kept, regions drawn: what it can darken of the kept objects
    };
    std::vector<VolumePiece> volumePieces;
    std::vector<Vector3> clipped;  // RectWithinKept's corners
    // The boxes of the kept objects, each grown by a hair: all of them a
    // volume can darken.
    struct KeptBox {
        Vector3 low, high;
    };
    std::vector<KeptBox> keptBoxes;
    // RectWithinKept's: the box of each triangle, the kept boxes the shell
    // meets and the faces that meet any of them (a triangle, or the two
    // halves of a side of the shell as one quad), with their boxes.
    std::vector<KeptBox> triangleBoxes;
    std::vector<KeptBox> meetingBoxes;
    struct NearFace {
        KeptBox box;
        Vector3 corners[4];
        int count;
    };
    std::vector<NearFace> nearFaces;
    static constexpr int kClipCorners = 12;
    Vector3 clipCorners[2][kClipCorners];  // ClipWithinBox's polygon, cut and uncut
    bool keptKnown = false;
    std::vector<ScreenRect> memberRects;  // this frame's, of visible members, while regions are drawn
    std::vector<const ShadowVolume*> keptVolumes;
    // The kept volumes' rectangles, cut to a box that holds the receivers
    // (grown when they leave it): a volume cut to a smaller box lies within
    // its rectangle.
    std::vector<std::pair<const ShadowVolume*, ScreenRect>> keptVolumeRects;
    Vector3 keptBoxLow, keptBoxHigh;
    bool keptBoxKnown = false;
    // The kept volumes that met a region, as staged for the receiver box
    // and counting of `stagedKept`: the same corners every frame while the
    // kept objects, that box and the lights stay, so they are copied
    // instead of cut again. One entry per kept volume, in keptVolumes'
    // order; `first` is -1 for one not staged yet.
    struct StagedKept {
        int first;  // into stagedKeptCorners
        int floats;
        ScreenRect rect;
    };
    std::vector<StagedKept> stagedKept;
    std::vector<float> stagedKeptCorners;
    std::vector<const ShadowVolume*> stagedKeptFor;
    Vector3 stagedKeptLow, stagedKeptHigh;
    Vector3 stagedKeptLights[kMaxLights];
    int stagedKeptLightIndex[kMaxLights] = {};
    int stagedKeptSlots = 0;
    bool stagedKeptZPass[kMaxLights] = {};
    // Makes the staged kept volumes empty unless they were staged for this
    // frame's kept volumes, box, lights and counting.
    void KeepStagedKeptFor(const Vector3& low, const Vector3& high);

    // What the kept picture depends on besides the static objects.
    struct PictureKey {
        float view[16];
        float projection[16];
        float world[16];
        uint32_t viewport[4];
        uint32_t clearColour;
        uint32_t filters[3];
        int width, height;
        int copies;
        int resets;
        int shadowMasks;
        uint32_t ambient;
        float lights[kMaxLights][4];  // position, range
        uint32_t lightColours[kMaxLights];
    };
    bool CurrentPictureKey(PictureKey& key, int maskCount) const;
    // The static objects' part of a frame without shadows through the kept
    // picture (made again when stale); false when it cannot be used. key:
    // this frame's; pictureStands: the picture was made with it and with
    // this frame's visible static objects.
    // onlyIn: the picture is shown only inside these rectangles (the
    // rest of the back buffer holds it from the last frame).
    bool DrawStaticThroughPicture(const PictureKey& key, bool pictureStands,
                                  const std::vector<ScreenRect>* onlyIn = nullptr);
    // The pictures' programs and textures, made for the key's size.
    bool PreparePictures(const PictureKey& key);
    // The kept objects' depth, into the depth buffer and as colour codes,
    // copied into the depth picture; false when the copy failed.
    bool DrawKeptDepthCodes();
    // What the picture was made with, once both pictures are copied.
    void PictureMade(const PictureKey& key);
    // Shows the kept picture: every pixel's colour and depth.
    void ShowPicture(const PictureKey& key);
    // The same, only inside the rectangles, in one draw (the whole picture
    // when there are more than kMaxOverdrawnRects of them).
    void ShowPictureIn(const PictureKey& key, const std::vector<ScreenRect>& rects);
    void ShowPictureThrough(const PictureKey& key, platform::VertexBuffer* corners, uint32_t triangles);
    // What the last frame drew over the picture, less the holes, each pixel
    // once: the rectangles to show the picture in again (counted in
    // pixelsOverLast).
    const std::vector<ScreenRect>& ShownAgain(const PictureKey& key, const std::vector<ScreenRect>& drawn,
                                              const std::vector<ScreenRect>& holes);
    // A frame with shadows through the kept picture (made again when
    // stale); false, having drawn nothing that stays, when it cannot be used.
    // onlyIn: the back buffer holds the last frame, drawn through this
    // picture; the picture is shown again only inside these rectangles,
    // less this frame's regions.
    bool DrawShadowedThroughPicture(const PictureKey& key, bool pictureStands, int maskCount,
                                    const std::vector<ScreenRect>* onlyIn = nullptr);
    // The volumes of the kept objects, sorted, for IsKeptVolume.
    void CollectKeptVolumes();
    bool IsKeptVolume(const ShadowVolume* volume) const;
    // The pixels the box [low, high] of world space covers on the screen,
    // a pixel's margin round them, within the viewport.
    ScreenRect RectOfBox(const Vector3& low, const Vector3& high) const;
    // The same for points: their pixels, with the margin, within the
    // viewport.
    ScreenRect RectOfPoints(const Vector3* points, int count) const;
    bool ReadScreenTransform();
    bool MeetsRegion(const ScreenRect& rect) const;
    // The masks' channels of the volumes staged, under the region when set,
    // each copied into its mask texture unless `copy` is false.
    void MaskChannels(int maskCount, bool copy = true);
    // Shades the parts with the masks bound.
    void ShadeWithMasks(uint32_t parts, int maskCount, LitSelection selection);
    // One draw per run of visible members first .. first + count - 1 whose
    // indices follow one another in the static index buffer.
    void DrawStaticRuns(int first, int count);
    void DrawTriangles(int firstIndex, int indexCount);

    DrawableScene* scene;
    SceneRenderer* reference;
    platform::GraphicsDevice* device = nullptr;  // the device the objects below belong to
    std::map<uint32_t, uint32_t> shadePrograms;
    uint32_t depthProgram = 0;
    uint32_t maskProgram = 0;
    // One clip-space triangle covering the viewport: the masks' and the
    // kept picture's screen pass.
    platform::VertexBuffer* screenTriangle = nullptr;
    bool MakeScreenTriangle();
    FilledBuffer litVertices;
    platform::DeviceTexture* masks[2] = {};
    uint32_t maskWidth = 0;
    uint32_t maskHeight = 0;
    bool masksOn = false;
    bool twoSided = false;
    FilledBuffer volumeVertices;
    // The rectangles a frame drawn over the last shows the picture in, as
    // triangles in clip space, and their staging.
    FilledBuffer pictureQuads;
    std::vector<float> quadCorners;
    int volumeFirst[kMaxLights] = {};
    int volumeTriangles[kMaxLights] = {};
    bool zPass[kMaxLights] = {};  // the slot's volumes are counted in front of the scene, without caps
    std::vector<float> volumeStaging;
    std::vector<Vector3> cornerStaging;  // one volume's corners as staged

    int lightIndex[kMaxLights] = {};  // scene light of each slot
    int slots = 0;
    std::vector<LitVertex> staging;
    std::vector<uint32_t> vertexLight;  // a smooth mesh's colours per vertex and slot
    std::vector<uint32_t> litIndexStaging;
    FilledBuffer litIndices;  // 32-bit indices into litVertices

    // Lit objects, staged a texture at a time.
    struct LitRun {
        Texture* picture;
        int firstIndex;
        int indexCount;
        bool kept;  // of an object drawn into the kept picture
    };
    std::vector<LitRun> litRuns;
    // What a lit object was staged with last frame and what it gave: an
    // object standing as it stood, under the same lights, is given the same
    // vertices without lighting it again. Kept for the objects drawn in the
    // last frame; the room of the others is used again, by the object it
    // held last or one it holds, so that objects coming and going do not
    // grow one memo after another.
    struct LitMemo {
        struct Lighting {
            uint32_t ambient;
            int slots;
            float light[kMaxLights][4];  // position, range
            uint32_t colours[kMaxLights];
        };
        const RenderMesh* object = nullptr;  // null: free
        const RenderMesh* last = nullptr;    // the object it held last
        int frame = 0;
        bool valid = false;
        int stillFrames = 0;  // frames in a row it matched
        Lighting lighting{};
        uint32_t colour = 0;
        bool smooth = false;
        std::vector<Vector3> world, normals;  // vertex normals when smooth, else face normals
        std::vector<std::array<int, 3>> faces;  // not smooth only
        std::vector<float> u, v;
        std::vector<LitVertex> vertices;
        bool Matches(const RenderMesh& mesh, const Lighting& now, const TextureLayer* layer) const;
        // Whether its lists have the room Remember needs for mesh.
        bool Holds(const RenderMesh& mesh, const TextureLayer* layer) const;
        void Remember(const RenderMesh& mesh, const Lighting& now, const TextureLayer* layer, const LitVertex* made,
                      int count);
    };
    // The memo of object (whose texture view's layer is `layer`).
    LitMemo& MemoOf(const RenderMesh* object, const TextureLayer* layer);
    static const TextureLayer* LayerOf(const RenderMesh& object);
    std::deque<LitMemo> litMemos;  // stays where it is while others are added
    int litFrame = 0;
    // This frame's lit objects (litOrder's order): whether each stands as
    // it stood, whether it is drawn into the kept picture, its memo.
    std::vector<uint8_t> litSame, litKept;
    std::vector<LitMemo*> litMemoAt;
    static constexpr int kStillVerticesToRemake = 4000;
    using KeptLit = std::pair<const RenderMesh*, Texture*>;  // an object and its texture
    std::vector<KeptLit> keptLit;     // this frame's, in staging order
    std::vector<KeptLit> pictureLit;  // the kept picture's
    int pictureFrame = 0;             // litFrame when it was made
    int keptIndexCount = 0;                     // the kept objects' indices come first
    std::vector<Texture*> litPictures;   // this frame's textures of lit objects, first seen first
    std::vector<std::pair<int, int>> litOrder;  // (picture index, object) of this frame's lit objects

    // The static copy.
    struct StaticKind {
        uint32_t key;  // program key without the mask bit
        Texture* picture;
        Texture* maps[kMaxLights];
        int firstMember;
        int memberCount;
    };
    struct StaticMember {
        const RenderMesh* object;
        int firstIndex;  // in staticIndices; a member's indices follow the last member's
        int indexCount;
    };
    std::vector<StaticKind> kinds;
    std::vector<StaticMember> members;  // a kind's members together, in scene order
    std::unordered_map<const RenderMesh*, int> memberOf;
    std::vector<uint8_t> memberVisible;
    std::vector<StaticVertex> staticStaging;
    std::vector<uint32_t> staticIndexStaging;
    std::vector<StaticVertex> corners;  // one object's corners as its views hold them
    std::unordered_multimap<uint64_t, uint32_t> seen;  // a vertex's bytes' hash: its index
    FilledBuffer staticVertices;
    FilledBuffer staticIndices;
    bool staticCopied = false;
    uint64_t staticGeneration = 0;
    int staticSlots = 0;
    int staticLightIndex[kMaxLights] = {};
    int staticCopies = 0;

    // The kept picture of the static objects.
    platform::DeviceTexture* staticPicture = nullptr;
    // Their depth, as the 24-bit values' bytes in the colour channels.
    platform::DeviceTexture* staticDepthPicture = nullptr;
    uint32_t depthCodeProgram = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    uint32_t pictureProgram = 0;
    bool pictureMade = false;
    PictureKey pictureKey{};
    std::vector<uint8_t> pictureMembers;  // memberVisible it was made with
    int staticPictures = 0;
};
