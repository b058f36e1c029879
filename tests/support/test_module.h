// A module holding resources added by a test, as the loaders see modules on
// the system the tests run on, and what the system can tell about them.
#ifndef ORVANE_TEST_MODULE_H
#define ORVANE_TEST_MODULE_H

#include <windows.h>

#include <stddef.h>

#include <string>
#include <vector>

class CTestModule {
public:
    CTestModule();
    ~CTestModule();
    CTestModule(const CTestModule&) = delete;
    CTestModule& operator=(const CTestModule&) = delete;

    // Adds a resource; all are added before the first Handle(). A name or
    // type "#n" is the number n, as a resource script writes it.
    void Add(const std::string& name, const std::string& type, const void* bytes, size_t size);
    void Add(const std::string& name, const std::string& type, const std::vector<unsigned char>& bytes)
    {
        Add(name, type, bytes.data(), bytes.size());
    }

    HMODULE Handle();

    // Whether LoadedResources() tells anything on this system.
    static bool TracksLoads();
    // Resources loaded from the module and not yet freed.
    long LoadedResources();

private:
    struct Entry {
        std::string name;
        std::string type;
        std::vector<unsigned char> bytes;
    };
    std::vector<Entry> m_entries;
    HMODULE m_module = nullptr;
    std::string m_path;
};

// While one lives, engines initialised open a device that needs no sound
// card: the offline device where the device is the stand-in, the system's
// own on Windows.
class CTestDevice {
public:
    CTestDevice();
    ~CTestDevice();
    CTestDevice(const CTestDevice&) = delete;
    CTestDevice& operator=(const CTestDevice&) = delete;
};

// Files this process holds open, or -1 where the system does not tell.
int CountOpenFiles();

// A window to give the sound device: the desktop on Windows, none elsewhere.
HWND TestWindowHandle();

#endif
