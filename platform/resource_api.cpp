// Windows resource calls over the modules of orvane_module.h: memory,
// directory and program-file modules (the last read by pe_module.cpp).
//
// HMODULE points at a CResourceModule, HRSRC at one of its CResourceEntry
// records and HGLOBAL at a CLoadedResource made by LoadResource and deleted by
// FreeResource. A module lives until it has been destroyed and every resource
// loaded from it has been freed. Handles are checked against the modules
// alive, so a stale or made-up HMODULE finds nothing; one lock serialises
// the calls, which engines on several threads may make.
#include "module_counting.h"
#include "pe_module.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

struct CResourceModule;

struct CResourceEntry {
    std::string m_name;
    std::string m_type;
    std::vector<BYTE> m_bytes;
};

struct CResourceModule {
    std::string m_directory;  // empty for a memory module
    bool m_isDirectory = false;
    std::unique_ptr<CPeResources> m_file;  // a program file's module
    bool m_destroyed = false;
    long m_loaded = 0;
    // Newest first; entries are never removed while the module lives, so an
    // HRSRC stays valid for the module's life.
    std::vector<std::unique_ptr<CResourceEntry>> m_entries;
};

struct CLoadedResource {
    CResourceModule* m_module;
    CResourceEntry* m_entry;
};

std::mutex g_lock;
std::set<CResourceModule*> g_alive;  // under g_lock

// The module behind a handle, or null for a handle that is none (the
// caller holds g_lock).
CResourceModule* ModuleOf(HMODULE module)
{
    auto* candidate = reinterpret_cast<CResourceModule*>(module);
    return g_alive.count(candidate) != 0 ? candidate : nullptr;
}

