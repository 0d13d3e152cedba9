// Against the order: low reaches up to high.
#include "low.h"

#include "high.h"
