// LEAD-IN-PROGRESS
#include "wex.h"
