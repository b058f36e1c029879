// What the tests ask of a module made by orvane_module.h: how many of its
// resources are loaded and not yet freed.
#ifndef ORVANE_MODULE_COUNTING_H
#define ORVANE_MODULE_COUNTING_H

#include <windows.h>
#include <orvane_module.h>

extern "C" long OrvaneCountLoadedResources(HMODULE module);

#endif
