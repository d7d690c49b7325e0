// Test access to the image library's state (tests only).
#pragma once

// The number of images that exist (generated and not deleted).
unsigned int DevilTestLiveImages();
// The bound image's RGBA pixels (rows top to bottom), or null when none is
// bound or it is empty; the size goes to the two outputs.
const unsigned char* DevilTestPixels(unsigned int* lpWidth, unsigned int* lpHeight);
// The next ilSaveImage fails after it has created its file (which it then
// removes), as a full disk would.
void DevilTestFailNextSave();
