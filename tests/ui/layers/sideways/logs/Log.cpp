// Two layers side by side: neither includes the other.
#include "Page.h"
