#include "helper_GetBaseNames.h"
