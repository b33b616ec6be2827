#include "editor/editor_screen.h"
