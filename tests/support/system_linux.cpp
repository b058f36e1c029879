// Test support over the stand-in modules and /proc.
#include "test_module.h"

#include "platform/module_counting.h"

#include <orvane_loopback.h>

#include <dirent.h>

CTestModule::CTestModule() = default;

CTestModule::~CTestModule()
{
    if (m_module != nullptr)
        OrvaneDestroyModule(m_module);
}

void CTestModule::Add(const std::string& name, const std::string& type, const void* bytes, size_t size)
{
    const auto* first = static_cast<const unsigned char*>(bytes);
    m_entries.push_back({name, type, std::vector<unsigned char>(first, first + size)});
}

// The first call builds the module from m_entries and later calls return the same one, so an entry
// added after that does not reach it.
HMODULE CTestModule::Handle()
{
    if (m_module == nullptr) {
        m_module = OrvaneCreateMemoryModule();
        for (const Entry& e : m_entries)
            OrvaneAddModuleResource(m_module, e.name.c_str(), e.type.c_str(), e.bytes.data(), e.bytes.size());
    }
    return m_module;
}

bool CTestModule::TracksLoads()
{
    return true;
}

// Goes through Handle(), so asking for the count also builds the module and ends the time for
// Add().
long CTestModule::LoadedResources()
{
    return OrvaneCountLoadedResources(Handle());
}

// The count takes in ".", ".." and the descriptor opendir itself holds: with 0, 1 and 2 open it
// gives 6. Compare two counts rather than read one alone.
int CountOpenFiles()
{
    int count = 0;
    if (DIR* listing = opendir("/proc/self/fd")) {
        while (readdir(listing) != nullptr)
            ++count;
        closedir(listing);
    }
    return count;
}

HWND TestWindowHandle()
{
    return nullptr;
}

CTestDevice::CTestDevice()
{
    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_FLOAT32);
}

CTestDevice::~CTestDevice()
{
    OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
}
