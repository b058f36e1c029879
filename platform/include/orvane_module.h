// Modules holding sound resources, on systems without Windows modules.
//
// An HMODULE here is one of three kinds of object made by these functions:
//   a directory module: resource NAME of type TYPE is the file TYPE/NAME
//     under the directory (found regardless of ASCII case);
//   a memory module: the host adds (name, type, bytes) entries to it;
//   a file module: the resources of a Windows program's .exe or .dll.
// Pass any of them to PlayEffectResource / PlayBackgroundResource.
#ifndef ORVANE_MODULE_H
#define ORVANE_MODULE_H

#include <orvane_wintypes.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Returns a new, empty memory module, or null when out of memory.
HMODULE OrvaneCreateMemoryModule(void);

// Copies size bytes into a new resource of the memory module. An entry with
// the same name and type (in any case) is replaced; a name or type below
// 0x10000 (a number n cast to a pointer, as Windows' MAKEINTRESOURCEA(n)
// makes it) is the one named "#n", as on Windows. Returns nonzero when added;
// 0 for a directory or file module, a null name or type, or out of memory.
int OrvaneAddModuleResource(HMODULE module, const char* name, const char* type,
                            const void* bytes, size_t size);

// Returns a module over an existing directory, or null when it is not one.
HMODULE OrvaneOpenDirectoryModule(const char* directory);

// Returns a module over the resources of a Windows program file (PE32 or
// PE32+, an .exe or a .dll), or null when the file is not one or is damaged.
// Resources are found as Windows finds them: a name or type is a string
// (ASCII case ignored) or "#n" for the numeric id n ("#10" is RT_RCDATA);
// the first language found is taken. The file stays open while the module
// lives and each resource is read from it at its first find; a resource
// whose bytes do not lie in the file is not found.
HMODULE OrvaneOpenFileModule(const char* path);

// Destroys a module made above. Resources still loaded stay valid until freed.
void OrvaneDestroyModule(HMODULE module);

#ifdef __cplusplus
}
#endif

#endif
