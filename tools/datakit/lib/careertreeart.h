// The career trees' 3-D tree, the actor "EventTree2" of the career screens: a trunk that forks
// up to one node per event, each node a sign seen from every side that shows its event's picture
// (the node texture the tree widget swaps, "0002" for the first event on: its race type, lit
// while the event is open, or the medal won), on a 15-frame opening clip.
#pragma once

#include <string>

namespace datakit {

// "<actorFolder>/ActorDef/EventTree2.adf", "<actorFolder>/EventTree2/animbank.o" and
// "<actorFolder>/EventTree2/Model1/{model.o,Tex1.fsh}" for a tree of `events` nodes.
bool WriteCareerTreeArt(const std::string& actorFolder, int events, std::string* error);

// The id of the tree's opening clip, which the career screens' layouts name.
constexpr int kCareerTreeClip = 10101;

}  // namespace datakit
