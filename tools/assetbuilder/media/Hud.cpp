#include "tools/assetbuilder/media/MediaOutput.h"
void BuildHud(MediaOutput&) {}
