#include "helper_FileIOGUI.h"
