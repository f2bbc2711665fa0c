// A low layer that includes a higher one: the check names it.
#pragma once
#include "High.h"
