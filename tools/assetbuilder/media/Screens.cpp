#include "tools/assetbuilder/media/MediaOutput.h"
void BuildScreens(MediaOutput&) {}
