#include "helper_SetupMain.h"
