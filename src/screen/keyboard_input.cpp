#include "screen/keyboard_input.h"
