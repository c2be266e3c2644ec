#include "interno.h"
