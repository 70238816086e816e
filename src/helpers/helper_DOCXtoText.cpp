#include "helper_DOCXtoText.h"
