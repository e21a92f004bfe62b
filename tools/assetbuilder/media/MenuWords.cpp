#include "tools/assetbuilder/media/MediaOutput.h"
void BuildMenuWords(MediaOutput&) {}
