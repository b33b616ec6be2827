#include "channels/record_store.h"
