#include "platform/host_files.h"
