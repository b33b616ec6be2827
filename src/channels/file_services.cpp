#include "channels/file_services.h"
