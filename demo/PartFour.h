#pragma once
// Part four's file-scope pieces beside the Demo: the first-frame flag and the spawn pass that the
// set-up and the respawn key run.

class Demo;

// True until the renderer's first frame, which drops the time that piled up before the part began.
extern bool partFourFirstFrame;

// Scatters all eight groups over their words and gives every particle its full life: at set-up
// (setUp true) with the set-up's filters, each group's upload defining its buffer's one segment;
// on a respawn with group 3's filter alone, uploading whole buffers. Then colours each group from
// its life with colourValue.
void spawnGreetGroups(Demo& demo, bool setUp, float colourValue);
