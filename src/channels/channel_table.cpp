#include "channels/channel_table.h"
