// The loaded CT drivers as the merge of patients moves their recordings.
#pragma once

#include "exchange/merge/MergeCtDriver.h"

namespace orbenta {

class TCtDrivers;

// One facade per driver of the list, in load order; the drivers must outlive them.
TMergeCtDrivers MergeCtDriversOf(const TCtDrivers& Drivers);

}  // namespace orbenta
