#pragma once
// The show's timeline: every track the show requests, keyed to the storyboard (parts, fades,
// cuts, the parts' own effects), and writing them as "sync/sync_<name>.track".

#include "core/timeline/SyncDevice.h"

#include <map>
#include <string>
#include <vector>

// Track name -> keys in ascending row order.
using TrackTable = std::map<std::string, std::vector<SyncKey>>;

// Every track of the show, keyed.
TrackTable showTracks();

// Writes each track to runDir + "/sync/sync_" + name + ".track"; false on the first failure.
bool writeTracks(const std::string& runDir, const TrackTable& tracks);
