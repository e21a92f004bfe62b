// Processors: how many processors this process may run on.
//
// Contract: UsableProcessorCount() is the number of processors the
// process's affinity mask allows (a `taskset` narrows it), at least 1.
#pragma once

namespace platform {

int UsableProcessorCount();

}  // namespace platform
