#include "tools/assetbuilder/media/MediaOutput.h"
void BuildHelp(MediaOutput&) {}
