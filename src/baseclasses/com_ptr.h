// The COM smart pointer lives in the ATL layer; the base classes use it from there.
#pragma once

#include "atl/com_ptr.h"
