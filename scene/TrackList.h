// TrackList: an ordered list of animation tracks.
//
// Contract: the list holds pointers only; destroying it or removing an entry
// never destroys a track. Remove takes out the first entry equal to the track.
#pragma once

#include <list>

class AnimationTrack;

class TrackList {
public:
    void Append(AnimationTrack* track) {
        if (track) tracks.push_back(track);
    }
    bool Remove(AnimationTrack* track) {
        for (auto it = tracks.begin(); it != tracks.end(); ++it)
            if (*it == track) {
                tracks.erase(it);
                return true;
            }
        return false;
    }
    int Count() const { return static_cast<int>(tracks.size()); }
    void Clear() { tracks.clear(); }
    auto begin() const { return tracks.begin(); }
    auto end() const { return tracks.end(); }

private:
    std::list<AnimationTrack*> tracks;
};