HMODULE Register(CResourceModule* module)
{
    if (module == nullptr)
        return nullptr;
    try {
        std::lock_guard<std::mutex> hold(g_lock);
        g_alive.insert(module);
    } catch (const std::bad_alloc&) {
        delete module;
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(module);
}

void Unregister(CResourceModule* module)
{
    g_alive.erase(module);
    delete module;
}

bool SameText(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// A name or type below 0x10000 is the number n, the one named "#n", as
// Windows reads it; text is itself. Not for null.
const char* TextOf(LPCSTR nameOrId, char (&buffer)[8])
{
    if (!IS_INTRESOURCE(nameOrId))
        return nameOrId;
    snprintf(buffer, sizeof buffer, "#%u", unsigned(reinterpret_cast<uintptr_t>(nameOrId)));
    return buffer;
}

CResourceEntry* FindEntry(CResourceModule& module, const char* name, const char* type)
{
    for (auto& entry : module.m_entries)
        if (SameText(entry->m_type, type) && SameText(entry->m_name, name))
            return entry.get();
    return nullptr;
}

// The entry of `directory` whose name equals `wanted` regardless of case.
// Only names listed in the directory can match, so a name holding "/" or
// ".." never leads outside it.
bool FindDirectoryEntry(const std::string& directory, const char* wanted, std::string& found)
{
    if (wanted[0] == '\0' || strcmp(wanted, ".") == 0 || strcmp(wanted, "..") == 0)
        return false;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        return false;
    bool matched = false;
    while (dirent* item = readdir(listing)) {
        if (strcasecmp(item->d_name, wanted) == 0) {
            found = directory + "/" + item->d_name;
            matched = true;
            break;
        }
    }
    closedir(listing);
    return matched;
}

// Through the file calls, which refuse anything but a regular file without
// blocking (a FIFO named like a resource must not hang a play).
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    BYTE piece[65536];
    DWORD got = 0;
    bool ok;
    while ((ok = ReadFile(file, piece, sizeof piece, &got, nullptr) != FALSE) && got > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    CloseHandle(file);
    return ok;
}

CResourceEntry* LoadDirectoryEntry(CResourceModule& module, const char* name, const char* type)
{
    std::string typeDirectory;
    std::string path;
    if (!FindDirectoryEntry(module.m_directory, type, typeDirectory) ||
        !FindDirectoryEntry(typeDirectory, name, path))
        return nullptr;
    auto entry = std::make_unique<CResourceEntry>();
    entry->m_name = name;
    entry->m_type = type;
    if (!ReadWholeFile(path, entry->m_bytes))
        return nullptr;
    module.m_entries.insert(module.m_entries.begin(), std::move(entry));
    return module.m_entries.front().get();
}

// A program file's resource, read from the file at its first find.
CResourceEntry* LoadFileEntry(CResourceModule& module, const char* name, const char* type)
{
    const CPeResource* found = module.m_file->Find(name, type);
    if (found == nullptr)
        return nullptr;
    // Under the file's own spelling, so that "#010" after "#10" reads nothing twice.
    for (auto& entry : module.m_entries)
        if (entry->m_name == found->m_name && entry->m_type == found->m_type)
            return entry.get();
    auto entry = std::make_unique<CResourceEntry>();
    entry->m_name = found->m_name;
    entry->m_type = found->m_type;
    if (!module.m_file->Read(*found, entry->m_bytes))
        return nullptr;
    module.m_entries.insert(module.m_entries.begin(), std::move(entry));
    return module.m_entries.front().get();
}

}  // namespace

extern "C" HMODULE OrvaneOpenFileModule(const char* path)
{
    std::unique_ptr<CPeResources> resources = CPeResources::Open(path);
    if (resources == nullptr)
        return nullptr;
    auto* module = new (std::nothrow) CResourceModule;
    if (module == nullptr)
        return nullptr;
    module->m_file = std::move(resources);
    return Register(module);
}

extern "C" HMODULE OrvaneCreateMemoryModule(void)
{
    return Register(new (std::nothrow) CResourceModule);
}

extern "C" BOOL OrvaneAddModuleResource(HMODULE module, const char* name, const char* type,
                                        const void* bytes, size_t size)
{
    std::lock_guard<std::mutex> hold(g_lock);
    CResourceModule* owner = ModuleOf(module);
    if (owner == nullptr || owner->m_isDirectory || owner->m_file || name == nullptr || type == nullptr ||
        (bytes == nullptr && size > 0))
        return FALSE;
    char nameId[8];
    char typeId[8];
    name = TextOf(name, nameId);
    type = TextOf(type, typeId);
    try {
        auto entry = std::make_unique<CResourceEntry>();
        entry->m_name = name;
        entry->m_type = type;
        const BYTE* first = static_cast<const BYTE*>(bytes);
        entry->m_bytes.assign(first, first + size);
        owner->m_entries.insert(owner->m_entries.begin(), std::move(entry));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

extern "C" HMODULE OrvaneOpenDirectoryModule(const char* directory)
{
    if (directory == nullptr)
        return nullptr;
    DIR* listing = opendir(directory);
    if (listing == nullptr)
        return nullptr;
    closedir(listing);
    auto* module = new (std::nothrow) CResourceModule;
    if (module == nullptr)
        return nullptr;
    try {
        module->m_directory = directory;
    } catch (const std::bad_alloc&) {
        delete module;
        return nullptr;
    }
    module->m_isDirectory = true;
    return Register(module);
}

extern "C" long OrvaneCountLoadedResources(HMODULE module)
{
    std::lock_guard<std::mutex> hold(g_lock);
    CResourceModule* owner = ModuleOf(module);
    return owner != nullptr ? owner->m_loaded : 0;
}

extern "C" void OrvaneDestroyModule(HMODULE module)
{
    std::lock_guard<std::mutex> hold(g_lock);
    CResourceModule* owner = ModuleOf(module);
    if (owner == nullptr || owner->m_destroyed)
        return;
    owner->m_destroyed = true;
    if (owner->m_loaded == 0)
        Unregister(owner);
}

extern "C" HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    std::lock_guard<std::mutex> hold(g_lock);
    CResourceModule* owner = ModuleOf(module);
    if (owner == nullptr || owner->m_destroyed || name == nullptr || type == nullptr)
        return nullptr;
    char nameId[8];
    char typeId[8];
    name = TextOf(name, nameId);
    type = TextOf(type, typeId);
    CResourceEntry* entry = FindEntry(*owner, name, type);
    if (entry == nullptr && owner->m_isDirectory) {
        try {
            entry = LoadDirectoryEntry(*owner, name, type);
        } catch (const std::bad_alloc&) {
            entry = nullptr;
        }
    }
    if (entry == nullptr && owner->m_file) {
        try {
            entry = LoadFileEntry(*owner, name, type);
        } catch (const std::bad_alloc&) {
            entry = nullptr;
        }
    }
    return reinterpret_cast<HRSRC>(entry);
}

extern "C" HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    std::lock_guard<std::mutex> hold(g_lock);
    CResourceModule* owner = ModuleOf(module);
    if (owner == nullptr || resource == nullptr)
        return nullptr;
    auto* loaded = new (std::nothrow) CLoadedResource{owner, reinterpret_cast<CResourceEntry*>(resource)};
    if (loaded != nullptr)
        ++owner->m_loaded;
    return loaded;
}

extern "C" LPVOID LockResource(HGLOBAL loaded)
{
    if (loaded == nullptr)
        return nullptr;
    std::vector<BYTE>& bytes = static_cast<CLoadedResource*>(loaded)->m_entry->m_bytes;
    // An empty resource still has an address, as on Windows.
    static BYTE s_empty;
    return bytes.empty() ? &s_empty : bytes.data();
}

extern "C" DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (ModuleOf(module) == nullptr || resource == nullptr)
        return 0;
    return static_cast<DWORD>(reinterpret_cast<CResourceEntry*>(resource)->m_bytes.size());
}

extern "C" BOOL FreeResource(HGLOBAL loaded)
{
    auto* resource = static_cast<CLoadedResource*>(loaded);
    if (resource == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> hold(g_lock);
    CResourceModule* owner = resource->m_module;
    delete resource;
    if (--owner->m_loaded == 0 && owner->m_destroyed)
        Unregister(owner);
    return TRUE;
}
