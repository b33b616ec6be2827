#include "screen/direct_video.h"
