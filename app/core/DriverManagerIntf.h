// What the application core needs of the driver manager is the acquisition host's own interface:
// the core reaches drivers, the registry and the package folder through IDriverManager.
#pragma once

#include "acquisition/packages/DriverManager.h"
