// The 3D Studio reader with its tracks, as a scene load uses it, and the
// animated-mesh loading of a game model (its tracks played for a while).
#include <cstdint>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "game/GameModel.h"
#include "scene/ObjectGroup.h"
#include "scene/Reader3ds.h"
#include "scene/TrackList.h"
#include "scene/AnimationTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterWorkFolder();
    if (!WriteInput("in.3ds", data, size)) return 0;
    {
        Reader3ds reader;
        reader.SetScaling(true, 0.1f);
        reader.SetCollectTracks(true);
        std::unique_ptr<ObjectGroup> group(reader.Read("in.3ds", true));
        std::unique_ptr<TrackList> tracks(reader.TakeTrackList());
        if (tracks)
            for (AnimationTrack* track : *tracks) delete track;
    }
    GameModel model("in.3ds", nullptr);
    for (int i = 0; i < 4; ++i) model.Update(0.25f);
    return 0;
}
