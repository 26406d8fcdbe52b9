// bytes.h and checked.h are header-only; this unit keeps the core library
// non-empty in both lanes before any other core piece exists.
#include "core/common/bytes.h"
#include "core/common/checked.h"
